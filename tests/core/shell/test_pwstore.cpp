// The remembered password: encryption round trip, tamper and truncation
// detection, and the per-user key file.
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "test_support.h"
#include "shell/u_base64.h"
#include "shell/u_inifile.h"
#include "shell/u_pwstore.h"

namespace fs = std::filesystem;

namespace {

// Each test gets its own TempHome, so the key file starts absent.
struct PwStoreTest : ::testing::Test {
    TempHome home;
    std::string KeyFile() const { return home.DataFolder() + "pwkey.bin"; }
    std::string KeyBytes() const {
        std::string s;
        ReadWholeFile(KeyFile(), s);
        return s;
    }
    mode_t KeyMode() const {
        struct stat st {};
        // lstat reads a symlink's own mode, not its target's. 07777 keeps the permission, setuid,
        // setgid and sticky bits, and 0 means the file is missing.
        return ::lstat(KeyFile().c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
    }
};

TEST_F(PwStoreTest, RoundTripHidesThePassword) {
    EXPECT_FALSE(fs::exists(KeyFile()));
    EXPECT_EQ(PwKeyPath(), KeyFile());
    // The empty and 100-char plaintexts check the block padding at both ends.
    for (const std::string& plain : std::vector<std::string>{"administrator", "sachbearbeiterV", "Grüße!", "", std::string(100, 'x')}) {
        auto a = EncryptPassword(plain);
        auto b = EncryptPassword(plain);
        ASSERT_TRUE(a && b) << plain;
        EXPECT_NE(*a, *b) << "a fresh IV each time";
        if (!plain.empty()) {
            EXPECT_EQ(a->find(plain), std::string::npos);
        }
        auto raw = Base64Decode(*a);
        ASSERT_TRUE(raw);
        // version, IV, whole cipher blocks, tag
        EXPECT_EQ((*raw)[0], 1);
        // Padding always adds a block when the length is a multiple of 16. "administrator" (13
        // bytes) gives 13/16+1 = 1 block, so 1+16+16+32 = 65 bytes. "Grüße!" is 8 UTF-8 bytes,
        // also 1 block. 100 bytes give 7 blocks, 161 in all.
        EXPECT_EQ(raw->size(), 1 + 16 + (plain.size() / 16 + 1) * 16 + 32) << plain;
        EXPECT_EQ(DecryptPassword(*a), plain);
        EXPECT_EQ(DecryptPassword(*b), plain);
    }
    // The first encryption created the key: 64 bytes, readable and writable by the owner only.
    EXPECT_EQ(KeyMode(), 0600u);
    EXPECT_EQ(fs::file_size(KeyFile()), 64u);
    // No temporary file stays behind.
    int files = 0;
    // rfind(..., 0) == 0 tests for a name starting with "pwkey", so any leftover temporary key
    // file would raise the count.
    for (const auto& e : fs::directory_iterator(home.DataFolder())) files += e.path().filename().string().rfind("pwkey", 0) == 0;
    EXPECT_EQ(files, 1);
}

TEST_F(PwStoreTest, AnyChangedByteGivesNothing) {
    auto text = EncryptPassword("geheim");
    ASSERT_TRUE(text);
    auto raw = *Base64Decode(*text);
    for (size_t i = 0; i < raw.size(); ++i) {
        // Flips the lowest and highest bit at every position, the version byte, IV, cipher and tag
        // alike.
        for (uint8_t flip : {0x01, 0x80}) {
            auto bad = raw;
            bad[i] ^= flip;
            EXPECT_EQ(DecryptPassword(Base64Encode(bad)), std::nullopt) << "byte " << i;
        }
    }
    // The untouched text still decrypts, so each failure above came from the changed byte alone.
    EXPECT_EQ(DecryptPassword(*text), "geheim");
}

TEST_F(PwStoreTest, TruncatedOrForeignTextGivesNothing) {
    auto text = EncryptPassword("0123456789abcdef-two-blocks");
    ASSERT_TRUE(text);
    auto raw = *Base64Decode(*text);
    // Drops the last n raw bytes and re-encodes, so the text stays valid base64 and only the
    // length is wrong.
    auto cut = [&](size_t n) { return Base64Encode(std::vector<uint8_t>(raw.begin(), raw.end() - static_cast<long>(n))); };
    const std::string cases[] = {
        cut(1), cut(16), cut(32), cut(48), cut(raw.size() - 1),
        text->substr(0, text->size() - 4), text->substr(0, text->size() - 1),
        "", "not base64!", "AAAA", std::string(8000, 'A'),
        // A text of the right shape that was never written under this key.
        Base64Encode(std::vector<uint8_t>(1 + 16 + 32 + 32, 1)),
    };
    for (const auto& c : cases) EXPECT_EQ(DecryptPassword(c), std::nullopt) << c.substr(0, 40);
}

TEST_F(PwStoreTest, WithoutItsKeyNothingIsRead) {
    auto old = EncryptPassword("administrator");
    ASSERT_TRUE(old);
    // Removing the key makes every earlier text unreadable.
    fs::remove(KeyFile());
    EXPECT_EQ(DecryptPassword(*old), std::nullopt);
    EXPECT_FALSE(fs::exists(KeyFile())) << "reading never creates a key";
    // A new key is made here, and the old text stays unreadable under it too.
    auto fresh = EncryptPassword("administrator");
    ASSERT_TRUE(fresh);
    EXPECT_EQ(DecryptPassword(*old), std::nullopt);
    EXPECT_EQ(DecryptPassword(*fresh), "administrator");
}

TEST_F(PwStoreTest, KeyFileOthersCouldReadIsReplaced) {
    const std::string other = home.Home() + "/other.bin";
    // Names a way to spoil the key file and the action that does it.
    struct Case {
        const char* what;
        std::function<void()> spoil;
    };
    const std::vector<Case> cases = {
        {"group readable", [&] { fs::permissions(KeyFile(), fs::perms(0640)); }},
        {"world readable", [&] { fs::permissions(KeyFile(), fs::perms(0604)); }},
        {"group writable", [&] { fs::permissions(KeyFile(), fs::perms(0620)); }},
        {"wrong size", [&] { ASSERT_TRUE(WriteFileAtomic(KeyFile(), "short")); fs::permissions(KeyFile(), fs::perms(0600)); }},
        {"a link", [&] {
             fs::copy_file(KeyFile(), other, fs::copy_options::overwrite_existing);
             fs::remove(KeyFile());
             fs::create_symlink(other, KeyFile());
         }},
        {"another owner", [&] {
             // Only root can hand the file to uid 1; a normal user makes it readable by others
             // instead, which is also refused.
             if (::geteuid() == 0) ASSERT_EQ(::chown(KeyFile().c_str(), 1, 1), 0);
             else fs::permissions(KeyFile(), fs::perms(0644));  // a normal user cannot give a file away
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto text = EncryptPassword("monteur");
        ASSERT_TRUE(text);
        const std::string oldKey = KeyBytes();
        // Spoils the key only after an encryption has created it.
        c.spoil();
        LogCapture log;
        EXPECT_EQ(DecryptPassword(*text), std::nullopt);
        // Exactly one refusal is logged per case, with its reason in parentheses after the prefix.
        EXPECT_EQ(log.CountPrefix("TpwKey.Read(): key file " + KeyFile() + " refused ("), 1);
        // symlink_status sees the link itself, so this checks that even a refused link was
        // removed, not just its target.
        EXPECT_FALSE(fs::exists(fs::symlink_status(KeyFile())));
        auto again = EncryptPassword("monteur");
        ASSERT_TRUE(again);
        EXPECT_EQ(KeyMode(), 0600u);
        EXPECT_FALSE(fs::is_symlink(KeyFile()));
        // The next encryption wrote a fresh key rather than reusing the refused bytes.
        EXPECT_NE(KeyBytes(), oldKey);
        EXPECT_EQ(DecryptPassword(*again), "monteur");
        EXPECT_EQ(DecryptPassword(*text), std::nullopt);
    }
}

TEST_F(PwStoreTest, NoDataFolderNoStore) {
    // An empty data folder gives a store that neither encrypts nor decrypts.
    Tpwstore none("");
    EXPECT_EQ(none.Encrypt("x"), std::nullopt);
    EXPECT_EQ(none.Decrypt("x"), std::nullopt);
}

}  // namespace
