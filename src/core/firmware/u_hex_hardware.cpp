/*
 * Reads a firmware file's hardware code and decides whether a unit accepts it. HexHardware takes
 * the code from the first matching record line. HexHardwareFits compares that code with the third
 * dotted field of the main board text or, when the board is unknown, with the second field of the
 * boot version text.
 */
#include "firmware/u_hex_hardware.h"

#include <cctype>
#include <sstream>

namespace {
std::vector<std::string> Split(const std::string& s, char sep) {
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(s);
    while (std::getline(in, part, sep)) parts.push_back(part);
    if (!s.empty() && s.back() == sep) parts.emplace_back();
    return parts;
}

bool Number(const std::string& s, int& value) {
    if (s.empty() || s.size() > 6) return false;
    value = 0;
    for (char c : s) {
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
        value = value * 10 + (c - '0');
    }
    return true;
}
}  // namespace

Thex_hardware HexHardware(const std::vector<std::string>& lines) {
    Thex_hardware hw;
    for (const std::string& raw : lines) {
        std::string line;
        for (char c : raw)
            if (c != '\r' && c != '\n' && c != ' ' && c != '\t') line += c;
        // A data record of 32 bytes is 75 characters: ':' plus 37 bytes as two hex digits each.
        // Index 42 is the low digit of data byte 16 and index 44 that of byte 17, so ASCII "07"
        // (0x30 0x37) reads '0' and '7', giving code 7.
        if (line.size() != 75 || line.find(":203820") == std::string::npos) continue;
        hw.found = true;
        const char a = line[42], b = line[44];
        hw.valid = std::isdigit(static_cast<unsigned char>(a)) && std::isdigit(static_cast<unsigned char>(b));
        if (hw.valid) hw.code = (a - '0') * 10 + (b - '0');
        return hw;
    }
    return hw;
}

bool HexHardwareFits(const Thex_hardware& hw, const std::string& mainBoard, const std::string& bootVersion) {
    if (!hw.found) return true;
    if (!hw.valid) return false;
    if (mainBoard != "?") {
        const std::vector<std::string> parts = Split(mainBoard, '.');
        int board = 0;
        // "1.0.2" splits into three fields and fits code 2; code 1 also fits board 255.
        if (parts.size() == 3 && Number(parts[2], board)) return hw.code == board || (hw.code == 1 && board == 255);
        // A board text that is not three fields with a numeric third one, such as "1.0.", fits.
        return true;
    }
    const std::vector<std::string> parts = Split(bootVersion, '.');
    // An empty boot version splits into no fields and fits.
    if (parts.size() != 3) return true;
    if (hw.code == 1) return parts[1] == "02";
    int second = 0;
    return Number(parts[1], second) && second == hw.code;
}
