// The password table: hashing, the highest matching level, damaged and
// missing tables, and the delivered initial passwords.
#include <filesystem>
#include <gtest/gtest.h>
#include <regex>
#include <set>

#include "pt_version.h"
#include "scoped_env.h"
#include "test_support.h"
#include "shell/u_base64.h"
#include "shell/u_inifile.h"
#include "shell/u_misc.h"
#include "shell/u_password.h"

namespace fs = std::filesystem;

namespace {

constexpr uint32_t FAST = TpasswordTable::MIN_ITERATIONS;

// Copies each char of the string as one byte, so "Man" gives 0x4D 0x61 0x6E for the Base64 checks
// below.
std::vector<uint8_t> Bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

// Folds Validate's flag and out-parameter into one number, the matched level or -1 on no match, so
// one case table can hold both outcomes.
int LevelOf(const TpasswordTable& t, const std::string& pw) {
    int level = -1;
    return t.Validate(pw, level) ? level : -1;
}

// Levels are set in the order 3, 1, 2, but the file check below expects lines for levels 1, 2, 3,
// so Save writes them sorted by level.
TEST(PasswordTable, SetValidateSaveLoad) {
    TempHome home;
    TpasswordTable t;
    ASSERT_TRUE(t.SetPassword(3, "chef", FAST));
    ASSERT_TRUE(t.SetPassword(1, "bau", FAST));
    ASSERT_TRUE(t.SetPassword(2, "büro", FAST));
    const std::string path = home.DataFolder() + "passwords.dat";
    ASSERT_TRUE(t.Save(path));

    TpasswordTable loaded;
    ASSERT_TRUE(loaded.Load(path));
    // Matching is exact: a change of case, a trailing space, a prefix, the empty string and "u" in
    // place of "ü" all fail.
    const std::pair<const char*, int> cases[] = {
        {"bau", 1}, {"büro", 2}, {"chef", 3},
        {"Chef", -1}, {"chef ", -1}, {"che", -1}, {"", -1}, {"buro", -1},
    };
    for (const auto& [pw, level] : cases) EXPECT_EQ(LevelOf(loaded, pw), level) << pw;

    // One line per level, sorted, no password in the file, a fresh salt each.
    std::string text;
    ASSERT_TRUE(ReadWholeFile(path, text));
    // An entry is level:iterations:salt:hash. 22 chars plus "==" is 24 base64 chars, which is 18
    // bytes less 2 of padding, so 16 bytes of salt. 43 chars plus "=" gives 33 less 1, so 32 bytes
    // of hash. The count is fixed at 100000, the value FAST has here.
    const std::regex entry("([0-3]):100000:([A-Za-z0-9+/]{22}==):([A-Za-z0-9+/]{43}=)");
    std::set<std::string> salts;
    int expectLevel = 1;
    for (const std::string& l : SplitText(text, '\n', false, false)) {
        // Lines starting with '#' are comments the saved file may carry between entries.
        if (l[0] == '#') continue;
        std::smatch m;
        ASSERT_TRUE(std::regex_match(l, m, entry)) << l;
        EXPECT_EQ(std::stoi(m[1]), expectLevel++);
        salts.insert(m[2]);
    }
    // Only after exactly three entry lines, in order, has expectLevel counted up to 4.
    EXPECT_EQ(expectLevel, 4) << text;
    // Three different salts show that each SetPassword call drew its own.
    EXPECT_EQ(salts.size(), 3u);
    EXPECT_EQ(text.find("chef"), std::string::npos);
}

// Levels 3 and 1 share "gleich"; Validate must report the higher level, not the first one stored.
TEST(PasswordTable, HighestMatchingLevelWins) {
    TpasswordTable t;
    ASSERT_TRUE(t.SetPassword(3, "gleich", FAST));
    ASSERT_TRUE(t.SetPassword(1, "gleich", FAST));
    ASSERT_TRUE(t.SetPassword(2, "anders", FAST));
    EXPECT_EQ(LevelOf(t, "gleich"), 3);
    EXPECT_EQ(LevelOf(t, "anders"), 2);
    // Setting level 3 again overwrites its entry rather than adding one, so "gleich" falls back to
    // level 1 and the count stays 3.
    ASSERT_TRUE(t.SetPassword(3, "neu", FAST));  // replaces level 3 only
    EXPECT_EQ(LevelOf(t, "gleich"), 1);
    EXPECT_EQ(LevelOf(t, "neu"), 3);
    EXPECT_EQ(t.Entries().size(), 3u);
}

TEST(PasswordTable, SetPasswordRefusesWhatCannotLogIn) {
    TpasswordTable t;
    EXPECT_FALSE(t.SetPassword(0, "x", FAST));
    EXPECT_FALSE(t.SetPassword(4, "x", FAST));
    EXPECT_FALSE(t.SetPassword(2, "", FAST));
    EXPECT_FALSE(t.SetPassword(2, "x", FAST - 1));
    EXPECT_FALSE(t.SetPassword(2, "x", TpasswordTable::MAX_ITERATIONS + 1));
    EXPECT_TRUE(t.Entries().empty());
    // Without an explicit count the default is used; it must be at least 100000, with a 16-byte
    // salt.
    ASSERT_TRUE(t.SetPassword(2, "x"));
    EXPECT_GE(t.Entries()[0].iterations, 100000u);
    EXPECT_EQ(t.Entries()[0].salt.size(), 16u);
}

TEST(PasswordTable, DamagedLinesAreSkippedAndLogged) {
    LogCapture log;
    TpasswordTable t;
    ASSERT_TRUE(t.Load(PT_FIXTURES_DIR "/shell/passwords_damaged.dat"));
    // Of all the fixture's lines only two entries survive parsing.
    EXPECT_EQ(t.Entries().size(), 2u);
    EXPECT_EQ(LevelOf(t, "monteur2"), 1);
    EXPECT_EQ(LevelOf(t, "richtig"), 2);   // its line ends in CR LF
    EXPECT_EQ(LevelOf(t, "doppelt"), -1);  // a second line for level 2
    EXPECT_EQ(LevelOf(t, "x"), -1);        // only in damaged lines
    const std::pair<int, const char*> skipped[] = {
        {5, "level 2 already given"},
        {6, "level is not 0..3"},
        {7, "iteration count out of range"},
        {8, "iteration count out of range"},
        {9, "iteration count out of range"},
        {10, "bad salt"},
        {11, "bad salt"},
        {12, "bad hash"},
        {13, "expected 4 fields, found 3"},
        {14, "expected 4 fields, found 5"},
        {15, "expected 4 fields, found 1"},
    };
    // Each skip is logged with its 1-based line number in the file and a reason.
    for (const auto& [line, why] : skipped)
        EXPECT_TRUE(log.Contains("TpasswordTable.Parse(): line " + std::to_string(line) + " skipped: " + why)) << line;
    // Exactly 11 skip messages, so no other line of the fixture was rejected.
    EXPECT_EQ(log.CountPrefix("TpasswordTable.Parse(): line "), 11);
}

TEST(PasswordTable, MissingOrEmptyTableValidatesNothingAndSaysWhy) {
    TempHome home;
    LogCapture log;
    const std::string missing = home.DataFolder() + "nowhere.dat";
    TpasswordTable t;
    EXPECT_FALSE(t.Load(missing));
    EXPECT_TRUE(log.Contains("TpasswordTable.Load(): cannot read " + missing));
    // Preset to 7 to show that a failed Validate leaves the out-parameter untouched.
    int level = 7;
    EXPECT_FALSE(t.Validate("administrator", level));
    EXPECT_EQ(level, 7);
    // Validate repeats the read failure with the path the failed Load tried.
    EXPECT_TRUE(log.Contains("TpasswordTable.Validate(): cannot read " + missing));

    const std::string junk = home.DataFolder() + "junk.dat";
    // A NUL byte, stray bytes, an empty entry and a comment give no usable entry. Load then
    // returns false even though the file could be read.
    ASSERT_TRUE(WriteFileAtomic(junk, std::string(1, '\0') + "\xff\x01:::\n# nothing\n"));
    EXPECT_FALSE(t.Load(junk));
    EXPECT_FALSE(t.Validate("administrator", level));
    EXPECT_TRUE(log.Contains("TpasswordTable.Validate(): no usable entry in " + junk));
}

TEST(PasswordTable, DeliveredTableHoldsTheInitialPasswords) {
    // Points the data folder at the source tree, so PasswordTablePath resolves to the delivered
    // table.
    ScopedEnv data("PTCONSOLE_DATA_DIR", PT_SOURCE_DATA_DIR);
    EXPECT_EQ(fs::path(PasswordTablePath()), fs::path(PT_SOURCE_DATA_DIR "/passwords.dat"));
    TpasswordTable t;
    ASSERT_TRUE(t.Load(PasswordTablePath()));
    EXPECT_EQ(t.Entries().size(), 3u);
    for (const auto& e : t.Entries()) EXPECT_GE(e.iterations, 100000u) << e.level;
    const std::pair<const char*, int> cases[] = {
        {"monteur", 1}, {"sachbearbeiter", 2}, {"administrator", 3},
        {"Administrator", -1}, {"monteurV", -1}, {"admin", -1},
    };
    for (const auto& [pw, level] : cases) EXPECT_EQ(LevelOf(t, pw), level) << pw;
}

TEST(PasswordBase64, RoundTripAndStrictDecoding) {
    // Lengths 0 to 6 cover each remainder of 3 twice, so every padding form is round-tripped.
    for (size_t n = 0; n <= 6; ++n) {
        std::vector<uint8_t> b;
        // The values wrap at 8 bits: i = 1 gives 0xF0 + 37 = 0x115, stored as 0x15. The bytes thus
        // mix high and low values.
        for (size_t i = 0; i < n; ++i) b.push_back(static_cast<uint8_t>(0xF0 + i * 37));
        auto back = Base64Decode(Base64Encode(b));
        ASSERT_TRUE(back) << n;
        EXPECT_EQ(*back, b) << n;
    }
    EXPECT_EQ(Base64Encode(Bytes("Man")), "TWFu");
    EXPECT_EQ(Base64Encode(Bytes("Ma")), "TWE=");
    EXPECT_EQ(Base64Encode(Bytes("M")), "TQ==");
    // Strict decoding: the length must be a multiple of 4, '=' only at the end and at most two,
    // and no newline or foreign char. Unused bits must be zero: in "TR==" the 'R' (17 = 010001)
    // leaves 0001 over after the one byte, and "TWF=" leaves 01 over.
    for (const char* bad : {"TWF", "TWE", "T===", "TW=u", "TWE==", "TR==", "TWF=", "TW\nu", "TWF*", "=TWF"})
        EXPECT_FALSE(Base64Decode(bad)) << bad;
}

}  // namespace
