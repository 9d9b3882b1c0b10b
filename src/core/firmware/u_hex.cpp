#include "firmware/u_hex.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>


namespace {
std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

int Digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

std::string Stripped(const std::string& line) {
    std::string s;
    for (char c : line)
        if (c != '\r' && c != '\n' && c != ' ' && c != '\t') s += c;
    return s;
}
}  // namespace

bool HexMarksDsp(const std::string& line) { return Lower(line).find("[dsp]") != std::string::npos; }

bool HexMarksMainOrCo(const std::string& line) {
    const std::string l = Lower(line);
    return l.find("[main]") != std::string::npos || l.find("[co]") != std::string::npos;
}

Thex_line ParseHexLine(const std::string& line, Thex_record& rec, std::string& error) {
    rec = Thex_record{};
    const std::string s = Stripped(line);
    if (s.empty()) return Thex_line::Blank;
    if (HexMarksDsp(s) || HexMarksMainOrCo(s)) return Thex_line::Section;
    if (s[0] != ':') return (error = "not a record (no ':' at the start)", Thex_line::Bad);
    const size_t digits = s.size() - 1;
    if (digits % 2 != 0) return (error = "odd number of hex digits", Thex_line::Bad);
    std::vector<uint8_t> bytes;
    for (size_t i = 1; i + 1 < s.size(); i += 2) {
        const int hi = Digit(s[i]), lo = Digit(s[i + 1]);
        if (hi < 0 || lo < 0) return (error = "not a hex digit in column " + std::to_string(hi < 0 ? i + 1 : i + 2), Thex_line::Bad);
        bytes.push_back(static_cast<uint8_t>(hi * 16 + lo));
    }
    if (bytes.size() < 5) return (error = "record too short", Thex_line::Bad);
    if (bytes.size() != static_cast<size_t>(bytes[0]) + 5)
        return (error = "length byte " + std::to_string(bytes[0]) + " does not match the record", Thex_line::Bad);
    uint8_t sum = 0;
    for (uint8_t b : bytes) sum = static_cast<uint8_t>(sum + b);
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
    std::istringstream in(text);
    std::string line;
    bool anyRecord = false;
    while (std::getline(in, line)) {
        f.lines.push_back(line);
        Thex_record rec;
        std::string error;
        const Thex_line kind = ParseHexLine(line, rec, error);
        if (kind == Thex_line::Bad) {
            f.badLine = static_cast<int>(f.lines.size());
            f.error = error;
            return f;
        }
        anyRecord = anyRecord || kind == Thex_line::Record;
        f.kinds.push_back(kind);
        f.records.push_back(std::move(rec));
    }
    if (!anyRecord) {
        f.error = "no record in the file";
        return f;
    }
    f.ok = true;
    return f;
}

Thex_file ReadHexFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        Thex_file f;
        f.error = "the file cannot be read";
        return f;
    }
    std::ostringstream text;
    text << in.rdbuf();
    return ReadHexText(text.str());
}
