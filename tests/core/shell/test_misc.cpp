/*
 * Table tests cover the shell helpers: strict and loose integer parsing with $ or 0x hex, an
 * unchecked hex reader, and separator splitting with optional trimming and quotes. They also cover
 * small string helpers, per-mille arithmetic, the stderr exception line, and the data folders
 * built from HOME, XDG_DATA_HOME and PTCONSOLE_DATA_DIR. Each row is checked under SCOPED_TRACE or
 * a streamed message, so a failure names its input. The folder tests change process-wide
 * environment variables and set them again before returning.
 */
#include <cstdlib>
#include <gtest/gtest.h>

#include "test_support.h"
#include "shell/u_misc.h"

namespace {

// valid is what IsInteger must answer and value is what TextToIntLoose must return. Every invalid
// row expects 0, so the loose conversion yields 0 instead of failing.
struct IntCase {
    const char* text;
    bool valid;
    int value;
};

TEST(MiscTest, IsIntegerAndTextToIntLoose) {
    // The limits are those of int32: 2147483647 and $7FFFFFFF pass, and one more fails. The
    // minimum is written -2147483647 - 1 because the literal 2147483648 does not fit an int. Hex
    // accepts $ or 0x after a sign, so -$10 is -16.
    const IntCase cases[] = {
        {"0", true, 0},
        {"42", true, 42},
        {"+7", true, 7},
        {"-13", true, -13},
        {"  15", true, 15},              // leading blanks are skipped
        {"15 ", false, 0},               // trailing ones are not
        {"2147483647", true, 2147483647},
        {"2147483648", false, 0},
        {"-2147483648", true, -2147483647 - 1},
        {"-2147483649", false, 0},
        {"99999999999999999999", false, 0},
        {"$1F", true, 31},
        {"0x1f", true, 31},
        {"-$10", true, -16},
        {"$7FFFFFFF", true, 2147483647},
        {"$80000000", false, 0},
        {"$", false, 0},
        {"0x", false, 0},
        {"", false, 0},
        {"-", false, 0},
        {"12a", false, 0},
        {"1.5", false, 0},
        {"1e3", false, 0},
        {"0x1G", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(IsInteger(c.text), c.valid);
        EXPECT_EQ(TextToIntLoose(c.text), c.value);
    }
}

// Each character adds its value at a weight of 16 per place, with no range check. Digits count as
// themselves and letters as their code minus 55, so A is 10, G is 16 and 1G is 1*16 + 16 = 32. A
// 17th digit is shifted past 64 bits and lost.
TEST(MiscTest, HexToInt64ReadsFromTheRightWithoutCheck) {
    const std::pair<const char*, int64_t> cases[] = {
        {"", 0},
        {"0", 0},
        {"9", 9},
        {"A", 10},
        {"FF", 255},
        {"1234ABCD", 0x1234ABCD},
        {"FFFFFFFFFFFFFFFF", -1},          // wraps at 64 bits
        {"10000000000000000", 0},          // the 17th digit falls off
        {"a", 'a' - 55},                   // lower case is not folded: 42
        {"G", 16},                         // 'G' - 55
        {"1G", 16 + 16},
        {" ", ' ' - 55},                   // negative digit value, no check
    };
    for (const auto& [text, value] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(HexToInt64(text), value);
    }
}

struct SplitCase {
    const char* text;
    bool trim;
    bool quoted;
    std::vector<std::string> fields;
};

// SplitText drops the empty field after a trailing separator but keeps earlier empty ones, and
// trims only when asked. With quoting on, each quote toggles and is itself removed, so a"b,c"d is
// one field, ab,cd.
TEST(MiscTest, SplitTextRules) {
    const SplitCase cases[] = {
        {"a,,b", false, false, {"a", "", "b"}},
        {"\"1,2\"", false, true, {"1,2"}},
        {"\"1,2\"", false, false, {"\"1", "2\""}},
        {"x,\"1,2\",y", false, true, {"x", "1,2", "y"}},
        {"", false, false, {}},
        {",", false, false, {""}},
        {"a,", false, false, {"a"}},                 // no empty last field after a trailing separator
        {"a,,", false, false, {"a", ""}},
        {",a", false, false, {"", "a"}},
        {"a, b ,c", false, false, {"a", " b ", "c"}},
        {"a, b ,c", true, false, {"a", "b", "c"}},
        {"a, ", true, false, {"a", ""}},              // a blank rest is a field, trimmed empty
        {"a,\"\"", false, true, {"a", ""}},           // an empty quoted rest is a field too
        {"\",x\",y", false, true, {"x", "y"}},        // a field beginning with the separator loses it
        {"\" ,x\"", true, true, {",x"}},              // ... only when it is the very first character
        {"a\"b,c\"d", false, true, {"ab,cd"}},
        {"\"open,end", false, true, {"open,end"}},   // an unterminated quote runs to the end
        {"1;2;3", false, false, {"1;2;3"}},          // another separator is text
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(SplitText(c.text, ',', c.trim, c.quoted), c.fields);
    }
    EXPECT_EQ(SplitText("1;2;;3", ';', false, false), (std::vector<std::string>{"1", "2", "", "3"}));
}

TEST(MiscTest, CountCharTrimUpperCase) {
    EXPECT_EQ(CountChar("a,b,,c", ','), 3);
    EXPECT_EQ(CountChar("", ','), 0);
    EXPECT_EQ(Trim(" \t x y \r\n"), "x y");
    EXPECT_EQ(Trim("   "), "");
    // Only ASCII letters are raised; the ä passes through unchanged.
    EXPECT_EQ(UpperCase("Blue-tooth ä 1"), "BLUE-TOOTH ä 1");
}

// PerMille multiplies and divides by 1000, truncating: 999 * 1 gives 0 and 1999 * 1 gives 1. 65535
// * 65535 = 4294836225 gives 4294836, so the product is not kept in 16 bits.
TEST(MiscTest, PerMilleAndToPerMille) {
    const std::tuple<uint16_t, uint16_t, int> perMille[] = {
        {0, 500, 0}, {1000, 500, 500}, {999, 1, 0}, {1999, 1, 1}, {65535, 65535, 4294836},
    };
    for (const auto& [a, b, r] : perMille) EXPECT_EQ(PerMille(a, b), r) << a << "*" << b;

    // ToPerMille(a, b) is b * 1000 / a rounded to nearest, so 3, 2 gives 666.7 and then 667. An a
    // of 0 gives 0, and results past the int range are clamped.
    const std::tuple<int, int, int> toPerMille[] = {
        {1000, 500, 500},
        {3, 1, 333},
        {3, 2, 667},
        {8, 1, 125},
        {2000, 1, 0},      // 0.5: ties go to the even neighbour
        {2000, 3, 2},      // 1.5
        {2000, 5, 2},      // 2.5
        {-4, 1, -250},
        {0, 7, 0},         // no reference value
        {1, 3000000, 2147483647},  // clamped instead of overflowing
    };
    for (const auto& [a, b, r] : toPerMille) EXPECT_EQ(ToPerMille(a, b), r) << b << "/" << a;
}

TEST(MiscTest, ExceptionReportGoesToStderr) {
    testing::internal::CaptureStderr();
    ReportException("tsetting.ReadRegistryString", "access denied");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "!!!!!!!!!! EXCEPTION in tsetting.ReadRegistryString(): access denied\n");
}

TEST(MiscTest, DataFoldersFollowTheEnvironment) {
    TempHome home;
    // TempHome makes the application-data folder its home; any other folder id, here 5, yields an
    // empty path.
    EXPECT_EQ(GetSpecialFolder(CSIDL_APPDATA), home.Home());
    EXPECT_EQ(DataFolderPath(), home.DataFolder());
    EXPECT_EQ(GetSpecialFolder(5), "");

    // A relative XDG_DATA_HOME is ignored, as the base-directory rules say.
    std::string oldHome = std::getenv("HOME") ? std::getenv("HOME") : "";
    setenv("XDG_DATA_HOME", "relative/dir", 1);
    setenv("HOME", "/home/tester/", 1);
    // The relative value is skipped in favour of HOME plus .local/share, and HOME's trailing slash
    // is not doubled.
    EXPECT_EQ(DataFolderPath(), "/home/tester/.local/share/Brivoran/ptConsole/");
    unsetenv("HOME");
    EXPECT_EQ(GetSpecialFolder(CSIDL_APPDATA), "");
    // Without HOME neither folder can be formed, so both are empty.
    EXPECT_EQ(DataFolderPath(), "");
    setenv("HOME", oldHome.c_str(), 1);
    setenv("XDG_DATA_HOME", home.Home().c_str(), 1);
}

TEST(MiscTest, ProgramDataFolderPrefersTheEnvironment) {
    const char* old = std::getenv("PTCONSOLE_DATA_DIR");
    std::string saved = old ? old : "";
    setenv("PTCONSOLE_DATA_DIR", "/opt/ptdata", 1);
    // The environment value is used as given, with a slash appended.
    EXPECT_EQ(ProgramDataFolder(), "/opt/ptdata/");
    unsetenv("PTCONSOLE_DATA_DIR");
    std::string fallback = ProgramDataFolder();
    EXPECT_FALSE(fallback.empty());
    EXPECT_EQ(fallback.back(), '/');
    if (old) setenv("PTCONSOLE_DATA_DIR", saved.c_str(), 1);
}

}  // namespace
