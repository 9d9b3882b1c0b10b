/*
 * Drives the DSP board through the shared Tproto. Each command clears the payload, sets a timeout
 * and a command number, calls Transceive and copies answer bytes into public fields. Identify
 * decides connected, IsPlus and the version fields; the command-35 updates fill the masks and
 * Values, which IsSignalActive, IsShutDown, IsLowered and GetValue read back. Most methods turn a
 * protocol exception into a report and false; Query and UpdateValues let it propagate.
 */
#include "params/u_dsp.h"

#include <exception>

#include "pt_version.h"
#include "shell/u_misc.h"
#include "link/u_proto.h"
#include "params/u_px710.h"
#include "shell/u_setting.h"

// The lambda looks up the job on every call, so flash follows whatever device para refers to at
// that moment, and gets nullptr when there is none.
Tdsp::Tdsp(Tproto& p) : flash(p, [this] { return para.device ? para.device->job : nullptr; }), proto(p) {
    // A setting that is not an integer gives 0.
    OfflineVersion = IsInteger(Setting().OfflineDsp) ? TextToIntLoose(Setting().OfflineDsp) : 0;
}

// Bytes beyond the answer read as 0, never as what an earlier answer left behind.
uint8_t Tdsp::AnswerByte(int i) const { return i < proto.rec_count ? proto.GetByte(i) : 0; }

bool Tdsp::Identify() {
    try {
        // When no DSP answers, IsPlus falls back to the offline setting and TooOldArmed is set
        // again, so a later too-old DSP is reported anew.
        if (!proto.IsDspPresent(false, IsPlus)) {
            IsPlus = Setting().OfflinePlus;
            connected = false;
            TooOldArmed = true;
            return false;
        }
        connected = true;
        // The plain board answers with the boot flag in byte 0 and the version in byte 1, the Plus
        // board the other way round.
        if (!IsPlus) {
            Version = proto.GetByte(1);
            BootMode = (proto.GetByte(0) == 0);
            return true;
        }
        Version = AnswerByte(0);
        BootMode = (AnswerByte(1) == 0);
        // Little-endian 16-bit fields: bytes 0x02, 0x01 give 0x0102 = 258.
        FwMajor = static_cast<uint16_t>(AnswerByte(2) | (AnswerByte(3) << 8));
        FwMinor = static_cast<uint16_t>(AnswerByte(4) | (AnswerByte(5) << 8));
        FwRevision = static_cast<uint16_t>(AnswerByte(6) | (AnswerByte(7) << 8));
        FwDate.clear();
        // The date is the text from byte 8 up to the first 0 or 0xFF byte, or to the end of the
        // answer.
        for (int i = 8; i < proto.rec_count; ++i) {
            const uint8_t b = proto.GetByte(i);
            if (b == 0 || b == 0xFF) break;
            FwDate += static_cast<char>(b);
        }
        HwVersion = Version >= 43 ? AnswerByte(29) : 0;
        // From version 43 on, a hardware version of 0 makes the DSP count as not connected.
        if (Version >= 43 && HwVersion == 0) {
            connected = false;
            return false;
        }
        MinProgramBuild = static_cast<uint16_t>(AnswerByte(30) | (AnswerByte(31) << 8));
        // From firmware major 4 on, the DSP names the oldest program build it accepts. With
        // MinProgramBuild 1200 above a PT_BUILD_NUMBER of 1100, TooOld is set and TooOldArmed
        // cleared, so repeating Identify reports it only once until the DSP disappears.
        if (FwMajor >= 4 && MinProgramBuild > PT_BUILD_NUMBER) {
            if (TooOldArmed) {
                TooOld = true;
                TooOldArmed = false;
            }
            IsPlus = Setting().OfflinePlus;
            connected = false;
            return false;
        }
        return true;
    } catch (const std::exception& e) {
        ReportException("Tdsp.Identify", e.what());
        return false;
    }
}

bool Tdsp::ReadState() {
    try {
        proto.ClearPayload();
        proto.RxTimeout = 500ms;
        proto.cmd = 8;
        if (!proto.Transceive(MODE_BINARY, HEADER_PC_DSP)) return false;
        // StateBlock is replaced only on a successful exchange; a failed read keeps the previous
        // block.
        StateBlock.assign(proto.rec_buffer, proto.rec_buffer + proto.rec_count + 1);
        return true;
    } catch (const std::exception& e) {
        ReportException("tdsp.ReadState", e.what());
        return false;
    }
}

bool Tdsp::ReadLevels() {
    try {
        proto.ClearPayload();
        proto.RxTimeout = 500ms;
        proto.cmd = 30;
        if (!proto.Transceive(MODE_BINARY, HEADER_PC_DSP)) return false;
        // Word i lies at bytes 2i and 2i+1 and is taken only when both are in the answer: with
        // rec_count 10, words 0..4 are read and 5..25 set to 0.
        for (int i = 0; i < 26; ++i)
            LevelTable[static_cast<size_t>(i)] = 2 * i + 1 < proto.rec_count ? proto.GetWord(2 * i) : 0;
        return true;
    } catch (const std::exception& e) {
        ReportException("tdsp.ReadLevels", e.what());
        return false;
    }
}

bool Tdsp::Query(uint8_t item, uint8_t selector) {
    proto.ClearPayload();
    proto.RxTimeout = 150ms;
    proto.cmd = 35;
    proto.AddByte(item);
    proto.AddByte(selector);
    // Answers shorter than 3 bytes count as failure, so callers can read bytes 1 and 2.
    return proto.Transceive(MODE_BINARY, HEADER_PC_DSP) && proto.rec_count >= 3;
}

bool Tdsp::UpdateActiveSignalInfo() {
    try {
        if (!Query(6, 10)) return false;
        ActiveMaskA = proto.GetByte(1);
        ActiveMaskB = proto.GetByte(2);
        return true;
    } catch (const std::exception& e) {
        ReportException("tdsp.UpdateActiveSignalInfo", e.what());
        return false;
    }
}

bool Tdsp::UpdateLoweringAndShutdownInfo() {
    try {
        if (!Query(6, 9)) return false;
        // With selector 9 the shutdown mask comes first, unlike selector 10 where byte 1 is mask
        // A.
        LoweringMask = proto.GetByte(2);
        ShutdownMask = proto.GetByte(1);
        return true;
    } catch (const std::exception& e) {
        ReportException("tdsp.UpdateLoweringAndShutdownInfo", e.what());
        return false;
    }
}

bool Tdsp::UpdateValues() {
    static const uint8_t selectors[5] = {2, 2, 2, 2, 3};
    for (uint8_t item = 1; item <= 5; ++item) {
        // Stops at the first failed query: earlier Values are already updated, the later ones keep
        // their old contents.
        if (!Query(item, selectors[item - 1])) return false;
        Values[item - 1u] = proto.GetByte(1);
    }
    return true;
}

bool Tdsp::StoreParameters() {
    try {
        proto.ClearPayload();
        proto.RxTimeout = 500ms;
        proto.cmd = 37;
        // Unlike the other DSP commands this one goes in ASCII mode.
        return proto.Transceive(MODE_ASCII, HEADER_PC_DSP);
    } catch (const std::exception& e) {
        ReportException("Tdsp.StoreParameters", e.what());
        return false;
    }
}

bool Tdsp::IsSignalActive(int mask, int k) const {
    // Without current-volume support in the protocol every reader answers false, whatever the
    // stored masks hold.
    if (!proto.SupportsCurrentVolume() || k < 0 || k > 7) return false;
    return ((mask == 0 ? ActiveMaskA : ActiveMaskB) >> k) & 1;
}

bool Tdsp::IsShutDown(int k) const {
    if (!proto.SupportsCurrentVolume()) return false;
    // k = 5 tests the whole mask, not bit 5.
    if (k == 5) return ShutdownMask != 0;
    return k >= 0 && k <= 7 && ((ShutdownMask >> k) & 1);
}

bool Tdsp::IsLowered(int k) const {
    if (!proto.SupportsCurrentVolume() || k < 0 || k > 7) return false;
    return (LoweringMask >> k) & 1;
}

int Tdsp::GetValue(int n, int def) const {
    // The top bit of n is dropped: n = 0x83 gives index 3, Values[2]; 0 and 6..127 give def.
    const int idx = n & 0x7F;
    return idx >= 1 && idx <= 5 ? Values[static_cast<size_t>(idx - 1)] : def;
}
