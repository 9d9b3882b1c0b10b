// Text answers of the controller (versions, hardware, error states), the
// version bookkeeping and the firmware feature predicates.
#include <algorithm>
#include <cctype>

#include "shell/u_dialog.h"
#include "link/u_frame.h"
#include "shell/u_logger.h"
#include "shell/u_misc.h"
#include "link/u_proto.h"

namespace {
// Strips every trailing carriage return and line feed, so "00A0\r\n" becomes "00A0"; an empty
// string stays empty.
std::string WithoutCr(std::string s) {
    while (!s.empty() && (s.back() == '\r' || s.back() == '\n')) s.pop_back();
    return s;
}

// Removes every occurrence of what, matched against a lowered copy of s, so what must be given in
// lower case; with "stme: ", the line "STME: 00A0" becomes "STME: 00A0" minus its prefix, that is
// "00A0".
std::string RemoveAllNoCase(const std::string& s, const std::string& what) {
    std::string lower = s;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    std::string out;
    size_t i = 0;
    while (i < s.size()) {
        // The lowered copy is as long as s, so index i lines up in both: matched spans are skipped
        // and every other character is copied from the original, keeping its case.
        if (lower.compare(i, what.size(), what) == 0) {
            i += what.size();
        } else {
            out += s[i++];
        }
    }
    return out;
}
}  // namespace

// The target gets "?" unless the line has at least 9 characters, contains keyword, and the 9
// characters at the keyword position plus offset, read after the first "_128" is removed, pass
// IsValidFirmwareString; the result is logged in every case.
void Tproto::SetVersionText(const std::string& line, const char* keyword, size_t offset, std::string& target,
                            const char* logPrefix) {
    std::string result = "?";
    const size_t at = line.find(keyword);
    if (line.size() >= 9 && at != std::string::npos) {
        std::string stripped = line;
        const size_t tag = stripped.find("_128");
        if (tag != std::string::npos) stripped.erase(tag, 4);
        // A start past the end gives an empty candidate; a shorter tail is clamped by substr, so
        // fewer than 9 characters can reach the check.
        const std::string candidate = at + offset < stripped.size() ? stripped.substr(at + offset, 9) : std::string();
        if (IsValidFirmwareString(candidate)) result = candidate;
    }
    target = result;
    Log(std::string(logPrefix) + result);
}

// Codes 8 and 10 are the firmware versions, 18 the boot loader, 12 the hardware and 14 and 16 the
// error states; any other code returns false and leaves the line unhandled.
bool Tproto::HandleTextAnswer(int a, const std::string& line) {
    switch (a) {
    case 8: SetVersionText(line, "verm", 17, m_sVersionMain, "m_sVersionMain: "); break;
    case 10: SetVersionText(line, "verc", 15, m_sVersionCo, "m_sVersionCo: "); break;
    case 18: {
        const size_t at = line.find("vam");
        // "?" when the line is under 14 characters, lacks "vam", or ends at or before six
        // characters past it; otherwise up to 8 characters from there.
        m_sVersionBootloader = (line.size() < 14 || at == std::string::npos || at + 6 >= line.size())
                                   ? std::string("?")
                                   : line.substr(at + 6, 8);
        Log("m_sVersionBootloader: " + m_sVersionBootloader);
        break;
    }
    case 12:
        // A short answer only resets the texts: the board values of the last
        // full answer stay for the rules that read them (GetHardwareInfo).
        if (line.size() < 11) {
            ResetHardwareVersions();
        } else {
            // The full line is parsed and kept; boards 0 to 4 give IO, PSU, DSP, MB and S, the
            // same order GetHardwareInfo uses for its board index.
            hwInfo = std::make_unique<THwInfo>(line);
            m_sHwIO = hwInfo->Board(0);
            m_sHwPSU = hwInfo->Board(1);
            m_sHwDSP = hwInfo->Board(2);
            m_sHwMB = hwInfo->Board(3);
            m_sHwS = hwInfo->Board(4);
            Log("Hardware IO:  " + m_sHwIO);
            Log("Hardware PSU: " + m_sHwPSU);
            Log("Hardware DSP: " + m_sHwDSP);
            Log("Hardware MB:  " + m_sHwMB);
            Log("Hardware S:   " + m_sHwS);
        }
        break;
    case 14:
        // The carriage return is not part of the state: it would spoil the hex value.
        m_sErrorCodeMain = WithoutCr(RemoveAllNoCase(line, "stme: "));
        Log("m_sErrorCodeMain: " + m_sErrorCodeMain);
        Dialog().Notify(Tnotify::ErrorLine, "Main: " + m_sErrorCodeMain);
        MainErrorStateReceived = true;
        break;
    case 16:
        m_sErrorCodeCo = WithoutCr(RemoveAllNoCase(line, "stce: "));
        Log("m_sErrorCodeCo: " + m_sErrorCodeCo);
        Dialog().Notify(Tnotify::ErrorLine, "   Co: " + m_sErrorCodeCo);
        CoErrorStateReceived = true;
        break;
    default: return false;
    }
    return true;
}

void Tproto::ClearErrorCodes() {
    m_sErrorCodeMain.clear();
    m_sErrorCodeCo.clear();
}

void Tproto::ResetErrorStateFlags() { MainErrorStateReceived = CoErrorStateReceived = false; }

void Tproto::ResetFirmwareVersions() { m_sVersionMain = m_sVersionCo = "?"; }

void Tproto::ResetHardwareVersions() { m_sHwIO = m_sHwPSU = m_sHwDSP = m_sHwMB = m_sHwS = "?"; }

// Unlike a short code-12 answer, this also drops the parsed board values, so GetHardwareInfo
// answers "?" for values 1 to 3 until a new full answer.
void Tproto::ForgetHardwareValues() {
    ResetHardwareVersions();
    hwInfo.reset();
}

// Which 1 selects the main version and any other value the co version; without a DeviceConnected
// callback, or when it reports false, the offline texts are returned.
std::string Tproto::GetFirmwareVersion(int which) const {
    const bool connected = DeviceConnected && DeviceConnected();
    if (which == 1) return connected ? m_sVersionMain : OfflineVersionMain;
    return connected ? m_sVersionCo : OfflineVersionCo;
}

// Which 0 reads the main version and any other value the co version. Two digits must stand at 0, 3
// and 6; parts 2, 3 and 4 take those pairs, so "01.25.05" gives 1, 25 and 5; anything else gives
// -1.
int Tproto::GetVersionPart(int which, int part) const {
    const std::string v = GetFirmwareVersion(which == 0 ? 1 : 0);
    if (v == "?" || v.size() < 8) return -1;
    for (size_t at : {0u, 3u, 6u})
        if (!IsInteger(v.substr(at, 2))) return -1;
    if (part < 2 || part > 4) return -1;
    return TextToIntLoose(v.substr(static_cast<size_t>(3 * (part - 2)), 2));
}

// The 20 indexes split into board index/4 and value index%4: value 0 is the board text, values 1
// to 3 read hwInfo->Value(3*board+value), so index 9 is board 2, value 1, Value(7).
std::string Tproto::GetHardwareInfo(int index) const {
    if (index < 0 || index > 19) return "?";
    const int board = index / 4, value = index % 4;
    if (value == 0) {
        const std::string* texts[] = {&m_sHwIO, &m_sHwPSU, &m_sHwDSP, &m_sHwMB, &m_sHwS};
        return *texts[board];
    }
    if (!hwInfo) return "?";
    return hwInfo->Value(3 * board + value);
}

// ------------------------------------------------------------ predicates
// M = main processor, C = co-processor; part 2 major, 3 minor, 4 KNr.

int Tproto::FirmwarePart(char which, int part) const { return GetVersionPart(which == 'M' ? 0 : 1, part); }

// GetFirmwareVersion(0) is the co-processor version, so each guarded predicate returns false while
// that text is "?".
#define PT_GUARD if (GetFirmwareVersion(0) == "?") return false

// True from co version 1.22 or any major above 1: 1.21 fails, 2.00 passes; an unparsable version
// gives -1 for both parts and fails.
bool Tproto::SupportsCoErrorState() const {
    PT_GUARD;
    const int major = FirmwarePart('C', 2), minor = FirmwarePart('C', 3);
    return (major == 1 && minor >= 22) || major > 1;
}
// The same rule on the main version from 1.25.
bool Tproto::SupportsLoweringInfo() const {
    PT_GUARD;
    const int major = FirmwarePart('M', 2), minor = FirmwarePart('M', 3);
    return (major == 1 && minor >= 25) || major > 1;
}
// An unreadable main version makes the KNr -1, which fails each threshold below.
bool Tproto::SupportsExtendedTones() const { PT_GUARD; return FirmwarePart('M', 4) >= 4; }
bool Tproto::SupportsCurrentVolume() const { PT_GUARD; return FirmwarePart('M', 4) >= 2; }
bool Tproto::SupportsPermanentActivation() const { PT_GUARD; return FirmwarePart('M', 4) >= 3; }
bool Tproto::SupportsPermanentOsFs() const { PT_GUARD; return FirmwarePart('M', 4) >= 4; }
bool Tproto::SupportsOutput2Networking() const { PT_GUARD; return FirmwarePart('M', 4) >= 5; }
bool Tproto::SupportsCommitCommand() const { PT_GUARD; return FirmwarePart('M', 4) >= 5; }
bool Tproto::SupportsGdtVdt() const { PT_GUARD; return FirmwarePart('M', 4) >= 31; }
bool Tproto::SupportsSsaActivation() const { PT_GUARD; return FirmwarePart('M', 4) >= 31; }
bool Tproto::SupportsVibActivation() const { PT_GUARD; return FirmwarePart('M', 4) >= 31; }
bool Tproto::SupportsGreenSignalInput() const {
    PT_GUARD;
    // Needs KNr 1 or more and either minor above 9 or major 2 or more: 1.10 with KNr 1 passes,
    // 1.09 with KNr 1 fails.
    return FirmwarePart('M', 4) >= 1 && (FirmwarePart('M', 3) > 9 || FirmwarePart('M', 2) >= 2);
}
bool Tproto::SupportsDeactivation() const { return SupportsGreenSignalInput(); }
bool Tproto::SupportsNewFeedback() const { return SupportsGreenSignalInput(); }
bool Tproto::SupportsNewOutputModes() const { return SupportsGreenSignalInput(); }
bool Tproto::SupportsOutput3Networking() const { PT_GUARD; return FirmwarePart('M', 2) >= 3; }
// Without the guard, the KNr threshold alone decides.
bool Tproto::SupportsToneCheck() const { return FirmwarePart('M', 4) >= 32767; }

#undef PT_GUARD
