// The display pages: entries for both sides in file order, titles, limits.
#include <gtest/gtest.h>

#include "../shell/scoped_env.h"
#include "para_test_file.h"
#include "params/u_display.h"
#include "params/u_para.h"

namespace {

// The file lines put group, item, rule and page first; the test expects entries only from lines
// with an item above 0, a page from 1 to 20 and all eight fields, kept per page in file order, and
// titles only from the lines after #DISPLAY.
TEST(DisplayLoadTest, EntriesOfBothSidesAndTitles) {
    ParaTestFile f(CrLf({
        "// Kommentar",
        "101,3,1,2,LIC,0,1,0",
        "1,4,2,2,DSP,0,1,0",
        "150,1,3,1,fremde Gruppe,0,1,0",
        "1,0,1,1,Item 0,0,1,0",       // void
        "1,5,1,0,Seite 0,0,1,0",      // page below 1
        "1,6,1,-2,Seite -2,0,1,0",
        "1,7",                       // too few fields for an entry
        "2,1,1,1,2 x,0,1,0",
        "#DISPLAY",
        "1,Erste Seite",
        "2,Zweite, mit Komma",
        "3,abc",                     // 5 characters: a title
        "4,ab",                      // 4 characters: ignored
        "0,Seite null",
        "21,Seite 21",
        "5",                         // too short
        "20,Letzte Seite",
        "7,1,1,1,nach DISPLAY,0,1,0",  // title section: no entry
    }));
    LogCapture log;
    Tdisplay d(f.Path());

    // Page 1 lists group 150 before group 2 because that is their order in the file, even though
    // 150 belongs to neither side's usual numbers.
    const Tdisplay_page* p1 = d.Page(1);
    ASSERT_EQ(p1->count, 2);
    EXPECT_EQ(p1->entries[0].group, 150);
    EXPECT_EQ(p1->entries[0].item, 1);
    EXPECT_EQ(p1->entries[0].rule, 3);
    EXPECT_EQ(p1->entries[1].group, 2);

    const Tdisplay_page* p2 = d.Page(2);
    ASSERT_EQ(p2->count, 2);
    EXPECT_EQ(p2->entries[0].group, 101);
    EXPECT_EQ(p2->entries[0].item, 3);
    EXPECT_EQ(p2->entries[0].rule, 1);
    EXPECT_EQ(p2->entries[1].group, 1);
    EXPECT_EQ(p2->entries[1].item, 4);
    EXPECT_EQ(p2->entries[1].rule, 2);
    EXPECT_EQ(p2->entries[1].visible, 0);

    for (int p = 3; p <= 20; ++p) EXPECT_EQ(d.Page(p)->count, 0) << p;
    // Page 7 is checked again on its own because the file's last line, in the title section, would
    // have put an entry there.
    EXPECT_EQ(d.Page(7)->count, 0);

    EXPECT_EQ(d.GetTitle(1), "Erste Seite");
    // A title ends at its next comma, so "Zweite, mit Komma" keeps only "Zweite".
    EXPECT_EQ(d.GetTitle(2), "Zweite");
    EXPECT_EQ(d.GetTitle(3), "abc");
    // A title line needs at least five characters in all: "3,abc" counts five and is taken, "4,ab"
    // counts four and is dropped.
    EXPECT_EQ(d.GetTitle(4), "");
    EXPECT_EQ(d.GetTitle(20), "Letzte Seite");
    EXPECT_EQ(d.GetTitle(0), "");
    EXPECT_EQ(d.GetTitle(21), "");
    // Of the title lines for pages outside 1 to 20, the one for page 21 must leave exactly one log
    // line.
    EXPECT_EQ(log.CountPrefix("Tdisplay.SetTitle: page 21"), 1);
}

TEST(DisplayLoadTest, WindowsCodePageTitlesArriveAsUtf8) {
    // The literal is split after \xFC because the following "c" is a hex digit and would otherwise
    // be read into the same escape.
    ParaTestFile f("#DISPLAY\r\n5,Schaltausg\xE4nge\r\n6,Optische R\xFC" "ckmeldung\r\n");
    Tdisplay d(f.Path());
    EXPECT_EQ(d.GetTitle(5), "Schaltausgänge");
    EXPECT_EQ(d.GetTitle(6), "Optische Rückmeldung");
}

TEST(DisplayLoadTest, MissingFileGivesEmptyPagesAndReloadStartsOver) {
    TempHome home;
    Tdisplay d(home.Home() + "/fehlt.dat");
    for (int p = 1; p <= 20; ++p) {
        EXPECT_EQ(d.Page(p)->count, 0);
        EXPECT_EQ(d.GetTitle(p), "");
    }
    ParaTestFile f(CrLf({"1,1,1,1,A,0,1,0", "#DISPLAY", "1,Titel"}));
    // Loading twice still gives one entry on page 1, so each Load starts from empty pages and
    // titles rather than adding to them.
    d.Load(f.Path());
    d.Load(f.Path());
    EXPECT_EQ(d.Page(1)->count, 1);
    EXPECT_EQ(d.GetTitle(1), "Titel");
}

TEST(DisplayLimitTest, PageAboveTwentyAndTheTwoHundredFirstEntryAreRejected) {
    std::string text;
    // Items run i % 100 + 1, so entry 200 has item 200 % 100 + 1 = 1, and all 201 lines aim at
    // page 3.
    for (int i = 1; i <= 201; ++i) text += "1," + std::to_string(i % 100 + 1) + ",1,3,E" + std::to_string(i) + ",0,1,0\r\n";
    text += "1,5,1,21,Seite 21,0,1,0\r\n";
    // This page-4 line comes after both refusals and is still read: a refused entry only drops its
    // own line.
    text += "1,6,1,4,Seite 4,0,1,0\r\n";
    ParaTestFile f(text);
    LogCapture log;
    Tdisplay d(f.Path());
    const Tdisplay_page* p3 = d.Page(3);
    ASSERT_EQ(p3->count, 200);
    EXPECT_EQ(p3->entries.size(), 200u);
    EXPECT_EQ(p3->entries[199].item, 200 % 100 + 1);
    EXPECT_EQ(log.CountPrefix("Tdisplay.AddEntry: page 3 has 200 entries"), 1);
    EXPECT_EQ(log.CountPrefix("Tdisplay.AddEntry: page 21 above 20"), 1);
    EXPECT_EQ(d.Page(4)->count, 1);
    // Page() returns nullptr outside 1 to 20, so a caller must check before reading count.
    EXPECT_EQ(d.Page(21), nullptr);
    EXPECT_EQ(d.Page(0), nullptr);
}

TEST(DisplayEditTest, AddEntryAndTitlesByHand) {
    LogCapture log;
    Tdisplay d;
    // AddEntry takes page, group, rule, item in that order, unlike the file line's group, item,
    // rule, page; the next call shows rule 2 and item 9 landing in their fields.
    EXPECT_TRUE(d.AddEntry(20, 108, 1, 4));
    EXPECT_TRUE(d.AddEntry(20, 6, 2, 9));
    EXPECT_FALSE(d.AddEntry(0, 1, 1, 1));
    EXPECT_FALSE(d.AddEntry(21, 1, 1, 1));
    ASSERT_EQ(d.Page(20)->count, 2);
    EXPECT_EQ(d.Page(20)->entries[1].group, 6);
    EXPECT_EQ(d.Page(20)->entries[1].item, 9);
    EXPECT_EQ(d.Page(20)->entries[1].rule, 2);
    d.SetTitle(20, "Status");
    d.SetTitle(21, "zu weit");
    EXPECT_EQ(d.GetTitle(20), "Status");
    EXPECT_EQ(log.CountPrefix("Tdisplay.AddEntry: page 21"), 1);
    EXPECT_EQ(log.CountPrefix("Tdisplay.SetTitle: page 21"), 1);
    // Clear empties both the entries and the titles.
    d.Clear();
    EXPECT_EQ(d.Page(20)->count, 0);
    EXPECT_EQ(d.GetTitle(20), "");
}

TEST(DisplayLoadTest, SharedInstanceReadsTheProgramDataFolder) {
    // The shared instance may already exist in this process; it is built from
    // ParaDatPath(), which must follow the program data folder.
    ParaTestFile f(CrLf({"1,1,1,1,A,0,1,0", "#DISPLAY", "1,Aus dem Datenordner"}));
    ScopedEnv data("PTCONSOLE_DATA_DIR", f.Folder());
    // ParaDatPath() appends "para.dat" directly, so Folder() must already end with a separator.
    EXPECT_EQ(ParaDatPath(), f.Folder() + "para.dat");
    Tdisplay fresh(ParaDatPath());
    EXPECT_EQ(fresh.GetTitle(1), "Aus dem Datenordner");
}

}  // namespace
