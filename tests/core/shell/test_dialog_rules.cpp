// Plain rules behind the small shell dialogs: the error legend, the language
// codes and the firmware-transfer settings.
#include <gtest/gtest.h>

#include <sstream>

#include "test_support.h"
#include "shell/u_error_legend.h"
#include "shell/u_flash_settings.h"
#include "shell/u_inifile.h"
#include "shell/u_language.h"
#include "shell/u_setting.h"

namespace {

// std::getline adds no empty entry after a final newline, so the count checked below covers only
// real lines.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

TEST(ErrorLegend, HeadBitsAndClosingSentences) {
    const std::vector<std::string> lines = Lines(ErrorLegendText());
    // "Legende:", empty, 29 bit lines, empty, two sentences.
    ASSERT_EQ(lines.size(), 34u);
    EXPECT_EQ(lines[0], "Legende:");
    EXPECT_EQ(lines[1], "");
    EXPECT_EQ(lines[2], "00000000: kein Fehler");
    EXPECT_EQ(lines[3], "00000002: Grünabweichung Hauptprozessor");
    EXPECT_EQ(lines[12], "00000800: fehlerhafter Fehlerspeicher ") << "the trailing blank belongs to the text";
    EXPECT_EQ(lines[13], "00001000: fehlerhafte Betriebsspannung UW (Untere Warngrenze; Unterspannung Vibrator)");
    EXPECT_EQ(lines[21], "00100000: fehlende Dynamik bei Rot ");
    EXPECT_EQ(lines[30], "20000000: Datum ungültig");
    EXPECT_EQ(lines[31], "");
    EXPECT_EQ(lines[32], "Sollten mehrere Fehler aufgetreten sein, so werden deren Fehlercodes addiert.");
    EXPECT_EQ(lines[33], "Beispielsweise wäre der Fehlercode für das Auftreten von Fehler 00000002 und Fehler 00000080: 00000082");
    // Every bit line: eight hex digits, colon, blank; the codes rise bit by bit.
    unsigned long previous = 0;
    // Starts at index 3 because index 2 holds code 0, which cannot be greater than the starting
    // value 0. Index 30 is the last bit line before the empty line.
    for (size_t i = 3; i <= 30; ++i) {
        ASSERT_GT(lines[i].size(), 10u) << lines[i];
        EXPECT_EQ(lines[i].substr(8, 2), ": ") << lines[i];
        const unsigned long code = std::stoul(lines[i].substr(0, 8), nullptr, 16);
        EXPECT_GT(code, previous) << lines[i];
        // code & (code - 1) clears the lowest set bit, so zero means exactly one bit is set. For
        // example, 0x82 & 0x81 gives 0x80, which would fail.
        EXPECT_EQ(code & (code - 1), 0u) << "not a single bit: " << lines[i];
        previous = code;
    }
    EXPECT_EQ(ErrorSeparator(), std::string(84, '-'));
}

TEST(Language, CodeForEachChoiceAndPresetForOthers) {
    ASSERT_EQ(LanguageNames(), (std::vector<std::string>{"deutsch", "english", "español", "polski"}));
    // Indices outside 0..3, such as -1 and 4, fall back to "de".
    const std::pair<int, const char*> cases[] = {{0, "de"}, {1, "en"}, {2, "es"}, {3, "pl"}, {-1, "de"}, {4, "de"}};
    for (const auto& [index, code] : cases) EXPECT_EQ(LanguageCodeFor(index), code) << index;
}

struct FlashCase {
    const char* timeout;
    const char* retries;
    TflashCheck result;
    int storedTimeout;
    int storedRetries;
};

TEST(FlashSettings, PositiveNumbersAreSavedOthersRefused) {
    // The cases accept leading blanks and read "$10" as hex 16. Trailing text such as " ms", zero,
    // negatives and words are refused. When both fields are bad, the timeout is reported first.
    // Any refusal leaves both stored values at their defaults of 1000 and 3, so a bad retries
    // value also keeps a valid timeout from being saved.
    const FlashCase cases[] = {
        {"2500", "5", TflashCheck::Ok, 2500, 5},
        {"  1", "1", TflashCheck::Ok, 1, 1},
        {"$10", "2", TflashCheck::Ok, 16, 2},
        {"", "3", TflashCheck::BadTimeout, 1000, 3},
        {"abc", "3", TflashCheck::BadTimeout, 1000, 3},
        {"0", "3", TflashCheck::BadTimeout, 1000, 3},
        {"-200", "3", TflashCheck::BadTimeout, 1000, 3},
        {"1000 ms", "3", TflashCheck::BadTimeout, 1000, 3},
        {"1500", "0", TflashCheck::BadRetries, 1000, 3},
        {"1500", "-1", TflashCheck::BadRetries, 1000, 3},
        {"1500", "drei", TflashCheck::BadRetries, 1000, 3},
        {"x", "y", TflashCheck::BadTimeout, 1000, 3},
    };
    for (const FlashCase& c : cases) {
        SCOPED_TRACE(std::string(c.timeout) + " / " + c.retries);
        // A fresh TempHome for each case guarantees the defaults of 1000 and 3 hold before the
        // call, as the next two assertions confirm.
        TempHome home;
        ASSERT_EQ(Setting().FlashTimeout, 1000);
        ASSERT_EQ(Setting().FlashRetries, 3);
        EXPECT_EQ(ApplyFlashSettings(Setting(), c.timeout, c.retries), c.result);
        // The message text is empty exactly for Ok and non-empty for each refusal.
        EXPECT_EQ(FlashCheckMessage(c.result).empty(), c.result == TflashCheck::Ok);
        // A separate tsetting loaded from the data folder proves the values reached the file, not
        // just the in-memory Setting().
        tsetting stored(home.DataFolder());
        stored.Load();
        EXPECT_EQ(stored.FlashTimeout, c.storedTimeout);
        EXPECT_EQ(stored.FlashRetries, c.storedRetries);
        EXPECT_EQ(Setting().FlashTimeout, c.storedTimeout);
        EXPECT_EQ(Setting().FlashRetries, c.storedRetries);
    }
    EXPECT_EQ(FlashCheckMessage(TflashCheck::BadTimeout), "Der Timeout muss eine ganze Zahl größer als 0 sein.");
    EXPECT_EQ(FlashCheckMessage(TflashCheck::BadRetries),
              "Die Wiederholungs-Versuche müssen eine ganze Zahl größer als 0 sein.");
}

}  // namespace
