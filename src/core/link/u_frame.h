#pragma once
// Frame encoding and decoding of the device protocol, shared by the program
// and the simulator. Binary frames: 0x77, command, length N, N payload bytes,
// XOR of all preceding bytes. Text frames: prefix, two checksum digits,
// command, length and payload as upper-case hex pairs, carriage return.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace frame {

constexpr uint8_t BINARY_HEADER = 0x77;
constexpr uint8_t CR = 13;

uint8_t Xor(const uint8_t* data, size_t n);
// A complete binary frame (payload at most 255 bytes; only the low byte of n is sent).
std::vector<uint8_t> EncodeBinary(uint8_t cmd, const uint8_t* payload, size_t n);

enum class Tscan { Valid, NeedMore, Invalid };
// Looks at bytes that should start a binary frame. Valid: a whole frame of
// frameLen bytes with the right header and check byte. Invalid: wrong header
// or check byte. NeedMore: not enough bytes yet.
Tscan ScanBinary(const uint8_t* buf, size_t n, size_t& frameLen);

// Decodes one hex digit the way the device firmware does: '0'..'9' are 0..9,
// any other character counts its code minus 55 ('A' = 10).
uint8_t HexDigit(char c);
uint8_t HexPair(char hi, char lo);
std::string HexByte(uint8_t b);  // two upper-case digits

// Checksum of a text line: sum of all character codes except positions 3 and 4
// (from 1) and a final carriage return, modulo 256.
uint8_t AsciiChecksum(const std::string& line);
// A complete text frame with its final carriage return.
std::string EncodeAscii(const std::string& prefix, uint8_t cmd, const uint8_t* payload, size_t n);

// ShortPayload: the line holds fewer whole payload pairs than its length field
// promises (a lone digit before the carriage return is no pair).
enum class TasciiError { None, TooShort, NoHeader, WrongCommand, BadChecksum, ShortPayload };
struct TasciiFrame {
    uint8_t cmd = 0;
    uint8_t length = 0;
    std::vector<uint8_t> payload;  // length bytes, as far as the line holds them
};
// Checks a received line (carriage return included) in the order the program
// reports faults: too short (8 characters or fewer), prefix, command,
// checksum, payload shorter than the length field.
// expectedCmd < 0 skips the command check (the device side parses requests).
TasciiError DecodeAscii(const std::string& line, const std::string& prefix, int expectedCmd, TasciiFrame& out);

// "77 01 00 76" style dump for log lines.
std::string HexDump(const uint8_t* data, size_t n);

}  // namespace frame
