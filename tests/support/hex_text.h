#pragma once
// Intel HEX text for the tests: the program's own HEX writer (records with
// their checksums, an extended linear address record where the upper 16 bits
// change), the end record, and controller images with a version text.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "firmware/u_hex_write.h"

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
    return HexRecordLine(type, address, data);
}

// bytes from address on, as record lines ending in CR LF, without the end record.
inline std::string HexLines(uint32_t address, const std::vector<uint8_t>& bytes, size_t perRecord = 16) {
    return HexImageLines(address, bytes, perRecord);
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
