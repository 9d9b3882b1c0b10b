#pragma once
// The per-user key of the remembered password: 64 random bytes (32 for
// AES-256, 32 for HMAC-SHA256) in a file only its owner may read.
#include <array>
#include <cstdint>
#include <string>

struct TpwKey {
    std::array<uint8_t, 64> bytes{};
    const uint8_t* Enc() const { return bytes.data(); }
    const uint8_t* Mac() const { return bytes.data() + 32; }
    ~TpwKey();
};

// Reads the key. A file that is not a regular file of this user with mode
// 0600 or stricter and exactly 64 bytes long is refused, logged and removed,
// so that the next CreatePwKey replaces it. False when there is no usable key.
bool ReadPwKey(const std::string& path, TpwKey& key);
// The existing usable key, or a new random one written atomically with mode
// 0600 (never over a key that another process created meanwhile).
bool ReadOrCreatePwKey(const std::string& path, TpwKey& key);
