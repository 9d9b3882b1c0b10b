// The progress window and the Qt dialogue port.
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "dialog_helpers.h"

#include "qt_dialog.h"
#include "u_progress.h"

// The port drives the window only after SetProgressWindow(); ProgressStart sets the title and the
// bar range and shows the window, ProgressSetPosition moves the bar.
TEST(ProgressWindow, StartSetPositionCancelAndSuppress) {
    QWidget main;
    main.resize(800, 600);
    Tprogress_form p(&main);
    TqtDialog port;
    port.SetProgressWindow(&p);
    port.ProgressStart(0, 200, "lese Samples...");
    EXPECT_TRUE(p.isVisible());
    EXPECT_EQ(p.windowTitle(), "lese Samples...");
    EXPECT_EQ(p.Bar()->maximum(), 200);
    port.ProgressSetPosition(150);
    EXPECT_EQ(p.Bar()->value(), 150);
    EXPECT_FALSE(port.ProgressCancelled());
    // Clicking the window's real cancel button sets the flag that ProgressCancelled() reports.
    QTest::mouseClick(p.findChild<QPushButton*>("cancel_button"), Qt::LeftButton);
    EXPECT_TRUE(port.ProgressCancelled());
    port.ProgressStart(-5, 5, "x");
    EXPECT_FALSE(port.ProgressCancelled()) << "Start clears the cancel flag";
    EXPECT_EQ(p.Bar()->minimum(), -5);
    // The window is hidden before suppressing, so the later isVisible() check shows that a
    // suppressed ProgressStart does not show it again.
    p.hide();
    port.ProgressSuppress(true);
    port.ProgressStart(0, 10, "y");
    EXPECT_FALSE(p.isVisible());
    port.ProgressSetPosition(7);
    EXPECT_EQ(p.Bar()->value(), 7) << "a suppressed window still follows";
}

TEST(QtDialogPort, FilterAndThreads) {
    // Pairs of description and pattern, separated by "|", become ";;"-joined Qt filters; a
    // description without a parenthesised pattern gets its patterns appended with ";" turned into
    // spaces, as in the second check.
    EXPECT_EQ(TqtDialog::QtFilter("Parameterdatei (*.px)|*.px|Alle Dateien (*.*)|*.*"),
              "Parameterdatei (*.px);;Alle Dateien (*.*)");
    EXPECT_EQ(TqtDialog::QtFilter("Wave|*.wav;*.WAV"), "Wave (*.wav *.WAV)");
    TqtDialog port;
    EXPECT_TRUE(port.IsUiThread());
    // workerSawUi starts true, so the false expected after join() proves the worker really asked
    // IsUiThread().
    std::atomic<bool> ran{false}, ranOnUi{false}, workerSawUi{true};
    std::thread worker([&] {
        workerSawUi = port.IsUiThread();
        // Blocks until the UI thread runs the call.
        port.RunOnUiThread([&] {
            ranOnUi = port.IsUiThread();
            ran = true;
        });
    });
    // WaitForWithEvents keeps the event loop running; without it the UI thread would never run the
    // queued call and the worker would stay blocked.
    if (!WaitForWithEvents([&] { return ran.load(); }, std::chrono::seconds(10))) {
        worker.detach();  // still blocked in the call: the UI thread never ran it
        FAIL() << "the call from the worker never ran";
    }
    worker.join();
    EXPECT_FALSE(workerSawUi.load());
    EXPECT_TRUE(ranOnUi.load()) << "the call ran, but not on the UI thread";
}

TEST(QtDialogPort, EnterTakesTheDefaultButton) {
    // Each case is the answer that Enter must give: the first button by default, the second when
    // MB_DEFBUTTON2 is set.
    struct Case {
        int flags;
        int answer;
    } cases[] = {
        {MB_YESNO | MB_ICONQUESTION, IDYES},
        {MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2, IDNO},
        {MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL},
    };
    TqtDialog port;
    for (const Case& c : cases) {
        bool pressed = false;
        WhenShown([&] {
            QWidget* box = QApplication::activeModalWidget();
            ClosesOnExit closing([&] {
                // Return is sent to the active message box itself, so it triggers whichever button
                // is its default.
                QTest::keyClick(box, Qt::Key_Return);
                pressed = true;
            });
            ASSERT_NE(box, nullptr);
        });
        EXPECT_EQ(port.MessageBox("Fortsetzen?", "Frage", c.flags), c.answer) << "flags " << c.flags;
        EXPECT_TRUE(pressed) << "the box was not open when the key came";
    }
}
