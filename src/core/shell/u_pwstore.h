#pragma once
// The remembered password of the login ("pwd" registry value).
//
// AES-256-CBC with a random IV, then HMAC-SHA256 over version, IV and cipher
// text (encrypt-then-MAC), under the per-user key in "pwkey.bin" of the data
// folder (see u_pwkey.h). Text form: base64 of
//   version byte (1) | IV (16) | cipher text (PKCS#7 padded, n * 16) | tag (32)
// A text that was changed, cut, written under another key or by another
// format gives nothing back, never garbage.
#include <optional>
#include <string>

class Tpwstore {
public:
    explicit Tpwstore(std::string keyPath);
    // Creates the key file when there is none.
    std::optional<std::string> Encrypt(const std::string& plain) const;
    // Never creates a key: without the key nothing can be read.
    std::optional<std::string> Decrypt(const std::string& text) const;
    const std::string& KeyPath() const { return keyPath; }

private:
    std::string keyPath;
};

// The key file of this user: Setting().DataFolder + "pwkey.bin".
std::string PwKeyPath();
// Tpwstore(PwKeyPath()).Encrypt / Decrypt.
std::optional<std::string> EncryptPassword(const std::string& plain);
std::optional<std::string> DecryptPassword(const std::string& text);
