/*
 * Frames and checks the text lines of the controller update, and computes the CRC-32 that closes
 * each image; encoding and decoding use the same modulo-256 character sum.
 */
#include "firmware/u_fw_line.h"

#include <cstdio>

namespace {
uint8_t Check(const std::string& s, size_t n) {
    unsigned sum = 0;
    for (size_t i = 0; i < n; ++i) sum += static_cast<uint8_t>(s[i]);
    return static_cast<uint8_t>(sum);
}

int Digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
}  // namespace

std::string FwLineEncode(const std::string& body) {
    char tail[5];
    // For "ok 1" the sum is 299, so the line becomes "ok 1*2B" followed by a CR.
    std::snprintf(tail, sizeof tail, "*%02X\r", Check(body, body.size()));
    return body + tail;
}

bool FwLineDecode(const std::string& line, std::string& body) {
    body.clear();
    size_t n = line.size();
    while (n > 0 && (line[n - 1] == '\r' || line[n - 1] == '\n')) --n;
    if (n < 3 || line[n - 3] != '*') return false;
    const int hi = Digit(line[n - 2]), lo = Digit(line[n - 1]);
    // Only upper-case hex digits pass, so a check written in lower case is refused.
    if (hi < 0 || lo < 0) return false;
    // No '*' may stand in the body, so the frame's '*' is the only one.
    for (size_t i = 0; i < n - 3; ++i)
        if (line[i] < 0x20 || line[i] >= 0x7F || line[i] == '*') return false;
    if (Check(line, n - 3) != hi * 16 + lo) return false;
    body.assign(line, 0, n - 3);
    return true;
}

uint32_t FwCrc32(const uint8_t* data, size_t n, uint32_t crc) {
    crc = ~crc;
    for (size_t i = 0; i < n; ++i) {
        crc ^= data[i];
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}
