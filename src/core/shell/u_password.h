#pragma once
// The password validator: a table of salted PBKDF2-HMAC-SHA256 hashes, one
// per access level, in the file "passwords.dat" of the program data folder.
//
// File format (UTF-8 text, LF or CR LF line ends):
//   # comment lines and blank lines are ignored
//   <level>:<iterations>:<salt base64>:<hash base64>
// level       one digit 0..3 (one line per level; a repeated level is skipped)
// iterations  decimal PBKDF2 iteration count, MIN_ITERATIONS..MAX_ITERATIONS
// salt        16 to 64 random bytes, standard base64 with padding
// hash        the 32-byte PBKDF2-HMAC-SHA256 of the password (UTF-8 bytes
//             as typed) under that salt and count, standard base64
// A line that breaks any of these rules is skipped and logged; the others
// still count. The file holds no password, only hashes.
#include <cstdint>
#include <string>
#include <vector>

struct TpasswordEntry {
    int level = 0;
    uint32_t iterations = 0;
    std::vector<uint8_t> salt;
    std::vector<uint8_t> hash;
};

class TpasswordTable {
public:
    static constexpr uint32_t MIN_ITERATIONS = 100000;
    // A damaged count must not stall the login for minutes.
    static constexpr uint32_t MAX_ITERATIONS = 10000000;
    // About 75 ms per entry on a 2-core test machine: three entries stay
    // well under a third of a second.
    static constexpr uint32_t DEFAULT_ITERATIONS = 200000;
    static constexpr size_t SALT_BYTES = 16;
    static constexpr size_t HASH_BYTES = 32;

    // Reads the table; false (and a log line saying why) when the file cannot
    // be read or holds no usable entry.
    bool Load(const std::string& path);
    // Takes the entries of a table text; returns how many were taken.
    size_t Parse(const std::string& text);
    std::string Text() const;
    // Atomic: a failed save leaves the previous file.
    bool Save(const std::string& path) const;

    // True when the password matches an entry; level is the highest level
    // whose hash matches. An empty password never matches.
    bool Validate(const std::string& password, int& level) const;
    // New random salt, new hash for level 1..3; replaces that level's entry.
    bool SetPassword(int level, const std::string& password, uint32_t iterations = DEFAULT_ITERATIONS);

    const std::vector<TpasswordEntry>& Entries() const { return entries; }

private:
    std::vector<TpasswordEntry> entries;
    std::string whyEmpty = "no password table loaded";
};

// ProgramDataFolder() + "passwords.dat".
std::string PasswordTablePath();
