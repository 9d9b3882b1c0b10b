/*
 * Keeps register names for two pages of 256 registers, read from a text file. Load passes each
 * line, minus a trailing CR, to ParseLine. The first definition of a page and register wins, order
 * lists the pairs in the order they were defined, and Entry looks one up.
 */
#include "audio/u_codec.h"

#include <fstream>

#include "shell/u_misc.h"

namespace {
// Decimal, or hexadecimal with a "0x" prefix; false when the text is neither.
bool ParseNumber(const std::string& s, int& value) {
    if (s.empty()) return false;
    long v = 0;
    // Hex needs a digit after "0x" and takes uppercase digits only: "0x1F" gives 31, while "0x"
    // alone falls to the decimal loop and fails on the x.
    if (s.size() > 2 && s[0] == '0' && s[1] == 'x') {
        for (size_t i = 2; i < s.size(); ++i) {
            const char c = s[i];
            if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return false;
            v = v * 16 + (c <= '9' ? c - '0' : c - 'A' + 10);
            if (v > 0xFFFFFF) return false;
        }
    } else {
        for (char c : s) {
            if (c < '0' || c > '9') return false;
            v = v * 10 + (c - '0');
            if (v > 0xFFFFFF) return false;
        }
    }
    value = static_cast<int>(v);
    return true;
}
}  // namespace

Tcodec::Tcodec() : Tcodec(ProgramDataFolder() + "aic_regs.txt") {}

Tcodec::Tcodec(const std::string& path) {
    if (!path.empty()) Load(path);
}

void Tcodec::Load(const std::string& path) {
    std::ifstream in(path);
    std::string line;
    while (in && std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        ParseLine(line);
    }
}

void Tcodec::ParseLine(const std::string& line) {
    std::string fields[4];
    std::string name;
    int field = 0;
    for (char c : line) {
        // Past the fourth space everything is the name, spaces included; before that, each space
        // starts a new field and other characters are dropped.
        if (field >= 4) {
            name += c;
        } else if (c == ' ') {
            ++field;
        } else if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || c == 'x') {
            fields[field] += c;
        }
    }
    if (field < 4) return;
    int page = 0, reg = 0;
    if (!ParseNumber(fields[0], page) || !ParseNumber(fields[1], reg)) return;
    if (page >= 2 || reg > 255) return;
    Tentry& e = pages[static_cast<size_t>(page)][static_cast<size_t>(reg)];
    if (e.defined) return;
    e.defined = true;
    e.name = name;
    order.emplace_back(page, reg);
}

const Tcodec::Tentry& Tcodec::Entry(int page, int reg) const {
    // Pairs outside the two pages and 256 registers get this shared undefined entry.
    static const Tentry none;
    if (page < 0 || page > 1 || reg < 0 || reg > 255) return none;
    return pages[static_cast<size_t>(page)][static_cast<size_t>(reg)];
}
