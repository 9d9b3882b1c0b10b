// Loading the parameter catalogue: line rules, sections, slots, limits.
#include <gtest/gtest.h>

#include "../shell/scoped_env.h"
#include "para_test_file.h"
#include "params/u_para.h"
#include "params/u_para_lines.h"

namespace {

// ParaNumber skips leading blanks and tabs, takes one optional sign and then digits up to the
// first other character. A sign not followed directly by a digit gives 0, as "- 3" and "-" show,
// and values beyond int saturate, so "99999999999" reads as 2147483647 instead of wrapping.
TEST(ParaNumberTest, ReadsTheLeadingNumberOfAField) {
    const struct {
        const char* field;
        int value;
    } cases[] = {
        {"12", 12},       {"  12", 12},    {"12abc", 12},   {" -5", -5},      {"+7", 7},
        {"-", 0},         {"abc", 0},      {"", 0},         {" ", 0},         {"1 2", 1},
        {"- 3", 0},       {"007", 7},      {"3.9", 3},      {"99999999999", 2147483647},
        {"-99999999999", -2147483647 - 1}, {"\t4", 4},
    };
    // The field is printed in quotes so that the empty and blank cases stay readable in a failure
    // message.
    for (const auto& c : cases) EXPECT_EQ(ParaNumber(c.field), c.value) << '"' << c.field << '"';
}

TEST(ParaLineTest, ShortLinesCommentsAndLineEnds) {
    // "1,2,," is 5 characters and a parameter line of 4 fields; a 4-character
    // line is dropped before it is cut; "/" starts a comment.
    const std::string text = "1,2,,\r\n"
                             "1,3,\r\n"  // 4 characters
                             "/1,4,1,1,Kommentar,0,1,0\r\n"
                             "1,5,1,1,LF-Zeile,0,9,0\n"
                             "1,6,1,1,Letzte Zeile ohne Ende,0,9,0";
    const auto lines = SplitParaLines(text, "test: ");
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].line_no, 1);
    // Trailing commas still cut empty fields, so "1,2,," yields four fields and the line is kept.
    EXPECT_EQ(lines[0].fields, (std::vector<std::string>{"1", "2", "", ""}));
    EXPECT_EQ(lines[1].line_no, 4);
    EXPECT_EQ(lines[1].fields[4], "LF-Zeile");  // CR removed, LF accepted
    EXPECT_EQ(lines[2].fields[4], "Letzte Zeile ohne Ende");

    // The same text read as a DSP catalogue: the four-field line still defines 1/2, while the
    // dropped short line and the comment line leave 1/3 and 1/4 undefined.
    ParaTestFile f(text);
    Tpara dsp(true, f.Path());
    EXPECT_EQ(dsp.Item(1, 2)->defined, 1);
    EXPECT_EQ(dsp.Item(1, 3)->defined, 0);
    EXPECT_EQ(dsp.Item(1, 4)->defined, 0);
    EXPECT_EQ(dsp.Item(1, 5)->defined, 1);
    EXPECT_EQ(dsp.Item(1, 6)->defined, 1);
}

// Numeric fields go through ParaNumber, so " 2x" gives 2, "3 " gives 3 and "  40abc" gives 40,
// while the name keeps its blanks; empty numeric fields give 0.
TEST(ParaLoadTest, FieldsAreStoredUntrimmedAndNumbersLoosely) {
    ParaTestFile f(CrLf({
        "1,7, 2x,3 , Pegel (dB) ,-20,  40abc,1",
        "1,8,1,1,Leerer Typ,,,",
    }));
    Tpara dsp(true, f.Path());
    const Tpara_item* it = dsp.Item(1, 7);
    ASSERT_NE(it, nullptr);
    EXPECT_EQ(it->defined, 1);
    EXPECT_EQ(it->visibility, 2);
    EXPECT_EQ(it->display_no, 3);
    EXPECT_EQ(it->name, " Pegel (dB) ");
    EXPECT_EQ(it->min, -20);
    EXPECT_EQ(it->max, 40);
    EXPECT_EQ(it->type, 1);
    const Tpara_item* empty = dsp.Item(1, 8);
    EXPECT_EQ(empty->defined, 1);
    EXPECT_EQ(empty->min, 0);
    EXPECT_EQ(empty->max, 0);
    EXPECT_EQ(empty->type, 0);
    // Undefined items keep the creation state.
    EXPECT_EQ(dsp.Item(1, 9)->defined, 0);
    EXPECT_EQ(dsp.Item(1, 9)->max, 255);
}

// Fields from the ninth on are joined with commas into enum_text, keeping only those that contain
// "=", so "x" is dropped but "=y" and "2=" stay. Tenum::Parse later skips those two, which leaves
// entries 1 and 2 at one-based indexes.
TEST(ParaLoadTest, EnumerationTextTakesOnlyFieldsWithEquals) {
    ParaTestFile f(CrLf({"101,3,1,1,Name,0,2,6,0=aus, 1 = ein ,x,=y,2="}));
    Tpara lic(false, f.Path());
    const Tpara_item* it = lic.Item(1, 3);
    ASSERT_NE(it, nullptr);
    EXPECT_EQ(it->enum_text, "0=aus, 1 = ein ,=y,2=");
    Tenum e;
    e.Parse(it->enum_text);
    ASSERT_EQ(e.count, 2);
    EXPECT_EQ(e.keys[1], "0");
    EXPECT_EQ(e.texts[1], "aus");
    EXPECT_EQ(e.keys[2], "1");
    EXPECT_EQ(e.texts[2], "ein");
}

// Built with false the catalogue takes 103, 150 and 101 here, and built with true it takes 2 and
// 50. Slots are handed out in order of first appearance, so 103 sits in slot 1 and 101 in slot 3,
// and the second definition of 2/1 replaces the first.
TEST(ParaLoadTest, SidesFilterGroupsAndSlotsFollowFirstAppearance) {
    ParaTestFile f(CrLf({
        "103,1,1,1,C1,0,1,0",
        "150,1,1,1,Fremd im DSP,0,1,0",
        "2,1,1,1,D2,0,1,0",
        "101,1,1,1,A1,0,1,0",
        "50,1,1,1,D50,0,1,0",
        "103,2,1,1,C2,0,1,0",
        "2,1,1,1,D2 neu,0,9,0",  // a second definition overwrites the first
        "#DISPLAY",
        "1,Seite 1,mit,weiteren,Feldern,99",  // title lines never define items
    }));
    Tpara lic(false, f.Path());
    Tpara dsp(true, f.Path());
    EXPECT_EQ(lic.group_count, 3);
    EXPECT_EQ(lic.Group(1)->group_no, 103);
    EXPECT_EQ(lic.Group(2)->group_no, 150);
    EXPECT_EQ(lic.Group(3)->group_no, 101);
    EXPECT_EQ(lic.FindGroup(103), 1);
    EXPECT_EQ(lic.FindGroup(101), 3);
    EXPECT_EQ(lic.FindGroup(50), 0);
    EXPECT_EQ(lic.Item(1, 2)->name, "C2");

    EXPECT_EQ(dsp.group_count, 2);
    EXPECT_EQ(dsp.Group(1)->group_no, 2);
    EXPECT_EQ(dsp.Group(2)->group_no, 50);
    EXPECT_EQ(dsp.FindGroup(150), 0);
    EXPECT_EQ(dsp.Item(1, 1)->name, "D2 neu");
    EXPECT_EQ(dsp.Item(1, 1)->max, 9);
    // Free slots hold group 0 but are not found as group 0.
    EXPECT_EQ(dsp.FindGroup(0), 0);
}

// Non-ASCII bytes of the Windows code page in name and enumeration fields arrive converted to
// UTF-8, and FormatValue matches against the converted text, so value 1 shows the second entry.
TEST(ParaLoadTest, WindowsCodePageNamesArriveAsUtf8) {
    ParaTestFile f("101,1,1,1,Gr\xFCnblinken \x84" "aus\x93 \x80,0,1,6,0=\xD6" "ffner,1=Schlie\xDF" "er\r\n");
    Tpara lic(false, f.Path());
    const Tpara_item* it = lic.Item(1, 1);
    EXPECT_EQ(it->name, "Grünblinken „aus“ €");
    EXPECT_EQ(it->enum_text, "0=Öffner,1=Schließer");
    const uint8_t one[6] = {1, 0, 0, 0, 0, 0};
    EXPECT_EQ(Tpara::FormatValue(6, it->enum_text, one), "Schließer");
}

// A missing file logs its path and a not-found line and leaves no group, so every lookup returns
// slot 0.
TEST(ParaLoadTest, MissingFileLogsAndLeavesTheCatalogueEmpty) {
    TempHome home;
    LogCapture log;
    const std::string path = home.Home() + "/kein/para.dat";
    Tpara lic(false, path);
    EXPECT_EQ(lic.group_count, 0);
    EXPECT_EQ(lic.FindGroup(101), 0);
    EXPECT_TRUE(log.Contains("u_para, para.dat: " + path));
    EXPECT_TRUE(log.Contains("u_para, para.dat: not found!"));
}

// The constructor without a path reads para.dat from the folder given by PTCONSOLE_DATA_DIR; the
// logged path is that folder followed directly by the file name.
TEST(ParaLoadTest, DefaultConstructorReadsTheProgramDataFolder) {
    ParaTestFile f(CrLf({"7,3,1,1,Aus dem Datenordner,0,1,0"}));
    ScopedEnv data("PTCONSOLE_DATA_DIR", f.Folder());
    LogCapture log;
    Tpara dsp(true);
    EXPECT_EQ(dsp.group_count, 1);
    EXPECT_EQ(dsp.Item(dsp.FindGroup(7), 3)->name, "Aus dem Datenordner");
    EXPECT_TRUE(log.Contains("u_para, para.dat: " + f.Folder() + "para.dat"));
    EXPECT_FALSE(log.Contains("u_para, para.dat: not found!"));
}

// Each line beyond a limit is dropped with a log line; the lines around it load.
TEST(ParaLimitTest, LinesBeyondTheLimitsAreRejectedWithALogLine) {
    std::string text;
    for (int g = 1; g <= 50; ++g) text += std::to_string(100 + g) + ",1,1,1,G" + std::to_string(g) + ",0,1,0\r\n";
    text += "151,1,1,1,Gruppe 51,0,1,0\r\n";
    text += "101,100,1,1,Item 100,0,1,0\r\n";
    text += "101,101,1,1,Item 101,0,1,0\r\n";
    text += "101,-1,1,1,Item -1,0,1,0\r\n";
    text += "101,2,1,1,Typ 8,0,1,8\r\n";
    text += "101,3,1,1,Typ 7,0,1,7\r\n";
    text += "101,4,1,1,Zwanzig,0,1,6,1=a,2=b,3=c,4=d,5=e,6=f,7=g,8=h,9=i,10=j,11=k,12=l\r\n";
    text += "101,5,1,1,Einundzwanzig,0,1,6,1=a,2=b,3=c,4=d,5=e,6=f,7=g,8=h,9=i,10=j,11=k,12=l,13=m\r\n";
    ParaTestFile f(text);
    LogCapture log;
    Tpara lic(false, f.Path());

    EXPECT_EQ(lic.group_count, 50);
    EXPECT_EQ(lic.Group(50)->group_no, 150);
    EXPECT_EQ(lic.FindGroup(151), 0);
    EXPECT_EQ(log.CountPrefix("u_para, para.dat: line 51: more than 50 groups"), 1);

    EXPECT_EQ(lic.Item(1, 100)->defined, 1);
    EXPECT_EQ(log.CountPrefix("u_para, para.dat: line 53: item 101"), 1);
    EXPECT_EQ(log.CountPrefix("u_para, para.dat: line 54: item -1"), 1);

    // Type 8 is rejected while type 7 is kept, so 7 is the largest type accepted.
    EXPECT_EQ(lic.Item(1, 2)->defined, 0);
    EXPECT_EQ(log.CountPrefix("u_para, para.dat: line 55: type 8"), 1);
    EXPECT_EQ(lic.Item(1, 3)->type, 7);

    EXPECT_EQ(lic.Item(1, 4)->defined, 1);  // exactly 20 fields
    EXPECT_EQ(lic.Item(1, 4)->enum_text, "1=a,2=b,3=c,4=d,5=e,6=f,7=g,8=h,9=i,10=j,11=k,12=l");
    EXPECT_EQ(lic.Item(1, 5)->defined, 0);
    EXPECT_EQ(log.CountPrefix("u_para, para.dat: line 58 has 21 fields"), 1);
    EXPECT_EQ(lic.Item(1, 1)->name, "G1");
}

TEST(ParaLimitTest, GroupNumbersBeyondOneByteAreRejected) {
    // 300 would wrap to group 44 as a byte, -3 to 253.
    ParaTestFile f(CrLf({"300,1,1,1,Gruppe 300,0,1,0", "-3,1,1,1,Gruppe -3,0,1,0", "255,1,1,1,Gruppe 255,0,1,0"}));
    LogCapture log;
    Tpara lic(false, f.Path());
    Tpara dsp(true, f.Path());
    // Only 255 survives, on the LIC side; although both catalogues read the file, each rejected
    // group is logged once.
    EXPECT_EQ(lic.group_count, 1);
    EXPECT_EQ(lic.Group(1)->group_no, 255);
    EXPECT_EQ(dsp.group_count, 0);
    EXPECT_EQ(log.CountPrefix("u_para, para.dat: line 1: group 300"), 1);
    EXPECT_EQ(log.CountPrefix("u_para, para.dat: line 2: group -3"), 1);
}

TEST(ParaLimitTest, TheOtherSidesLinesAreNotReported) {
    ParaTestFile f(CrLf({"5,101,1,1,DSP Item 101,0,1,0", "105,1,1,1,LIC ok,0,1,9"}));
    LogCapture log;
    Tpara dsp(true, f.Path());
    EXPECT_EQ(log.CountPrefix("u_para, para.dat: line 1:"), 1);
    EXPECT_EQ(log.CountPrefix("u_para, para.dat: line 2:"), 0);
}

}  // namespace
