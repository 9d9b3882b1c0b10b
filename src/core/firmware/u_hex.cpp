/*
 * Parses Intel HEX text line by line into records and section marks for the firmware readers.
 * ReadHexText splits the text at line feeds and hands each line to ParseHexLine. That function
 * strips the blanks, then recognises a mark or decodes and checks a record. The first bad line
 * ends the read with its 1-based number. On success, lines, kinds and records run in parallel, one
 * entry per line, and ReadHexFile only loads a file's bytes for ReadHexText.
 */
#include "firmware/u_hex.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>


namespace {
// Case ignored, without copying the line.
bool Contains(const std::string& line, const char* mark) {
    const size_t n = std::strlen(mark);
    if (line.size() < n) return false;
    for (size_t i = 0; i + n <= line.size(); ++i) {
        size_t k = 0;
        while (k < n && std::tolower(static_cast<unsigned char>(line[i + k])) == mark[k]) ++k;
        if (k == n) return true;
    }
    return false;
}

int Digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

bool Blank(char c) { return c == '\r' || c == '\n' || c == ' ' || c == '\t'; }

// The line without blanks and line ends; the line itself when it has none.
std::string Stripped(const std::string& line) {
    // A line with no blank is returned as it is, without building a new string.
    if (std::none_of(line.begin(), line.end(), Blank)) return line;
    std::string s;
    for (char c : line)
        if (!Blank(c)) s += c;
    return s;
}
}  // namespace

bool HexMarksDsp(const std::string& line) { return Contains(line, "[dsp]"); }

bool HexMarksMainOrCo(const std::string& line) { return Contains(line, "[main]") || Contains(line, "[co]"); }

Thex_line ParseHexLine(const std::string& line, Thex_record& rec, std::string& error) {
    rec = Thex_record{};
    const std::string s = Stripped(line);
    if (s.empty()) return Thex_line::Blank;
    // A record holds nothing but hex digits: a mark is never part of one.
    if (s[0] != ':' && (HexMarksDsp(s) || HexMarksMainOrCo(s))) return Thex_line::Section;
    if (s[0] != ':') return (error = "not a record (no ':' at the start)", Thex_line::Bad);
    const size_t digits = s.size() - 1;
    if (digits % 2 != 0) return (error = "odd number of hex digits", Thex_line::Bad);
    std::vector<uint8_t> bytes;
    bytes.reserve(digits / 2);
    for (size_t i = 1; i + 1 < s.size(); i += 2) {
        const int hi = Digit(s[i]), lo = Digit(s[i + 1]);
        // The column counts in the line with its blanks removed, with the ':' as column 1.
        if (hi < 0 || lo < 0) return (error = "not a hex digit in column " + std::to_string(hi < 0 ? i + 1 : i + 2), Thex_line::Bad);
        bytes.push_back(static_cast<uint8_t>(hi * 16 + lo));
    }
    if (bytes.size() < 5) return (error = "record too short", Thex_line::Bad);
    // Length, two address bytes, type and checksum come on top of the data: ":00000001FF" is five
    // bytes with length 0.
    if (bytes.size() != static_cast<size_t>(bytes[0]) + 5)
        return (error = "length byte " + std::to_string(bytes[0]) + " does not match the record", Thex_line::Bad);
    uint8_t sum = 0;
    for (uint8_t b : bytes) sum = static_cast<uint8_t>(sum + b);
    // All bytes, checksum included, must add to 0 modulo 256: for ":00000001FF", 0x01 + 0xFF =
    // 0x100.
    if (sum != 0) return (error = "checksum wrong", Thex_line::Bad);
    rec.address = static_cast<uint16_t>(bytes[1] << 8 | bytes[2]);
    rec.type = bytes[3];
    rec.data.assign(bytes.begin() + 4, bytes.end() - 1);
    switch (rec.type) {
    case HEX_DATA: break;
    case HEX_END:
        if (!rec.data.empty()) return (error = "end record with data", Thex_line::Bad);
        break;
    case HEX_SEGMENT:
    case HEX_LINEAR:
        if (rec.data.size() != 2) return (error = "address record without its two bytes", Thex_line::Bad);
        break;
    case HEX_START_SEGMENT:
    case HEX_START_LINEAR:
        if (rec.data.size() != 4) return (error = "start record without its four bytes", Thex_line::Bad);
        break;
    default: return (error = "unknown record type " + std::to_string(rec.type), Thex_line::Bad);
    }
    return Thex_line::Record;
}

Thex_file ReadHexText(const std::string& text) {
    Thex_file f;
    bool anyRecord = false;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        // Lines are kept raw, CR included, and Stripped drops the CR when parsing; a final line
        // feed adds no empty line.
        f.lines.emplace_back(text, at, end - at);
        at = end + 1;
        Thex_record rec;
        std::string error;
        const Thex_line kind = ParseHexLine(f.lines.back(), rec, error);
        if (kind == Thex_line::Bad) {
            // On a bad line, lines holds one entry more than kinds and records.
            f.badLine = static_cast<int>(f.lines.size());
            f.error = error;
            return f;
        }
        anyRecord = anyRecord || kind == Thex_line::Record;
        f.kinds.push_back(kind);
        f.records.push_back(std::move(rec));
    }
    // A text of only blanks and marks is refused, so an ok file holds at least one record.
    if (!anyRecord) {
        f.error = "no record in the file";
        return f;
    }
    f.ok = true;
    return f;
}

Thex_file ReadHexFile(const std::string& path) {
    // Opened at the end so that tellg gives the size; the file is then read whole from the start.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    std::string text;
    if (in) {
        const std::streamoff size = in.tellg();
        in.seekg(0);
        if (size >= 0) text.resize(static_cast<size_t>(size));
        if (!in.read(text.data(), static_cast<std::streamsize>(text.size()))) in.setstate(std::ios::failbit);
    }
    if (!in) {
        Thex_file f;
        f.error = "the file cannot be read";
        return f;
    }
    return ReadHexText(text);
}
