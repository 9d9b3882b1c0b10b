// The diagnostic windows of a PX710-PLUS in the running program against the
// simulator: the event memory read into the list, exported and deleted from
// "&Fehlerspeicher", and the clock window opened from "RTC setzen" setting the
// unit's clock from the PC's.
#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTreeWidget>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

#include "diag/u_events.h"
#include "firmware/u_pic_flash.h"
#include "plus/u_para_set.h"
#include "dialog_helpers.h"
#include "link/u_rs232.h"
#include "qt_dialog.h"
#include "session/u_device_session.h"
#include "shell/u_setting.h"
#include "sim_fixture.h"
#include "test_support.h"
#include "u_errors.h"
#include "u_main.h"
#include "u_system_info_form.h"
#include "u_window_clock.h"
#include "u_window_event.h"

namespace {
// Answers questions with `answer` (the clock check's with No), proposes
// `target` in the save dialog and remembers what was asked.
class ScriptedPort : public TqtDialog {
public:
    // Records every message text in order, then picks the reply from the flags and the text.
    int MessageBox(const std::string& text, const std::string&, int flags) override {
        texts.push_back(text);
        // The low four bits of flags select the button set, as in the Win32 flags, so an OK-only
        // notice is answered IDOK and never consumes the scripted answer.
        if ((flags & 0x0F) == MB_OK) return IDOK;
        // The clock synchronisation question is always answered No, whatever answer holds, so
        // setting answer to IDYES for other questions never also accepts this one.
        if (text.find("RTC mit PC synchronisieren?") != std::string::npos) return IDNO;
        return answer;
    }
    // Keeps the dialog description in asked so the tests can check its filter and overwrite flag
    // after the export.
    bool SaveFile(const TfileDialog& d, std::string& name) override {
        asked = d;
        // An empty target behaves like a cancelled dialog: no name is written and the caller gets
        // false.
        if (target.empty()) return false;
        name = target;
        return true;
    }
    // Same scheme as SaveFile, with openTarget as the chosen file and the description stored in
    // opened.
    bool OpenFile(const TfileDialog& d, std::string& name) override {
        opened = d;
        if (openTarget.empty()) return false;
        name = openTarget;
        return true;
    }
    // Exact whole-text match against every message shown so far, so a message that only contains
    // the text does not count.
    bool Said(const std::string& text) const { return std::find(texts.begin(), texts.end(), text) != texts.end(); }
    // Used for every Yes/No question except the clock check; the tests change it between clicks to
    // take the other branch.
    int answer = IDYES;
    std::string target, openTarget;
    TfileDialog opened;
    TfileDialog asked;
    std::vector<std::string> texts;
};

// Each test owns a temporary home, the scripted port and the main window, which is built in Open()
// rather than in the constructor.
struct DiagWindows : ::testing::Test {
    TempHome home;
    ScriptedPort port;
    std::unique_ptr<Tmain_form> form;
    // The main window is closed with ClosingForced set and destroyed first, and only then is the
    // shared serial port closed, so the next test starts with the port closed.
    ~DiagWindows() override {
        if (form) {
            form->ClosingForced = true;
            form->close();
        }
        form.reset();
        Rs232().Close();
    }
    // Points the settings at the simulator's port before the main window is built, because the
    // window is handed the port object at construction.
    void Open(int com) {
        Setting().ComPort = com;
        form = std::make_unique<Tmain_form>(port);
        form->show();
        // The first wait only ends once the form has created its Px object; the second then waits
        // up to 10 seconds for panel 0 to read "online".
        ASSERT_TRUE(WaitForWithEvents([&] { return form->Px() != nullptr; }));
        ASSERT_TRUE(WaitForWithEvents([&] { return form->Panel(0)->text() == "online"; }, std::chrono::seconds(10)));
    }
    // Yields the four column texts of top-level row i, or an empty vector if there is no such row,
    // so a missing row fails the comparison instead of crashing.
    static std::vector<std::string> Row(QTreeWidget* list, int i) {
        std::vector<std::string> r;
        if (QTreeWidgetItem* it = list->topLevelItem(i))
            for (int c = 0; c < 4; ++c) r.push_back(it->text(c).toStdString());
        return r;
    }
};

std::string Cell(QTableWidget* g, int row, int col) {
    const QTableWidgetItem* it = g->item(row, col);
    return it ? it->text().toStdString() : std::string("<none>");
}
}  // namespace

TEST_F(DiagWindows, EventMemoryIsReadExportedAndDeletedFromTheErrorEntry) {
    const std::string state = home.Home() + "/events.json";
    // The time arrays are hour, minute, second, two-digit year, month, day: [8, 30, 0, 26, 11, 2]
    // appears as "02:11:2026" and "08:30:00", and year 0 as 2000; the first stored event gets the
    // highest number, 3.
    std::ofstream(state) << R"({"dsp1": {"events": {"list": [
        {"type": 4, "time": [8, 30, 0, 26, 11, 2], "data": [1, 37]},
        {"type": 2, "time": [23, 59, 59, 25, 12, 31], "data": [4, 1, 0, 0]},
        {"type": 1, "time": [0, 0, 0, 0, 1, 1], "data": []}]}}})";
    // Second generation unit, started from the state file above, on port 5 to match Open(5).
    SimProcess sim({"--gen", "2", "--state", state}, 5, home.Home());
    ASSERT_TRUE(sim.Started());
    Open(5);
    ASSERT_TRUE(WaitForWithEvents([&] {
        const TjobSnapshot s = form->Session()->Snapshot();
        // The menu entry is only triggered once dsp1 runs, reports three events and has enabled
        // "mnuErrorLog"; triggering earlier could hit a disabled action.
        return s.dsp1Running && EventCountOf(s.dsp1Status) == 3 && form->Action("mnuErrorLog")->isEnabled();
    }));
    const std::string book = home.Home() + "/events.xlsx";
    bool ran = false;
    // The event window is modal, so trigger() below blocks while it is shown; this callback runs
    // inside that wait.
    WhenShown([&] {
        Twindow_event* w = form->EventForm();
        // Rejects the window when the callback leaves, also through a failing ASSERT, so trigger()
        // returns; ran is set before any assertion so a missing window can be told apart.
        ClosesOnExit closer([w] { w->reject(); });
        ran = true;
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->windowTitle(), "Ereignis-Speicher");
        EXPECT_TRUE(w->isModal());
        ASSERT_TRUE(w->findChild<QPushButton*>("btnRead")->isEnabled());
        EXPECT_TRUE(w->findChild<QPushButton*>("btnDelete")->isEnabled());
        EXPECT_TRUE(w->findChild<QPushButton*>("btnExport")->font().bold());

        ClickButton(w, "btnRead");
        QTreeWidget* list = w->List();
        ASSERT_EQ(list->topLevelItemCount(), 3);
        EXPECT_EQ(Row(list, 0), (std::vector<std::string>{"3", "Firmware V37 wurde aktualisiert", "02:11:2026", "08:30:00"}));
        EXPECT_EQ(Row(list, 1), (std::vector<std::string>{"2", "F  9 :DSP1-Signal-Überlappung RG", "31:12:2025", "23:59:59"}));
        EXPECT_EQ(Row(list, 2), (std::vector<std::string>{"1", "Geräte-Reset", "01:01:2000", "00:00:00"}));

        // The named file is written; the second export asks before it overwrites.
        port.target = book;
        ClickButton(w, "btnExport");
        EXPECT_TRUE(std::filesystem::file_size(book) > 0);
        // The save dialog must not ask about overwriting itself, otherwise the user would be asked
        // twice.
        EXPECT_FALSE(port.asked.dialogAsksOverwrite) << "one overwrite question, the program's own";
        EXPECT_EQ(port.asked.filter, "Excel-Dateien|*.xlsx");
        EXPECT_TRUE(port.Said("Excel-Datei wurde erstellt"));
        port.answer = IDNO;
        // answer is now IDNO, so the program's overwrite question is declined and the file's
        // timestamp must stay unchanged.
        const auto before = std::filesystem::last_write_time(book);
        ClickButton(w, "btnExport");
        EXPECT_TRUE(port.Said("Datei existiert bereits. Darf Sie überschrieben werden?"));
        EXPECT_EQ(std::filesystem::last_write_time(book), before) << "No keeps the file";

        // Delete: No keeps everything, Yes empties the unit and the list.
        ClickButton(w, "btnDelete");
        EXPECT_TRUE(port.Said("Alle Ereignisse im Gerät löschen?"));
        // answer is still IDNO from the second export, so this first delete is declined and all
        // three rows remain.
        EXPECT_EQ(list->topLevelItemCount(), 3);
        port.answer = IDYES;
        ClickButton(w, "btnDelete");
        EXPECT_EQ(list->topLevelItemCount(), 0);
    });
    form->Action("mnuErrorLog")->trigger();
    EXPECT_TRUE(ran) << "the event window was not shown";
    // Checked after the event window has closed.
    EXPECT_EQ(form->Errors()->isVisible(), false) << "a PLUS has no controller error display";
    const auto dump = sim.StopAndDump();
    // The dump shows that the delete reached the simulated unit, not only the list.
    EXPECT_TRUE(dump["dsp1"]["events"]["list"].empty());
}

TEST_F(DiagWindows, ClockWindowSetsThePlusClockFromThePc) {
    // The simulated clock starts off from the PC's by the given offset; after the sync the dumped
    // offset must be below 3 seconds.
    SimProcess sim({"--gen", "2", "--clock-offset", "600", "--temperature", "31"}, 5, home.Home());
    ASSERT_TRUE(sim.Started());
    Open(5);
    form->Action("sub_menu_system_info")->trigger();
    Tsystem_plus_info_form* info = form->PlusSystemForm();
    ASSERT_NE(info, nullptr);
    QPushButton* rtc = info->findChild<QPushButton*>("btnRtc");
    // btnRtc only becomes enabled after the info window has heard from the unit, so the click
    // waits for it.
    ASSERT_TRUE(WaitForWithEvents([&] { return rtc->isEnabled(); }));
    QTest::mouseClick(rtc, Qt::LeftButton);
    Twindow_clock* w = form->ClockForm();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->windowTitle(), "Real-Time Clock");
    QTableWidget* g = w->Grid();
    ASSERT_EQ(g->rowCount(), 4);
    EXPECT_EQ(Cell(g, 0, 0), "Gerätezeit");
    // The row 2 value can arrive after the window opens, so it is polled until it shows the
    // simulator's 31 degrees.
    EXPECT_TRUE(WaitForWithEvents([&] { return Cell(g, 2, 1) == "31°C"; })) << Cell(g, 2, 1);
    EXPECT_NE(Cell(g, 0, 1), "?");
    EXPECT_EQ(Cell(g, 3, 1), "3") << "power-on resets";
    QPushButton* sync = w->findChild<QPushButton*>("btnSync");
    ASSERT_TRUE(sync->isEnabled());
    QTest::mouseClick(sync, Qt::LeftButton);
    // Only a missing failure message is checked here; whether the clock really moved is read from
    // the dump after shutdown.
    EXPECT_FALSE(port.Said("Die Geräte-Zeit (RTC) konnte nicht gesetzt werden."));
    form->ClosingForced = true;
    form->close();
    form.reset();
    const auto dump = sim.StopAndDump();
    EXPECT_LT(std::abs(dump["clock"]["offsetSeconds"].get<double>()), 3.0) << dump["clock"].dump();
}

// A unit whose processor waits in its boot loader has no application: the
// program offers the firmware update once when it comes online.
TEST_F(DiagWindows, AUnitInItsBootLoaderIsOfferedTheUpdateOnce) {
    SimProcess sim({"--gen", "2", "--boot"}, 5, home.Home());
    ASSERT_TRUE(sim.Started());
    // Declines the update, so the question stays the only effect and the test can count how often
    // it is asked.
    port.answer = IDNO;
    Open(5);
    const std::string question = "Das Gerät wartet im Boot-Modus auf eine Firmware.\nFirmware-Update jetzt starten?";
    // Waits up to 10 seconds for the question to come up after the unit comes online.
    ASSERT_TRUE(WaitForWithEvents([&] { return port.Said(question); }, std::chrono::seconds(10)));
    QTest::qWait(1500);  // further rounds of the polling job
    // Even after more polling rounds the question must have been asked exactly once.
    EXPECT_EQ(std::count(port.texts.begin(), port.texts.end(), question), 1);
}

// "Firmware-Update" of the file menu for a PX710-PLUS: the file dialog of its
// generation, both processors programmed, the result said, the unit online again.
TEST_F(DiagWindows, FirmwareUpdateFromTheFileMenu) {
    Tpic_image img;
    // Words 4096 to 4351 get a test pattern: odd words hold their low byte, e.g. 4097 gives 0x01,
    // and even words hold their own index, e.g. 4098.
    for (int w = 4096; w < 4096 + 256; ++w) PicSetWord(img, w, static_cast<uint16_t>(w % 2 ? w & 0xFF : w));
    // Fills the last row before PIC_PROGRAM_ROW_END, at 128 words per row, with 0x0042.
    for (int w = (PIC_PROGRAM_ROW_END - 1) * 128; w < PIC_PROGRAM_ROW_END * 128; ++w) PicSetWord(img, w, 0x0042);
    Tpara_set set;
    const std::vector<uint8_t> record = PicImageRecord(img);
    // Both records are written from the same image, one for processor 0 and one for processor 1.
    ASSERT_TRUE(set.BeginRecord(PARA_REC_FIRMWARE, 0) && set.WriteData(record));
    ASSERT_TRUE(set.BeginRecord(PARA_REC_FIRMWARE, 1) && set.WriteData(record));
    port.openTarget = home.Home() + "/fw.px710p";
    ASSERT_TRUE(set.SaveToFile(port.openTarget, false));
    SimProcess sim({"--gen", "2"}, 5, home.Home());
    ASSERT_TRUE(sim.Started());
    Open(5);
    ASSERT_TRUE(WaitForWithEvents([&] { return form->Action("mnuItemFwUpdate")->isEnabled(); }));
    form->Action("mnuItemFwUpdate")->trigger();
    // The open dialog must offer this generation's firmware file type.
    EXPECT_EQ(port.opened.filter, "PX710P-Dateien|*.px710p");
    EXPECT_TRUE(port.Said("Firmware-Update wurde erfolgreich durchgeführt!"));
    // A successful update stores the chosen file as the last firmware file in the settings.
    EXPECT_EQ(Setting().LastFirmwareFile, port.openTarget);
    EXPECT_TRUE(WaitForWithEvents([&] { return form->Session()->Snapshot().dsp2Running; }, std::chrono::seconds(10)))
        << "the polling job finds both applications again";
    form->ClosingForced = true;
    form->close();
    form.reset();
    const auto dump = sim.StopAndDump();
    // At 128 words per row, word 4096 lies in row 32, so this row must have been programmed into
    // dsp2's flash.
    EXPECT_TRUE(dump["dsp2"]["flash"]["rows"].contains("32"));
}
