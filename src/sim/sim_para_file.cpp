/*
 * Turns the parameter definitions text into Tpara_def records, one per accepted line, in file
 * order. ParseParaDefinitions splits the text into lines and then into comma fields. ParameterLine
 * checks each line and fills a record, using Number for the numeric fields and FirstEnumKey for
 * the enumeration entries. Groups are counted separately for the two sides (below 100, and 100 and
 * up), so the per-side group limit only refuses groups that have not been seen yet.
 */
#include "sim_para_file.h"

#include <algorithm>
#include <climits>
#include <set>

namespace {

constexpr size_t MIN_LINE = 5;
constexpr size_t MAX_FIELDS = 20;
constexpr int MAX_ITEM = 100;
constexpr int MAX_GROUPS = 50;     // per side
constexpr int MAX_TYPE = 7;
constexpr int FIRST_LIC_GROUP = 100;

std::vector<std::string> Fields(const std::string& line) {
    // Starts with one empty field, so every line yields at least one field and "a,,b" yields
    // three, the middle one empty.
    std::vector<std::string> out(1);
    for (char c : line) {
        if (c == ',') out.emplace_back();
        else out.back() += c;
    }
    return out;
}

// Leading blanks, an optional sign, then digits up to the first character
// that cannot belong to the number; no digits read as 0.
int Number(const std::string& f) {
    size_t p = 0;
    while (p < f.size() && f[p] == ' ') ++p;
    bool neg = false;
    if (p < f.size() && (f[p] == '+' || f[p] == '-')) neg = f[p++] == '-';
    long long v = 0;
    // Clamps at INT_MAX while accumulating, so a long digit run cannot overflow: "99999999999"
    // gives 2147483647, and "-5x" gives -5.
    for (; p < f.size() && f[p] >= '0' && f[p] <= '9'; ++p) v = std::min<long long>(v * 10 + (f[p] - '0'), INT_MAX);
    return static_cast<int>(neg ? -v : v);
}

std::string Strip(const std::string& s) {
    const size_t a = s.find_first_not_of(' ');
    if (a == std::string::npos) return std::string();
    return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

// The first enumeration entry whose key is a byte value in plain decimal,
// the way a value is matched against the keys when it is shown.
void FirstEnumKey(const std::vector<std::string>& f, Tpara_def& d) {
    // Starts at index 8, past the min, max and type that ParameterLine reads from indexes 5 to 7.
    for (size_t i = 8; i < f.size(); ++i) {
        const size_t eq = f[i].find('=');
        if (eq == std::string::npos || eq == 0 || eq + 1 == f[i].size()) continue;
        const std::string key = Strip(f[i].substr(0, eq));
        const bool digits = !key.empty() && key.size() <= 3 && key.find_first_not_of("0123456789") == std::string::npos;
        // "7=x" gives 7, while "07=x" and "300=x" are skipped. The length limit of 3 checked above
        // keeps stoi within int range.
        if (!digits || (key.size() > 1 && key[0] == '0') || std::stoi(key) > 255) continue;
        d.hasEnumKey = true;
        d.firstEnumKey = std::stoi(key);
        return;
    }
}

bool ParameterLine(const std::vector<std::string>& f, Tpara_def& d) {
    if (f.size() < 4 || f.size() > MAX_FIELDS || f[0].find("DISPLAY") != std::string::npos) return false;
    d.group = Number(f[0]);
    d.item = Number(f[1]);
    if (d.group < 0 || d.group > 255 || d.item < 1 || d.item > MAX_ITEM) return false;
    // Missing trailing fields get defaults: a line of 4 or 5 fields gets min 0, max 255 and type
    // 0, and one of 6 fields reads only min.
    d.min = f.size() > 5 ? Number(f[5]) : 0;
    d.max = f.size() > 6 ? Number(f[6]) : 255;
    d.type = f.size() > 7 ? Number(f[7]) : 0;
    if (d.type < 0 || d.type > MAX_TYPE) return false;
    FirstEnumKey(f, d);
    return true;
}

}  // namespace

std::vector<Tpara_def> ParseParaDefinitions(const std::string& text) {
    std::vector<Tpara_def> out;
    std::set<int> groups[2];
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // The CR is removed before the length test, so CRLF and LF files produce the same lines.
        if (line.size() < MIN_LINE || line[0] == '/') continue;
        const std::vector<std::string> f = Fields(line);
        // Only a first field containing "#DISPLAY" ends the scan; a first field containing
        // "DISPLAY" without the '#' only skips that line in ParameterLine.
        if (f[0].find("#DISPLAY") != std::string::npos) break;
        Tpara_def d;
        if (!ParameterLine(f, d)) continue;
        std::set<int>& side = groups[d.group >= FIRST_LIC_GROUP ? 1 : 0];
        // With 50 DSP-side groups already held, a line of a new group 60 is skipped, while a line
        // of a group already in the set is still added.
        if (!side.count(d.group) && static_cast<int>(side.size()) >= MAX_GROUPS) continue;
        side.insert(d.group);
        out.push_back(d);
    }
    return out;
}
