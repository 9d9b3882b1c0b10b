#pragma once
// Writing Intel HEX text: the program's own test images and tools write
// their firmware files with it (records of up to 32 bytes, an extended
// linear address record wherever the upper 16 bits change, CR LF lines).
#include <cstdint>
#include <string>
#include <vector>

// One record line without its line end.
std::string HexRecordLine(uint8_t type, uint16_t address, const std::vector<uint8_t>& data);
// bytes from address on in records of perRecord bytes (1..255), each line
// ending in CR LF; no end record.
std::string HexImageLines(uint32_t address, const std::vector<uint8_t>& bytes, size_t perRecord = 16);

// A PX710 firmware file for tests and demonstrations: a "[dsp]" section with
// dspBytes of program from byte 0x2000, "[main]" and "[co]" sections with
// images whose version text ("NN.NN.NNx") sits at byte 0x80 and, in the main
// image, the hardware code (two digits) in the record at 0x3820; the end record.
struct Ttest_firmware {
    size_t dspBytes = 4096;
    size_t mainBytes = 0x4000;
    size_t coBytes = 0x800;
    std::string mainVersion = "01.40.02b";
    std::string coVersion = "01.25.04a";
    std::string hardwareCode = "00";
    uint8_t seed = 1;
};
std::string MakeTestFirmware(const Ttest_firmware& t);
