/*
 * Keeps the password table, one line per level in the form level:iterations:salt:hash, hashed with
 * PBKDF2-HMAC-SHA256 and stored in base64. Load reads a file and hands its text to Parse, which
 * keeps only valid lines and only the first line for each level. Validate derives a hash of the
 * candidate for every entry and returns the highest matching level. SetPassword replaces one level
 * with a fresh random salt, and Text or Save writes a form that Parse reads back.
 */
#include "shell/u_password.h"

#include <algorithm>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include "shell/u_base64.h"
#include "shell/u_inifile.h"
#include "shell/u_logger.h"
#include "shell/u_misc.h"

namespace {

bool Derive(const std::string& password, const TpasswordEntry& e, std::vector<uint8_t>& out) {
    out.assign(TpasswordTable::HASH_BYTES, 0);
    return PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), e.salt.data(),
                             static_cast<int>(e.salt.size()), static_cast<int>(e.iterations), EVP_sha256(),
                             static_cast<int>(out.size()), out.data()) == 1;
}

bool ReadCount(const std::string& s, uint32_t& out) {
    // Nine digits at most keep the value below 10^9, which fits uint32_t and never makes
    // std::stoul throw; the range check follows.
    if (s.empty() || s.size() > 9 || !std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    out = static_cast<uint32_t>(std::stoul(s));
    return out >= TpasswordTable::MIN_ITERATIONS && out <= TpasswordTable::MAX_ITERATIONS;
}

// Empty text when the line is a usable entry, else the reason to skip it.
std::string ParseLine(const std::string& line, TpasswordEntry& e) {
    std::vector<std::string> f;
    size_t start = 0;
    // Splits at every colon; base64 has no colon, so a valid line gives exactly four fields.
    for (size_t p; (p = line.find(':', start)) != std::string::npos; start = p + 1) f.push_back(line.substr(start, p - start));
    f.push_back(line.substr(start));
    if (f.size() != 4) return "expected 4 fields, found " + std::to_string(f.size());
    if (f[0].size() != 1 || f[0][0] < '0' || f[0][0] > '3') return "level is not 0..3";
    e.level = f[0][0] - '0';
    if (!ReadCount(f[1], e.iterations)) return "iteration count out of range";
    auto salt = Base64Decode(f[2]);
    // The salt must be between SALT_BYTES and 64 bytes, and the hash exactly HASH_BYTES, the
    // length Derive produces.
    if (!salt || salt->size() < TpasswordTable::SALT_BYTES || salt->size() > 64) return "bad salt";
    auto hash = Base64Decode(f[3]);
    if (!hash || hash->size() != TpasswordTable::HASH_BYTES) return "bad hash";
    e.salt = std::move(*salt);
    e.hash = std::move(*hash);
    return std::string();
}

}  // namespace

bool TpasswordTable::Load(const std::string& path) {
    // Cleared first, so a failed load leaves no entries from an earlier one; whyEmpty carries the
    // reason to Validate's log.
    entries.clear();
    std::string text;
    if (!ReadWholeFile(path, text)) {
        whyEmpty = "cannot read " + path;
        Log("TpasswordTable.Load(): " + whyEmpty);
        return false;
    }
    if (Parse(text) == 0) {
        whyEmpty = "no usable entry in " + path;
        Log("TpasswordTable.Load(): " + whyEmpty);
        return false;
    }
    return true;
}

size_t TpasswordTable::Parse(const std::string& text) {
    entries.clear();
    size_t lineNo = 0, start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        // Trim also strips the '\r' of CRLF files. lineNo counts skipped lines too, so the log
        // names the real line in the file.
        const std::string line = Trim(text.substr(start, end - start));
        start = end + 1;
        ++lineNo;
        if (line.empty() || line[0] == '#') continue;
        TpasswordEntry e;
        std::string why = ParseLine(line, e);
        // A level already present makes the later line be skipped, so the first line for a level
        // wins.
        const bool repeated = why.empty() && std::any_of(entries.begin(), entries.end(),
                                                         [&](const TpasswordEntry& x) { return x.level == e.level; });
        if (repeated) why = "level " + std::to_string(e.level) + " already given";
        if (!why.empty()) {
            Log("TpasswordTable.Parse(): line " + std::to_string(lineNo) + " skipped: " + why);
            continue;
        }
        entries.push_back(std::move(e));
    }
    if (entries.empty()) whyEmpty = "no usable entry";
    return entries.size();
}

std::string TpasswordTable::Text() const {
    // The header starts with '#', which Parse skips, so Save then Load gives back the same
    // entries.
    std::string text = "# ptConsole password table: level:iterations:salt:hash (PBKDF2-HMAC-SHA256, base64)\n";
    for (const auto& e : entries)
        text += std::to_string(e.level) + ":" + std::to_string(e.iterations) + ":" + Base64Encode(e.salt) + ":" +
                Base64Encode(e.hash) + "\n";
    return text;
}

bool TpasswordTable::Save(const std::string& path) const { return WriteFileAtomic(path, Text()); }

bool TpasswordTable::Validate(const std::string& password, int& level) const {
    if (entries.empty()) {
        Log("TpasswordTable.Validate(): " + whyEmpty);
        return false;
    }
    // Every entry is compared; if one password is stored for levels 1 and 3, the result is 3.
    // CRYPTO_memcmp compares in constant time, and the derived bytes are wiped afterwards.
    if (password.empty()) return false;
    int best = -1;
    std::vector<uint8_t> derived;
    // Every entry is tried, so the time taken does not tell which level matched.
    for (const auto& e : entries) {
        if (!Derive(password, e, derived)) continue;
        if (CRYPTO_memcmp(derived.data(), e.hash.data(), HASH_BYTES) == 0) best = std::max(best, e.level);
    }
    OPENSSL_cleanse(derived.data(), derived.size());
    if (best < 0) return false;
    level = best;
    return true;
}

bool TpasswordTable::SetPassword(int level, const std::string& password, uint32_t iterations) {
    // Level 0 can be parsed from a file but never set here.
    if (level < 1 || level > 3 || password.empty()) return false;
    if (iterations < MIN_ITERATIONS || iterations > MAX_ITERATIONS) return false;
    TpasswordEntry e;
    e.level = level;
    e.iterations = iterations;
    e.salt.assign(SALT_BYTES, 0);
    if (RAND_bytes(e.salt.data(), static_cast<int>(e.salt.size())) != 1) return false;
    if (!Derive(password, e, e.hash)) return false;
    // The old entry for the level is removed only after salt and hash succeeded, so any failure
    // keeps it; sorting makes Text list the levels in order.
    std::erase_if(entries, [&](const TpasswordEntry& x) { return x.level == level; });
    entries.push_back(std::move(e));
    std::sort(entries.begin(), entries.end(),
              [](const TpasswordEntry& a, const TpasswordEntry& b) { return a.level < b.level; });
    return true;
}

std::string PasswordTablePath() { return ProgramDataFolder() + "passwords.dat"; }
