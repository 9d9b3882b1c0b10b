// The parameter file, the default table and the rules that read the
// catalogues: effective access rights and the lowering state.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "para_test_unit.h"
#include "params/u_default.h"
#include "shell/u_inifile.h"

using namespace para_test;

namespace {

// Unlisted bytes stay zero, so V({10}) is 10 followed by zeros.
Tvalue V(std::initializer_list<uint8_t> bytes) {
    Tvalue v{};
    std::copy(bytes.begin(), bytes.end(), v.begin());
    return v;
}

// Combines the test base with UnitFixture, which supplies the temporary home, the unit px, the log
// and dialog captures and the Put, Dsp and Lic helpers used below.
struct ParaFile : ::testing::Test, UnitFixture {
    std::string Path(const std::string& name) const { return home.Home() + "/" + name; }
    std::string Text(const std::string& path) const {
        std::string t;
        // A failed read fails the test here but still returns the empty text.
        EXPECT_TRUE(ReadWholeFile(path, t));
        return t;
    }
    std::string Write(const std::string& name, const std::string& text) {
        // Write returns the full path so a test can hand it straight to a load.
        EXPECT_TRUE(WriteFileAtomic(Path(name), text));
        return Path(name);
    }
    // (slot, item) of every valid item of a catalogue.
    static std::vector<std::pair<int, int>> Valid(const Tpara& p) {
        // Scans slot then item, so the pairs come out sorted and can be compared with literal
        // lists.
        std::vector<std::pair<int, int>> out;
        for (int s = 1; s <= PARA_MAX_GROUPS; ++s)
            for (int i = 1; i <= PARA_MAX_ITEMS; ++i)
                if (p.Item(s, i)->valid) out.emplace_back(s, i);
        return out;
    }
    // Fills both catalogues as a read would, with a status item and an invalid one on each side.
    void FillCatalogues() {
        // Put takes catalogue, slot, item, value and then the rights, which the status items leave
        // at the helper's default.
        Put(px->dsp.para, 6, 4, V({0x34, 0x12, 0, 0, 0, 0, 0xAA}), 7);  // byte 6 is never saved
        Put(px->dsp.para, 1, 3, V({0xEC}), 12);
        Put(px->dsp.para, 1, 2, V({80}));   // status
        Put(px->lic.para, 8, 2, V({1, 2, 9, 13, 4, 59}), 5);
        Put(px->lic.para, 1, 13, V({0x22, 0x30, 0x06, 0x00}), 15);
        Put(px->lic.para, 8, 1, V({0}), 15);  // saved as 1
        Put(px->lic.para, 8, 4, V({1}));     // status
        // Rights 0 does not keep an item out of the file, as the last line of kSaved shows.
        Put(px->lic.para, 8, 11, V({1}), 0);
    }
};

// Each line is group, item, rights and six value bytes in decimal, each followed by a comma. DSP
// slots keep their number as group, controller slots 1 and 8 become 101 and 108; DSP lines come
// first, then by group and item. 0xEC is written as 236, the bytes 0x34 0x12 as 52,18.
constexpr const char* kSaved =
    "1,3,12,236,0,0,0,0,0,\r\n"
    "6,4,7,52,18,0,0,0,0,\r\n"
    "101,13,15,34,48,6,0,0,0,\r\n"
    "108,1,15,1,0,0,0,0,0,\r\n"
    "108,2,5,1,2,9,13,4,59,\r\n"
    "108,11,0,1,0,0,0,0,0,\r\n";

TEST_F(ParaFile, SaveWritesTheLineFormatDspFirstWithoutStatusAndInvalidItems) {
    FillCatalogues();
    const std::string path = Path("unit.px");
    ASSERT_TRUE(px->ParaSaveToFile(path));
    EXPECT_EQ(Text(path), kSaved);
    // Each status item left out is logged by its group and item.
    EXPECT_TRUE(log.Contains("Tpx710.ParaSaveToFile: item filtered: 1, 2"));
    EXPECT_TRUE(log.Contains("Tpx710.ParaSaveToFile: item filtered: 108, 4"));
    EXPECT_TRUE(Lic(8, 1).IsChanged()) << "online the saved values stay changed";
    EXPECT_TRUE(dialog.Messages().empty());
}

TEST_F(ParaFile, SavedFileLoadsBackByteForByte) {
    FillCatalogues();
    const std::string path = Path("unit.px");
    ASSERT_TRUE(px->ParaSaveToFile(path));
    // A second unit built from scratch, so nothing of the first catalogue can leak into the
    // comparison.
    UnitFixture other;
    // A firmware third field at the program build or above inserts no defaults.
    ASSERT_TRUE(other.px->ParaLoadFromFile(path, "01.35.54"));
    for (bool dsp : {true, false}) {
        Tpara& a = dsp ? px->dsp.para : px->lic.para;
        Tpara& b = dsp ? other.px->dsp.para : other.px->lic.para;
        auto saved = Valid(a);
        // Status items are not saved, so they are taken out of the expected set.
        std::erase_if(saved, [&](auto si) { return IsStatusItem(dsp, a.Group(si.first)->group_no, si.second); });
        ASSERT_EQ(Valid(b), saved);
        for (auto [s, i] : saved) {
            Tvalue expected = a.Item(s, i)->value;
            // Only bytes 0 to 5 travel through the file; the rest must come back as zero.
            std::fill(expected.begin() + 6, expected.end(), 0);
            EXPECT_EQ(b.Item(s, i)->value, expected) << s << "/" << i;
            EXPECT_EQ(b.Item(s, i)->rights, a.Item(s, i)->rights) << s << "/" << i;
            // Items just loaded count as unchanged.
            EXPECT_FALSE(b.Item(s, i)->IsChanged());
        }
    }
    ASSERT_TRUE(other.px->ParaSaveToFile(Path("again.px")));
    // Saving the loaded unit must reproduce the first file's text exactly.
    EXPECT_EQ(Text(Path("again.px")), Text(path));
}

TEST_F(ParaFile, OfflineSaveMarksTheSavedValuesUnchanged) {
    FillCatalogues();
    // With StayOffline the save marks what it wrote as unchanged instead of leaving the items
    // changed.
    px->StayOffline = true;
    // These edits make the items changed before the save, so the test can see the save clear the
    // flag.
    Dsp(1, 3).value[0] = 1;
    Lic(8, 4).value[0] = 3;
    ASSERT_TRUE(px->ParaSaveToFile(Path("offline.px")));
    EXPECT_FALSE(Dsp(1, 3).IsChanged());
    EXPECT_FALSE(Lic(8, 1).IsChanged());
    EXPECT_TRUE(Lic(8, 4).IsChanged()) << "a status item is not saved, so not marked";
}

TEST_F(ParaFile, FailedSaveIsReportedAndMarksNothing) {
    FillCatalogues();
    px->StayOffline = true;
    Dsp(1, 3).value[0] = 1;
    // The folder does not exist, so the write fails.
    const std::string path = Path("no-such-folder/unit.px");
    EXPECT_FALSE(px->ParaSaveToFile(path));
    // No partial file is left behind at the target path.
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_TRUE(Dsp(1, 3).IsChanged()) << "nothing was saved, so nothing is marked";
    EXPECT_TRUE(log.Contains("Tpx710.ParaSaveToFile: cannot write " + path));
}

TEST_F(ParaFile, DamagedLinesAreSkipped) {
    const std::string path = Write("damaged.px",
                                   "1,1,15,10,0,0,0,0,0,\r\n"          // good
                                   "1,3,15,11,22,33,\r\n"              // 6 numbers: skipped
                                   "3,4,15,12,22,33,44,\r\n"           // 7: bytes 0..3, the rest 0
                                   "4,4,15,13,1,2,3,4,5\r\n"           // last number has no comma: 8 numbers
                                   "6,4,15,x,0,0,0,0,0,\r\n"           // not a number: skipped
                                   "6,3,15,1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,\r\n"  // 21 numbers: skipped
                                   "150,1,15,1,0,0,0,0,0,\r\n"         // no such group: dropped
                                   "108,1,271,257,0,0,0,0,0,tail\n"    // low bytes; LF line end; text after the last comma
                                   "\r\n,,,,,,,,,\r\n");
    ASSERT_TRUE(px->ParaLoadFromFile(path, "01.35.54"));
    // The 6-number, 21-number and "x" lines are dropped, leaving DSP items 1/1, 3/4 and 4/4.
    EXPECT_EQ(Valid(px->dsp.para), (std::vector<std::pair<int, int>>{{1, 1}, {3, 4}, {4, 4}}));
    EXPECT_EQ(Dsp(1, 1).value, V({10}));
    EXPECT_EQ(Dsp(3, 4).value, V({12, 22, 33, 44}));
    // Only numbers followed by a comma count, so the final 5 of "4,4,15,13,1,2,3,4,5" is lost and
    // the value is 13,1,2,3,4.
    EXPECT_EQ(Dsp(4, 4).value, V({13, 1, 2, 3, 4}));
    EXPECT_EQ(Valid(px->lic.para), (std::vector<std::pair<int, int>>{{8, 1}}));
    // 271 and 257 keep only their low byte: 271 - 256 = 15 for the rights, 257 - 256 = 1 for the
    // first value byte.
    EXPECT_EQ(Lic(8, 1).rights, 15);
    EXPECT_EQ(Lic(8, 1).value, V({1}));
    // The line for group 150 leaves this log entry.
    EXPECT_TRUE(log.Contains("Tpara.insert_para: gi=0!!!"));
    // Skipped lines raise no dialog.
    EXPECT_TRUE(dialog.Messages().empty());
}

TEST_F(ParaFile, UnreadableFileLeavesTheCataloguesAsTheyWere) {
    FillCatalogues();
    Dsp(1, 3).value[0] = 99;  // an edit not yet written
    // A missing file and a folder given as the file path both count as unreadable.
    for (const std::string& path : {Path("missing.px"), home.Home()}) {
        SCOPED_TRACE(path);
        // A failed load must leave the unsaved edit, the rights and the valid sets as they were,
        // and insert no defaults even for the unknown version "-1".
        EXPECT_FALSE(px->ParaLoadFromFile(path, "-1"));
        EXPECT_EQ(Valid(px->dsp.para), (std::vector<std::pair<int, int>>{{1, 2}, {1, 3}, {6, 4}}));
        EXPECT_EQ(Dsp(1, 3).value[0], 99);
        EXPECT_EQ(Dsp(1, 3).rights, 12);
        EXPECT_EQ(Valid(px->lic.para).size(), 5u) << "and no defaults";
        EXPECT_TRUE(log.Contains("Tpx710.ParaLoadFromFile: cannot read " + path));
    }
}

TEST_F(ParaFile, LoadClearsWhatTheFileDoesNotHold) {
    FillCatalogues();
    // A successful load clears every item the file lacks, on both sides.
    ASSERT_TRUE(px->ParaLoadFromFile(Write("one.px", "1,1,15,10,0,0,0,0,0,\r\n"), "01.35.54"));
    EXPECT_EQ(Valid(px->dsp.para), (std::vector<std::pair<int, int>>{{1, 1}}));
    EXPECT_TRUE(Valid(px->lic.para).empty());
    // Clearing also resets the dropped item's rights, not just its validity.
    EXPECT_EQ(Dsp(1, 3).rights, 0);
}

// ------------------------------------------------------------------ defaults

TEST_F(ParaFile, DefaultTableInOrder) {
    // The table holds 103 entries; each row gives the firmware third field the entry belongs to,
    // its controller slot and item, and the first default byte.
    const CDefaultParas& t = DefaultParas();
    ASSERT_EQ(t.Count(), 103);
    struct Row {
        int index, introduced, slot, item, value;
    };
    const Row rows[] = {
        {0, 0, 6, 4, 0},   {2, 0, 6, 6, 1},     {9, 0, 6, 13, 1},     {10, 0, 8, 1, 1},   {11, 1, 6, 14, 0},
        {58, 1, 6, 61, 0}, {61, 1, 7, 10, 2},   {62, 1, 3, 2, 0},     {64, 1, 3, 23, 0},  {70, 1, 5, 24, 0},
        {74, 1, 5, 22, 0}, {75, 32767, 8, 6, 0}, {79, 32767, 8, 10, 0}, {80, 5, 1, 2, 0}, {82, 30, 3, 8, 0},
        {84, 30, 5, 7, 0}, {86, 30, 3, 12, 0},  {92, 30, 5, 20, 0},   {96, 30, 5, 21, 0}, {97, 30, 8, 11, 1},
        {98, 31, 4, 1, 0}, {99, 31, 1, 18, 0},  {102, 31, 4, 7, 0},
    };
    for (const Row& r : rows) {
        const TdefaultPara& e = t.Entry(r.index);
        EXPECT_EQ(e.introduced, r.introduced) << r.index;
        EXPECT_EQ(e.slot, r.slot) << r.index;
        EXPECT_EQ(e.item, r.item) << r.index;
        EXPECT_EQ(e.value, V({uint8_t(r.value)})) << r.index;
    }
    // Every entry is for the controller side and carries rights 15.
    for (const TdefaultPara& e : t.Entries()) {
        EXPECT_EQ(e.is_dsp, 0);
        EXPECT_EQ(e.rights, 15);
    }
}

TEST_F(ParaFile, VersionTextDecidesTheDefaults) {
    struct Case {
        const char* version;
        size_t inserted;
    };
    // The program build is 54.
    const Case cases[] = {
        {"-1", 103}, {"", 103}, {"01.25.3", 103}, {"01.25.031", 103}, {"01.25.xx", 103},
        {"01.25.00", 92},  // everything after the first firmware
        {"01.25.29", 27}, {"01.25.30", 10}, {"01.25.31", 5}, {"01.25.53", 5}, {"01.25.54", 0}, {"01.25.99", 0},
    };
    // No controller line: every entry the version selects is inserted.
    const std::string dspOnly = Write("dsp.px", "1,1,15,10,0,0,0,0,0,\r\n");
    // A version counts as known only as eight characters with a numeric third field; "-1",
    // "01.25.3", "01.25.031" or "01.25.xx" insert all 103. A known version inserts the entries
    // marked above its third field and none from build 54 on: 00 gives 103 - 11 = 92, 29 gives 27,
    // 30 gives 10, 31 to 53 give the 5 marked 32767.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        ASSERT_TRUE(px->ParaLoadFromFile(dspOnly, c.version));
        // The DSP side keeps only the file's line.
        EXPECT_EQ(Valid(px->dsp.para), (std::vector<std::pair<int, int>>{{1, 1}}));
        EXPECT_EQ(Valid(px->lic.para).size(), c.inserted);
    }
    ASSERT_TRUE(px->ParaLoadFromFile(dspOnly, "01.25.31"));
    // Those five are controller slot 8 items 6 to 10, table rows 75 to 79.
    EXPECT_EQ(Valid(px->lic.para), (std::vector<std::pair<int, int>>{{8, 6}, {8, 7}, {8, 8}, {8, 9}, {8, 10}}));
}

TEST_F(ParaFile, DefaultsFillOnlyWhatTheFileLacks) {
    // Table entries: 108/11 (introduced 30, default 1), 106/6 (0, default 1),
    // 101/13 (30, default 0), 107/10 (1, default 2), 108/1 (0, default 1);
    // 106/3 is in no entry.
    const std::string path = Write("old.px",
                                   "108,11,3,0,0,0,0,0,0,\r\n"
                                   "106,6,3,0,0,0,0,0,0,\r\n"
                                   "106,3,3,9,0,0,0,0,0,\r\n"
                                   "101,13,7,34,48,6,0,0,0,\r\n");
    struct Case {
        const char* version;
        uint8_t v8_11, r8_11;  // 108/11
        uint8_t v6_6, r6_6;    // 106/6
        uint8_t v1_13, r1_13;  // 101/13
    };
    const Case cases[] = {
        // Unknown firmware (every ".px"): the file's values and rights stand.
        {"-1", 0, 3, 0, 3, 34, 7},
        {"?", 0, 3, 0, 3, 34, 7},
        // Firmware 29 knows neither 108/11 nor 101/13, yet the file carries
        // them: the file's values stand (only gaps take defaults).
        {"01.25.29", 0, 3, 0, 3, 34, 7},
        {"01.25.00", 0, 3, 0, 3, 34, 7},
        {"01.25.30", 0, 3, 0, 3, 34, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        ASSERT_TRUE(px->ParaLoadFromFile(path, c.version));
        EXPECT_EQ(Lic(8, 11).value, V({c.v8_11}));
        EXPECT_EQ(Lic(8, 11).rights, c.r8_11);
        EXPECT_EQ(Lic(6, 6).value, V({c.v6_6}));
        EXPECT_EQ(Lic(6, 6).rights, c.r6_6);
        EXPECT_EQ(Lic(1, 13).value[0], c.v1_13);
        EXPECT_EQ(Lic(1, 13).rights, c.r1_13);
        EXPECT_EQ(Lic(6, 3).value, V({9})) << "not in the table: as the file says";
        EXPECT_EQ(Lic(6, 3).rights, 3);
        // Length alone separates the cases here: "-1" and "?" are not eight characters, the others
        // are.
        const bool unknown = std::string(c.version).size() != 8;
        // Unknown: what the file did not deliver takes its default. Known: only
        // what that firmware does not have (107/10 is newer than 00, 108/1 is not).
        EXPECT_EQ(Lic(8, 1).valid, unknown);
        // 107/10 is marked 1 in the table, so among the known versions only "01.25.00" lacks it.
        EXPECT_EQ(Lic(7, 10).valid, unknown || c.version == std::string("01.25.00"));
        if (unknown) {
            EXPECT_EQ(Lic(7, 10).value, V({2}));
            EXPECT_EQ(Lic(6, 13).value, V({1}));
            EXPECT_EQ(Lic(8, 1).value, V({1}));
            EXPECT_EQ(Lic(8, 1).rights, 15);
        }
    }
    ASSERT_TRUE(px->ParaLoadFromFile(path, "-1"));
    // The file's four lines plus 100 defaults make 104: the three table entries the file holds are
    // not inserted again.
    EXPECT_EQ(Valid(px->lic.para).size(), 103u + 1u) << "the file's four lines, 100 defaults for the rest";
    // What was filled in is known (a listing marks it), the file's own items are not among it.
    EXPECT_EQ(px->DefaultsInserted.size(), 100u);
    for (auto [slot, item] : {std::pair{8, 11}, {6, 6}, {1, 13}, {6, 3}})
        EXPECT_EQ(std::count(px->DefaultsInserted.begin(), px->DefaultsInserted.end(), Tpx710::TdefaultItem{false, slot, item}), 0)
            << slot << "/" << item;
    EXPECT_EQ(std::count(px->DefaultsInserted.begin(), px->DefaultsInserted.end(), Tpx710::TdefaultItem{false, 7, 10}), 1);
}

TEST_F(ParaFile, SavedUnitFileLoadsBackUnchangedWithUnknownFirmware) {
    // A unit's full set saved and loaded as a ".px" (version unknown) is the unit's set again.
    for (const TdefaultPara& e : DefaultParas().Entries())
        Put(px->lic.para, e.slot, e.item, V({uint8_t(e.value[0] + 5), 1}), 6);
    // Every table entry first got its default + 5, a second byte 1 and rights 6, so no saved item
    // matches its default; the file then holds every table entry and the unknown-version load
    // finds no gap to fill.
    FillCatalogues();
    const std::string path = Path("unit.px");
    ASSERT_TRUE(px->ParaSaveToFile(path));
    UnitFixture other;
    ASSERT_TRUE(other.px->ParaLoadFromFile(path, "-1"));
    ASSERT_TRUE(other.px->ParaSaveToFile(Path("again.px")));
    // Equal text after the second save shows nothing was replaced by a default.
    EXPECT_EQ(Text(Path("again.px")), Text(path));
}

TEST_F(ParaFile, FileWithoutParameterLinesIsRefusedAndChangesNothing) {
    FillCatalogues();
    Dsp(1, 3).value[0] = 99;  // an edit not yet written
    const struct {
        const char* name;
        const char* text;
    } cases[] = {
        {"empty.px", ""},
        {"blank.px", "\r\n\r\n"},
        {"garbage.px", "\x7f" "ELF\x02\x01\x01 binary junk,,,\n\xff\xfe"},
        {"signals.seq", "[Name0]\r\nMetall=\r\n[Samples0]\r\n1,2,3,\r\n"},
        {"short.px", "1,1,15,10,0,0,\r\n"},  // six numbers: no parameter line
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Write(c.name, c.text);
        // LoadParameterFile tells the two refusals apart: NoParameters when the file reads but
        // holds no line with enough numbers, Unreadable when it cannot be read.
        EXPECT_EQ(px->LoadParameterFile(path, "-1"), TparaLoad::NoParameters);
        // A known version does not make such a file acceptable.
        EXPECT_FALSE(px->ParaLoadFromFile(path, "01.25.00"));
        EXPECT_EQ(Valid(px->dsp.para), (std::vector<std::pair<int, int>>{{1, 2}, {1, 3}, {6, 4}}));
        EXPECT_EQ(Dsp(1, 3).value[0], 99);
        EXPECT_EQ(Valid(px->lic.para).size(), 5u) << "and no defaults";
        EXPECT_TRUE(log.Contains("Tpx710.ParaLoadFromFile: no parameter line in " + path));
    }
    EXPECT_EQ(px->LoadParameterFile(Path("missing.px"), "-1"), TparaLoad::Unreadable);
}

TEST_F(ParaFile, DefaultsForTheConnectedFirmware) {
    struct Case {
        const char* main;
        size_t inserted;
    };
    const Case cases[] = {{"01.09.40a", 103}, {"01.10.31a", 5}, {"01.35.54a", 0}, {"?", 103}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.main);
        // Both catalogues are emptied before each case so the count is only what
        // ApplyDefaultsForDevice inserts.
        px->dsp.para.ClearValid();
        px->lic.para.ClearValid();
        // The unit's main version chooses the set: "01.09.40a" and "?" take all 103, "01.10.31a"
        // the 5 marked 32767, "01.35.54a" none.
        px->proto.m_sVersionMain = c.main;
        px->ApplyDefaultsForDevice();
        EXPECT_EQ(Valid(px->lic.para).size(), c.inserted);
    }
    // What the unit delivered is its set-up: kept whatever its firmware (a
    // unit that reports an item knows it).
    for (const char* main : {"?", "01.09.40a", "01.10.00a"}) {
        px->lic.para.ClearValid();
        // 7/10 stands for what the unit delivered, with value 5 and rights 6, before defaults
        // apply.
        Put(px->lic.para, 7, 10, V({5}), 6);
        px->proto.m_sVersionMain = main;
        px->ApplyDefaultsForDevice();
        EXPECT_EQ(Lic(7, 10).value[0], 5) << main;
        EXPECT_EQ(Lic(7, 10).rights, 6) << main;
        // 8/6 is one of the five entries these firmwares lack, so it is filled with its default 0.
        EXPECT_EQ(Lic(8, 6).value[0], 0) << main << ": a gap is filled";
        EXPECT_TRUE(Lic(8, 6).valid) << main;
    }
}

// ------------------------------------------------------------------ rules on the catalogue

TEST_F(ParaFile, AccessRightByLevel) {
    struct Case {
        uint8_t nibble;
        int level0, level1, level2, level3;
    };
    const Case cases[] = {
        {0b0111, 0, 1, 1, 2},  // clerk read only, installer full
        {0b1101, 0, 1, 2, 2},  // clerk full, installer read only
        {0b1100, 0, 0, 2, 2},
        {0b1011, 0, 2, 2, 2},  // 2 and 3 both grant full access
        {0b0000, 0, 0, 0, 2},
        {0b1111, 0, 2, 2, 2},
    };
    for (const Case& c : cases) {
        Put(px->lic.para, 3, 2, V({0}), c.nibble);
        // AccessRight takes level, side, then item and slot: Put wrote slot 3 item 2, so the query
        // passes 2, 3.
        EXPECT_EQ(px->AccessRight(0, false, 2, 3), c.level0) << int(c.nibble);
        EXPECT_EQ(px->AccessRight(1, false, 2, 3), c.level1) << int(c.nibble);
        EXPECT_EQ(px->AccessRight(2, false, 2, 3), c.level2) << int(c.nibble);
        // Level 2 follows the upper bit pair and level 1 the lower of both pairs, with 01 read and
        // 10 or 11 full: 0b1101 gives 2 and 1, 0b1100 gives 2 and 0.
        EXPECT_EQ(px->AccessRight(3, false, 2, 3), c.level3) << int(c.nibble);
        // Level 0 gets 0, level 3 gets full whatever the nibble, and level 4 also gets 0.
        EXPECT_EQ(px->AccessRight(4, false, 2, 3), 0);
    }
    Put(px->dsp.para, 1, 1, V({0}), 0b0111);
    EXPECT_EQ(px->AccessRight(1, true, 1, 1), 1) << "the DSP catalogue likewise";
    EXPECT_EQ(px->AccessRight(3, true, 101, 1), 0) << "no such item";
}

TEST_F(ParaFile, LoweringStateByBit) {
    struct Case {
        const char* main;
        uint8_t byte;
        int bit;
        bool lowered;
    };
    const Case cases[] = {
        {"01.25.00a", 0x00, 5, false}, {"01.25.00a", 0x04, 5, true}, {"01.25.00a", 0x04, 2, true},
        {"01.25.00a", 0x04, 0, false}, {"01.25.00a", 0x80, 7, true}, {"01.25.00a", 0x80, 8, false},
        {"01.24.99a", 0xFF, 5, false},  // before the lowering information
        {"02.00.00a", 0x01, 0, true},
    };
    for (const Case& c : cases) {
        // The lowering byte is item 4 of controller slot 8; main version "01.24.99a" reports
        // nothing lowered even with every bit set.
        px->proto.m_sVersionMain = c.main;
        Put(px->lic.para, 8, 4, V({c.byte}));
        // Bit 8 lies past the byte and reads as not lowered.
        EXPECT_EQ(px->LoweringState(c.bit), c.lowered) << c.main << " " << int(c.byte) << " bit " << c.bit;
    }
    // With the co-processor version unknown, bit 5 must read as not lowered.
    px->proto.m_sVersionCo = "?";
    EXPECT_FALSE(px->LoweringState(5)) << "unknown co-processor version";
}

}  // namespace
