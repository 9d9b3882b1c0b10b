// The error display: legend, lines and refresh state from the dialogue
// port's notifications, the refresh path (button, F5, timers) and logging.
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include "dialog_helpers.h"
#include "qt_dialog.h"
#include "test_support.h"
#include "shell/u_error_legend.h"
#include "u_errors.h"
#include "shell/u_setting.h"

namespace {

// 84 dashes; each refresh request appends this line to the error list.
const QString kSeparator(84, '-');

// Builds the error window on a plain parent widget; instead of asking a unit, the request callback
// only counts calls in requests.
class ErrorsWindow : public ::testing::Test {
protected:
    void SetUp() override {
        main.resize(1024, 768);
        // The callback stands in for the device session, so the tests can count requests without a
        // unit.
        win = std::make_unique<TfrmErrors>(&main, [this] { ++requests; });
        // Notifications the port sends reach the window's Notified slot, which is how the tests
        // feed it lines and refresh state.
        QObject::connect(&port, &TqtDialog::notified, win.get(), &TfrmErrors::Notified);
    }
    void Show() {
        win->show();
        win->activateWindow();
        // Waits up to 20 seconds for the window to become active, so later key clicks reach it.
        ASSERT_TRUE(QTest::qWaitForWindowActive(win.get(), 20000));
    }
    QPushButton* Button(const char* name) { return Child<QPushButton>(win.get(), name); }
    QPlainTextEdit* Text(const char* name) { return Child<QPlainTextEdit>(win.get(), name); }
    QTimer* Timer(const char* name) { return Child<QTimer>(win.get(), name); }
    QStringList ErrorLines() {
        QString text = Text("lstErrors")->toPlainText();
        // Splitting an empty QString yields one empty string, so an empty list is returned
        // explicitly.
        return text.isEmpty() ? QStringList() : text.split('\n');
    }
    // Emits timeout directly so a test need not wait for the timer's interval.
    static void Fire(QTimer* t) { QMetaObject::invokeMethod(t, "timeout"); }

    TempHome home;
    QWidget main;
    TqtDialog port;
    int requests = 0;
    std::unique_ptr<TfrmErrors> win;
};

TEST_F(ErrorsWindow, LegendWidensTheWindowAndBack) {
    Show();
    EXPECT_EQ(win->windowTitle(), "Fehlerspeicher");
    // Without the legend the window is 400 wide; showing the legend widens it to 964, and hiding
    // it returns to 400.
    EXPECT_EQ(win->width(), 400);
    EXPECT_FALSE(Text("lstLegend")->isVisible());
    EXPECT_EQ(Text("lstLegend")->toPlainText().toStdString(), ErrorLegendText());
    QTest::mouseClick(Button("btnLegend"), Qt::LeftButton);
    EXPECT_EQ(win->width(), 964);
    EXPECT_TRUE(Text("lstLegend")->isVisible());
    QTest::mouseClick(Button("btnLegend"), Qt::LeftButton);
    EXPECT_EQ(win->width(), 400);
    EXPECT_FALSE(Text("lstLegend")->isVisible());
}

TEST_F(ErrorsWindow, NotifiedLinesAndRefreshStateArrive) {
    Show();
    port.Notify(Tnotify::ErrorLine, "Main: 00000082");
    port.Notify(Tnotify::ErrorLine, "   Co: 00000000");
    // A notification of another kind must leave the error list alone.
    port.Notify(Tnotify::RefreshSystemWindow, "ignored");
    EXPECT_EQ(ErrorLines(), (QStringList{"Main: 00000082", "   Co: 00000000"}));
    // The refresh state arrives as the text "0" or "1".
    port.Notify(Tnotify::ErrorRefreshEnabled, "0");
    EXPECT_FALSE(Button("btnRefresh")->isEnabled());
    port.Notify(Tnotify::ErrorRefreshEnabled, "1");
    EXPECT_TRUE(Button("btnRefresh")->isEnabled());
    QTest::mouseClick(Button("btnClear"), Qt::LeftButton);
    EXPECT_EQ(ErrorLines(), QStringList());
}

// The request itself (forgetting the earlier answers, asking the unit) is the
// device session's and tested there.
TEST_F(ErrorsWindow, RefreshSeparatesAndRequests) {
    Show();
    win->UpdateButtonState(true);
    port.Notify(Tnotify::ErrorLine, "Main: 00000002");
    // A click asks once, appends the separator and disables the button until an answer comes or
    // the answer timer runs out.
    QTest::mouseClick(Button("btnRefresh"), Qt::LeftButton);
    EXPECT_EQ(requests, 1);
    EXPECT_EQ(ErrorLines(), (QStringList{"Main: 00000002", kSeparator}));
    EXPECT_FALSE(Button("btnRefresh")->isEnabled());
    EXPECT_TRUE(Timer("tmrErrorAnswer")->isActive());
    EXPECT_EQ(Timer("tmrErrorAnswer")->interval(), 3000);
    // No complete answer: the answer timer gives the button back.
    Fire(Timer("tmrErrorAnswer"));
    EXPECT_TRUE(Button("btnRefresh")->isEnabled());
    EXPECT_FALSE(Timer("tmrErrorAnswer")->isActive());
}

TEST_F(ErrorsWindow, F5RequestsEvenWhileTheButtonIsDisabled) {
    Show();
    win->UpdateButtonState(false);
    EXPECT_FALSE(Button("btnRefresh")->isEnabled());
    EXPECT_FALSE(Button("btnLegend")->isEnabled());
    QTest::keyClick(win.get(), Qt::Key_F5);
    EXPECT_EQ(requests, 1);
    // F5 requests and appends the separator even while the button is disabled.
    EXPECT_EQ(ErrorLines(), QStringList{kSeparator});
    QTest::keyClick(Text("lstErrors"), Qt::Key_F5);
    EXPECT_EQ(requests, 2) << "F5 in the list works too";
    win->UpdateButtonState(true);
    EXPECT_TRUE(Button("btnLegend")->isEnabled());
}

TEST_F(ErrorsWindow, CtrlWAndEscapeClose) {
    // The window is shown again on each pass, because the previous key closed it.
    for (auto key : {std::pair{Qt::Key_W, Qt::ControlModifier}, std::pair{Qt::Key_Escape, Qt::NoModifier}}) {
        Show();
        QTest::keyClick(Text("lstErrors"), key.first, key.second);
        EXPECT_FALSE(win->isVisible()) << key.first;
    }
}

TEST_F(ErrorsWindow, LoggingButtonHiddenUnlessSwitchedOnInTheSettings) {
    Show();
    EXPECT_FALSE(Button("btnLogging")->isVisible());
    // The window is hidden before the setting changes and shown again, and only then does the
    // logging button appear.
    win->hide();
    Setting().ShowErrorLogging = true;
    Show();
    EXPECT_TRUE(Button("btnLogging")->isVisible());
}

TEST_F(ErrorsWindow, LoggingRequestsPeriodicallyBetweenBeginAndEnd) {
    Setting().ShowErrorLogging = true;
    Setting().TimerLogErrors = 250;
    // The window is built again after the settings change, so the new one reads the 250 ms logging
    // interval.
    win = std::make_unique<TfrmErrors>(&main, [this] { ++requests; });
    QObject::connect(&port, &TqtDialog::notified, win.get(), &TfrmErrors::Notified);
    EXPECT_EQ(Timer("tmrErrorLogging")->interval(), 250);
    Show();
    LogCapture log;
    port.Notify(Tnotify::ErrorLine, "Main: 00000010");
    QTest::mouseClick(Button("btnLogging"), Qt::LeftButton);
    EXPECT_TRUE(log.Contains("############# BEGIN ERROR LOGGING #############"));
    // Starting the log clears the list, dropping the line sent just before.
    EXPECT_EQ(ErrorLines(), QStringList());
    EXPECT_TRUE(Timer("tmrErrorLogging")->isActive());

    port.Notify(Tnotify::ErrorLine, "Main: 00000010");
    // With 250 ms between rounds, at least two requests are waited for.
    ASSERT_TRUE(WaitForWithEvents([&] { return requests >= 2; }));
    // Each round empties the list first: only the separator of the last round remains.
    EXPECT_EQ(ErrorLines(), QStringList{kSeparator});

    QTest::mouseClick(Button("btnLogging"), Qt::LeftButton);
    EXPECT_TRUE(log.Contains("############# END ERROR LOGGING #############"));
    EXPECT_FALSE(Timer("tmrErrorLogging")->isActive());
    // The second click ends logging, and the begin marker must still appear only once.
    EXPECT_EQ(log.Count("############# BEGIN ERROR LOGGING #############"), 1);
}

TEST_F(ErrorsWindow, DamagedLoggingIntervalFallsBackToTheDefault) {
    Setting().TimerLogErrors = 0;
    win = std::make_unique<TfrmErrors>(&main, [] {});
    // A logging interval of 0 in the settings leaves the timer at 1000 ms.
    EXPECT_EQ(Timer("tmrErrorLogging")->interval(), 1000);
}

}  // namespace
