/*
 * Writes Intel HEX text. HexRecordLine formats one record with its checksum. HexImageLines cuts a
 * byte image into data records, putting an extended linear address record before any record whose
 * upper 16 address bits differ from the last ones. MakeTestFirmware uses both for a three-section
 * test file built from seeded byte patterns.
 */
#include "firmware/u_hex_write.h"

#include <algorithm>
#include <cstdio>

std::string HexRecordLine(uint8_t type, uint16_t address, const std::vector<uint8_t>& data) {
    std::vector<uint8_t> b = {static_cast<uint8_t>(data.size()), static_cast<uint8_t>(address >> 8),
                              static_cast<uint8_t>(address & 0xFF), type};
    b.insert(b.end(), data.begin(), data.end());
    uint8_t sum = 0;
    for (uint8_t x : b) sum = static_cast<uint8_t>(sum + x);
    // The checksum makes all bytes sum to 0 modulo 256: the end record's bytes 00 00 00 01 sum to
    // 1, so its checksum is FF, giving ":00000001FF".
    b.push_back(static_cast<uint8_t>(-sum));
    std::string s = ":";
    char hex[3];
    for (uint8_t x : b) {
        std::snprintf(hex, sizeof hex, "%02X", x);
        s += hex;
    }
    return s;
}

std::string HexImageLines(uint32_t address, const std::vector<uint8_t>& bytes, size_t perRecord) {
    // The length is one byte, and a count of 0 would never advance i.
    perRecord = std::clamp<size_t>(perRecord, 1, 255);
    std::string out;
    // Starting at 0 means an image wholly below 64 KiB gets no address record, while one at
    // 0x12000 first gets a record for 0x0001.
    uint32_t upper = 0;
    for (size_t i = 0; i < bytes.size();) {
        const uint32_t at = address + static_cast<uint32_t>(i);
        if (at >> 16 != upper) {
            upper = at >> 16;
            out += HexRecordLine(4, 0, {static_cast<uint8_t>(upper >> 8), static_cast<uint8_t>(upper)}) + "\r\n";
        }
        // A record never crosses a 64 KiB boundary: its offset has 16 bits.
        const size_t room = 0x10000 - (at & 0xFFFF);
        // At offset 0xFFF8 with 16 per record, room is 8, so 8 bytes go out and the next pass
        // emits the address record for the new 64 KiB block.
        const size_t n = std::min({perRecord, bytes.size() - i, room});
        out += HexRecordLine(0, static_cast<uint16_t>(at),
                             std::vector<uint8_t>(bytes.begin() + static_cast<std::ptrdiff_t>(i),
                                                  bytes.begin() + static_cast<std::ptrdiff_t>(i + n))) +
               "\r\n";
        i += n;
    }
    return out;
}

namespace {
std::vector<uint8_t> Pattern(size_t n, uint8_t seed) {
    std::vector<uint8_t> b(n);
    // The same size and seed always give the same bytes, and each section gets its own seed.
    for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>((i * 7 + seed) ^ (i >> 8));
    return b;
}

void Put(std::vector<uint8_t>& image, size_t at, const std::string& text) {
    // Text running past the image end is cut off.
    for (size_t i = 0; i < text.size() && at + i < image.size(); ++i) image[at + i] = static_cast<uint8_t>(text[i]);
}
}  // namespace

std::string MakeTestFirmware(const Ttest_firmware& t) {
    std::vector<uint8_t> main = Pattern(t.mainBytes, t.seed);
    Put(main, 0x80, t.mainVersion);
    // Byte 16 of the 32-byte record at 0x3820 is where HexHardware reads its two digits.
    Put(main, 0x3820 + 16, t.hardwareCode);
    std::vector<uint8_t> co = Pattern(t.coBytes, static_cast<uint8_t>(t.seed + 1));
    Put(co, 0x80, t.coVersion);
    // 32-byte records, so that the hardware record is one line of its own.
    return "[dsp]\r\n" + HexImageLines(0x2000, Pattern(t.dspBytes, static_cast<uint8_t>(t.seed + 2))) + "[main]\r\n" +
           HexImageLines(0, main, 32) + "[co]\r\n" + HexImageLines(0, co, 32) + ":00000001FF\r\n";
}
