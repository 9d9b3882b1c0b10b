/*
 * Turns para.dat text into numbered records: the text is split at LF and a trailing CR is dropped,
 * lines under five bytes or starting with "/" are skipped, the rest is cut at every comma, and a
 * line with too many fields is dropped with a log line. Fields are converted from Windows-1252 to
 * UTF-8 only after that check, so the length and field rules work on file bytes. ReadParaLines
 * only adds reading the whole file; ParaNumber turns one field into an int.
 */
#include "params/u_para_lines.h"

#include <climits>
#include <cstdint>

#include "shell/u_cp1252.h"
#include "shell/u_inifile.h"
#include "shell/u_logger.h"
#include "params/u_para.h"

namespace {

// Shorter lines carry no record ("1,1" and the like are leftovers).
constexpr size_t MIN_LINE_LENGTH = 5;

// Every comma ends a field and empty fields are kept: "a,,b," gives "a", "", "b" and "", four
// fields.
std::vector<std::string> CutAtCommas(const std::string& line) {
    std::vector<std::string> fields;
    size_t start = 0;
    for (;;) {
        const size_t comma = line.find(',', start);
        if (comma == std::string::npos) {
            fields.push_back(line.substr(start));
            return fields;
        }
        fields.push_back(line.substr(start, comma - start));
        start = comma + 1;
    }
}

}  // namespace

std::vector<Tpara_line> SplitParaLines(const std::string& text, const std::string& logPrefix) {
    std::vector<Tpara_line> lines;
    size_t start = 0;
    int line_no = 0;
    // Setting start to end + 1 past the last byte ends the loop, so a trailing LF adds no empty
    // line; line_no also counts skipped lines and so stays equal to the file's line number.
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string raw = text.substr(start, end - start);
        start = end + 1;
        ++line_no;
        if (!raw.empty() && raw.back() == '\r') raw.pop_back();
        // Length in file characters: one byte each in Windows-1252.
        if (raw.size() < MIN_LINE_LENGTH || raw[0] == '/') continue;
        std::vector<std::string> fields = CutAtCommas(raw);
        if (fields.size() > static_cast<size_t>(PARA_MAX_FIELDS)) {
            Log(logPrefix + "line " + std::to_string(line_no) + " has " + std::to_string(fields.size()) +
                " fields (at most " + std::to_string(PARA_MAX_FIELDS) + "), ignored");
            continue;
        }
        for (auto& f : fields) f = cp1252::ToUtf8(f);
        lines.push_back(Tpara_line{line_no, std::move(fields)});
    }
    return lines;
}

std::optional<std::vector<Tpara_line>> ReadParaLines(const std::string& path, const std::string& logPrefix) {
    std::string text;
    if (!ReadWholeFile(path, text)) return std::nullopt;
    return SplitParaLines(text, logPrefix);
}

// Example: " -12x" skips the blank, takes the sign, stops at "x" and returns -12.
int ParaNumber(const std::string& field) {
    size_t p = 0;
    while (p < field.size() && (field[p] == ' ' || field[p] == '\t')) ++p;
    bool negative = false;
    if (p < field.size() && (field[p] == '+' || field[p] == '-')) {
        negative = field[p] == '-';
        ++p;
    }
    int64_t v = 0;
    for (; p < field.size() && field[p] >= '0' && field[p] <= '9'; ++p) {
        v = v * 10 + (field[p] - '0');
        // Capping at INT_MAX + 1 keeps v from overflowing on long digit runs and lets
        // "-2147483648" give INT_MIN, while a positive 2147483648 is then cut to INT_MAX below.
        if (v > static_cast<int64_t>(INT_MAX) + 1) v = static_cast<int64_t>(INT_MAX) + 1;
    }
    if (negative) v = -v;
    if (v > INT_MAX) v = INT_MAX;
    return static_cast<int>(v);
}
