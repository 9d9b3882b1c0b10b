#pragma once
// The text lines of the controller update: every line the program sends and
// every answer of the controller's boot loader is printable ASCII, then '*',
// two upper-case hex digits of the line's check and a carriage return. The
// check is the sum of the character codes before the '*', modulo 256.
#include <cstddef>
#include <cstdint>
#include <string>

// body + "*" + check + CR.
std::string FwLineEncode(const std::string& body);
// The body of a received line (CR and LF at its end ignored). False for a line
// without a correct check or with a character that is not printable.
bool FwLineDecode(const std::string& line, std::string& body);

// CRC-32 (IEEE 802.3, reflected, as zlib computes it), continued from crc.
uint32_t FwCrc32(const uint8_t* data, size_t n, uint32_t crc = 0);
