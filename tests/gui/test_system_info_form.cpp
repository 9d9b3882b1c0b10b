// The System-Info windows of the running program against the simulator: the
// versions arrive within seconds of going online and the rows follow them.
#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <gtest/gtest.h>

#include "dialog_helpers.h"
#include "link/u_rs232.h"
#include "qt_dialog.h"
#include "shell/u_access.h"
#include "shell/u_setting.h"
#include "sim_fixture.h"
#include "test_support.h"
#include "u_main.h"
#include "u_system_info_form.h"

namespace {
// Answers every question No and counts the clock questions.
class CountingPort : public TqtDialog {
public:
    int MessageBox(const std::string& text, const std::string&, int flags) override {
        if (text.find("Geräte-Zeit (RTC) weicht mehr als 3 Minuten von der PC-Zeit ab.") != std::string::npos) ++clockQuestions;
        return (flags & 0x0F) == MB_OK ? IDOK : IDNO;
    }
    int clockQuestions = 0;
};

struct SystemWindows : ::testing::Test {
    TempHome home;
    CountingPort port;
    std::unique_ptr<Tmain_form> form;
    ~SystemWindows() override {
        if (form) {
            form->ClosingForced = true;
            form->close();
        }
        form.reset();
        Rs232().Close();
    }
    void Open(int com) {
        Setting().ComPort = com;
        form = std::make_unique<Tmain_form>(port);
        form->show();
        ASSERT_TRUE(WaitForWithEvents([&] { return form->Px() != nullptr; }));
    }
    static std::string Cell(QTableWidget* g, int row, int col) {
        const QTableWidgetItem* it = g->item(row, col);
        return it ? it->text().toStdString() : std::string("<none>");
    }
};
}  // namespace

TEST_F(SystemWindows, APx710ShowsItsVersionsSoonAfterGoingOnline) {
    SimProcess sim({"--gen", "1"}, 5, home.Home());
    ASSERT_TRUE(sim.Started());
    Open(5);
    ASSERT_TRUE(WaitForWithEvents([&] { return form->Panel(0)->text() == "online"; }, std::chrono::seconds(10)));
    form->Action("sub_menu_system_info")->trigger();
    Tsystem_info_form* w = form->SystemForm();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->windowTitle(), "System-Info");
    QTableWidget* g = w->Grid();
    ASSERT_EQ(g->rowCount(), 12);
    EXPECT_EQ(Cell(g, 0, 0), "Firmware Main");
    EXPECT_TRUE(WaitForWithEvents([&] { return Cell(g, 0, 1) == "01.35.05a"; }, std::chrono::seconds(5))) << Cell(g, 0, 1);
    EXPECT_EQ(Cell(g, 1, 1), "01.22.03a");
    EXPECT_EQ(Cell(g, 3, 0), "Hardware IO");
    EXPECT_EQ(Cell(g, 3, 1), "1.0.2");
    EXPECT_EQ(Cell(g, 8, 0), "walkbeacon-Zugriff");
}

TEST_F(SystemWindows, APx710PlusShowsItsHardwareAndFirmware) {
    SimProcess sim({"--gen", "2"}, 5, home.Home());
    ASSERT_TRUE(sim.Started());
    Open(5);
    ASSERT_TRUE(WaitForWithEvents([&] { return form->Panel(0)->text() == "online"; }, std::chrono::seconds(10)));
    form->Action("sub_menu_system_info")->trigger();
    Tsystem_plus_info_form* w = form->PlusSystemForm();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(form->SystemForm(), nullptr) << "the first-generation window is not made for a PLUS";
    QTableWidget* g = w->Grid();
    ASSERT_EQ(g->rowCount(), 6);
    EXPECT_TRUE(WaitForWithEvents([&] { return Cell(g, 0, 1) == "PX710-PLUS 2.3"; }, std::chrono::seconds(5)))
        << Cell(g, 0, 1);
    EXPECT_NE(Cell(g, 1, 1), "?");
    EXPECT_EQ(Cell(g, 5, 0), "RTC-Zeit");
}

// The main window's clock check: a drifting clock of a PX710-PLUS is asked
// about once; after "Nein" the check stays quiet.
TEST_F(SystemWindows, ADriftingClockIsAskedAboutOnce) {
    SimProcess sim({"--gen", "2", "--clock-drift", "3600"}, 5, home.Home());
    ASSERT_TRUE(sim.Started());
    Open(5);
    ASSERT_TRUE(WaitForWithEvents([&] { return form->Panel(0)->text() == "online"; }, std::chrono::seconds(10)));
    ASSERT_TRUE(WaitForWithEvents([&] { return port.clockQuestions > 0; }, std::chrono::seconds(20)));
    // Several more ticks of the 3-second check.
    QTest::qWait(7000);
    EXPECT_EQ(port.clockQuestions, 1);
}

// The window's offset from the main window is kept at the close and taken
// by the next run's window.
TEST_F(SystemWindows, TheWindowComesBackWhereItWas) {
    Open(7);
    ASSERT_TRUE(WaitForWithEvents([&] { return form->Action("sub_menu_system_info")->isEnabled(); }));
    form->Action("sub_menu_system_info")->trigger();
    Tsystem_info_form* w = form->SystemForm();
    ASSERT_NE(w, nullptr);
    w->move(form->x() + 40, form->y() + 60);
    form->ClosingForced = true;
    form->close();
    EXPECT_EQ(Setting().SystemLeft, 40);
    EXPECT_EQ(Setting().SystemTop, 60);
    form.reset();
    Open(7);
    ASSERT_TRUE(WaitForWithEvents([&] { return form->Action("sub_menu_system_info")->isEnabled(); }));
    form->Action("sub_menu_system_info")->trigger();
    ASSERT_NE(form->SystemForm(), nullptr);
    EXPECT_EQ(form->SystemForm()->x() - form->x(), 40);
    EXPECT_EQ(form->SystemForm()->y() - form->y(), 60);
}

// "automatisch umstellen" shows the controller's setting when the window
// opens (which writes nothing) and a click writes that one item, nothing else.
TEST_F(SystemWindows, TheSummerTimeBoxWritesItsItemOnlyWhenClicked) {
    const uint8_t savedLevel = Access().Level;
    Access().Level = 1;  // the installer: the controller takes only the rights it holds
    struct Restore {
        uint8_t level;
        ~Restore() { Access().Level = level; }
    } restore{savedLevel};
    SimProcess sim({"--gen", "1", "--main-version", "01.36.30a"}, 5, home.Home());
    ASSERT_TRUE(sim.Started());
    Open(5);
    ASSERT_TRUE(WaitForWithEvents([&] { return form->Panel(0)->text() == "online"; }, std::chrono::seconds(10)));
    form->Action("sub_menu_system_info")->trigger();
    Tsystem_info_form* w = form->SystemForm();
    ASSERT_NE(w, nullptr);
    QCheckBox* box = w->findChild<QCheckBox*>("chkRTCsummertime");
    ASSERT_NE(box, nullptr);
    // The clock is found by the polling job; the box is read again when the window is shown anew.
    ASSERT_TRUE(WaitForWithEvents([&] { return box->isEnabled(); }, std::chrono::seconds(15)));
    EXPECT_TRUE(WaitForWithEvents([&] { return Cell(w->Grid(), 10, 1) != "?"; })) << "the clock's time is shown";
    w->hide();
    w->show();
    const bool before = box->isChecked();
    QTest::mouseClick(box, Qt::LeftButton);
    EXPECT_EQ(box->isChecked(), !before);
    form->ClosingForced = true;
    form->close();
    form.reset();
    const auto dump = sim.StopAndDump();
    ASSERT_EQ(dump["writes"].size(), 1u) << dump["writes"].dump();
    const auto& write = dump["writes"][0];
    EXPECT_EQ(write["side"], "lic");
    EXPECT_EQ(write["group"], 108) << "the controller's group of the setting";
    EXPECT_EQ(write["item"], 11);
    EXPECT_EQ(write["value"][0].get<int>(), before ? 0 : 1);
    EXPECT_TRUE(write["accepted"].get<bool>()) << write.dump();
    EXPECT_EQ(write["rights"], 15) << "rights never read are not sent as none";
    EXPECT_EQ(dump["accessLevel"], 1) << "the level of this run went first";
    EXPECT_EQ(dump["params"]["lic"]["108/11"]["value"][0].get<int>(), before ? 0 : 1) << dump["params"]["lic"].dump();
}
