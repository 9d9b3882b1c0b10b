// The audio sequence window against the simulated unit of both
// generations: what opening shows, a default signal stored from its button,
// all signals downloaded into a ".seq" file and uploaded again, the
// properties dialog, and playing on the dummy audio driver.
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <QComboBox>

#include "audio/u_dsp_seq_form.h"
#include "audio/u_local_audio.h"
#include "dialog_helpers.h"
#include "link/u_rs232.h"
#include "session/u_device_session.h"
#include "qt_dialog.h"
#include "sim_fixture.h"
#include "shell/u_setting.h"
#include "u_main.h"
#include "u_tone_form.h"
#include "u_wave_view.h"

namespace {

// The Qt port with recorded messages and scripted file names.
class SeqPort : public TqtDialog {
public:
    int MessageBox(const std::string& text, const std::string&, int flags) override {
        texts.push_back(text);
        if ((flags & 0x0F) != MB_YESNO) return IDOK;
        if (answers.empty()) return IDYES;
        const int a = answers.front();
        answers.erase(answers.begin());
        return a;
    }
    bool OpenFile(const TfileDialog&, std::string& name) override { return Pick(name); }
    bool SaveFile(const TfileDialog&, std::string& name) override { return Pick(name); }
    bool Said(const std::string& text) const { return std::find(texts.begin(), texts.end(), text) != texts.end(); }

    std::vector<std::string> texts;
    std::vector<int> answers;
    std::string file;

private:
    bool Pick(std::string& name) {
        name = file;
        return !file.empty();
    }
};

struct DspSeqForm : ::testing::Test {
    TempHome home;
    SeqPort port;
    std::unique_ptr<SimProcess> sim;
    std::unique_ptr<Tmain_form> form;

    void Start(int gen) {
        sim = std::make_unique<SimProcess>(std::vector<std::string>{"--gen", std::to_string(gen)}, 5, home.Home());
        ASSERT_TRUE(sim->Started());
        Setting().ComPort = 5;
        form = std::make_unique<Tmain_form>(port);
        form->show();
        ASSERT_TRUE(WaitForWithEvents([&] { return form->Panel(0)->text() == "online"; }));
        ASSERT_TRUE(WaitForWithEvents([&] { return gen == 1 || form->Plus()->Online(); }));
    }
    nlohmann::json Stop() {
        form->ClosingForced = true;
        form->close();
        form.reset();
        Rs232().Close();
        return sim->StopAndDump();
    }
    void TearDown() override {
        if (form) Stop();
    }
    Tdsp_seq_form* Open(bool online) {
        form->OpenAudio(online);
        Tdsp_seq_form* f = form->AudioForm();
        EXPECT_TRUE(f && f->isVisible());
        return f;
    }
    static QString Cell(Tdsp_seq_form* f, int row, int column) {
        return Child<QTableWidget>(f, "seq_grid")->item(row, column)->text();
    }
    static void Trigger(Tdsp_seq_form* f, const char* action) {
        QAction* a = f->findChild<QAction*>(action);
        ASSERT_NE(a, nullptr) << action;
        ASSERT_TRUE(a->isEnabled()) << action;
        a->trigger();
        QApplication::processEvents();
    }
    // The simulator's signals by type 1..5 (first generation: slot + 1).
    static std::map<int, nlohmann::json> Signals(const nlohmann::json& dump, int gen) {
        std::map<int, nlohmann::json> out;
        if (gen == 1) {
            for (size_t i = 0; i < dump["dsp"]["signals"].size(); ++i)
                if (dump["dsp"]["signals"][i]["present"] == 1) out[static_cast<int>(i) + 1] = dump["dsp"]["signals"][i];
        } else {
            for (const nlohmann::json& s : dump["dsp1"]["signals"]) out[s["type"].get<int>()] = s;
        }
        return out;
    }
};

}  // namespace

TEST_F(DspSeqForm, OpeningShowsTheGenerationsButtons) {
    for (int gen : {1, 2}) {
        SCOPED_TRACE("generation " + std::to_string(gen));
        Start(gen);
        for (bool online : {true, false}) {
            Tdsp_seq_form* f = Open(online);
            ASSERT_NE(f, nullptr);
            EXPECT_EQ(f->windowTitle(), online ? "Audio-Sequenzen (Online)" : "Audio-Sequenzen (Offline)");
            EXPECT_EQ(Cell(f, 0, 3), "Pausenzeit/ms");
            EXPECT_EQ(Cell(f, 4, 0), "Sondersignal");
            auto* fs1 = Child<QPushButton>(f, "btnDefaultFS1");
            auto* fs3 = Child<QPushButton>(f, "btnDefaultFS3");
            auto* os4 = Child<QPushButton>(f, "btnDefaultOS4");
            EXPECT_EQ(fs1->text(), gen == 1 ? "1" : "1a");
            EXPECT_EQ(fs3->isVisible(), gen == 2);
            EXPECT_EQ(os4->isVisible(), gen == 2);
            EXPECT_EQ(fs1->toolTip().isEmpty(), gen == 1);
            // A unit answers: the default buttons can be used, online or offline.
            EXPECT_TRUE(fs1->isEnabled());
            // The main window's menu waits until the window closes.
            EXPECT_FALSE(form->Action("sub_menu_audio")->isEnabled());
            f->close();
            EXPECT_TRUE(form->Action("sub_menu_audio")->isEnabled());
        }
        Stop();
    }
}

// A default signal from its button onto the unit, the signals downloaded
// into a ".seq" file, deleted, and uploaded from the file again.
TEST_F(DspSeqForm, DefaultSignalThenSeqFileRoundTrip) {
    for (int gen : {1, 2}) {
        SCOPED_TRACE("generation " + std::to_string(gen));
        Start(gen);
        Tdsp_seq_form* f = Open(true);
        ASSERT_NE(f, nullptr);
        // The first generation's unit keeps 19 characters of a name.
        const QString name = gen == 1 ? "Metall_bearbeitet.w" : "2_Metall.wav";
        ClickButton(f, "btnDefaultOS2");
        ASSERT_TRUE(WaitForWithEvents([&] { return Cell(f, 3, 1) != "-"; }));
        EXPECT_EQ(f->SelectedRow(), 3);
        EXPECT_EQ(Cell(f, 3, 1), name);
        EXPECT_EQ(Cell(f, 3, 3), gen == 1 ? "770" : "844");
        EXPECT_EQ(Cell(f, 3, 4), "0 dB");
        if (gen == 2) {
            EXPECT_TRUE(port.Said("Signal wurde erfolgreich übertragen"));
        }

        // Download into a file.
        port.file = home.Home() + "/alle.seq";
        Trigger(f, "seq_save_menu");
        EXPECT_TRUE(port.Said("Download beendet"));
        ASSERT_TRUE(std::filesystem::exists(port.file));

        // Delete the signal on the unit (Delete key), then upload the file.
        f->SelectRow(3);
        QTest::keyClick(Child<QTableWidget>(f, "seq_grid"), Qt::Key_Delete);
        EXPECT_TRUE(port.Said("Signal vom Typ Orientierung wirklich löschen?"));
        EXPECT_EQ(Cell(f, 3, 1), "-");
        Trigger(f, "seq_load_menu");
        EXPECT_TRUE(port.Said("Upload beendet"));
        EXPECT_EQ(Cell(f, 3, 1), name);
        const nlohmann::json dump = Stop();
        const auto s = Signals(dump, gen);
        ASSERT_EQ(s.count(3), 1u) << dump.dump().substr(0, 400);
        EXPECT_EQ(s.at(3)["name"], name.toStdString());
    }
}

TEST_F(DspSeqForm, DefaultButtonWithoutItsFileChangesNothing) {
    Start(1);
    Tdsp_seq_form* f = Open(true);
    ASSERT_NE(f, nullptr);
    // A sound folder without the delivered files.
    Setting().SoundFolder = home.Home() + "/no-sound/";
    ClickButton(f, "btnDefaultFS1");
    EXPECT_TRUE(std::any_of(port.texts.begin(), port.texts.end(),
                            [](const std::string& t) { return t.rfind("Die Datei des Standard-Tons fehlt:", 0) == 0; }));
    EXPECT_FALSE(port.Said("Die bestehende Sequenz wird gelöscht! Fortsetzen?"));
    EXPECT_EQ(Cell(f, 1, 1), "-");
    EXPECT_TRUE(Signals(Stop(), 1).empty());
}

// Offline, the buttons fill the slot only; the unit keeps what it has.
TEST_F(DspSeqForm, OfflineDefaultSignalStaysOffTheUnit) {
    Start(2);
    Tdsp_seq_form* f = Open(false);
    ASSERT_NE(f, nullptr);
    ClickButton(f, "btnDefaultFS2");
    EXPECT_EQ(Cell(f, 1, 1), "1b_880Hz+OW-1Hz.wav");
    EXPECT_FALSE(port.Said("Signal wurde erfolgreich übertragen"));
    EXPECT_TRUE(Signals(Stop(), 2).empty());
}

TEST_F(DspSeqForm, PropertiesChangeTheStoredSignal) {
    Start(1);
    Tdsp_seq_form* f = Open(true);
    ASSERT_NE(f, nullptr);
    ClickButton(f, "btnDefaultFS1");
    ASSERT_NE(Cell(f, 1, 1), "-");
    // Pause 50 for Freigabe: the question answered no keeps the dialog open,
    // then yes closes it.
    port.answers = {IDNO, IDYES};
    WhenShown([&] {
        ClosesOnExit closes;
        QWidget* q = QApplication::activeModalWidget();
        ASSERT_NE(q, nullptr);
        EXPECT_EQ(q->windowTitle(), "Sequenz-Eigenschaften");
        Child<QLineEdit>(q, "name_edit")->setText("Kurz");
        auto* pause = Child<QLineEdit>(q, "pause_edit");
        pause->clear();
        QTest::keyClicks(pause, "5x0");  // the letter is refused
        EXPECT_EQ(pause->text(), "50");
        ClickButton(q, "ok_button");
        EXPECT_TRUE(q->isVisible());
        ClickButton(q, "ok_button");
    });
    Trigger(f, "change_menu");
    EXPECT_EQ(Cell(f, 1, 1), "Kurz");
    EXPECT_EQ(Cell(f, 1, 3), "50");
    const auto s = Signals(Stop(), 1);
    ASSERT_EQ(s.count(1), 1u);
    EXPECT_EQ(s.at(1)["name"], "Kurz");
    EXPECT_EQ(s.at(1)["pause"], 50);
}

// A wave signal read from the unit is played only after its samples came.
TEST_F(DspSeqForm, PlayingAWaveLoadsItsSamplesFirst) {
    for (int gen : {1, 2}) {
        SCOPED_TRACE("generation " + std::to_string(gen));
        Start(gen);
        Tdsp_seq_form* f = Open(true);
        ASSERT_NE(f, nullptr);
        ClickButton(f, "btnDefaultOS2");
        f->close();
        f = Open(true);  // opening again reads the table: samples not loaded
        f->SelectRow(3);
        ASSERT_NE(Cell(f, 3, 1), "-");
        auto* view = f->findChild<Twave_view*>("wave_view");
        EXPECT_EQ(view->Count(), 0u);
        port.texts.clear();
        ClickButton(f, "play_button");
        EXPECT_TRUE(port.Said("Vor dem Abspielen muss ein Download der Samples durchgeführt werden! Fortsetzen?"));
        EXPECT_TRUE(Audio().player.Playing());
        EXPECT_FALSE(Child<QPushButton>(f, "play_button")->isEnabled());
        EXPECT_GT(view->Count(), 1000u);
        ClickButton(f, "stop_button");
        EXPECT_FALSE(Audio().player.Playing());
        EXPECT_TRUE(Child<QPushButton>(f, "play_button")->isEnabled());
        Stop();
    }
}

// A WAV file made by sox imported through "neu" -> "Wave" into every slot
// type, online: the unit holds each signal with its name and pause.
TEST_F(DspSeqForm, WaveImportIntoEverySlotType) {
    if (std::system("command -v sox >/dev/null 2>&1") != 0) GTEST_SKIP() << "sox is not installed";
    for (int gen : {1, 2}) {
        SCOPED_TRACE("generation " + std::to_string(gen));
        Start(gen);
        port.texts.clear();
        const std::string wav = home.Home() + "/import.wav";
        ASSERT_EQ(std::system(("sox -n -r 16000 -c 2 -b 16 " + wav + " synth 0.4 sine 900 2>/dev/null").c_str()), 0);
        Tdsp_seq_form* f = Open(true);
        ASSERT_NE(f, nullptr);
        port.file = wav;
        for (int row = 1; row <= SIGNAL_SLOTS; ++row) {
            SCOPED_TRACE("row " + std::to_string(row));
            f->SelectRow(row);
            WhenShown([&, row] {
                ClosesOnExit closes;
                QWidget* w = QApplication::activeModalWidget();
                ASSERT_NE(w, nullptr);
                EXPECT_EQ(w->windowTitle(), gen == 1 ? "Tonsequenz-Editor (online)" : "Wave-Info");
                auto* grid = Child<QTableWidget>(w, "info_grid");
                EXPECT_EQ(grid->item(1, 1)->text(), "import.wav");
                EXPECT_EQ(grid->item(2, 1)->text(), "16000");
                EXPECT_EQ(grid->item(4, 1)->text(), "2");
                Child<QLineEdit>(w, gen == 1 ? "name_edit" : "edit_name")->setText(QString("Import%1").arg(row));
                Child<QLineEdit>(w, gen == 1 ? "pause_edit" : "edit_pause")->setText(QString::number(300 + row));
                ClickButton(w, gen == 1 ? "transmit_button" : "button_ok");
            });
            Trigger(f, "Wave1");
            EXPECT_EQ(Cell(f, row, 1), QString("Import%1").arg(row));
            EXPECT_EQ(Cell(f, row, 3), QString::number(300 + row));
            EXPECT_EQ(Cell(f, row, 2), "400");
        }
        // The band-stop filter is announced for the first three types only (first generation).
        EXPECT_EQ(std::count(port.texts.begin(), port.texts.end(),
                             "Frequenzgang des Tonsignals wude für die Hardware optimiert."),
                  gen == 1 ? 3 : 0);
        const auto s = Signals(Stop(), gen);
        for (int type = 1; type <= SIGNAL_SLOTS; ++type) {
            ASSERT_EQ(s.count(type), 1u) << type;
            EXPECT_EQ(s.at(type)["name"], "Import" + std::to_string(type));
            if (gen == 1) {
                EXPECT_EQ(s.at(type)["pause"], 300 + type);
            }
        }
    }
}

// While another conversation holds the unit, the default buttons and the
// menus that would talk to it cannot be used.
TEST_F(DspSeqForm, ButtonsRestWhileAnyTransferRuns) {
    Start(2);
    Tdsp_seq_form* f = Open(true);
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(Child<QPushButton>(f, "btnDefaultFS1")->isEnabled());
    {
        auto flow = form->Session()->Begin("another window");
        ASSERT_TRUE(flow);
        f->RefreshButtons();
        EXPECT_FALSE(Child<QPushButton>(f, "btnDefaultFS1")->isEnabled());
        EXPECT_FALSE(Child<QPushButton>(f, "btnDefaultOS3")->isEnabled());
        EXPECT_FALSE(f->findChild<QAction*>("seq_load_menu")->isEnabled());
        // A click that comes anyway changes nothing.
        f->DefaultClick("btnDefaultFS1");
        EXPECT_EQ(Cell(f, 1, 1), "-");
    }
    f->RefreshButtons();
    EXPECT_TRUE(Child<QPushButton>(f, "btnDefaultFS1")->isEnabled());
}

// The unit goes: the window opens again offline, without the unit's signals.
TEST_F(DspSeqForm, UnitLostReopensOfflineWithoutItsSignals) {
    Start(1);
    Tdsp_seq_form* f = Open(true);
    ASSERT_NE(f, nullptr);
    ClickButton(f, "btnDefaultFS1");
    ASSERT_NE(Cell(f, 1, 1), "-");
    sim->Kill();
    ASSERT_TRUE(WaitForWithEvents([&] { return form->Panel(0)->text() == "offline"; }));
    ASSERT_TRUE(WaitForWithEvents([&] { return f->isVisible() && !f->Online(); }));
    EXPECT_EQ(f->windowTitle(), "Audio-Sequenzen (Offline)");
    for (int row = 1; row <= SIGNAL_SLOTS; ++row) EXPECT_EQ(Cell(f, row, 1), "-") << row;
    // No unit: no default signal.
    EXPECT_FALSE(Child<QPushButton>(f, "btnDefaultFS1")->isEnabled());
    form->ClosingForced = true;
    form->close();
    form.reset();
    Rs232().Close();
}

// "neu" -> "polyphon" opens the tone editor for the selected type; the drawn
// sequence reaches the unit and the grid.
TEST_F(DspSeqForm, PolyphonDrawsATone) {
    for (int gen : {1, 2}) {
        SCOPED_TRACE("generation " + std::to_string(gen));
        Start(gen);
        Tdsp_seq_form* f = Open(true);
        ASSERT_NE(f, nullptr);
        f->SelectRow(4);
        WhenShown([&] {
            ClosesOnExit closes;
            auto* t = qobject_cast<Ttone_form*>(QApplication::activeModalWidget());
            ASSERT_NE(t, nullptr);
            EXPECT_EQ(Child<QComboBox>(t, "typ_cb")->currentIndex(), SIG_SS);
            t->Editor().freq[0] = "880";
            t->Editor().amp[0] = "60";
            for (int k = 1; k <= 4; ++k) t->Editor().Toggle(1, k);
            Child<QLineEdit>(t, "name_edit")->setText("Sonder");
            ClickButton(t, gen == 2 ? "button_ok" : "transmit_button");
        });
        Trigger(f, "polyphon1");
        EXPECT_EQ(Cell(f, 4, 1), "Sonder");
        EXPECT_EQ(Cell(f, 4, 2), "200");
        const auto s = Signals(Stop(), gen);
        ASSERT_EQ(s.count(4), 1u);
        EXPECT_EQ(s.at(4)["name"], "Sonder");
    }
}

// A ".seq" file that is no signal set is refused before the unit changes.
TEST_F(DspSeqForm, DamagedSeqFileChangesNothing) {
    Start(2);
    Tdsp_seq_form* f = Open(true);
    ASSERT_NE(f, nullptr);
    ClickButton(f, "btnDefaultFS1");
    ASSERT_NE(Cell(f, 1, 1), "-");
    port.file = home.Home() + "/kaputt.seq";
    std::ofstream(port.file) << "[kein Signal]\r\nName=x\r\n";
    port.texts.clear();
    Trigger(f, "seq_load_menu");
    EXPECT_TRUE(port.Said("Die Datei konnte nicht gelesen werden:\n" + port.file));
    EXPECT_FALSE(port.Said("Es werden jetzt alle Sequenzen zum walkbeacon übertragen! Alle bestehenden Sequenzen "
                           "werden gelöscht! Fortsetzen?"));
    EXPECT_EQ(Cell(f, 1, 1), "1a_880Hz-1Hz.wav");
    const auto s = Signals(Stop(), 2);
    ASSERT_EQ(s.count(1), 1u);
    EXPECT_EQ(s.at(1)["name"], "1a_880Hz-1Hz.wav");
}
