#pragma once
// Intel HEX text written by the tests themselves: records of 16 bytes with
// their checksums, an extended linear address record where the upper 16
// bits change, and the end record.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// Bytes as upper-case hex digits, two per byte (as the simulator dumps flash rows).
inline std::string HexText(const std::vector<uint8_t>& bytes) {
    std::string s;
    char hex[3];
    for (uint8_t x : bytes) {
        std::snprintf(hex, sizeof hex, "%02X", x);
        s += hex;
    }
    return s;
}

inline std::string HexRecord(uint8_t type, uint16_t address, const std::vector<uint8_t>& data) {
    std::vector<uint8_t> b = {static_cast<uint8_t>(data.size()), static_cast<uint8_t>(address >> 8),
                              static_cast<uint8_t>(address & 0xFF), type};
    b.insert(b.end(), data.begin(), data.end());
    uint8_t sum = 0;
    for (uint8_t x : b) sum = static_cast<uint8_t>(sum + x);
    b.push_back(static_cast<uint8_t>(-sum));
    std::string s = ":";
    char hex[3];
    for (uint8_t x : b) {
        std::snprintf(hex, sizeof hex, "%02X", x);
        s += hex;
    }
    return s;
}

// bytes from address on, as record lines ending in CR LF, without the end record.
inline std::string HexLines(uint32_t address, const std::vector<uint8_t>& bytes, size_t perRecord = 16) {
    std::string out;
    uint32_t upper = 0;
    for (size_t i = 0; i < bytes.size(); i += perRecord) {
        const uint32_t at = address + static_cast<uint32_t>(i);
        if (at >> 16 != upper) {
            upper = at >> 16;
            out += HexRecord(4, 0, {static_cast<uint8_t>(upper >> 8), static_cast<uint8_t>(upper)}) + "\r\n";
        }
        const size_t n = std::min(perRecord, bytes.size() - i);
        out += HexRecord(0, static_cast<uint16_t>(at), std::vector<uint8_t>(bytes.begin() + static_cast<std::ptrdiff_t>(i),
                                                                           bytes.begin() + static_cast<std::ptrdiff_t>(i + n))) + "\r\n";
    }
    return out;
}

inline const std::string HEX_END_LINE = ":00000001FF\r\n";

// n bytes of an image that differ from their neighbours and from erased flash,
// with a version text at 0x80.
inline std::vector<uint8_t> ControllerImage(size_t n, const std::string& version, uint8_t seed) {
    std::vector<uint8_t> b(n);
    for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>((i * 7 + seed) ^ (i >> 8));
    for (size_t i = 0; i < version.size() && 0x80 + i < n; ++i) b[0x80 + i] = static_cast<uint8_t>(version[i]);
    return b;
}
