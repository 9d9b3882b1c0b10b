/*
 * Encrypt reads the per-user key, creating it when there is none, and builds the version byte, a
 * random IV, the AES-256-CBC cipher text and an HMAC-SHA256 tag over everything before it, then
 * base64-encodes the result. Decrypt checks length and version, reads the key without ever
 * creating it, recomputes the tag and compares it in constant time, and only then deciphers into a
 * buffer that is wiped afterwards. Tpwstore keeps only the key path, so each call reads the key
 * file anew, and the key object is wiped when the call ends.
 */
#include "shell/u_pwstore.h"

#include <cstdint>
#include <memory>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>
#include <vector>

#include "shell/u_base64.h"
#include "shell/u_pwkey.h"
#include "shell/u_setting.h"

namespace {

constexpr uint8_t VERSION = 1;
constexpr size_t IV_BYTES = 16;
constexpr size_t BLOCK = 16;
constexpr size_t TAG_BYTES = 32;
// 17 bytes: the offset where the cipher text starts, and the part that Tag covers along with the
// cipher text.
constexpr size_t HEAD = 1 + IV_BYTES;
// A remembered password is short; anything near this size is not ours.
constexpr size_t MAX_TEXT = 4096;

using Tbytes = std::vector<uint8_t>;
using Tctx = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

// Wipes what it held when it goes.
struct Tsecret {
    Tbytes b;
    ~Tsecret() { OPENSSL_cleanse(b.data(), b.size()); }
};

// Keyed with the second half of the key (Mac()). True only when the digest is the full 32 bytes
// that Decrypt compares.
bool Tag(const TpwKey& key, const uint8_t* data, size_t n, uint8_t* tag) {
    unsigned int len = 0;
    return HMAC(EVP_sha256(), key.Mac(), 32, data, n, tag, &len) != nullptr && len == TAG_BYTES;
}

// Runs the cipher over in; out receives the result.
bool Cipher(bool encrypt, const TpwKey& key, const uint8_t* iv, const uint8_t* in, size_t n, Tbytes& out) {
    Tctx ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    if (!ctx || EVP_CipherInit_ex(ctx.get(), EVP_aes_256_cbc(), nullptr, key.Enc(), iv, encrypt ? 1 : 0) != 1)
        return false;
    // CBC with PKCS#7 padding adds 1 to 16 bytes on encryption, so n + 16 is always enough. A
    // 5-byte password gives 16 bytes, a 16-byte one gives 32. Decryption gives back fewer than n
    // bytes. The resize below cuts the buffer to the real length.
    out.assign(n + BLOCK, 0);
    int len1 = 0, len2 = 0;
    if (EVP_CipherUpdate(ctx.get(), out.data(), &len1, in, static_cast<int>(n)) != 1) return false;
    // On decryption this is where bad padding shows up as failure.
    if (EVP_CipherFinal_ex(ctx.get(), out.data() + len1, &len2) != 1) return false;
    out.resize(static_cast<size_t>(len1 + len2));
    return true;
}

}  // namespace

Tpwstore::Tpwstore(std::string path) : keyPath(std::move(path)) {}

std::optional<std::string> Tpwstore::Encrypt(const std::string& plain) const {
    // A 2048-byte plain text gives at most 2064 cipher bytes, a 2113-byte blob and 2820 base64
    // characters. That stays under the 4096 that Decrypt accepts, so everything Encrypt writes can
    // be read back.
    if (keyPath.empty() || plain.size() > MAX_TEXT / 2) return std::nullopt;
    TpwKey key;
    if (!ReadOrCreatePwKey(keyPath, key)) return std::nullopt;
    Tbytes blob(HEAD, 0);
    blob[0] = VERSION;
    if (RAND_bytes(blob.data() + 1, static_cast<int>(IV_BYTES)) != 1) return std::nullopt;
    Tbytes ct;
    if (!Cipher(true, key, blob.data() + 1, reinterpret_cast<const uint8_t*>(plain.data()), plain.size(), ct))
        return std::nullopt;
    blob.insert(blob.end(), ct.begin(), ct.end());
    // Reserves the last 32 bytes and fills them in place. The tag covers the version, IV and
    // cipher text.
    blob.resize(blob.size() + TAG_BYTES);
    if (!Tag(key, blob.data(), blob.size() - TAG_BYTES, blob.data() + blob.size() - TAG_BYTES)) return std::nullopt;
    return Base64Encode(blob);
}

std::optional<std::string> Tpwstore::Decrypt(const std::string& text) const {
    if (keyPath.empty() || text.size() > MAX_TEXT) return std::nullopt;
    auto blob = Base64Decode(text);
    // The smallest blob is 17 + 16 + 32 = 65 bytes. Between head and tag there must be whole
    // blocks: 81 bytes leaves 32 and passes, 80 leaves 31 and fails.
    if (!blob || blob->size() < HEAD + BLOCK + TAG_BYTES || (blob->size() - HEAD - TAG_BYTES) % BLOCK != 0 ||
        (*blob)[0] != VERSION)
        return std::nullopt;
    TpwKey key;
    // Reads only. A missing or refused key file gives nothing back here.
    if (!ReadPwKey(keyPath, key)) return std::nullopt;
    const size_t body = blob->size() - TAG_BYTES;
    uint8_t tag[TAG_BYTES];
    // The tag is checked before any byte is deciphered.
    if (!Tag(key, blob->data(), body, tag) || CRYPTO_memcmp(tag, blob->data() + body, TAG_BYTES) != 0)
        return std::nullopt;
    // The wipe covers this buffer only. The returned std::string is a separate object.
    Tsecret plain;
    if (!Cipher(false, key, blob->data() + 1, blob->data() + HEAD, body - HEAD, plain.b)) return std::nullopt;
    return std::string(plain.b.begin(), plain.b.end());
}

std::string PwKeyPath() {
    // Without a data folder there is no key, and so nothing remembered.
    const std::string& folder = Setting().DataFolder;
    // Init leaves DataFolder ending in '/', so the name can simply be appended.
    return folder.empty() ? std::string() : folder + "pwkey.bin";
}

std::optional<std::string> EncryptPassword(const std::string& plain) { return Tpwstore(PwKeyPath()).Encrypt(plain); }

std::optional<std::string> DecryptPassword(const std::string& text) { return Tpwstore(PwKeyPath()).Decrypt(text); }
