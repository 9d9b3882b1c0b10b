/*
 * Builds and checks the protocol's frames. A binary frame's last byte makes the XOR of the whole
 * frame zero, and a text frame's checksum sits in characters 3 and 4 and is summed without them,
 * so EncodeAscii writes "00" there first and patches it after summing.
 */
#include "link/u_frame.h"

namespace frame {

uint8_t Xor(const uint8_t* data, size_t n) {
    uint8_t x = 0;
    for (size_t i = 0; i < n; ++i) x ^= data[i];
    return x;
}

std::vector<uint8_t> EncodeBinary(uint8_t cmd, const uint8_t* payload, size_t n) {
    // Only the low byte of n counts: a 300-byte payload sends length 44 and only its first 44
    // bytes.
    const uint8_t len = static_cast<uint8_t>(n & 0xFF);
    std::vector<uint8_t> out;
    out.reserve(len + 4u);
    out.push_back(BINARY_HEADER);
    out.push_back(cmd);
    out.push_back(len);
    out.insert(out.end(), payload, payload + len);
    out.push_back(Xor(out.data(), out.size()));
    return out;
}

Tscan ScanBinary(const uint8_t* buf, size_t n, size_t& frameLen) {
    // An empty buffer passes the header test and ends as NeedMore.
    if (n >= 1 && buf[0] != BINARY_HEADER) return Tscan::Invalid;
    if (n < 3) return Tscan::NeedMore;
    // Header, command, length byte, payload and check byte: length 0 gives a 4-byte frame.
    frameLen = static_cast<size_t>(buf[2]) + 4;
    if (n < frameLen) return Tscan::NeedMore;
    return Xor(buf, frameLen) == 0 ? Tscan::Valid : Tscan::Invalid;
}

uint8_t HexDigit(char c) {
    if (c >= '0' && c <= '9') return static_cast<uint8_t>(c - '0');
    // No range check: 'a' gives 42, and any other character gives its code minus 55.
    return static_cast<uint8_t>(static_cast<unsigned char>(c) - 55);
}

uint8_t HexPair(char hi, char lo) { return static_cast<uint8_t>(HexDigit(hi) * 16 + HexDigit(lo)); }

std::string HexByte(uint8_t b) {
    static const char digits[] = "0123456789ABCDEF";
    return std::string{digits[b >> 4], digits[b & 0x0F]};
}

uint8_t AsciiChecksum(const std::string& line) {
    size_t end = line.size();
    // A CR is left out only as the last character, so a line passed with or without it sums the
    // same.
    if (end > 0 && line[end - 1] == static_cast<char>(CR)) --end;
    unsigned sum = 0;
    for (size_t i = 0; i < end; ++i)
        if (i != 2 && i != 3) sum += static_cast<unsigned char>(line[i]);
    return static_cast<uint8_t>(sum & 0xFF);
}

std::string EncodeAscii(const std::string& prefix, uint8_t cmd, const uint8_t* payload, size_t n) {
    std::string s = prefix + "00" + HexByte(cmd) + HexByte(static_cast<uint8_t>(n & 0xFF));
    for (size_t i = 0; i < (n & 0xFF); ++i) s += HexByte(payload[i]);
    const std::string sum = HexByte(AsciiChecksum(s));
    // Positions 2 and 3 are the checksum slot, so the prefix must be two characters long.
    s[2] = sum[0];
    s[3] = sum[1];
    s += static_cast<char>(CR);
    return s;
}

TasciiError DecodeAscii(const std::string& line, const std::string& prefix, int expectedCmd, TasciiFrame& out) {
    // Prefix, checksum, command and length fill eight characters, so a length-0 frame needs its CR
    // to pass.
    if (line.size() <= 8) return TasciiError::TooShort;
    if (line.compare(0, prefix.size(), prefix) != 0) return TasciiError::NoHeader;
    const uint8_t cmd = HexPair(line[4], line[5]);
    if (expectedCmd >= 0 && cmd != static_cast<uint8_t>(expectedCmd)) return TasciiError::WrongCommand;
    if (HexPair(line[2], line[3]) != AsciiChecksum(line)) return TasciiError::BadChecksum;
    out.cmd = cmd;
    out.length = HexPair(line[6], line[7]);
    out.payload.clear();
    // Only whole digit pairs before the carriage return are payload: a lone
    // last digit must not be paired with the CR.
    size_t end = line.size();
    if (line[end - 1] == static_cast<char>(CR)) --end;
    for (size_t i = 0; i < out.length && 9 + 2 * i < end; ++i)
        out.payload.push_back(HexPair(line[8 + 2 * i], line[9 + 2 * i]));
    if (out.payload.size() < out.length) return TasciiError::ShortPayload;
    return TasciiError::None;
}

std::string HexDump(const uint8_t* data, size_t n) {
    std::string s;
    for (size_t i = 0; i < n; ++i) {
        if (i) s += ' ';
        s += HexByte(data[i]);
    }
    return s;
}

}  // namespace frame
