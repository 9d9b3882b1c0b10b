/*
 * Holds the 5100-byte parameter image and moves it between the program and DSP 1 through
 * Tproto_dsp commands. Words are little-endian pairs at block offset plus twice the index, so
 * index 0 is each block's length. ReadBlocks fills a copy and commits it only when the unit ends
 * the series. WriteBlocks sends blocks 1..15 and then the store command, and skips the transfer
 * when the unit holds the same bytes. unitBlocks, unitKnown and unitUnstored are shared by both
 * and record what the unit was last seen to hold.
 */
#include "plus/u_para_plus.h"

#include <algorithm>
#include <cstddef>
#include <exception>
#include <string>

#include "audio/u_proto_dsp.h"
#include "shell/u_logger.h"
#include "shell/u_misc.h"

namespace {

// Reply time-out of the block commands.
constexpr int T_BLOCK_MS = 300;

// Standard lengths (bytes) of blocks 1..16.
constexpr std::array<uint16_t, 16> STANDARD_LENGTHS = {56, 56, 56, 56, 56, 56, 20, 18, 20, 20, 18, 62, 16, 36, 24, 0};

// Blocks 7..11 always come from the default set; the unit's own content of
// them never reaches the image.
constexpr int DEFAULT_FIRST = 7, DEFAULT_LAST = 11;

// Block 1 starts at byte 0 and block 2 at 102; block 14 starts at 13 * 102 = 1326.
size_t BlockOffset(int block) { return static_cast<size_t>(block - 1) * PLUS_BLOCK_SIZE; }

// Index 50 addresses bytes 100 and 101 of the block, the last two of its 102, so each accepted
// word lies inside the image.
bool ValidWord(int block, int index) { return block >= 1 && block <= PLUS_BLOCKS && index >= 0 && index <= PLUS_WORDS; }

}  // namespace

Tpara_plus::Tpara_plus(Tproto_dsp& d) : dsp(d) {}

uint16_t Tpara_plus::GetWord(int block, int index) const {
    if (!ValidWord(block, index)) return 0;
    const size_t at = BlockOffset(block) + 2 * static_cast<size_t>(index);
    // Low byte first: the bytes 0x34, 0x12 give 0x1234.
    return static_cast<uint16_t>(Blocks[at] | (Blocks[at + 1] << 8));
}

int16_t Tpara_plus::GetValue(int block, int index) const { return static_cast<int16_t>(GetWord(block, index)); }

bool Tpara_plus::SetWord(int block, int index, uint16_t value) {
    if (!ValidWord(block, index)) return false;
    const size_t at = BlockOffset(block) + 2 * static_cast<size_t>(index);
    Blocks[at] = static_cast<uint8_t>(value & 0xFF);
    Blocks[at + 1] = static_cast<uint8_t>(value >> 8);
    return true;
}

bool Tpara_plus::SetValue(int block, int index, int16_t value) {
    return SetWord(block, index, static_cast<uint16_t>(value));
}

void Tpara_plus::SetStandardLengths() {
    // Only word 0 of blocks 1..16 changes; block 16 gets length 0.
    for (size_t b = 0; b < STANDARD_LENGTHS.size(); ++b) SetWord(static_cast<int>(b) + 1, 0, STANDARD_LENGTHS[b]);
}

void Tpara_plus::RestoreDefaultBlocks() {
    // The vibrator run time is saved before the copy and put back after it, because the copy
    // overwrites all of block 11.
    const uint16_t vibrator = GetWord(PB_VIBRATOR, PW_VIB_DURATION);
    // The end is the offset of block 12, so exactly blocks 7..11 (5 * 102 = 510 bytes) are copied.
    std::copy(DefaultBlocks.begin() + static_cast<std::ptrdiff_t>(BlockOffset(DEFAULT_FIRST)),
              DefaultBlocks.begin() + static_cast<std::ptrdiff_t>(BlockOffset(DEFAULT_LAST + 1)),
              Blocks.begin() + static_cast<std::ptrdiff_t>(BlockOffset(DEFAULT_FIRST)));
    SetWord(PB_VIBRATOR, PW_VIB_DURATION, vibrator);
}

bool Tpara_plus::ReadBlocks() {
    try {
        // The answers go into a copy first: a refused or broken read leaves
        // the image as it was, never half old and half new.
        Tplus_image read = Blocks;
        Tsent fromUnit;
        // One more request than there are blocks: the unit must end the
        // series with an empty answer by block 51.
        for (int n = 1; n <= PLUS_BLOCKS + 1; ++n) {
            dsp.BeginCommand(CMD_READ_PARA_BLOCK);
            dsp.AddByte(static_cast<uint8_t>(n));
            int len = 0;
            if (!dsp.SendCommand(T_BLOCK_MS, len)) {
                Log("Tpara_plus.ReadBlocks(): no answer for block " + std::to_string(n));
                unitKnown = false;
                return false;
            }
            // An empty answer ends the series. The block it was asked for is cleared, unless this
            // is request 51, and then the copy becomes the image.
            if (len == 0) {
                if (n <= PLUS_BLOCKS) {
                    const size_t at = BlockOffset(n);
                    std::fill(read.begin() + static_cast<std::ptrdiff_t>(at),
                              read.begin() + static_cast<std::ptrdiff_t>(at + PLUS_BLOCK_SIZE), uint8_t{0});
                }
                // Defaults are restored after the commit, so blocks 7..11 of the image never keep
                // the unit's bytes. fromUnit still records what the unit sent for them.
                Blocks = read;
                RestoreDefaultBlocks();
                unitBlocks = fromUnit;
                unitKnown = true;
                ++readCount;
                return true;
            }
            // A non-empty answer to request 51 means the unit has more than 50 blocks.
            if (n > PLUS_BLOCKS) {
                Log("Tpara_plus.ReadBlocks(): the unit offers more than 50 blocks, read refused");
                unitKnown = false;
                return false;
            }
            if (len > PLUS_BLOCK_DATA) {
                Log("Tpara_plus.ReadBlocks(): block " + std::to_string(n) + " has " + std::to_string(len) +
                    " bytes, more than 100, read refused");
                unitKnown = false;
                return false;
            }
            // The whole block is replaced: data bytes beyond the answer become 0.
            const size_t at = BlockOffset(n);
            std::fill(read.begin() + static_cast<std::ptrdiff_t>(at),
                      read.begin() + static_cast<std::ptrdiff_t>(at + PLUS_BLOCK_SIZE), uint8_t{0});
            // The length word gets len in its low byte. len is at most 100 here, and the high byte
            // stays 0 from the fill.
            read[at] = static_cast<uint8_t>(len);
            dsp.GetBytes(0, read.data() + at + 2, len);
            // Only blocks 1..15 are remembered, the ones a write sends and compares.
            if (n <= PLUS_SENT_BLOCKS)
                fromUnit[static_cast<size_t>(n - 1)].assign(read.begin() + static_cast<std::ptrdiff_t>(at + 2),
                                                            read.begin() + static_cast<std::ptrdiff_t>(at + 2 + static_cast<size_t>(len)));
        }
        return false;  // not reached: the loop returns by block 51
    } catch (const std::exception& e) {
        ReportException("Tpara_plus.ReadBlocks", e.what());
        unitKnown = false;
        return false;
    }
}

Tpara_plus::Tsent Tpara_plus::Outgoing() const {
    Tsent out;
    for (int n = 1; n <= PLUS_SENT_BLOCKS; ++n) {
        const size_t at = BlockOffset(n) + 2;
        // Each block goes out at its standard length, not at its stored length word: block 12, for
        // example, sends 62 data bytes.
        const size_t len = std::min<size_t>(STANDARD_LENGTHS[static_cast<size_t>(n - 1)], PLUS_BLOCK_DATA);
        out[static_cast<size_t>(n - 1)].assign(Blocks.begin() + static_cast<std::ptrdiff_t>(at),
                                               Blocks.begin() + static_cast<std::ptrdiff_t>(at + len));
    }
    // The switched-output flags are the program's record of how the unit is
    // wired; the unit itself always gets 0 there.
    std::vector<uint8_t>& outputs = out[PB_OUTPUTS - 1];
    for (int w : {PW_SWITCHED_INTERNAL, PW_SWITCHED_SIDEWALK}) {
        // Word w starts at data byte 2 * (w - 1). Word 22 is at bytes 42 and 43 and word 23 at 44
        // and 45, both inside block 12's 62 bytes.
        const size_t at = 2 * static_cast<size_t>(w - 1);
        if (at + 1 < outputs.size()) outputs[at] = outputs[at + 1] = 0;
    }
    return out;
}

bool Tpara_plus::WriteBlocks() {
    try {
        // The standard lengths are written into the image first, so the loop's Length check sees
        // them.
        SetStandardLengths();
        const Tsent out = Outgoing();
        // The image equals what this object last read or wrote; the line may
        // lead to another unit by now, or another master may have written, so
        // the unit is asked once more before nothing is sent.
        if (unitKnown && !unitUnstored && out == unitBlocks && UnitHolds(out)) {
            Log("Tpara_plus.WriteBlocks(): the unit holds these parameters already, nothing sent");
            return true;
        }
        // Cleared before sending, so a failure midway leaves the unit unknown.
        unitKnown = false;
        // With the standard lengths, blocks 1..15 are all non-zero, so all 15 go out.
        for (int n = 1; n <= PLUS_SENT_BLOCKS && Length(n) > 0; ++n) {
            const std::vector<uint8_t>& data = out[static_cast<size_t>(n - 1)];
            dsp.BeginCommand(CMD_WRITE_PARA_BLOCK);
            dsp.AddByte(static_cast<uint8_t>(n));
            dsp.AddBytes(data.data(), static_cast<int>(data.size()));
            int len = 0;
            // From the first block on, the unit's working set may differ from the stored one.
            unitUnstored = true;
            if (!dsp.SendCommand(T_BLOCK_MS, len)) {
                Log("Tpara_plus.WriteBlocks(): no answer for block " + std::to_string(n) + ", parameters not stored");
                return false;
            }
        }
        // The store command goes only after every block was answered.
        dsp.BeginCommand(CMD_STORE_PARA_BLOCKS);
        int len = 0;
        if (!dsp.SendCommand(T_BLOCK_MS, len)) {
            Log("Tpara_plus.WriteBlocks(): no answer to the store command");
            return false;
        }
        // unitBlocks now matches what was sent, so the next write of an unchanged image to the
        // same unit sends nothing.
        unitBlocks = out;
        unitKnown = true;
        unitUnstored = false;
        return true;
    } catch (const std::exception& e) {
        ReportException("Tpara_plus.WriteBlocks", e.what());
        unitKnown = false;
        return false;
    }
}

bool Tpara_plus::UnitHolds(const Tsent& out) {
    for (int n = 1; n <= PLUS_SENT_BLOCKS; ++n) {
        dsp.BeginCommand(CMD_READ_PARA_BLOCK);
        dsp.AddByte(static_cast<uint8_t>(n));
        int len = 0;
        if (!dsp.SendCommand(T_BLOCK_MS, len)) return false;
        const std::vector<uint8_t>& want = out[static_cast<size_t>(n - 1)];
        // The answer must have exactly the standard length; a longer or shorter block counts as
        // different.
        if (len != static_cast<int>(want.size())) return false;
        for (int i = 0; i < len; ++i)
            if (dsp.GetByte(i) != want[static_cast<size_t>(i)]) return false;
    }
    return true;
}

void Tpara_plus::ForgetUnitImage() { unitKnown = false; }

bool Tpara_plus::AnySignalOnSwitchedOutput() const {
    bool switched = false;
    // The || short-circuits, so once one block uses the switched output the remaining codes are
    // not examined.
    for (int b : PLUS_SIGNAL_BLOCKS) switched = switched || UsesSwitchedOutput(GetValue(b, PW_SPEAKER));
    return switched;
}

// There are three cases. No signal on the switched output clears both flags. A signal with
// keepLoaded leaves both words as loaded. A signal without keepLoaded sets internal to 1 and
// sidewalk to 0.
void Tpara_plus::DeriveSwitchedOutputFlags(bool keepLoaded) {
    if (!AnySignalOnSwitchedOutput()) {
        SetWord(PB_OUTPUTS, PW_SWITCHED_INTERNAL, 0);
        SetWord(PB_OUTPUTS, PW_SWITCHED_SIDEWALK, 0);
    } else if (!keepLoaded) {
        SetWord(PB_OUTPUTS, PW_SWITCHED_INTERNAL, 1);
        SetWord(PB_OUTPUTS, PW_SWITCHED_SIDEWALK, 0);
    }
}

int Tpara_plus::SpeakerSelection(int block) const {
    // A flag counts only when its word equals exactly 1.
    return SpeakerPosition(GetValue(block, PW_SPEAKER), GetValue(PB_OUTPUTS, PW_SWITCHED_INTERNAL) == 1,
                           GetValue(PB_OUTPUTS, PW_SWITCHED_SIDEWALK) == 1);
}

void Tpara_plus::StoreSpeakerSelection(const std::array<int, 4>& positions) {
    bool internal = false, sidewalk = false;
    // positions[i] belongs to PLUS_SIGNAL_BLOCKS[i]: position 0 to FS, 1 to OS, 2 to SS and 3 to
    // QS.
    for (size_t i = 0; i < PLUS_SIGNAL_BLOCKS.size(); ++i) {
        const Tspeaker_choice c = SpeakerChoice(positions[i]);
        SetWord(PLUS_SIGNAL_BLOCKS[i], PW_SPEAKER, c.code);
        internal = internal || c.internal;
        sidewalk = sidewalk || c.sidewalk;
    }
    // Both flags are rewritten each time, so an output that no choice wants any more is cleared.
    SetWord(PB_OUTPUTS, PW_SWITCHED_INTERNAL, internal ? 1 : 0);
    SetWord(PB_OUTPUTS, PW_SWITCHED_SIDEWALK, sidewalk ? 1 : 0);
}

Tvoltage_ranges Tpara_plus::VoltageRanges() const {
    return UnpackVoltageRanges(GetWord(PB_GENERAL, PW_VOLTAGE_1), GetWord(PB_GENERAL, PW_VOLTAGES));
}

bool Tpara_plus::IndividualVoltageRanges() const {
    return ::IndividualVoltageRanges(GetWord(PB_GENERAL, PW_VOLTAGE_1), GetWord(PB_GENERAL, PW_VOLTAGES));
}

void Tpara_plus::StoreVoltageRanges(const Tvoltage_ranges& ranges) {
    uint16_t w17 = 0, w18 = 0;
    // Packing starts from the current word 17 and yields both words, which are then written
    // together.
    PackVoltageRanges(ranges, GetWord(PB_GENERAL, PW_VOLTAGE_1), w17, w18);
    SetWord(PB_GENERAL, PW_VOLTAGE_1, w17);
    SetWord(PB_GENERAL, PW_VOLTAGES, w18);
}
