// The event list written as a workbook, opened again and checked cell by cell
// (its XML unpacked with unzip), and as a CSV file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>

#include "diag/u_events_export.h"
#include "shell/u_inifile.h"

namespace fs = std::filesystem;

namespace {

// Prints one archive member to a string with unzip -p. The tool's errors go to /dev/null, so a
// missing file or member, or a failed popen, gives an empty string in which the regex scans find
// nothing.
std::string Unzip(const std::string& file, const std::string& member) {
    const std::string cmd = "unzip -p '" + file + "' '" + member + "' 2>/dev/null";
    std::string out;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
    return out;
}

// Replaces the five predefined XML entities, with &amp; last, so that an escaped &amp;lt; ends as
// the text &lt; and not as <. Each search resumes one past the last replacement.
std::string Unescape(std::string s) {
    const std::pair<const char*, const char*> entities[] = {
        {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&amp;", "&"}};
    for (auto [from, to] : entities)
        for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + 1)) s.replace(at, std::strlen(from), to);
    return s;
}

// A workbook read back: every cell's text and whether its font is bold, the
// column widths, the formats of whole rows.
struct Workbook {
    std::map<std::string, std::string> text;  // "B5" -> text
    std::map<std::string, bool> bold;         // "B5" -> bold font
    std::map<int, double> widths;             // column 1.. -> width in characters
    std::map<int, bool> boldRows;             // row -> the row's own format is bold
    int sheets = 0;
    bool nonText = false;                     // some cell is not a string cell

    // Reads four parts of the archive and builds three lookups in order: shared strings by index,
    // bold per font, and bold per cell format through its fontId. Only then does it walk cells,
    // columns and rows, which depend on those lookups.
    explicit Workbook(const std::string& file) {
        const std::string sheet = Unzip(file, "xl/worksheets/sheet1.xml");
        const std::string shared = Unzip(file, "xl/sharedStrings.xml");
        const std::string styles = Unzip(file, "xl/styles.xml");
        const std::string book = Unzip(file, "xl/workbook.xml");
        const std::regex sheetTag("<sheet ");
        for (std::sregex_iterator it(book.begin(), book.end(), sheetTag), end; it != end; ++it) ++sheets;

        std::vector<std::string> strings;
        // One entry is added per <si> in document order, since a cell's value is an index into
        // this list. An <si> without <t> still adds an empty entry so later indices stay aligned,
        // and only its first <t> is read.
        const std::regex si("<si>(.*?)</si>");
        const std::regex t("<t(?: [^>]*)?>(.*?)</t>");
        for (std::sregex_iterator it(shared.begin(), shared.end(), si), end; it != end; ++it) {
            const std::string inner = (*it)[1];
            std::smatch m;
            strings.push_back(std::regex_search(inner, m, t) ? Unescape(m[1]) : std::string());
        }
        // Fonts, then the cell formats pointing at them.
        std::vector<bool> fontBold;
        std::smatch fonts;
        if (std::regex_search(styles, fonts, std::regex("<fonts[^>]*>(.*?)</fonts>"))) {
            const std::string f = fonts[1];
            // A font counts as bold when its body holds <b/>. The pattern matches only <font> tags
            // without attributes.
            const std::regex font("<font>(.*?)</font>");
            for (std::sregex_iterator it(f.begin(), f.end(), font), end; it != end; ++it)
                fontBold.push_back((*it)[1].str().find("<b/>") != std::string::npos);
        }
        std::vector<bool> xfBold;
        std::smatch xfs;
        if (std::regex_search(styles, xfs, std::regex("<cellXfs[^>]*>(.*?)</cellXfs>"))) {
            const std::string x = xfs[1];
            const std::regex xf("<xf ([^>]*?)/?>");
            for (std::sregex_iterator it(x.begin(), x.end(), xf), end; it != end; ++it) {
                std::smatch id;
                const std::string attrs = (*it)[1];
                // A format without fontId uses font 0, and an index beyond the font list counts as
                // not bold.
                const size_t font = std::regex_search(attrs, id, std::regex("fontId=\"(\\d+)\"")) ? std::stoul(id[1]) : 0;
                xfBold.push_back(font < fontBold.size() && fontBold[font]);
            }
        }
        auto styleBold = [&](const std::string& attrs) {
            std::smatch s;
            // The leading space makes this match an attribute named exactly s. A cell or row
            // without one uses format 0.
            const size_t xf = std::regex_search(attrs, s, std::regex(" s=\"(\\d+)\"")) ? std::stoul(s[1]) : 0;
            return xf < xfBold.size() && xfBold[xf];
        };
        const std::regex cell("<c r=\"([A-Z]+\\d+)\"([^>]*)>(.*?)</c>");
        for (std::sregex_iterator it(sheet.begin(), sheet.end(), cell), end; it != end; ++it) {
            const std::string ref = (*it)[1], attrs = (*it)[2], inner = (*it)[3];
            std::smatch v;
            // Only shared-string cells, marked t="s" with a numeric <v>, are recorded. Any other
            // cell sets nonText, so a test can require every cell to be text.
            if (attrs.find("t=\"s\"") == std::string::npos || !std::regex_search(inner, v, std::regex("<v>(\\d+)</v>"))) {
                nonText = true;
                continue;
            }
            const size_t index = std::stoul(v[1]);
            // An index past the string table becomes a visible marker, so the text comparison
            // fails on it.
            text[ref] = index < strings.size() ? strings[index] : "<bad index>";
            bold[ref] = styleBold(attrs);
        }
        // Each <col> range applies its width to every column from min to max. The pattern expects
        // the attributes in the order min, max, width.
        const std::regex col("<col min=\"(\\d+)\" max=\"(\\d+)\" width=\"([0-9.]+)\"");
        for (std::sregex_iterator it(sheet.begin(), sheet.end(), col), end; it != end; ++it)
            for (int c = std::stoi((*it)[1]); c <= std::stoi((*it)[2]); ++c) widths[c] = std::stod((*it)[3]);
        const std::regex row("<row r=\"(\\d+)\"([^>]*)>");
        for (std::sregex_iterator it(sheet.begin(), sheet.end(), row), end; it != end; ++it) {
            const std::string attrs = (*it)[2];
            // Only rows carrying customFormat="1" have a row format of their own, so only they are
            // recorded, together with whether that format is bold.
            if (attrs.find("customFormat=\"1\"") != std::string::npos) boldRows[std::stoi((*it)[1])] = styleBold(attrs);
        }
    }
};

// Builds the time point from local calendar fields through mktime, with tm_isdst -1 letting mktime
// decide daylight saving. The title therefore renders back as 09:07:05 in the machine's own zone.
std::chrono::system_clock::time_point LocalTime(int y, int mo, int d, int h, int mi, int s) {
    std::tm tm{};
    tm.tm_year = y - 1900;
    tm.tm_mon = mo - 1;
    tm.tm_mday = d;
    tm.tm_hour = h;
    tm.tm_min = mi;
    tm.tm_sec = s;
    tm.tm_isdst = -1;
    return std::chrono::system_clock::from_time_t(std::mktime(&tm));
}

class EventExport : public ::testing::Test {
protected:
    void SetUp() override {
        // The folder name carries the process id so parallel runs do not share it. Anything left
        // over from an earlier run is removed first.
        dir = fs::temp_directory_path() / ("pt_events_export_" + std::to_string(getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string File(const std::string& name) const { return (dir / name).string(); }
    // Only the named files lie in the folder: no temporary file was left.
    std::vector<std::string> Listing() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path dir;
    // The rows are listed out of number order and the output keeps that order. The third text
    // carries &, <, >, quotes and a semicolon to exercise XML escaping and CSV quoting.
    const std::vector<Tevent_row> rows = {
        {3, "F  1 :DSP1-RTOS ", "05:03:2024", "14:05:09"},
        {2, "F  9 :DSP1-Signal-Überlappung RG", "31:12:2099", "23:59:59"},
        {1, "A & B <C>; \"quoted\"", "01:01:2000", "00:00:00"},
    };
    const std::chrono::system_clock::time_point now = LocalTime(2026, 12, 13, 9, 7, 5);
};

}  // namespace

TEST_F(EventExport, WorkbookHoldsTitleBoldHeaderWidthsAndTextCells) {
    std::string error;
    ASSERT_TRUE(WriteEventsXlsx(rows, File("events.xlsx"), now, error)) << error;
    EXPECT_EQ(Listing(), std::vector<std::string>{"events.xlsx"});
    const Workbook wb(File("events.xlsx"));
    EXPECT_EQ(wb.sheets, 1);
    EXPECT_FALSE(wb.nonText);
    const std::map<std::string, std::string> expected = {
        {"A1", "PX710-PLUS Fehler-Liste vom 13.12.2026 09:07:05"},
        {"A3", "Nr"}, {"B3", "Fehler"}, {"C3", "Datum"}, {"D3", "Uhrzeit"},
        {"A5", "3"}, {"B5", "F  1 :DSP1-RTOS "}, {"C5", "05:03:2024"}, {"D5", "14:05:09"},
        {"A6", "2"}, {"B6", "F  9 :DSP1-Signal-Überlappung RG"}, {"C6", "31:12:2099"}, {"D6", "23:59:59"},
        {"A7", "1"}, {"B7", "A & B <C>; \"quoted\""}, {"C7", "01:01:2000"}, {"D7", "00:00:00"},
    };
    EXPECT_EQ(wb.text, expected);
    for (const auto& [ref, text] : expected) {
        // The title in A1 and the header in row 3 are bold, and no data cell is; rows 2 and 4 stay
        // empty.
        const bool title = ref == "A1" || ref[1] == '3';
        EXPECT_EQ(wb.bold.at(ref), title) << ref;
    }
    EXPECT_EQ(wb.boldRows, (std::map<int, bool>{{1, true}, {3, true}}));
    // Widths in characters of 7 pixels: 50, 250, 180 and 180 pixels.
    ASSERT_EQ(wb.widths.size(), 4u);
    // Each width multiplied by 7 and rounded must give back its column's pixel width; for example,
    // 50 pixels is stored as about 7.14 characters.
    for (int c = 1; c <= 4; ++c) EXPECT_EQ(std::lround(wb.widths.at(c) * 7), EVENT_COLUMN_PIXELS[c - 1]) << c;
}

TEST_F(EventExport, EmptyListWritesTitleAndHeaderOnly) {
    std::string error;
    ASSERT_TRUE(WriteEventsXlsx({}, File("empty.xlsx"), now, error)) << error;
    const Workbook wb(File("empty.xlsx"));
    EXPECT_EQ(wb.text, (std::map<std::string, std::string>{{"A1", "PX710-PLUS Fehler-Liste vom 13.12.2026 09:07:05"},
                                                           {"A3", "Nr"}, {"B3", "Fehler"}, {"C3", "Datum"},
                                                           {"D3", "Uhrzeit"}}));
    // The CSV has no title line, so an empty list leaves just the header with its CR LF ending.
    ASSERT_TRUE(WriteEventsCsv({}, File("empty.csv"), error)) << error;
    std::string csv;
    ASSERT_TRUE(ReadWholeFile(File("empty.csv"), csv));
    EXPECT_EQ(csv, "Nr;Fehler;Datum;Uhrzeit\r\n");
}

TEST_F(EventExport, CsvQuotesOnlyWhatNeedsIt) {
    std::string error;
    ASSERT_TRUE(WriteEventsCsv(rows, File("events.csv"), error)) << error;
    std::string csv;
    ASSERT_TRUE(ReadWholeFile(File("events.csv"), csv));
    // Fields are joined by semicolons and lines end in CR LF. The field with a semicolon and
    // quotes is wrapped in quotes with each inner quote doubled, while blanks, colons, & and <
    // pass through as they are.
    EXPECT_EQ(csv,
              "Nr;Fehler;Datum;Uhrzeit\r\n"
              "3;F  1 :DSP1-RTOS ;05:03:2024;14:05:09\r\n"
              "2;F  9 :DSP1-Signal-Überlappung RG;31:12:2099;23:59:59\r\n"
              "1;\"A & B <C>; \"\"quoted\"\"\";01:01:2000;00:00:00\r\n");
    EXPECT_EQ(Listing(), std::vector<std::string>{"events.csv"});
}

TEST_F(EventExport, AnExistingFileIsReplacedWhole) {
    {
        // The old file is longer, so any byte the new file did not replace would show as a
        // trailing x.
        std::ofstream old(File("events.csv"), std::ios::binary);
        old << std::string(10000, 'x');
    }
    std::string error;
    ASSERT_TRUE(WriteEventsCsv({rows[0]}, File("events.csv"), error)) << error;
    std::string csv;
    ASSERT_TRUE(ReadWholeFile(File("events.csv"), csv));
    EXPECT_EQ(csv, "Nr;Fehler;Datum;Uhrzeit\r\n3;F  1 :DSP1-RTOS ;05:03:2024;14:05:09\r\n");
    // The .csv name does not choose the format: a workbook written to it reads back as one, and
    // the listing shows no temporary file beside it.
    ASSERT_TRUE(WriteEventsXlsx(rows, File("events.csv"), now, error)) << error;
    EXPECT_EQ(Workbook(File("events.csv")).text.at("B6"), rows[1].text);
    EXPECT_EQ(Listing(), std::vector<std::string>{"events.csv"});
}

TEST_F(EventExport, UnusableTargetsWriteNothingAndSaySo) {
    fs::create_directories(dir / "folder");
    // The targets are a file in a missing folder, an existing folder with and without a trailing
    // slash, and an empty path.
    const std::string targets[] = {File("missing/events.xlsx"), File("folder"), File("folder") + "/", ""};
    for (const std::string& target : targets) {
        std::string error;
        EXPECT_FALSE(WriteEventsXlsx(rows, target, now, error)) << target;
        EXPECT_FALSE(error.empty()) << target;
        error.clear();
        EXPECT_FALSE(WriteEventsCsv(rows, target, error)) << target;
        EXPECT_FALSE(error.empty()) << target;
    }
    // No failed write may create anything, not even inside the folder.
    EXPECT_EQ(Listing(), std::vector<std::string>{"folder"});
    EXPECT_TRUE(fs::is_empty(dir / "folder"));
}
