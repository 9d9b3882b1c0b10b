#pragma once
// Intel HEX text as our firmware files carry it: record lines, possibly in
// sections ("[dsp]", "[main]", "[co]") for the processors of a PX710. Every
// line is checked before anything is sent to a unit: a file with one bad line
// is refused as a whole, naming the line.
#include <cstdint>
#include <string>
#include <vector>

enum Thex_type : uint8_t {
    HEX_DATA = 0,
    HEX_END = 1,
    HEX_SEGMENT = 2,        // extended segment address
    HEX_START_SEGMENT = 3,
    HEX_LINEAR = 4,         // extended linear address: the upper 16 bits
    HEX_START_LINEAR = 5,
};

struct Thex_record {
    uint8_t type = 0;
    uint16_t address = 0;        // the record's 16-bit offset
    std::vector<uint8_t> data;
};

// What one line of the file is.
enum class Thex_line {
    Blank,    // nothing but blanks and line ends
    Section,  // a section mark ("[dsp]", "[main]", "[co]")
    Record,   // a checked record
    Bad,      // anything else: error says what is wrong
};

// The section marks a line holds (case ignored).
bool HexMarksDsp(const std::string& line);
bool HexMarksMainOrCo(const std::string& line);

// Checks one line: CR and blanks stripped; a record is ':' and hex digits
// only, an even count of them, exactly length byte + 5 bytes, a correct
// checksum and a known type (an address record with its two bytes).
Thex_line ParseHexLine(const std::string& line, Thex_record& rec, std::string& error);

// A whole file read and checked line by line. ok is false with the first
// bad line's number (1-based) and reason; lines keep the text as read.
struct Thex_file {
    bool ok = false;
    int badLine = 0;
    std::string error;
    std::vector<std::string> lines;
    std::vector<Thex_line> kinds;
    std::vector<Thex_record> records;  // one per line; empty for non-records
};
Thex_file ReadHexText(const std::string& text);
// Reads the file; a file that cannot be read, is empty or holds no record
// is refused.
Thex_file ReadHexFile(const std::string& path);
