// The service windows of the running program against the simulated PX710:
// the generic parameter list edits one item of each type and the unit holds
// the bytes, the system parameters are read and written, the simulation,
// status and level windows show what the unit reports.
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTreeWidget>
#include <functional>
#include <gtest/gtest.h>

#include "dialog_helpers.h"
#include "link/u_rs232.h"
#include "params/u_px710.h"
#include "qt_dialog.h"
#include "session/u_device_session.h"
#include "shell/u_access.h"
#include "shell/u_setting.h"
#include "sim_fixture.h"
#include "test_support.h"
#include "u_dsp_forms.h"
#include "u_main.h"
#include "u_para_edit_form.h"
#include "u_para_form.h"
#include "u_service_menus.h"
#include "u_sys_para_form.h"

namespace {

// Records every message; questions are answered No.
class RecordingPort : public TqtDialog {
public:
    // The low four bits of flags pick the button set; only a plain MB_OK box is answered IDOK,
    // every other set gets IDNO, so the code under test takes its No path on any question.
    int MessageBox(const std::string& text, const std::string&, int flags) override {
        messages.push_back(text);
        return (flags & 0x0F) == MB_OK ? IDOK : IDNO;
    }
    std::vector<std::string> messages;
};

struct ServiceWindows : ::testing::Test {
    TempHome home;
    RecordingPort port;
    std::unique_ptr<Tmain_form> form;
    Tservice_windows* service = nullptr;
    // The access level and code are saved at construction and restored in the destructor, because
    // Open() changes them globally.
    uint8_t savedLevel = Access().Level;
    std::string savedCode = Access().Code;

    // ClosingForced is set before close(); afterwards the form is destroyed, the serial port
    // closed and the access restored, so the next test starts from the same global state.
    ~ServiceWindows() override {
        if (form) {
            form->ClosingForced = true;
            form->close();
        }
        form.reset();
        Rs232().Close();
        Access().Set(savedCode, savedLevel);
    }
    // Grants the given access level, points the ComPort setting at the simulator's port, builds
    // the main form with the recording port and the service windows on it, then waits first for
    // Px() and then up to ten seconds for the first panel to read "online".
    void Open(int com, int level = 3) {
        Access().Set("secret", static_cast<uint8_t>(level));
        Setting().ComPort = com;
        form = std::make_unique<Tmain_form>(port);
        service = new Tservice_windows(*form, true);
        form->show();
        ASSERT_TRUE(WaitForWithEvents([&] { return form->Px() != nullptr; }));
        ASSERT_TRUE(WaitForWithEvents([&] { return form->Panel(0)->text() == "online"; }, std::chrono::seconds(10)));
    }
    QAction* Item(const char* name) const { return form->findChild<QAction*>(name); }
    static std::string Cell(QTableWidget* g, int row, int col) {
        const QTableWidgetItem* it = g->item(row, col);
        return it ? it->text().toStdString() : std::string("<none>");
    }
};

// The tree node of an item (group, item number) of the list.
QTreeWidgetItem* NodeOf(Tpara_form& f, Tpx710& px, int group, int item) {
    // Groups below 100 are looked up in the DSP parameter set, all others in the lic set;
    // FindGroup turns the group number into its slot in that set.
    const bool is_dsp = group < 100;
    const int slot = (is_dsp ? px.dsp.para : px.lic.para).FindGroup(group);
    const auto& rows = f.Model().Rows();
    for (int i = 0; i < f.Tree()->topLevelItemCount(); ++i) {
        QTreeWidgetItem* page = f.Tree()->topLevelItem(i);
        for (int k = 0; k < page->childCount(); ++k) {
            // Each child node carries its model row index under Qt::UserRole + 1; that row's
            // is_dsp, slot and item are compared with the wanted ones, and null is returned when
            // no node matches.
            const int index = page->child(k)->data(0, Qt::UserRole + 1).toInt();
            const TparaRow& r = rows[static_cast<size_t>(index)];
            if (r.is_dsp == is_dsp && r.slot == slot && r.item == item) return page->child(k);
        }
    }
    return nullptr;
}

// fill types values into the open editor, stored is compared with the simulator's dump, and shown
// with column 1 of the tree node after the edit.
struct EditCase {
    const char* what;
    int group, item;
    std::function<void(Tpara_edit_form&)> fill;
    std::vector<int> stored;  // the value bytes the unit holds afterwards
    std::string shown;
};

// Runs f once the window that get() names is shown: a dialog that reads the
// unit first lets events run before its exec().
void WhenVisible(std::function<QWidget*()> get, std::function<void()> f) {
    // A single-shot timer re-arms itself every 10 ms until get() returns a visible widget, then
    // runs f once on the UI thread; if the window never becomes visible, the polling never stops.
    QTimer::singleShot(10, qApp, [get, f] {
        QWidget* w = get();
        if (w && w->isVisible()) f();
        else WhenVisible(get, f);
    });
}

// setText bypasses key events, so only what the editor checks on OK decides whether the value is
// taken.
void Set(Tpara_edit_form& e, const char* field, const char* text) {
    QLineEdit* f = e.Field(field);
    ASSERT_NE(f, nullptr) << field;
    f->setText(text);
}

}  // namespace

TEST_F(ServiceWindows, ParameterListWritesOneItemOfEachTypeToTheUnit) {
    SimProcess sim({"--gen", "1"}, 6, home.Home());
    ASSERT_TRUE(sim.Started());
    Open(6);
    Item("sub_menu_para_old")->trigger();
    Tpara_form* list = service->ParaForm();
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(list->isVisible());
    EXPECT_EQ(list->windowTitle(), "Parameter(Online)");
    ASSERT_GT(list->Tree()->topLevelItemCount(), 0);

    // Worked bytes: -7 is stored as 0xF9 (256 - 7 = 249); 4096 = 0x1000 is stored low byte first
    // as 0x00, 0x10; type 3 stores each two-digit field as a BCD byte, so "22" becomes 0x22; type
    // 5 stores its fields as plain binary bytes; type 6 stores the combo index, shown as its text.
    const EditCase cases[] = {
        {"type 0", 1, 1, [](Tpara_edit_form& e) { Set(e, "para_edit", "12"); }, {12}, "12"},
        {"type 1 negative", 1, 3, [](Tpara_edit_form& e) { Set(e, "para_edit", "-7"); }, {0xF9}, "-7"},
        {"type 7", 6, 4, [](Tpara_edit_form& e) { Set(e, "para_edit", "4096"); }, {0x00, 0x10}, "4096"},
        {"type 3 in BCD", 101, 13,
         [](Tpara_edit_form& e) {
             Set(e, "start_h_edit", "22");
             Set(e, "start_min_edit", "15");
             Set(e, "stop_h_edit", "06");
             Set(e, "stop_min_edit", "30");
         },
         {0x22, 0x15, 0x06, 0x30}, "22:15-06:30"},
        {"type 4", 108, 3, [](Tpara_edit_form& e) { Set(e, "code_edit", "0A1B2C3D4E"); }, {0x0A, 0x1B, 0x2C, 0x3D, 0x4E},
         "0A1B2C3D4E"},
        {"type 5", 108, 2,
         [](Tpara_edit_form& e) {
             const char* f[] = {"tag_edit", "mon_edit", "jahr_edit", "h_edit", "min_edit", "sec_edit"};
             const char* v[] = {"24", "12", "26", "18", "30", "05"};
             for (int i = 0; i < 6; ++i) Set(e, f[i], v[i]);
         },
         {24, 12, 26, 18, 30, 5}, "24.12.26  18:30:05"},
        {"type 6", 101, 9, [](Tpara_edit_form& e) { e.Combo("combo")->setCurrentIndex(2); }, {2}, "zeitgesteuert"},
    };
    for (const EditCase& c : cases) {
        SCOPED_TRACE(c.what);
        QTreeWidgetItem* node = NodeOf(*list, *form->Px(), c.group, c.item);
        ASSERT_NE(node, nullptr);
        // The editor opens inside EditRow(), so the callback is armed before EditRow() is called;
        // it fills the fields and clicks OK on leaving.
        WhenVisible([&] { return static_cast<QWidget*>(list->Editor()); }, [&] {
            ClosesOnExit close([&] { ClickButton(list->Editor(), "ok_button"); });
            c.fill(*list->Editor());
        });
        list->EditRow(node);
        EXPECT_EQ(node->text(1).toStdString(), c.shown);
    }
    // gtest builds the streamed message only when the expectation fails, so front() is only
    // reached when the list is not empty.
    EXPECT_TRUE(port.messages.empty()) << port.messages.front();

    const nlohmann::json dump = sim.StopAndDump();
    for (const EditCase& c : cases) {
        const std::string side = c.group < 100 ? "dsp" : "lic";
        const std::string key = std::to_string(c.group) + "/" + std::to_string(c.item);
        // The dump keys parameters by side ("dsp" below group 100, "lic" otherwise) and then by
        // "group/item".
        EXPECT_EQ(dump["params"][side][key]["value"], nlohmann::json(c.stored)) << c.what;
    }
}

TEST_F(ServiceWindows, EditorRefusesBadInputAndKeepsTheDialogOpen) {
    SimProcess sim({"--gen", "1"}, 6, home.Home());
    ASSERT_TRUE(sim.Started());
    Open(6);
    Item("sub_menu_para_old")->trigger();
    Tpara_form* list = service->ParaForm();
    ASSERT_NE(list, nullptr);
    // 300 lies outside the item's range 0..55, so OK must be refused.
    QTreeWidgetItem* node = NodeOf(*list, *form->Px(), 1, 1);  // 0..55
    ASSERT_NE(node, nullptr);
    const QString before = node->text(1);
    bool stayedOpen = false;
    WhenVisible([&] { return static_cast<QWidget*>(list->Editor()); }, [&] {
        ClosesOnExit close([&] { ClickButton(list->Editor(), "cancel_button"); });
        Set(*list->Editor(), "para_edit", "300");
        ClickButton(list->Editor(), "ok_button");
        stayedOpen = list->Editor()->isVisible();
    });
    list->EditRow(node);
    EXPECT_TRUE(stayedOpen);
    ASSERT_EQ(port.messages.size(), 1u);
    EXPECT_EQ(port.messages[0], "Der Wert liegt außerhalb der Grenzen: 0 .. 55");
    EXPECT_EQ(node->text(1), before);
    const nlohmann::json dump = sim.StopAndDump();
    // No write to group 1 reached the unit, so the refused value never left the editor.
    for (const auto& w : dump["writes"]) EXPECT_NE(w["group"], 1) << w.dump();
}

TEST_F(ServiceWindows, SystemParametersAreReadAndWrittenAndACellThatIsNoNumberIsRefused) {
    SimProcess sim({"--gen", "1"}, 6, home.Home());
    ASSERT_TRUE(sim.Started());
    Open(6);
    bool refused = false;
    // This dialog opens from the menu action below and reads the unit before its exec(), so the
    // callback waits until it is visible.
    WhenVisible([&] { return static_cast<QWidget*>(service->SysParaForm()); }, [&] {
        Tsys_para_form* d = service->SysParaForm();
        ASSERT_NE(d, nullptr);
        ClosesOnExit close([&] { ClickButton(d, "ok_button"); });
        QTableWidget* g = d->Grid();
        EXPECT_EQ(Cell(g, 0, 1), "Input  Gain");
        EXPECT_EQ(Cell(g, 0, 2), "12");
        EXPECT_EQ(Cell(g, 4, 2), "-3");
        // Row index 2 is the third row, which the "(3)" in the expected message matches.
        g->item(2, 2)->setText("abc");
        ClickButton(d, "ok_button");
        refused = d->isVisible();
        // After the refusal the cells are given valid numbers, and the OK clicked on leaving the
        // callback writes them.
        g->item(2, 2)->setText("-100");
        g->item(7, 2)->setText("32767");
    });
    Item("mnuDspSystemParameter")->trigger();
    EXPECT_TRUE(refused);
    ASSERT_EQ(port.messages.size(), 1u);
    EXPECT_EQ(port.messages[0], "Bitte eine ganze Zahl von -32768 bis 32767 eingeben! (3)");
    const nlohmann::json dump = sim.StopAndDump();
    // The unit holds the values as unsigned 16-bit words: -100 becomes 65536 - 100 = 65436 and the
    // -3 of row 4 becomes 65533, while 32767 is the upper limit.
    EXPECT_EQ(dump["dsp"]["sysParams"], nlohmann::json({12, 0, 65436, 0, 65533, 0, 2, 32767}));
}

TEST_F(ServiceWindows, SimulationStatusAndLevelFollowTheUnit) {
    SimProcess sim({"--gen", "1"}, 6, home.Home());
    ASSERT_TRUE(sim.Started());
    Open(6);
    Item("mnuDspSimulation")->trigger();
    Tdsp_simu_form* simu = service->SimuForm();
    ASSERT_NE(simu, nullptr);
    ASSERT_TRUE(WaitForWithEvents([&] { return simu->SquareOn(simu->RegulatedSquare(true)); }, std::chrono::seconds(5)));
    ClickButton(simu, "fs_2_button");
    EXPECT_TRUE(WaitForWithEvents([&] { return simu->SquareOn(simu->Square(0, 1)); }, std::chrono::seconds(5)));
    EXPECT_FALSE(simu->SquareOn(simu->Square(0, 0)));
    ClickButton(simu, "inactive_button");
    EXPECT_TRUE(WaitForWithEvents([&] { return simu->SquareOn(simu->RegulatedSquare(false)); }, std::chrono::seconds(5)));
    // The same button again stops the signal.
    ClickButton(simu, "fs_2_button");
    EXPECT_TRUE(WaitForWithEvents([&] { return !simu->SquareOn(simu->Square(0, 1)); }, std::chrono::seconds(5)));

    Item("mnuDspStatus")->trigger();
    Tsystem_form* status = service->SystemForm();
    ASSERT_NE(status, nullptr);
    ASSERT_TRUE(WaitForWithEvents([&] { return Cell(status->StatusGrid(), 2, 1) == "187"; }, std::chrono::seconds(5)));
    EXPECT_EQ(Cell(status->StatusGrid(), 2, 0), "I2C-OK-Zähler");
    EXPECT_EQ(Cell(status->StatusGrid(), 2, 2), "185");
    EXPECT_EQ(Cell(status->Status2Grid(), 0, 1), "640");  // raw 400
    EXPECT_EQ(Cell(status->FilterGrid(), 0, 1), "61.2 dB");
    status->findChild<QLineEdit*>("channel_edit")->setText("1");
    status->findChild<QLineEdit*>("aic_reg")->setText("7");
    status->findChild<QLineEdit*>("aic_value")->setText("99");
    // Channel 1, register 7 and value 99 show up in the dump's codec1 list as the pair [7, 99].
    ClickButton(status, "aic_set_button");

    form->Action("sub_menu_level")->trigger();
    Tpegel_form* level = service->PegelForm();
    ASSERT_NE(level, nullptr);
    ASSERT_TRUE(WaitForWithEvents([&] { return level->LText()->text() == "61.2 dB"; }, std::chrono::seconds(5)));
    EXPECT_EQ(level->AText()->text(), "58.5 dB");
    EXPECT_EQ(level->LBar()->value(), 312);
    EXPECT_TRUE(port.messages.empty());

    const nlohmann::json dump = sim.StopAndDump();
    EXPECT_EQ(dump["dsp"]["codec1"], nlohmann::json::parse("[[7, 99]]"));
    EXPECT_EQ(dump["dsp"]["stateBlock"][34], 0);
}

TEST_F(ServiceWindows, LevelMeterOfAPlusShowsItsALevelOnly) {
    // The simulator's A level of 950 is expected as the text "95.0 dB", one decimal place per
    // tenth.
    SimProcess sim({"--gen", "2", "--a-level", "950"}, 6, home.Home());
    ASSERT_TRUE(sim.Started());
    Open(6);
    form->Action("sub_menu_level")->trigger();
    Tpegel_form* level = service->PegelForm();
    ASSERT_NE(level, nullptr);
    // Above 90.0 dB: a full bar, the text unclamped.
    ASSERT_TRUE(WaitForWithEvents([&] { return level->AText()->text() == "95.0 dB"; }, std::chrono::seconds(5)))
        << level->AText()->text().toStdString();
    EXPECT_EQ(level->ABar()->value(), 600);
    EXPECT_EQ(level->LText()->text(), "-");
    // Only the A level is shown for this unit: the L text stays "-" and the L bar and all 21
    // spectrum bars stay at zero.
    EXPECT_EQ(level->LBar()->value(), 0);
    for (int i = 0; i < 21; ++i) EXPECT_EQ(level->SpectrumBar(i)->value(), 0) << i;
    // Not a PX710: no DSP status window.
    Item("mnuDspStatus")->trigger();
    EXPECT_EQ(service->SystemForm(), nullptr);
}
