#pragma once
// The parameter image of the second-generation unit: 50 blocks of 102 bytes
// (a 16-bit length, then up to 100 data bytes holding the words 1..50), read
// from and written to DSP 1 block by block. The same 5100 bytes are what a
// parameter-set file stores.
#include <array>
#include <cstdint>
#include <vector>

#include "plus/u_plus_encoding.h"

class Tproto_dsp;

constexpr int PLUS_BLOCKS = 50;
constexpr int PLUS_BLOCK_DATA = 100;                     // data bytes of one block
constexpr int PLUS_BLOCK_SIZE = 2 + PLUS_BLOCK_DATA;     // length word, data
constexpr int PLUS_WORDS = PLUS_BLOCK_DATA / 2;          // words 1..50 of a block
constexpr size_t PLUS_IMAGE_SIZE = PLUS_BLOCKS * PLUS_BLOCK_SIZE;  // 5100
// Blocks 1..15 are sent; block 16 carries length 0 and ends every write.
constexpr int PLUS_SENT_BLOCKS = 15;

// Commands of DSP 1 for the parameter blocks.
constexpr uint8_t CMD_READ_PARA_BLOCK = 36;
constexpr uint8_t CMD_WRITE_PARA_BLOCK = 37;
constexpr uint8_t CMD_STORE_PARA_BLOCKS = 39;

// Blocks with a role.
constexpr int PB_FS = 1, PB_GREEN = 2, PB_OS = 3, PB_SS = 4, PB_QS = 5;
constexpr int PB_VIBRATOR = 11, PB_OUTPUTS = 12, PB_FEEDBACK = 13, PB_GENERAL = 14;
// Words with a role.
constexpr int PW_SPEAKER = 15;                        // in the signal blocks
constexpr int PW_MIN_LEVEL = 10, PW_MAX_LEVEL = 11;   // in the signal blocks
constexpr int PW_VIB_DURATION = 5;                    // in the vibrator block
constexpr int PW_SWITCHED_INTERNAL = 22, PW_SWITCHED_SIDEWALK = 23;  // in the outputs block
constexpr int PW_VOLTAGE_1 = 17, PW_VOLTAGES = 18;    // in the general block

// The four edited signal blocks, in the order the speaker choices come.
constexpr std::array<int, 4> PLUS_SIGNAL_BLOCKS = {PB_FS, PB_OS, PB_SS, PB_QS};

using Tplus_image = std::array<uint8_t, PLUS_IMAGE_SIZE>;

class Tpara_plus {
public:
    // Every command goes through dsp (DSP 1, direct).
    explicit Tpara_plus(Tproto_dsp& dsp);
    Tpara_plus(const Tpara_plus&) = delete;
    Tpara_plus& operator=(const Tpara_plus&) = delete;

    // The working image, block 1 first; each block: length (LE16), 100 data bytes.
    Tplus_image Blocks{};
    // The image of the default parameter set; blocks 7..11 of it are the
    // authoritative ones (see RestoreDefaultBlocks).
    Tplus_image DefaultBlocks{};

    // Word index (1..50) of block (1..50) as a two's-complement word; index 0
    // is the block's length. 0 for a block or index outside these ranges.
    int16_t GetValue(int block, int index) const;
    // The same word unsigned (packed words such as the voltage ranges).
    uint16_t GetWord(int block, int index) const;
    // False, and nothing changes, for a block or index outside the ranges above.
    bool SetValue(int block, int index, int16_t value);
    bool SetWord(int block, int index, uint16_t value);
    // The number of valid data bytes of a block (its word 0); 0 outside 1..50.
    uint16_t Length(int block) const { return GetWord(block, 0); }

    // Lengths of blocks 1..16 as the unit expects them; other blocks keep theirs.
    void SetStandardLengths();
    // Blocks 7..11 from DefaultBlocks, except the vibrator run time (block 11
    // word 5), which keeps its value.
    void RestoreDefaultBlocks();

    // The whole image from the unit (command 36 for blocks 1, 2, ... until an
    // empty answer). All or nothing: a block of more than 100 bytes, a 51st
    // block or a missing answer fails and leaves the image as it was. On
    // success blocks 7..11 come from the defaults and the read counter counts.
    bool ReadBlocks();
    // Blocks 1..15 to the unit (command 37 each, at the standard lengths),
    // then the store command 39. Words 22 and 23 of block 12 go out as 0 and
    // stay in the image. When the image is what this object last read from or
    // wrote to the unit (nothing failed since) and the unit, asked again,
    // still holds exactly what would be sent, nothing is sent.
    bool WriteBlocks();
    // Block 12 words 22/23 from the speaker codes (for sets of older program
    // releases): no signal on the switched output clears both; otherwise,
    // unless keepLoaded, the switched output is taken as the internal speaker.
    void DeriveSwitchedOutputFlags(bool keepLoaded);
    // Some signal block (FS, OS, SS, QS) sends its signal to the switched output.
    bool AnySignalOnSwitchedOutput() const;

    // The text position of a signal block's speaker choice (with the shared flags).
    int SpeakerSelection(int block) const;
    // The speaker choices of FS, OS, SS and QS: codes stored, both flags
    // cleared and then set by every choice (they accumulate).
    void StoreSpeakerSelection(const std::array<int, 4>& positions);
    // The ranges of the six inputs, and whether they are individual.
    Tvoltage_ranges VoltageRanges() const;
    bool IndividualVoltageRanges() const;
    // Stores six ranges (word 18 packed with bit 15 set).
    void StoreVoltageRanges(const Tvoltage_ranges& ranges);

    // Successful reads so far.
    uint32_t ReadCount() const { return readCount; }
    // Forget what the unit was last seen holding, so that the next write
    // sends everything without asking the unit first.
    void ForgetUnitImage();
    // What the unit holds is known from a read or a stored write.
    bool UnitKnown() const { return unitKnown && !unitUnstored; }

private:
    // Data bytes of blocks 1..15 as they would go out (standard lengths,
    // switched-output flags 0).
    using Tsent = std::array<std::vector<uint8_t>, PLUS_SENT_BLOCKS>;
    Tsent Outgoing() const;
    // Blocks 1..15 read from the unit are exactly out (no answer: false).
    bool UnitHolds(const Tsent& out);

    Tproto_dsp& dsp;
    uint32_t readCount = 0;
    // Data bytes of blocks 1..15 as the unit holds them, known from the last
    // complete read or stored write.
    Tsent unitBlocks;
    bool unitKnown = false;
    // A write began and its store command did not succeed: the unit's working
    // set may differ from what it keeps over a restart, so a read of it proves
    // nothing and the next write sends everything again.
    bool unitUnstored = false;
};
