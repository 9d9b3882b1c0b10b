// The main window against the simulator: going online and offline, status
// panels, menus, the close query, the language change and attached windows.
#include <QAction>
#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

#include <atomic>
#include <deque>
#include <stdexcept>

#include "dialog_helpers.h"
#include "qt_dialog.h"
#include "sim_fixture.h"
#include "test_support.h"
#include "session/u_ablauf.h"
#include "shell/u_clock.h"
#include "u_main.h"
#include "link/u_ports.h"
#include "u_progress.h"
#include "params/u_px710.h"
#include "link/u_rs232.h"
#include "link/u_ttydev.h"
#include "shell/u_setting.h"

namespace {
// The Qt port with scripted answers instead of message boxes.
class ScriptedQtDialog : public TqtDialog {
public:
    // Scripted answers are used in order; with none queued, a plain OK box gets IDOK and any other
    // box gets IDNO.
    int MessageBox(const std::string& text, const std::string& caption, int flags) override {
        messages.push_back({text, caption, flags});
        // The low four bits select the button set; for example MB_YESNO | MB_ICONQUESTION masks to
        // MB_YESNO, which is not MB_OK, so the answer is IDNO.
        if (answers.empty()) return (flags & 0x0F) == MB_OK ? IDOK : IDNO;
        const int a = answers.front();
        answers.pop_front();
        return a;
    }
    std::vector<RecordedMessage> messages;
    // Filled by a test just before the action that raises the question.
    std::deque<int> answers;
};

struct MainForm : ::testing::Test {
    TempHome home;
    LogCapture log;
    ScriptedQtDialog port;
    std::unique_ptr<Tmain_form> form;
    void Open(int com) {
        // Set before construction because the form reads the port number while starting.
        Setting().ComPort = com;
        form = std::make_unique<Tmain_form>(port);
        form->show();
        // The tests treat a non-null Px() as the point where startup has run and panels and menus
        // can be read.
        ASSERT_TRUE(WaitForWithEvents([&] { return form->Px() != nullptr; }));
    }
    QString PanelText(int i) const { return form->Panel(i)->text(); }
    ~MainForm() override {
        if (form) {
            // Set before close because closing otherwise asks a question that this port, with
            // nothing queued, answers No.
            form->ClosingForced = true;
            form->close();
        }
        form.reset();
        // Rs232() outlives the form; closing it frees the port for the next test.
        Rs232().Close();
    }
};
}  // namespace

TEST_F(MainForm, OnlineAndOfflineWithPlusUnit) {
    // The simulated unit serves port number 5 from the test's home, matching Open(5) below.
    auto sim = std::make_unique<SimProcess>(std::vector<std::string>{"--gen", "2", "--op-state", "5"}, 5, home.Home());
    ASSERT_TRUE(sim->Started());
    Open(5);
    // On failure both panels are printed, since either one may be the one still waiting.
    ASSERT_TRUE(WaitForWithEvents([&] { return PanelText(0) == "online" && PanelText(4) == "Gerät: PX710-PLUS 2.3"; }))
        << PanelText(0).toStdString() << " / " << PanelText(4).toStdString();
    // In this test ModeImage 2 goes with online and 4 with offline.
    EXPECT_EQ(form->ModeImage(), 2);
    EXPECT_EQ(PanelText(1), "COM5");
    EXPECT_EQ(PanelText(5), "OP-RGB");
    EXPECT_TRUE(log.Contains("Tmain_form.process_update: going online"));
    EXPECT_TRUE(form->Action("mnuItemConfig")->isEnabled());
    EXPECT_EQ(form->Action("mnuItemConfigLoad")->text(), "&Auslesen (walkbeacon -> Datei)");
    EXPECT_TRUE(form->Action("sub_menu_para_online")->isEnabled());
    EXPECT_FALSE(form->Action("sub_menu_para_offline")->isEnabled());
    EXPECT_TRUE(form->Action("sub_menu_level")->isEnabled());

    // Killing the simulator is the only trigger for going offline; the form has to notice it by
    // itself.
    sim->Kill();
    ASSERT_TRUE(WaitForWithEvents([&] { return PanelText(0) == "offline"; }));
    EXPECT_EQ(form->ModeImage(), 4);
    EXPECT_EQ(PanelText(4), "Gerät: ?");
    EXPECT_EQ(PanelText(5), "");
    EXPECT_TRUE(log.Contains("Tmain_form.process_update: going offline"));
    EXPECT_EQ(form->Action("mnuItemConfigLoad")->text(), "&Auslesen (Formular -> Datei)");
    EXPECT_FALSE(form->Action("sub_menu_level")->isEnabled());
    EXPECT_TRUE(form->Action("sub_menu_para_offline")->isEnabled());

    // The unit comes back on a new pseudo-terminal under the same number: the
    // polling job finds it by itself, and the menus still answer.
    sim = std::make_unique<SimProcess>(std::vector<std::string>{"--gen", "1"}, 5, home.Home());
    ASSERT_TRUE(sim->Started());
    // Panel 3 carries port errors (see the busy-port test), so it is printed if the wait fails.
    ASSERT_TRUE(WaitForWithEvents([&] { return PanelText(0) == "online"; })) << PanelText(3).toStdString();
    EXPECT_EQ(PanelText(4), "Gerät: PX710");
    EXPECT_EQ(PanelText(3), "");
    EXPECT_TRUE(log.Contains("Tablauf: COM5 opened again"));
    EXPECT_TRUE(form->Action("sub_menu_level")->isEnabled());
}

TEST_F(MainForm, BusyPortIsNamedInTheStatusBarUntilItIsFree) {
    SimProcess sim({"--gen", "2"}, 5, home.Home());
    ASSERT_TRUE(sim.Started());
    // Opened before the form so the form finds the port already held.
    const int other = OpenTtyExclusive(sim.Device(), true);  // another program holds the port
    ASSERT_GE(other, 0);
    Setting().ComPort = 5;
    Setting().Save();  // the start reads the settings again
    Open(5);
    EXPECT_TRUE(WaitForWithEvents([&] { return PanelText(3) == "COM5: belegt (von einem anderen Programm geöffnet)"; }))
        << PanelText(3).toStdString();
    EXPECT_EQ(PanelText(0), "offline");
    // Releasing the port lets polling open it; panel 3 clears once online.
    CloseTty(other, true);
    ASSERT_TRUE(WaitForWithEvents([&] { return PanelText(0) == "online"; }));
    EXPECT_EQ(PanelText(3), "");
}

TEST_F(MainForm, ExceptionInProcessUpdateIsReportedAndTheProgramGoesOn) {
    Open(1);
    // Stopped before ProcessUpdate is replaced, so the job never runs while the function object is
    // being swapped.
    form->Job()->Stop();
    // Atomic because the job writes it while the wait loop here reads it.
    std::atomic<int> calls{0};
    Tmain_control* control = form->Control();
    form->Job()->ProcessUpdate = [&calls, control] {
        // Only the first call throws; later ones forward to the real update, so further calls show
        // the job survived.
        if (++calls == 1) throw std::runtime_error("status bar gone");
        control->process_update();
    };
    testing::internal::CaptureStderr();
    form->Job()->Continue();
    // Three calls mean at least two came after the throw.
    const bool more = WaitForWithEvents([&] { return calls >= 3; });
    // Captured before the assertion, so stderr capture always ends even when the wait failed.
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(more);
    EXPECT_NE(err.find("!!!!!!!!!! EXCEPTION in Tablauf.Execute(): status bar gone\n"), std::string::npos) << err;
    EXPECT_TRUE(form->isVisible());
}

// The frame's position is stored and restored: storing the client area's
// position moved the window down by the title bar's height with every start.
TEST_F(MainForm, PositionStaysTheSameOverRestarts) {
    Open(1);
    form->move(40, 60);
    form->resize(1000, 700);
    // Lets the move and resize be processed before the frame position is read.
    QTest::qWait(20);
    const QPoint frame = form->pos();
    for (int start = 0; start < 3; ++start) {
        // Each close asks again; IDYES lets it close and store the position.
        port.answers = {IDYES};
        form->close();
        // A separate tsetting reads the file, showing what the close wrote rather than what is in
        // memory.
        tsetting saved(home.DataFolder());
        saved.Load();
        EXPECT_EQ(QPoint(saved.MainLeft, saved.MainTop), frame) << "start " << start;
        EXPECT_EQ(QSize(saved.MainWidth, saved.MainHeight), QSize(1000, 700)) << "start " << start;
        form.reset();
        Rs232().Close();
        // Reloads the shared settings from the file so the next form starts from what was just
        // stored.
        Setting().Load();
        Open(1);
        QTest::qWait(20);
        EXPECT_EQ(form->pos(), frame) << "start " << start;
        EXPECT_EQ(form->size(), QSize(1000, 700)) << "start " << start;
    }
}

TEST_F(MainForm, StartUpStateAndCreationLog) {
    form = std::make_unique<Tmain_form>(port);
    // Constructed but not shown: the menus stay disabled until the window is first activated.
    EXPECT_FALSE(form->Action("sub_menu_com")->isEnabled()) << "settings wait for the first activation";
    EXPECT_FALSE(form->Action("mnuErrorLog")->isEnabled());
    EXPECT_FALSE(form->Action("mnuItemConfig")->isEnabled());
    EXPECT_EQ(form->windowTitle(), "ptConsole 4.21.54.0");
    EXPECT_TRUE(log.Contains("ptConsole 4.21.54.0"));
    EXPECT_TRUE(log.Contains("COM-Port @ start-up: " + std::to_string(Setting().ComPort)));
    form->show();
    // Panel 4 reads "Gerät: ?" once startup found no unit on the port.
    ASSERT_TRUE(WaitForWithEvents([&] { return form->Px() != nullptr && PanelText(4) == "Gerät: ?"; }));
    EXPECT_EQ(PanelText(0), "offline");
    EXPECT_TRUE(form->Action("sub_menu_com")->isEnabled());
    EXPECT_TRUE(form->Action("mnuErrorLog")->isEnabled());
    EXPECT_TRUE(log.Contains("Tproto.Init(): walkbeacon not found"));
}

TEST_F(MainForm, CloseQueryAndStoredPosition) {
    Open(1);
    form->setGeometry(40, 60, 1000, 700);
    // IDNO at the close question keeps the window.
    port.answers = {IDNO};
    form->close();
    EXPECT_TRUE(form->isVisible()) << "No keeps the program running";
    ASSERT_EQ(port.messages.size(), 1u);
    EXPECT_EQ(port.messages[0].text, "Programm wirklich beenden?");
    EXPECT_EQ(port.messages[0].caption, "Frage");
    port.answers = {IDYES};
    form->close();
    EXPECT_FALSE(form->isVisible());
    // Closing with Yes also stops the job.
    EXPECT_TRUE(form->Job()->Stopped);
    tsetting saved(home.DataFolder());
    saved.Load();
    EXPECT_EQ(saved.MainWidth, 1000);
    EXPECT_EQ(saved.MainHeight, 700);
    form.reset();
}

TEST_F(MainForm, LanguageChange) {
    Setting().Language = "de";
    Setting().Save();
    Open(1);
    form->Action("mnuItemLang_de")->trigger();
    EXPECT_TRUE(port.messages.empty()) << "choosing the current language does nothing";
    // Cancel at the restart question drops the change: the language and the checked menu item
    // stay.
    port.answers = {IDCANCEL};
    form->Action("mnuItemLang_pl")->trigger();
    EXPECT_EQ(Setting().Language, "de");
    ASSERT_EQ(port.messages.size(), 1u);
    EXPECT_EQ(port.messages[0].caption, "Frage");
    EXPECT_EQ(port.messages[0].text,
              "Zum Übernehmen der Sprache muss der ptConsole neu gestartet werden.\nSoll das Programm beendet werden?");
    EXPECT_TRUE(form->Action("mnuItemLang_de")->isChecked());
    port.answers = {IDNO};
    // No at the same question keeps the new language and stores it, but the program keeps running.
    form->Action("mnuItemLang_es")->trigger();
    EXPECT_EQ(Setting().Language, "es");
    EXPECT_TRUE(form->isVisible());
    tsetting saved(home.DataFolder());
    saved.Load();
    EXPECT_EQ(saved.Language, "es");
}

TEST_F(MainForm, AttachedWindowFollowsAndStaysInside) {
    Open(1);
    form->setGeometry(100, 100, 1000, 800);
    Tprogress_form* p = form->Progress();
    p->setGeometry(400, 400, 300, 100);
    // The repeated call must not attach the window a second time.
    form->AttachWindow(p);
    form->AttachWindow(p);  // once only
    form->move(200, 150);
    QTest::qWait(50);
    // The offset is (400-100, 400-100) = (300, 300), the gap it had when attached.
    EXPECT_EQ(p->geometry().topLeft(), form->geometry().topLeft() + QPoint(300, 300)) << "keeps its offset";
    QPoint far(5000, 5000);
    // The proposed position is clamped in place; if the client area started at x 200, x would
    // become 200 + 1000 - 300 - 10 = 890.
    form->AttachedWindowMoving(p, far);
    EXPECT_EQ(far, QPoint(form->geometry().x() + 1000 - 300 - 10, form->geometry().y() + 800 - 100 - 40));
    EXPECT_GE(form->minimumWidth(), 937);
    EXPECT_GE(form->minimumHeight(), 600);
}

TEST_F(MainForm, ChristmasPicture) {
    struct Fixed : Tclock {
        // Mutable so the second form below can be built on another day.
        int day = 24;
        std::chrono::system_clock::time_point WallNow() const override {
            std::tm t{};
            t.tm_year = 2026 - 1900;
            t.tm_mon = 11;
            t.tm_mday = day;
            t.tm_hour = 12;
            // std::mktime reads the fields as local time.
            return std::chrono::system_clock::from_time_t(std::mktime(&t));
        }
    } xmas;
    // The fixed clock is used until this scope ends.
    ScopedClock fixed(xmas);
    Setting().MainWidth = 1200;
    Setting().MainHeight = 900;
    Setting().Save();
    // Never shown: the picture is decided while the form is built.
    form = std::make_unique<Tmain_form>(port);
    EXPECT_TRUE(form->XmasShown());
    auto* picture = form->findChild<QLabel*>("imgXmas");
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(form->size(), QSize(1200, 900));
    // With the stored 1200 by 900 size: x 300, y 80, width 1200 - 450 = 750, height 900 - 200 =
    // 700.
    EXPECT_EQ(picture->geometry(), QRect(300, 80, 1200 - 450, 900 - 200));
    xmas.day = 23;
    // A second form built after the day change reads the clock again and adds no picture.
    Tmain_form plain(port);
    EXPECT_EQ(plain.findChild<QLabel*>("imgXmas"), nullptr) << "no picture on other days";
}
