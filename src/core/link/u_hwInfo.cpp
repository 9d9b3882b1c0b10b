/*
 * Parses the hardware line into fifteen decimal texts and checks firmware version texts, logging
 * why one is refused.
 */
#include "link/u_hwInfo.h"

#include "shell/u_logger.h"
#include "shell/u_misc.h"

namespace {
bool IsHex(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }
int HexVal(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return c - 'A' + 10;
}
}  // namespace

THwInfo::THwInfo(const std::string& line) {
    size_t colon = line.find(':');
    // Takes at most 45 characters after the first colon, fifteen three-character "hh " groups; a
    // line with no colon gives NA for every value.
    std::string rest = colon == std::string::npos ? std::string() : line.substr(colon + 1, 45);
    rest = Trim(rest);
    if (rest.size() > 45) rest.resize(45);
    for (int k = 1; k <= 15; ++k) {
        // Pair k starts at 3k-3 after trimming, pair 1 at 0 and pair 15 at 42, so "0A 1F" gives 10
        // and 31.
        size_t at = static_cast<size_t>(3 * k - 3);
        std::string& v = values[static_cast<size_t>(k - 1)];
        // A pair cut short by the end of the text, or holding any non-hex character, becomes NA.
        if (at + 1 < rest.size() && IsHex(rest[at]) && IsHex(rest[at + 1]))
            v = std::to_string(HexVal(rest[at]) * 16 + HexVal(rest[at + 1]));
        else
            v = "NA";
    }
}

const std::string& THwInfo::Value(int k) const {
    static const std::string na = "NA";
    if (k < 1 || k > 15) return na;
    return values[static_cast<size_t>(k - 1)];
}

std::string THwInfo::Board(int b) const {
    // Board b takes values 3b+1 to 3b+3: board 2 uses values 7, 8 and 9.
    return Value(3 * b + 1) + "." + Value(3 * b + 2) + "." + Value(3 * b + 3);
}

bool IsValidFirmwareString(const std::string& text) {
    if (text.size() != 9) {
        Log("IsValidFirmwareString(): incorrect length: " + std::to_string(text.size()) + "; _sFwString=" + text);
        return false;
    }
    if (text[2] != '.' || text[5] != '.') {
        Log(std::string("IsValidFirmwareString(): incorrect dot(s): sCharAt1stDot=") + text[2] +
            ", sCharAt2ndDot=" + text[5] + "; _sFwString=" + text);
        return false;
    }
    // Characters 7 and 8 form KNr; the ninth character is not checked.
    const std::string major = text.substr(0, 2), minor = text.substr(3, 2), knr = text.substr(6, 2);
    if (!IsInteger(major) || !IsInteger(minor) || !IsInteger(knr)) {
        Log("IsValidFirmwareString(): incorrect version string(s): sStringMajor=" + major + ", sStringMinor=" +
            minor + ", sStringKNr=" + knr + "; _sFwString=" + text);
        return false;
    }
    return true;
}
