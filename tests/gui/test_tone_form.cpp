// The tone sequence editor window on the offscreen platform: what opening
// shows for each generation, drawing with clicks, typed cells checked by the
// rules, the commits and the preview on the dummy audio driver.
#include <QAction>
#include <algorithm>
#include <QLabel>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include "audio/u_local_audio.h"
#include "audio/u_sigfile.h"
#include "audio/u_wave.h"
#include "dialog_helpers.h"
#include "link/u_rs232.h"
#include "qt_dialog.h"
#include "sim_fixture.h"
#include "u_main.h"
#include "shell/u_setting.h"
#include "u_sdl_audio_out.h"
#include "u_tone_form.h"

namespace {

// A fixture for running a tone form offscreen. The scripted dialog records message texts instead
// of showing boxes, audio receives first-generation slots, and work is the second-generation wave
// buffer.
struct ToneForm : ::testing::Test {
    TempHome home;
    ScriptedDialog dialog;
    Taudio_data audio;
    Twave_plus work;

    static QTableWidget* Grid(QWidget* f) { return Child<QTableWidget>(f, "freq_grid"); }
    // Reads the background of a time slot cell. Green (0, 128, 0) marks a drawn slot and white an
    // empty one.
    static QColor SlotColour(QWidget* f, int voice, int k) {
        return Grid(f)->item(voice, Ttone_form::SlotColumn(k))->background().color();
    }
    // Clicks the centre of the slot cell on the viewport the way a mouse would. The grid may be
    // far wider than the window, with slot 80 off screen, so the cell is scrolled into view first.
    // Otherwise its rectangle would lie outside the viewport and the click would miss.
    static void ClickSlot(QWidget* f, int voice, int k) {
        QTableWidget* g = Grid(f);
        g->scrollToItem(g->item(voice, Ttone_form::SlotColumn(k)));
        const QRect r = g->visualItemRect(g->item(voice, Ttone_form::SlotColumn(k)));
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, r.center());
    }
    // Types value into voice's cell of column and commits it with Enter.
    static void Type(QWidget* f, int voice, int column, const QString& value) {
        // The row is the voice. Row 0 holds the time headers, and voice 1 is row 1, kept in
        // Editor().freq[0] and amp[0].
        QTableWidget* g = Grid(f);
        QTableWidgetItem* item = g->item(voice, column);
        g->setCurrentItem(item);
        g->editItem(item);
        // editItem opens the default delegate's line edit as the index widget, and the asserts
        // depend on that editor existing.
        auto* edit = qobject_cast<QLineEdit*>(g->indexWidget(g->indexFromItem(item)));
        ASSERT_NE(edit, nullptr);
        edit->setText(value);
        QTest::keyClick(edit, Qt::Key_Return);
        // Processing events lets the commit and its range check run before the caller inspects the
        // cell or the messages.
        QApplication::processEvents();
    }
    // Voice 1 at 880 Hz / 50 % in slots 1..3, drawn as a user would.
    static void Draw(QWidget* f) {
        Type(f, 1, TONE_COL_FREQ, "880");
        Type(f, 1, TONE_COL_AMP, "50");
        // Three slots of 50 ms each give the 150 ms sequence length that the commit tests expect.
        for (int k = 1; k <= 3; ++k) ClickSlot(f, 1, k);
    }
};

}  // namespace

TEST_F(ToneForm, OpeningEachGeneration) {
    struct Case {
        bool plus, online, extended;
        int type;
        QString title, commitText, gain0;
        int columns, typeIndex;
    };
    // Each case gives generation, online, extended, type, and then what should be shown. For the
    // first generation the combo index is type minus one (3 gives 2, 5 gives 4). An online or
    // extended first-generation editor gets 103 columns, and the offline one gets 43.
    const std::vector<Case> cases = {
        {false, true, true, 3, "Tonsequenz-Editor (Online)", "Upload in walkbeacon", "-20 dB", 103, 2},
        {false, false, false, 5, "Tonsequenz-Editor (Offline)", "Übernehmen", "-20 dB", 43, 4},
        {true, true, false, 0, "Tonsequenz-Editor", "Übernehmen", "-20dB", 103, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title.toStdString() + (c.extended ? " extended" : ""));
        Ttone_form f(c.plus, audio, &work);
        Child<QLineEdit>(&f, "name_edit")->setText("alt");
        // Both wave buffers and the name field are filled before Prepare, so the checks below show
        // that Prepare clears them.
        work.samples.assign(5, 1);
        Audio().wave.samples.assign(5, 1);
        f.Prepare(c.online, c.type, c.extended);
        EXPECT_EQ((c.plus ? work.Count() : Audio().wave.Count()), 0u);  // the buffer of this generation is emptied
        EXPECT_EQ(f.windowTitle(), c.title);
        auto* commit = Child<QPushButton>(&f, c.plus ? "button_ok" : "transmit_button");
        ASSERT_NE(commit, nullptr);
        EXPECT_EQ(commit->text(), c.commitText);
        EXPECT_EQ(Grid(&f)->columnCount(), c.columns);
        EXPECT_EQ(Grid(&f)->rowCount(), 9);
        EXPECT_EQ(Grid(&f)->item(0, Ttone_form::SlotColumn(1))->text(), "0 ms");
        // The last header shows (columns − 4) × 50 ms. With 103 columns that is 99 × 50 = 4950 ms,
        // and with 43 columns it is 39 × 50 = 1950 ms.
        EXPECT_EQ(Grid(&f)->item(0, c.columns - 1)->text(), QString::number((c.columns - 4) * 50) + " ms");
        EXPECT_EQ(Child<QLineEdit>(&f, "name_edit")->text(), "");
        EXPECT_EQ(Child<QLineEdit>(&f, "pause_edit")->text(), "100");
        auto* gain = Child<QComboBox>(&f, "gain_cb");
        EXPECT_EQ(gain->count(), 41);
        EXPECT_EQ(gain->currentIndex(), 20);
        // The lowest gain entry is spelled differently per generation: "-20 dB" for the first and
        // "-20dB" for the PLUS.
        EXPECT_EQ(gain->itemText(0), c.gain0);
        EXPECT_EQ(Child<QComboBox>(&f, "typ_cb")->currentIndex(), c.typeIndex);
        EXPECT_TRUE(Child<QPushButton>(&f, "play_button")->isEnabled());
        EXPECT_FALSE(Child<QPushButton>(&f, "stop_button")->isEnabled());
    }
}

TEST_F(ToneForm, ClicksMarkSlotsAndTypedCellsAreChecked) {
    // The German language is set on a scoped setting so that the expected message texts match, and
    // the fixture's home data folder is used.
    ScopedSetting de(new tsetting(home.DataFolder()));
    Setting().Language = "de";
    Ttone_form f(false, audio, &work);
    f.Prepare(false, 1);
    f.show();
    // A click toggles the slot. The first click colours it green and marks it in the editor, and
    // the second click clears both.
    ClickSlot(&f, 2, 5);
    EXPECT_EQ(SlotColour(&f, 2, 5), QColor(0, 128, 0));
    EXPECT_TRUE(f.Editor().Marked(2, 5));
    ClickSlot(&f, 2, 5);
    EXPECT_EQ(SlotColour(&f, 2, 5), QColor(Qt::white));
    EXPECT_FALSE(f.Editor().Marked(2, 5));

    // 799 is below the allowed 800–5000 Hz range. The cell is emptied, the editor keeps no value
    // and the range message is shown.
    Type(&f, 1, TONE_COL_FREQ, "799");
    EXPECT_EQ(Grid(&f)->item(1, TONE_COL_FREQ)->text(), "");
    EXPECT_EQ(f.Editor().freq[0], "");
    ASSERT_FALSE(dialog.Messages().empty());
    EXPECT_EQ(dialog.Messages().back().text, "Erlaubter Frequenzbereich: 800Hz - 5000Hz");
    // After a rejection the cell editor opens again on its own. It is closed with Escape so that
    // the next Type call can open a fresh editor.
    QApplication::processEvents();  // the rejected cell opens again; leave it
    QTableWidget* g = Grid(&f);
    auto* reopened = qobject_cast<QLineEdit*>(g->indexWidget(g->indexFromItem(g->item(1, TONE_COL_FREQ))));
    ASSERT_NE(reopened, nullptr);
    QTest::keyClick(reopened, Qt::Key_Escape);
    QApplication::processEvents();

    // 1000 Hz is inside the range and is kept, but it lies outside 880 ± 50 Hz, so only the DIN
    // warning is given.
    Type(&f, 1, TONE_COL_FREQ, "1000");
    EXPECT_EQ(Grid(&f)->item(1, TONE_COL_FREQ)->text(), "1000");
    EXPECT_EQ(f.Editor().freq[0], "1000");
    EXPECT_EQ(dialog.Messages().back().text, "Achtung: Tonfrequenz nicht gemäß DIN 32981 (880Hz +-50Hz)!");
    Type(&f, 1, TONE_COL_AMP, "100");
    EXPECT_EQ(f.Editor().amp[0], "100");
}

TEST_F(ToneForm, FirstGenerationCommitOffline) {
    Ttone_form f(false, audio, &work);
    std::vector<std::string> calls;
    // SetMaintenance is replaced by a recorder. An offline commit must not call it.
    f.device.SetMaintenance = [&](bool on) { calls.push_back(on ? "on" : "off"); return true; };
    WhenShown([&] {
        ClosesOnExit closes([&] { f.reject(); });
        // With no slot drawn the commit is refused with "Ungültige Sequenz" and the window stays
        // open.
        ClickButton(&f, "transmit_button");  // nothing drawn: stays open
        EXPECT_TRUE(f.isVisible());
        ASSERT_FALSE(dialog.Messages().empty());
        EXPECT_EQ(dialog.Messages().back().text, "Ungültige Sequenz");
        Draw(&f);
        Child<QLineEdit>(&f, "name_edit")->setText("Quitt");
        // An empty pause field is accepted; the stored pause then comes out as 1.
        Child<QLineEdit>(&f, "pause_edit")->setText("");
        ClickButton(&f, "transmit_button");
    });
    // Execute's second argument is the 1-based slot number, so slot 5 lands in audio.slot[4].
    EXPECT_EQ(f.Execute(false, 5), QDialog::Accepted);
    EXPECT_TRUE(calls.empty());  // offline: the unit is not touched
    const Tsequence& s = audio.slot[4].seq;
    EXPECT_TRUE(audio.slot[4].Present());
    EXPECT_EQ(s.name, "Quitt");
    EXPECT_EQ(s.length, 150);
    // 150 ms at 21930 samples per second is 3289.5, stored as 3290 samples.
    EXPECT_EQ(s.samples, 3290u);
    EXPECT_EQ(s.pause, 1);
    EXPECT_EQ(s.matrix[0], 1);
}

TEST_F(ToneForm, SecondGenerationStoresAfterOk) {
    for (bool ok : {true, false}) {
        SCOPED_TRACE(ok ? "Übernehmen" : "Abbrechen");
        Ttone_form f(true, audio, &work);
        std::vector<std::tuple<std::string, int, int, int>> stored;
        // StoreSignal is stubbed to record what the second-generation commit would send, and it
        // checks that the wave was rendered before the store.
        f.device.StoreSignal = [&](Twave_plus& w, const std::string& n, uint16_t p, uint8_t g, int t) {
            EXPECT_FALSE(w.samples.empty());
            stored.emplace_back(n, p, g, t);
            return true;
        };
        WhenShown([&] {
            // Without a closing action, the click on OK or Cancel is what ends the dialog.
            ClosesOnExit closes;
            Draw(&f);
            Child<QLineEdit>(&f, "name_edit")->setText("Orient");
            Child<QComboBox>(&f, "gain_cb")->setCurrentIndex(22);
            ClickButton(&f, ok ? "button_ok" : "button_cancel");
        });
        EXPECT_EQ(f.Execute(false, 3), ok ? QDialog::Accepted : QDialog::Rejected);
        if (!ok) {
            EXPECT_TRUE(stored.empty());
            continue;
        }
        ASSERT_EQ(stored.size(), 1u);
        // The name is the typed one. The pause is the default 100 from pause_edit, 22 is the gain
        // index chosen above, and 3 is the slot passed to Execute.
        EXPECT_EQ(stored[0], std::make_tuple(std::string("Orient"), 100, 22, 3));
        EXPECT_EQ(dialog.Messages().back().text, "Signal wurde erfolgreich übertragen");
    }
}

TEST_F(ToneForm, SaveAndLoadThroughTheMenu) {
    // Both file dialogs are answered with the fixed path, so the menu actions save to and load
    // from the same file without any prompt.
    struct Files : ScriptedDialog {
        std::string file;
        bool OpenFile(const TfileDialog&, std::string& n) override { n = file; return true; }
        bool SaveFile(const TfileDialog&, std::string& n) override { n = file; return true; }
    } files;
    files.file = home.Home() + "/menu.sig";
    Ttone_form f(false, audio, &work);
    f.version = "01.02.04";
    f.Prepare(false, 2);
    f.show();
    Draw(&f);
    // Slot 80 lies beyond the initially visible area and checks that far slots survive the file
    // round trip.
    ClickSlot(&f, 1, 80);
    Child<QLineEdit>(&f, "name_edit")->setText("Blink");
    f.findChild<QAction*>("speicherninDatei1Click")->trigger();
    Tsignal back;
    ASSERT_TRUE(LoadSigFile(back, files.file));
    EXPECT_EQ(back.seq.name, "Blink");

    Ttone_form other(false, audio, &work);
    // The second window is prepared with type 1, so the type index of 1 after loading comes from
    // the file's type 2 and not from Prepare.
    other.Prepare(false, 1);
    other.show();
    other.findChild<QAction*>("ladenausDatei1Click")->trigger();
    EXPECT_EQ(Child<QLineEdit>(&other, "name_edit")->text(), "Blink");
    EXPECT_EQ(Child<QComboBox>(&other, "typ_cb")->currentIndex(), 1);
    EXPECT_EQ(Grid(&other)->item(1, TONE_COL_FREQ)->text(), "880");
    EXPECT_EQ(SlotColour(&other, 1, 2), QColor(0, 128, 0));
    EXPECT_EQ(SlotColour(&other, 1, 80), QColor(0, 128, 0));
    EXPECT_EQ(SlotColour(&other, 1, 4), QColor(Qt::white));
}

TEST_F(ToneForm, PlayAndStopOnTheDummyDriver) {
    // The SDL output is installed for this test's scope, and AudioStartUp must succeed before the
    // player can report Playing.
    Tsdl_audio_out out;
    ScopedAudioOut installed{out};
    ASSERT_TRUE(AudioStartUp());
    Ttone_form f(false, audio, &work);
    f.Prepare(false, 4);
    f.show();
    auto* play = Child<QPushButton>(&f, "play_button");
    auto* stop = Child<QPushButton>(&f, "stop_button");
    // Without a drawn sequence, play is refused with the same message as a commit, and nothing
    // starts.
    ClickButton(&f, "play_button");  // nothing drawn
    EXPECT_FALSE(Audio().player.Playing());
    EXPECT_EQ(dialog.Messages().back().text, "Ungültige Sequenz");
    Draw(&f);
    ClickButton(&f, "play_button");
    EXPECT_TRUE(Audio().player.Playing());
    // While the preview plays, play is disabled and stop enabled; stop restores both.
    EXPECT_FALSE(play->isEnabled());
    EXPECT_TRUE(stop->isEnabled());
    ClickButton(&f, "stop_button");
    EXPECT_FALSE(Audio().player.Playing());
    EXPECT_TRUE(play->isEnabled());
    ClickButton(&f, "play_button");
    f.reject();  // closing stops the preview
    EXPECT_FALSE(Audio().player.Playing());
}

// Clearing the first-generation tone slot count stands in for a lost tone table. The main window's
// next update with the simulator online must load all TIME_SLOTS again.
TEST(ToneSlotsOfMainWindow, UpdateLoadsTonesAgain) {
    TempHome home;
    LogCapture log;
    ScriptedDialog dialog;
    TqtDialog port;
    auto sim = std::make_unique<SimProcess>(std::vector<std::string>{"--gen", "1"}, 5, home.Home());
    ASSERT_TRUE(sim->Started());
    Setting().ComPort = 5;
    auto form = std::make_unique<Tmain_form>(port);
    form->show();
    ASSERT_TRUE(WaitForWithEvents([&] { return form->Panel(0)->text() == "online"; }));
    EXPECT_TRUE(log.Contains("Tmain_form.process_update: going online"));
    // Tones not loaded (as after a mode change): the next update of a unit
    // with a known main version loads them again.
    SetGen1ToneSlots(0);
    EXPECT_TRUE(WaitForWithEvents([] { return Gen1ToneSlots() == TIME_SLOTS; }));
    form->ClosingForced = true;
    form->close();
    form.reset();
    // The serial port is closed after the window is destroyed so that the next test can open COM 5
    // anew.
    Rs232().Close();
}

namespace {

// The Qt port with recorded messages instead of message boxes.
class RecordingQtDialog : public TqtDialog {
public:
    // The low four bits of flags select the button set. Yes/no questions are answered Yes and
    // everything else OK, while every text is kept for the checks.
    int MessageBox(const std::string& text, const std::string&, int flags) override {
        texts.push_back(text);
        return (flags & 0x0F) == MB_YESNO ? IDYES : IDOK;
    }
    std::vector<std::string> texts;
};

}  // namespace

// Drawn in the window, committed online, found in the simulated unit.
TEST(ToneFormOnline, CommitReachesTheUnit) {
    for (int gen : {1, 2}) {
        SCOPED_TRACE("generation " + std::to_string(gen));
        TempHome home;
        LogCapture log;
        RecordingQtDialog port;
        auto sim = std::make_unique<SimProcess>(std::vector<std::string>{"--gen", std::to_string(gen)}, 5, home.Home());
        ASSERT_TRUE(sim->Started());
        Setting().ComPort = 5;
        auto form = std::make_unique<Tmain_form>(port);
        form->show();
        ASSERT_TRUE(WaitForWithEvents([&] { return form->Panel(0)->text() == "online"; }));
        // A second-generation unit also needs its PLUS session online before a store can reach it.
        // For generation 1, the main window being online is enough.
        ASSERT_TRUE(WaitForWithEvents([&] { return gen == 1 || form->Plus()->Online(); }));
        Twave_plus work;
        {
            // A child of the main window, gone before it.
            Ttone_form f(gen == 2, AudioData(), &work, form.get());
            // The real device binding on the main window's session replaces the stubs, so the
            // commit travels over the serial link to the simulator.
            f.device = ToneDevice(*form->Session());
            WhenShown([&] {
                ClosesOnExit closes([&] { f.reject(); });
                ToneForm::Draw(&f);
                Child<QLineEdit>(&f, "name_edit")->setText("Gezeichnet");
                Child<QLineEdit>(&f, "pause_edit")->setText("300");
                ClickButton(&f, gen == 2 ? "button_ok" : "transmit_button");
            });
            // Online commit into slot 1, which the first-generation simulator keeps as signals[0].
            EXPECT_EQ(f.Execute(true, 1), QDialog::Accepted);
        }
        form->ClosingForced = true;
        form->close();
        form.reset();
        Rs232().Close();
        const nlohmann::json dump = sim->StopAndDump();
        if (gen == 1) {
            const nlohmann::json& s = dump["dsp"]["signals"][0];
            EXPECT_EQ(s["present"], 1);
            EXPECT_EQ(s["name"], "Gezeichnet");
            EXPECT_EQ(s["pause"], 300);
            EXPECT_EQ(s["wave"].size(), 3290u);  // 150 ms at 21930 per second
        } else {
            EXPECT_NE(std::find(port.texts.begin(), port.texts.end(), "Signal wurde erfolgreich übertragen"),
                      port.texts.end());
            bool found = false;
            // The second-generation signal is found by its name in the dump rather than at a fixed
            // index.
            for (const nlohmann::json& s : dump["dsp1"]["signals"]) {
                if (s["name"] != "Gezeichnet") continue;
                found = true;
                EXPECT_EQ(s["type"], 1);
                // For the PLUS the 300 ms pause is kept as a sample count at RATE_GEN2, not in
                // milliseconds.
                EXPECT_EQ(s["pause"], MsToSamples(300, RATE_GEN2));  // held in samples
                EXPECT_GT(s["samples"].get<int>(), 3000);
            }
            EXPECT_TRUE(found) << dump["dsp1"]["signals"].dump();
        }
    }
}
