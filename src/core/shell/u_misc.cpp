#include "shell/u_misc.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "pt_version.h"

namespace fs = std::filesystem;

namespace {

std::string WithSlash(std::string s) {
    if (s.empty() || s.back() != '/') s += '/';
    return s;
}

std::string WithoutSlash(std::string s) {
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    return s;
}

std::string EnvAbsolute(const char* name) {
    const char* v = std::getenv(name);
    if (!v || v[0] != '/') return std::string();
    return v;
}

// <prefix>/share/ptconsole beside <prefix>/bin/<program>, or empty.
std::string InstalledDataFolder() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec || exe.empty()) return std::string();
    fs::path data = exe.parent_path() / ".." / PT_INSTALL_DATA_SUBDIR;
    if (!fs::is_directory(data, ec)) return std::string();
    return fs::weakly_canonical(data, ec).string();
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Magnitude of the digits in s[pos..] in the given base; false on an empty
// digit run, a foreign character or a value above limit.
bool ReadMagnitude(const std::string& s, size_t pos, int base, int64_t limit, int64_t& out) {
    if (pos >= s.size()) return false;
    int64_t v = 0;
    for (; pos < s.size(); ++pos) {
        int d = HexDigit(s[pos]);
        if (d < 0 || d >= base) return false;
        v = v * base + d;
        if (v > limit) return false;
    }
    out = v;
    return true;
}

}  // namespace

std::string GetSpecialFolder(int csidl) {
    if (csidl != CSIDL_APPDATA) return std::string();
    std::string xdg = EnvAbsolute("XDG_DATA_HOME");
    if (!xdg.empty()) return WithoutSlash(xdg);
    const char* home = std::getenv("HOME");
    if (!home || !*home) return std::string();
    return WithoutSlash(home) + "/.local/share";
}

std::string DataFolderPath() {
    std::string base = GetSpecialFolder(CSIDL_APPDATA);
    if (base.empty()) return std::string();
    if (base == "/") base.clear();
    return base + "/Brivoran/ptConsole/";
}

std::string ProgramDataFolder() {
    // The environment wins so that tests and the demo can point at their own data.
    if (const char* env = std::getenv("PTCONSOLE_DATA_DIR"); env && *env) return WithSlash(env);
    std::string installed = InstalledDataFolder();
    if (!installed.empty()) return WithSlash(installed);
    return WithSlash(PT_SOURCE_DATA_DIR);
}

std::string CatalogueFolder() {
    std::string installed = InstalledDataFolder();
    if (!installed.empty()) return (fs::path(installed) / "locale").string();
    return PT_BUILD_LOCALE_DIR;
}

// Leading blanks are skipped and an optional sign may follow; anything after
// the digits makes the text invalid. Besides decimal, "$1F" and "0x1F" are
// read as hexadecimal, as the device maker's tools accept them; a hexadecimal
// text names a magnitude up to 7FFFFFFF (no bit patterns for negative numbers).
bool TryStrToInt(const std::string& text, int& value) {
    size_t p = 0;
    while (p < text.size() && (text[p] == ' ' || text[p] == '\t')) ++p;
    bool neg = false;
    if (p < text.size() && (text[p] == '+' || text[p] == '-')) neg = text[p++] == '-';
    int base = 10;
    if (p < text.size() && text[p] == '$') {
        base = 16;
        ++p;
    } else if (p + 1 < text.size() && text[p] == '0' && (text[p + 1] == 'x' || text[p + 1] == 'X')) {
        base = 16;
        p += 2;
    }
    const int64_t limit = (base == 10 && neg) ? -static_cast<int64_t>(INT32_MIN) : INT32_MAX;
    int64_t mag = 0;
    if (!ReadMagnitude(text, p, base, limit, mag)) return false;
    value = static_cast<int>(neg ? -mag : mag);
    return true;
}

bool IsInteger(const std::string& text) {
    int v = 0;
    return TryStrToInt(text, v);
}

int64_t HexToInt64(const std::string& text) {
    // From the right: the last character is 16^0. No check of the characters;
    // the sum wraps at 64 bits.
    uint64_t result = 0;
    uint64_t weight = 1;
    for (auto it = text.rbegin(); it != text.rend(); ++it) {
        int code = static_cast<unsigned char>(*it);
        int digit = (code >= '0' && code <= '9') ? code - '0' : code - 55;
        result += static_cast<uint64_t>(static_cast<int64_t>(digit)) * weight;
        weight *= 16;
    }
    return static_cast<int64_t>(result);
}

int TextToIntLoose(const std::string& text) {
    int v = 0;
    return TryStrToInt(text, v) ? v : 0;
}

int CountChar(const std::string& text, char c) {
    int n = 0;
    for (char x : text) n += (x == c);
    return n;
}

namespace {
// A finished field: a leading separator (only possible from quoted text,
// e.g. the field ",x" written as "\",x\"") is dropped, then the field is
// trimmed when asked.
void AddField(std::vector<std::string>& out, std::string field, char sep, bool trim) {
    if (!field.empty() && field.front() == sep) field.erase(0, 1);
    out.push_back(trim ? Trim(field) : field);
}
}  // namespace

std::vector<std::string> SplitText(const std::string& text, char sep, bool trim, bool quoted) {
    std::vector<std::string> out;
    std::string field;
    bool rawEmpty = true;  // nothing at all since the last separator, not even quotes
    bool inQuotes = false;
    for (char c : text) {
        if (quoted && c == '"') {
            inQuotes = !inQuotes;
            rawEmpty = false;
        } else if (c == sep && !inQuotes) {
            AddField(out, field, sep, trim);
            field.clear();
            rawEmpty = true;
        } else {
            field += c;
            rawEmpty = false;
        }
    }
    // The rest after the last separator is a field only when it holds something.
    if (!rawEmpty) AddField(out, field, sep, trim);
    return out;
}

int PerMille(uint16_t a, uint16_t b) {
    // 65535 * 65535 exceeds 32 bits; the quotient does not.
    return static_cast<int>(static_cast<int64_t>(a) * b / 1000);
}

int ToPerMille(int a, int b) {
    // No reference value, no share: 0 rather than a division by zero.
    if (a == 0) return 0;
    // Ties go to the even neighbour (the default rounding mode).
    double r = std::nearbyint(static_cast<double>(b) * 1000.0 / a);
    if (r > INT_MAX) return INT_MAX;
    if (r < INT_MIN) return INT_MIN;
    return static_cast<int>(r);
}

void DebugOut(const std::string& text) {
    std::string line = text + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

void ReportException(const std::string& where, const std::string& message) {
    DebugOut("!!!!!!!!!! EXCEPTION in " + where + "(): " + message);
}

std::string Trim(const std::string& s) {
    // Blanks and control characters at both ends, as the settings and file readers expect.
    size_t b = 0, e = s.size();
    while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
    while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
    return s.substr(b, e - b);
}

std::string UpperCase(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}
