// The generic parameter list: columns by level, visibility, cell texts and
// colours, the edit gate, writing an edited item and the file entries.
#include <gtest/gtest.h>

#include "../shell/scoped_env.h"
#include "para_test_file.h"
#include "para_test_unit.h"
#include "params/u_display.h"
#include "params/u_para_list.h"
#include "shell/u_inifile.h"
#include "shell/u_misc.h"
#include "shell/u_setting.h"

using namespace para_test;

namespace {

Tvalue V(std::initializer_list<uint8_t> bytes) {
    Tvalue v{};
    std::copy(bytes.begin(), bytes.end(), v.begin());
    return v;
}

// Page 1 holds one item of every visibility rule; page 2 has no title; page 3
// only never-shown items; page 4 mixes both sides.
const std::string CATALOGUE = CrLf({
    "1,1,0,1,Rule0,0,255,0",
    "1,2,1,1,Rule1,0,255,0",
    "1,3,2,1,Rule2,0,255,0",
    "1,4,3,1,Rule3,0,255,0",
    "1,5,5,1,Rule5,0,255,0",
    "2,1,1,2,Untitled,0,255,0",
    "3,1,0,3,Hidden,0,255,0",
    "101,13,1,4,Times,0,255,3",
    "#DISPLAY",
    "1,One",
    "3,Three",
    "4,Four",
});

struct ListFixture : ::testing::Test {
    ListFixture() {
        ScopedEnv data("PTCONSOLE_DATA_DIR", file.Folder());
        px = std::make_unique<Tpx710>();
        display.Load(file.Path());
    }
    std::vector<std::string> Names(const Tpara_list& l) const {
        std::vector<std::string> n;
        for (const TparaRow& r : l.Rows()) n.push_back((r.page ? "#" : "") + r.name);
        return n;
    }
    ParaTestFile file{CATALOGUE};
    TempHome home;
    std::unique_ptr<Tpx710> px;
    Tdisplay display;
};

TEST_F(ListFixture, ColumnsByLevel) {
    const struct {
        int level;
        bool clerk, installer;
    } cases[] = {{1, false, false}, {2, false, true}, {3, true, true}};
    for (const auto& c : cases) {
        EXPECT_TRUE(Tpara_list::ColumnShown(c.level, COL_NAME));
        EXPECT_TRUE(Tpara_list::ColumnShown(c.level, COL_VALUE));
        EXPECT_EQ(Tpara_list::ColumnShown(c.level, COL_CLERK), c.clerk) << c.level;
        EXPECT_EQ(Tpara_list::ColumnShown(c.level, COL_INSTALLER), c.installer) << c.level;
    }
}

TEST_F(ListFixture, VisibilityRulesByModeAndDspConnection) {
    Tpara_list list(*px, display);
    list.SetMode(false, 3);
    // Offline: every rule but 0; untitled and empty pages are not shown.
    EXPECT_EQ(Names(list), (std::vector<std::string>{"#One", "Rule1", "Rule2", "Rule3", "Rule5", "#Four", "Times"}));

    px->dsp.connected = true;
    list.SetMode(true, 3);
    // Rule 5 keeps the flag it had (shown offline).
    EXPECT_EQ(Names(list), (std::vector<std::string>{"#One", "Rule1", "Rule2", "Rule5", "#Four", "Times"}));
    px->dsp.connected = false;
    list.Rebuild(3);
    EXPECT_EQ(Names(list), (std::vector<std::string>{"#One", "Rule1", "Rule3", "Rule5", "#Four", "Times"}));

    // A fresh display (flags clear) online: rule 5 stays hidden.
    Tdisplay fresh(file.Path());
    Tpara_list other(*px, fresh);
    other.SetMode(true, 3);
    EXPECT_EQ(Names(other), (std::vector<std::string>{"#One", "Rule1", "Rule3", "#Four", "Times"}));
}

// The row of an item by name.
const TparaRow& Row(const Tpara_list& l, const std::string& name) {
    for (const TparaRow& r : l.Rows())
        if (!r.page && r.name == name) return r;
    static TparaRow none;
    ADD_FAILURE() << name;
    return none;
}

TEST_F(ListFixture, CellTextsColoursAndGateByLevelAndRights) {
    // Rights nibble: clerk (bits 2-3), installer (bits 0-1).
    struct Case {
        uint8_t rights;
        int level;
        bool valid;
        const char* value;
        TparaColour valueColour;
        TeditGate gate;
    } cases[] = {
        {0x0F, 3, true, "42", TparaColour::Black, TeditGate::Edit},
        {0x00, 3, true, "42", TparaColour::Black, TeditGate::Edit},       // level 3 always full
        {0x0F, 3, false, "-", TparaColour::Black, TeditGate::None},       // online, not read
        {0x04, 2, true, "42", TparaColour::Red, TeditGate::ReadOnly},     // clerk read only
        {0x0C, 2, true, "42", TparaColour::Black, TeditGate::Edit},
        {0x00, 2, true, "-", TparaColour::Black, TeditGate::None},        // no right: no value shown
        {0x0D, 1, true, "42", TparaColour::Red, TeditGate::None},         // installer read only: no editor
        {0x0F, 1, true, "42", TparaColour::Black, TeditGate::Edit},
        {0x07, 1, true, "42", TparaColour::Red, TeditGate::None},         // clerk read only bounds installer
    };
    Tpara_list list(*px, display);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "rights " << int(c.rights) << " level " << c.level);
        px->dsp.para.ClearValid();
        if (c.valid) px->dsp.para.insert_para(1, 2, V({42}), c.rights);
        else px->dsp.para.Item(1, 2)->rights = c.rights;
        list.SetMode(true, c.level);
        const TparaRow& r = Row(list, "Rule1");
        EXPECT_EQ(list.CellText(r, COL_VALUE), c.value);
        EXPECT_EQ(list.CellStyle(r, COL_VALUE).colour, c.valueColour);
        EXPECT_EQ(list.CellStyle(r, COL_NAME), (TparaCellStyle{c.valid ? TparaColour::Green : TparaColour::Grey, true}));
        EXPECT_EQ(list.Gate(r), c.gate);
    }
    // Offline the value shows even unread, the name is green, the editor opens.
    px->dsp.para.ClearValid();
    list.SetMode(false, 3);
    EXPECT_EQ(list.CellText(Row(list, "Rule1"), COL_VALUE), "42");
    EXPECT_EQ(list.CellStyle(Row(list, "Rule1"), COL_NAME).colour, TparaColour::Green);
    EXPECT_EQ(list.Gate(Row(list, "Rule1")), TeditGate::Edit);
    EXPECT_EQ(list.CellStyle(list.Rows()[0], COL_NAME), (TparaCellStyle{TparaColour::Blue, true}));
}

TEST_F(ListFixture, RightsColumnsAndControllerTimeWindowInBcd) {
    px->lic.para.insert_para(px->lic.para.FindGroup(101), 13, V({0x22, 0x00, 0x06, 0x30}), 0x0D);
    Tpara_list list(*px, display);
    list.SetMode(true, 3);
    const TparaRow& r = Row(list, "Times");
    EXPECT_FALSE(r.is_dsp);
    EXPECT_EQ(list.CellText(r, COL_VALUE), "22:00-06:30");
    EXPECT_EQ(list.CellText(r, COL_CLERK), "Vollzugriff");
    EXPECT_EQ(list.CellText(r, COL_INSTALLER), "nur lesen");
    EXPECT_EQ(list.CellStyle(r, COL_CLERK), (TparaCellStyle{TparaColour::Green, true}));
    EXPECT_EQ(list.CellStyle(r, COL_INSTALLER), (TparaCellStyle{TparaColour::Red, true}));
}

// Online edits against the scripted unit of the transfer tests.
struct ListOnline : ::testing::Test, UnitFixture {
    ListOnline() : display(std::string(PT_FIXTURES_DIR) + "/params/para.dat"), list(*px, display) {}
    Tdisplay display;
    Tpara_list list;
};

// Answers the file dialogs with a name and records what they proposed.
class FileDialog : public ProgressDialog {
public:
    std::string name;
    bool OpenFile(const TfileDialog&, std::string& f) override { return Give(f); }
    bool SaveFile(const TfileDialog&, std::string& f) override { return Give(f); }

private:
    bool Give(std::string& f) {
        f = name;
        return !name.empty();
    }
};

TEST_F(ListOnline, EditedItemIsWrittenAndStoredOnlyWhenTheUnitTookIt) {
    Put(px->dsp.para, 1, 1, V({5}));
    list.SetMode(true, 3);
    const TparaRow& r = Row(list, "FS lowering");
    // The same value and rights write nothing.
    ASSERT_TRUE(list.Apply(r, V({5}), 15));
    EXPECT_TRUE(unit.requests.empty());

    ASSERT_TRUE(list.Apply(r, V({9}), 15));
    ASSERT_EQ(unit.requests.size(), 2u);
    EXPECT_EQ(unit.requests[0], (Request{"bc", 17, {1, 1, 15, 9, 0, 0, 0, 0, 0}}));
    EXPECT_EQ(list.CellText(r, COL_VALUE), "9");
    EXPECT_FALSE(Dsp(1, 1).IsChanged());

    unit.garbleAll = true;
    EXPECT_FALSE(list.Apply(r, V({11}), 15));
    EXPECT_EQ(Dsp(1, 1).value[0], 9);
    EXPECT_EQ(list.CellText(r, COL_VALUE), "9");
    EXPECT_FALSE(dialog.Messages().empty());
}

TEST_F(ListOnline, ControllerItemIsWrittenUnderTheAnnouncedLevel) {
    Put(px->lic.para, 3, 2, V({1}), 15);  // 103/2, type 0
    list.SetMode(true, 3);
    ASSERT_TRUE(list.Apply(Row(list, "OS code"), V({3}), 15));
    ASSERT_EQ(unit.requests.size(), 2u);
    EXPECT_EQ(unit.requests[0].cmd, 18);
    EXPECT_EQ(unit.requests[1], (Request{"ac", 2, {103, 2, 15, 3, 0, 0, 0, 0}}));
}

TEST_F(ListOnline, LoadedFileReachesTheUnitAndTheCountIsReported) {
    // What the unit holds, as read; forced items already as the transfer forces them.
    Put(px->dsp.para, 1, 1, V({5}));
    Put(px->dsp.para, 1, 3, V({0xEC}));
    Put(px->lic.para, 8, 1, V({1}), 15);
    Put(px->lic.para, 7, 10, V({2}), 15);
    Put(px->lic.para, 2, 7, V({0}), 15);
    list.SetMode(true, 3);
    FileDialog files;
    files.name = home.Home() + "/set.px";
    // The file differs from the unit in 1/1 and 102/7.
    WriteFileAtomic(files.name, "1,1,15,7,0,0,0,0,0,\r\n1,3,15,236,0,0,0,0,0,\r\n108,1,15,1,0,0,0,0,0,\r\n"
                                "107,10,15,2,0,0,0,0,0,\r\n102,7,15,1,0,0,0,0,0,\r\n");
    ASSERT_TRUE(list.LoadFromFile());
    std::vector<Request> writes;
    for (const Request& q : unit.requests)
        if (q.cmd == 17 || q.cmd == 2) writes.push_back(q);
    ASSERT_GE(writes.size(), 2u);
    EXPECT_EQ(writes[0], (Request{"bc", 17, {1, 1, 15, 7, 0, 0, 0, 0, 0}}));
    bool green = false;
    for (const Request& w : writes) {
        EXPECT_NE(w.payload[1], 3) << "an item the unit already holds was written";
        green = green || (w.payload[0] == 102 && w.payload[1] == 7 && w.payload[3] == 1);
    }
    EXPECT_TRUE(green);
    EXPECT_EQ(list.CellText(Row(list, "FS lowering"), COL_VALUE), "7");
    ASSERT_FALSE(files.Messages().empty());
    EXPECT_EQ(files.Messages().back().text, std::to_string(px->LastSelected) + " Parameter wurden übertragen.");
    EXPECT_EQ(Setting().LastParameterFile, files.name);

    // Loaded again: the unit holds the file now, nothing but forced items goes out.
    unit.requests.clear();
    ASSERT_TRUE(list.LoadFromFile());
    for (const Request& q : unit.requests) EXPECT_FALSE(q.cmd == 17) << "DSP item written again";
}

TEST_F(ListOnline, FileThatIsNoParameterFileChangesNothing) {
    Put(px->dsp.para, 1, 1, V({5}));
    list.SetMode(true, 3);
    FileDialog files;
    files.name = home.Home() + "/garbage.px";
    WriteFileAtomic(files.name, "this is no parameter file\r\n");
    EXPECT_FALSE(list.LoadFromFile());
    EXPECT_TRUE(unit.requests.empty());
    EXPECT_EQ(Dsp(1, 1).value[0], 5);
    ASSERT_EQ(files.Messages().size(), 1u);
    EXPECT_EQ(files.Messages()[0].text, "Die Datei enthält keine Parameter!");
}

TEST_F(ListOnline, SavedMessageOnlyAfterASaveThatSucceeded) {
    Put(px->dsp.para, 1, 1, V({5}));
    list.SetMode(true, 3);
    FileDialog files;
    // A folder that does not exist: the save fails.
    files.name = home.Home() + "/missing/set.px";
    EXPECT_FALSE(list.SaveToFile());
    ASSERT_EQ(files.Messages().size(), 1u);
    EXPECT_EQ(files.Messages()[0].text, "Datei konnte nicht gespeichert werden!");

    files.name = home.Home() + "/set.px";
    EXPECT_TRUE(list.SaveToFile());
    EXPECT_EQ(files.Messages().back().text, "Datei wurde gespeichert!");
    std::string text;
    ASSERT_TRUE(ReadWholeFile(files.name, text));
    EXPECT_NE(text.find("1,1,15,5,"), std::string::npos);

    // An existing file is replaced only after Yes.
    files.Answer(IDNO);
    const size_t before = files.Messages().size();
    EXPECT_FALSE(list.SaveToFile());
    ASSERT_EQ(files.Messages().size(), before + 1);
    EXPECT_EQ(files.Messages().back().text, "Datei existiert! Überschreiben?");
}

}  // namespace
