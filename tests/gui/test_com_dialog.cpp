// The port-choice dialog over real pseudo-terminals registered as COM ports,
// and its COM-Scan against the simulator.
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QGroupBox>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

#include "dialog_helpers.h"
#include "pty_pair.h"
#include "sim_fixture.h"
#include "test_support.h"
#include "u_com.h"
#include "link/u_com_logic.h"
#include "shell/u_dialog.h"
#include "link/u_ports.h"
#include "params/u_px710.h"
#include "link/u_rs232.h"
#include "shell/u_setting.h"

namespace {

// A data home whose port list holds only what the test registers (the
// machine's own serial devices stay out).
class PortDialog : public ::testing::Test {
protected:
    void SetUp() override { main.resize(1024, 768); }
    void TearDown() override {
        px.Disconnect();
        Rs232().Close();
        SetPorts(nullptr);
    }
    void Register(int port, const std::string& device, const std::string& name) {
        ASSERT_TRUE(RegisterPort(home.PortsIni(), port, device, name));
    }
    // Reads the registered ports; call after the last registration.
    void UsePorts() {
        const std::string none = home.Home() + "/no-system/";
        ports = std::make_unique<Tports>(home.DataFolder(), TserialRoots{none, none, none});
        ports->Refresh();
        SetPorts(ports.get());
    }
    static QDialog* Shown() { return qobject_cast<QDialog*>(QApplication::activeModalWidget()); }
    static QRadioButton* Radio(const char* name) { return Child<QRadioButton>(Shown(), name); }
    static void Press(const char* name) { ClickButton(Shown(), name); }
    // Clicks the round indicator, where a person would.
    static void Choose(QRadioButton* rb) { QTest::mouseClick(rb, Qt::LeftButton, {}, QPoint(7, rb->height() / 2)); }
    static tsetting Stored(const TempHome& h) {
        tsetting s(h.DataFolder());
        s.Load();
        return s;
    }

    TempHome home;
    ScriptedDialog messages;
    QWidget main;
    Tpx710 px;
    std::unique_ptr<Tports> ports;
};

TEST_F(PortDialog, ListsUsablePortsAndReturnsTheCheckedOne) {
    PtyPair com5, com7, bt;
    Register(5, com5.Slave(), "Test UART");
    Register(6, bt.Slave(), "Standard Serial over Bluetooth link");
    Register(7, com7.Slave(), "FT232R USB UART");
    UsePorts();
    LogCapture log;
    Tcom_form dlg(&main, px);
    int port = 5;
    WhenShown([&] {
        ClosesOnExit closing([] { Press("ok_button"); });
        ASSERT_EQ(Shown(), &dlg);
        ASSERT_NE(Radio("rbCom5"), nullptr);
        EXPECT_EQ(Radio("rbCom5")->text(), "COM5");
        EXPECT_TRUE(Radio("rbCom5")->isChecked());
        EXPECT_TRUE(Radio("rbCom5")->isEnabled());
        EXPECT_EQ(Radio("rbCom6"), nullptr) << "a Bluetooth serial port is not offered";
        ASSERT_NE(Radio("rbCom7"), nullptr);
        EXPECT_FALSE(Radio("rbCom7")->isChecked());
        ASSERT_NE(Radio("rbBluetooth"), nullptr);
        EXPECT_EQ(Radio("rbBluetooth")->text(), "Bluetooth");
        EXPECT_EQ(Radio("rbBluetooth")->isEnabled(), BluetoothRadioPresent());
        // Three entries: the group is 20 * 3 + 50 high, the dialog 120 more.
        EXPECT_EQ(Child<QGroupBox>(&dlg, "grpPorts")->height(), 110);
        EXPECT_EQ(dlg.height(), 230);
        EXPECT_EQ(Radio("rbCom5")->y(), 35);
        EXPECT_EQ(Radio("rbBluetooth")->y(), 75);
        EXPECT_EQ(Child<QPushButton>(&dlg, "ok_button")->y(), 130);
        EXPECT_EQ(Child<QPushButton>(&dlg, "btnAuto")->y(), 130);
        EXPECT_EQ(Child<QPushButton>(&dlg, "cancel_button")->y(), 160);
        EXPECT_FALSE(Child<QLabel>(&dlg, "lblHint")->isVisible());
        Choose(Radio("rbCom7"));
        EXPECT_TRUE(Radio("rbCom7")->isChecked());
    });
    EXPECT_EQ(dlg.SelectPort(port), IDOK);
    EXPECT_EQ(port, 7);
    EXPECT_TRUE(log.Contains("Tcom_form.ok_buttonClick: akt_com_no: 7"));
    EXPECT_TRUE(dlg.findChildren<QRadioButton*>().isEmpty()) << "the buttons go with the dialog";
}

TEST_F(PortDialog, CancelAndCtrlWLeaveThePort) {
    PtyPair com5, com7;
    Register(5, com5.Slave(), "Test UART");
    Register(7, com7.Slave(), "Test UART");
    UsePorts();
    Tcom_form dlg(&main, px);
    for (int how = 0; how < 2; ++how) {
        int port = 5;
        WhenShown([&] {
            ClosesOnExit closing([&] {
                if (how == 0) Press("cancel_button");
                else QTest::keyClick(Shown(), Qt::Key_W, Qt::ControlModifier);
            });
            ASSERT_NE(Radio("rbCom7"), nullptr);
            Choose(Radio("rbCom7"));
        });
        EXPECT_EQ(dlg.SelectPort(port), IDCANCEL) << how;
        EXPECT_EQ(port, 5);
    }
}

// A port this user may not open: listed, disabled, and the dialog tells how
// to get access. Root opens every node, so when the suite runs as root the
// list is built as the user "nobody". The ids are process-wide (every thread
// of the toolkit runs with them), so they are dropped only while the list is
// made: the rights come back with the first event the toolkit delivers,
// which is when the first radio button is created, after the probes.
TEST_F(PortDialog, NoAccessPortIsDisabledWithTheHint) {
    PtyPair com4, com5;
    Register(4, com4.Slave(), "Test UART");
    Register(5, com5.Slave(), "Test UART");
    UsePorts();
    ASSERT_EQ(chmod(com4.Slave().c_str(), 0), 0);
    ASSERT_EQ(chmod(com5.Slave().c_str(), 0666), 0) << "a port anyone may open";
    // The port list must stay readable for the other user.
    for (std::string dir = home.DataFolder(); dir.size() >= home.Home().size();
         dir = dir.substr(0, dir.find_last_of('/', dir.size() - 2) + 1))
        ASSERT_EQ(chmod(dir.c_str(), 0755), 0) << dir;
    Tcom_form dlg(&main, px);

    struct RightsBack : QObject {
        std::optional<AsUnprivilegedUser> user;
        bool eventFilter(QObject* o, QEvent* e) override {
            user.reset();
            return QObject::eventFilter(o, e);
        }
    } rights;
    const uid_t ownId = geteuid();
    qApp->installEventFilter(&rights);
    rights.user.emplace();
    if (!rights.user->Ok()) {
        rights.user.reset();
        qApp->removeEventFilter(&rights);
        GTEST_SKIP() << "root without a user 'nobody' opens any node";
    }

    int port = 5;
    bool rightsBackWhenShown = false;
    WhenShown([&] {
        ClosesOnExit closing([] { Press("ok_button"); });
        rightsBackWhenShown = geteuid() == ownId;
        ASSERT_NE(Radio("rbCom4"), nullptr);
        EXPECT_FALSE(Radio("rbCom4")->isEnabled());
        const QString hint = Radio("rbCom4")->toolTip();
        EXPECT_TRUE(hint.startsWith(QString::fromStdString("no permission to open " + com4.Slave()))) << hint.toStdString();
        auto* line = Child<QLabel>(&dlg, "lblHint");
        ASSERT_NE(line, nullptr);
        EXPECT_TRUE(line->isVisible());
        EXPECT_EQ(line->text(), "COM4: " + hint);
        EXPECT_GE(dlg.height(), 20 * 3 + 50 + 120 + line->height());
        ASSERT_NE(Radio("rbCom5"), nullptr);
        EXPECT_TRUE(Radio("rbCom5")->isEnabled());
    });
    const int result = dlg.SelectPort(port);
    qApp->removeEventFilter(&rights);
    rights.user.reset();
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(port, 5);
    EXPECT_TRUE(rightsBackWhenShown) << "the dialog ran without the rights of the test";
    EXPECT_EQ(geteuid(), ownId);
    chmod(com4.Slave().c_str(), 0620);
}

// Hundreds of ports would make a dialog taller than any screen: past 600
// pixels the group scrolls and the buttons stay in view.
TEST_F(PortDialog, LongListScrollsInsideTheDialog) {
    std::vector<std::unique_ptr<PtyPair>> ptys;
    for (int port = 1; port <= 40; ++port) {
        ptys.push_back(std::make_unique<PtyPair>());
        Register(port, ptys.back()->Slave(), "UART");
    }
    UsePorts();
    Tcom_form dlg(&main, px);
    int port = 40;
    WhenShown([&] {
        ClosesOnExit closing([] { Press("ok_button"); });
        EXPECT_EQ(Child<QGroupBox>(&dlg, "grpPorts")->height(), 20 * 41 + 50);
        EXPECT_EQ(Child<QScrollArea>(&dlg, "scrPorts")->height(), Tcom_form::kMaxVisibleGroupHeight);
        EXPECT_EQ(dlg.height(), Tcom_form::kMaxVisibleGroupHeight + 120);
        EXPECT_EQ(Child<QPushButton>(&dlg, "ok_button")->y(), Tcom_form::kMaxVisibleGroupHeight + 20);
        ASSERT_NE(Radio("rbCom40"), nullptr);
        EXPECT_TRUE(Radio("rbCom40")->isChecked());
    });
    EXPECT_EQ(dlg.SelectPort(port), IDOK);
    EXPECT_EQ(port, 40);
}

TEST_F(PortDialog, ComScanFindsTheUnitAndStoresItsPort) {
    SimProcess sim({"--gen", "1"}, 5, home.Home());
    ASSERT_TRUE(sim.Started());
    PtyPair silent;
    Register(2, silent.Slave(), "Test UART");  // opens, but nobody answers
    UsePorts();
    Setting().ComPort = 2;
    ASSERT_TRUE(Setting().Save());
    Tcom_form dlg(&main, px);
    int port = 2;
    bool checkedAfterScan = false, buttonBack = false;
    WhenShown([&] {
        ClosesOnExit closing;  // the scan ends the dialog
        Press("btnAuto");
        // The scan has ended the dialog; its buttons live until SelectPort returns.
        auto* com5 = Child<QRadioButton>(&dlg, "rbCom5");
        checkedAfterScan = com5 && com5->isChecked();
        auto* button = Child<QPushButton>(&dlg, "btnAuto");
        buttonBack = button && button->isEnabled();
    });
    EXPECT_EQ(dlg.SelectPort(port), IDCANCEL) << "the scan ends the dialog as cancelled";
    EXPECT_EQ(port, 2);
    EXPECT_EQ(Setting().ComPort, 5);
    EXPECT_EQ(Stored(home).ComPort, 5);
    EXPECT_TRUE(checkedAfterScan);
    EXPECT_TRUE(buttonBack);
    EXPECT_TRUE(px.proto.Connected);
    EXPECT_EQ(Rs232().Port, 5);
    EXPECT_TRUE(messages.Messages().empty());
}

// The unit appears after the program read its port list (a simulator
// started again, an adapter plugged in): the list and the scan see it.
TEST_F(PortDialog, ListAndComScanSeeAUnitThatCameAfterTheStart) {
    PtyPair silent;
    Register(2, silent.Slave(), "Test UART");
    UsePorts();
    Setting().ComPort = 2;
    SimProcess sim({"--gen", "2"}, 5, home.Home());
    ASSERT_TRUE(sim.Started());
    Tcom_form dlg(&main, px);
    int port = 2;
    bool listed = false;
    WhenShown([&] {
        ClosesOnExit closing;  // the scan ends the dialog
        listed = Radio("rbCom5") != nullptr;
        Press("btnAuto");
    });
    EXPECT_EQ(dlg.SelectPort(port), IDCANCEL);
    EXPECT_TRUE(listed) << "the list shows the ports of the program start only";
    EXPECT_EQ(Setting().ComPort, 5) << "the scan did not find the unit";
    EXPECT_TRUE(messages.Messages().empty());
}

TEST_F(PortDialog, ComScanWithoutAnswerSaysSo) {
    PtyPair silent;
    Register(3, silent.Slave(), "Test UART");
    UsePorts();
    Setting().ComPort = 3;
    Tcom_form dlg(&main, px);
    int port = 3;
    WhenShown([&] {
        ClosesOnExit closing;  // the scan ends the dialog
        Press("btnAuto");
    });
    EXPECT_EQ(dlg.SelectPort(port), IDCANCEL);
    EXPECT_EQ(Setting().ComPort, 3);
    ASSERT_EQ(messages.Messages().size(), 1u);
    EXPECT_EQ(messages.Messages()[0].text, "walkbeacon antwortet nicht.");
    EXPECT_EQ(messages.Messages()[0].caption, "Hinweis");
}

}  // namespace
