// The PX710 parameter window on the offscreen platform: opened from the main
// window against the simulated unit, read, edited, written, its rights mode
// and "Direkt-Schreiben", with the bytes found in the unit afterwards; and
// opened offline.
#include <QCheckBox>
#include <QImage>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <algorithm>
#include <filesystem>
#include <set>

#include "dialog_helpers.h"
#include "link/u_rs232.h"
#include "qt_dialog.h"
#include "session/u_device_session.h"
#include "session/u_seq_manager.h"
#include "shell/u_access.h"
#include "shell/u_setting.h"
#include "sim_fixture.h"
#include "test_support.h"
#include "u_main.h"
#include "u_para_form3.h"

using nlohmann::json;

namespace {

// Answers a plain OK box with IDOK and any other box with IDYES, so every question in these tests
// is accepted.
class RecordingPort : public TqtDialog {
public:
    int MessageBox(const std::string& text, const std::string& caption, int flags) override {
        messages.push_back({text, caption, flags});
        return (flags & 0x0F) == MB_OK ? IDOK : IDYES;
    }
    // Exact text match against any recorded message.
    bool Said(const std::string& text) const {
        for (const auto& m : messages)
            if (m.text == text) return true;
        return false;
    }
    std::vector<RecordedMessage> messages;
};

struct ParamsWindow : ::testing::Test {
    TempHome home;
    RecordingPort port;
    std::unique_ptr<Tmain_form> form;
    // Both are saved while the fixture is built and restored in the destructor, because the tests
    // change them on shared objects.
    uint8_t savedLevel = Access().Level;
    bool savedWrite = Setting().WriteOnChange;

    ~ParamsWindow() override {
        if (form) {
            form->ClosingForced = true;
            form->close();
        }
        form.reset();
        Rs232().Close();
        Access().Level = savedLevel;
        Setting().WriteOnChange = savedWrite;
    }
    void Open(int com) {
        Setting().ComPort = com;
        // Off so that edits reach the unit only through the write button; the Direkt-Schreiben
        // part turns it on by itself.
        Setting().WriteOnChange = false;
        form = std::make_unique<Tmain_form>(port);
        form->show();
    }
    TfrmParameters* Window() const { return form->ParamsForm(); }
    // Chooses an entry as a user does: the list shows it and reports the choice.
    static void Choose(QComboBox* combo, const QString& text) {
        ASSERT_NE(combo, nullptr);
        const int i = combo->findText(text);
        ASSERT_GE(i, 0) << text.toStdString();
        combo->setCurrentIndex(i);
        // setCurrentIndex does not emit activated, which Qt sends only for a user's choice, so it
        // is emitted here by hand.
        emit combo->activated(i);
        // Lets reactions that were queued by the choice run before the test checks.
        QApplication::processEvents();
    }
    // An item counts as changed when its style sheet has the red colour.
    static bool Red(QWidget* w) { return w->styleSheet().contains("#ff0000"); }
};

TEST_F(ParamsWindow, ReadEditWriteRightsAndDirectWriteOnTheUnit) {
    Access().Level = 3;
    SimProcess sim({"--gen", "1"}, 5, home.Home());
    ASSERT_TRUE(sim.Started());
    Open(5);
    ASSERT_TRUE(WaitForWithEvents([&] { return form->Panel(0)->text() == "online"; }));
    // Either the menu item is enabled or the main window has already opened the parameter window
    // by itself.
    ASSERT_TRUE(WaitForWithEvents([&] { return form->Action("sub_menu_para_online")->isEnabled() || form->ParamsVisible(); }));
    if (!form->ParamsVisible()) form->Action("sub_menu_para_online")->trigger();
    // The window stays disabled while reading from the unit; enabled means the read has finished.
    ASSERT_TRUE(WaitForWithEvents([&] { return form->ParamsVisible() && Window()->isEnabled(); }));
    TfrmParameters* w = Window();
    EXPECT_EQ(w->windowTitle(), "Geräte-Parameter - Online");
    EXPECT_FALSE(form->Action("sub_menu_para")->isEnabled()) << "one parameter window at a time";
    QComboBox* fsMax = w->Combo("cboFSAVolumeMax");
    ASSERT_NE(fsMax, nullptr);
    EXPECT_EQ(fsMax->currentText(), "30");  // the unit's seeded level
    EXPECT_FALSE(Red(fsMax));
    EXPECT_EQ(w->Combo("cboOSAActivationInput")->currentText(), "aus");
    for (const char* b : {"btnRead", "btnWrite", "btnRights"})
        EXPECT_TRUE(Child<QPushButton>(w, b)->isEnabled()) << b;
    EXPECT_EQ(w->Tabs()->count(), 4);
    EXPECT_EQ(w->Tabs()->tabText(3), "Grundeinstellungen");

    // Edit: the maximum rises, the list turns red, nothing is written yet.
    Choose(fsMax, "60");
    EXPECT_TRUE(Red(fsMax));
    Choose(w->Combo("cboBandStop2"), "1000");
    ClickButton(w, "btnWrite");
    // The write disables the window, and enabling it again means the write has ended.
    ASSERT_TRUE(WaitForWithEvents([&] { return w->isEnabled(); }));
    EXPECT_FALSE(Red(fsMax)) << "written: the unit holds it now";

    // Rights mode: unticking S of the FS speaker unticks its M and writes with the button.
    ClickButton(w, "btnRights");
    EXPECT_TRUE(w->RightsMode());
    EXPECT_EQ(Child<QPushButton>(w, "btnRights")->text(), "Parameter");
    EXPECT_TRUE(Child<QPushButton>(w, "btnAllSet")->isVisible());
    QCheckBox* s = w->RightBox("cboFSASpeaker", false);
    QCheckBox* m = w->RightBox("cboFSASpeaker", true);
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(s->isChecked());
    ASSERT_TRUE(m->isChecked());
    QTest::mouseClick(s, Qt::LeftButton);
    // Unticking S unticks M of the same item.
    EXPECT_FALSE(m->isChecked());
    EXPECT_TRUE(Red(s));
    ClickButton(w, "btnWrite");
    ASSERT_TRUE(WaitForWithEvents([&] { return w->isEnabled(); }));
    EXPECT_FALSE(Red(s));
    ClickButton(w, "btnRights");
    EXPECT_FALSE(w->RightsMode());

    // Direkt-Schreiben: the choice goes to the unit at once.
    Setting().WriteOnChange = true;
    // With WriteOnChange on, the choice alone starts a write.
    Choose(w->Combo("cboOSASpeaker"), "beide");
    ASSERT_TRUE(WaitForWithEvents([&] { return w->isEnabled(); }));
    EXPECT_FALSE(Red(w->Combo("cboOSASpeaker")));
    Setting().WriteOnChange = false;

    // Ends the simulator and returns its stored parameters and the log of writes as JSON.
    const json dump = sim.StopAndDump();
    const json& p = dump["params"];
    EXPECT_EQ(p["dsp"]["1/5"]["value"], json::array({60}));
    EXPECT_EQ(p["dsp"]["6/5"]["value"], json::array({1}));
    // 1000 is sent low byte first: 1000 & 0xFF = 232, then 1000 >> 8 = 3.
    EXPECT_EQ(p["dsp"]["6/6"]["value"][0], 1000 & 0xFF);
    EXPECT_EQ(p["dsp"]["6/6"]["value"][1], 1000 >> 8);
    // Unticking S and M leaves the item with no rights.
    EXPECT_EQ(p["lic"]["101/17"]["rights"], 0);
    EXPECT_EQ(p["lic"]["103/16"]["value"], json::array({2}));
    std::set<std::string> written;
    // Only writes the unit accepted are counted, keyed as side and group/item.
    for (const json& wr : dump["writes"])
        if (wr["accepted"] == true)
            written.insert((wr["side"] == "dsp" ? "dsp " : "lic ") + std::to_string(wr["group"].get<int>()) + "/" +
                           std::to_string(wr["item"].get<int>()));
    // The edited items, the output modes' rights and the switches the transfer always sets; nothing else.
    for (const char* must : {"dsp 1/5", "dsp 6/5", "dsp 6/6", "lic 101/17", "lic 103/16"})
        EXPECT_TRUE(written.count(must)) << must;
    // Any accepted write outside the edited items and the three that every transfer sets fails the
    // test.
    for (const std::string& x : written)
        EXPECT_TRUE(x == "dsp 1/5" || x == "dsp 6/5" || x == "dsp 6/6" || x == "lic 101/17" || x == "lic 103/16" ||
                    x == "lic 106/1" || x == "lic 108/1" || x == "lic 107/10")
            << x;
}

TEST_F(ParamsWindow, ReadAndWriteBackUnchangedWritesNoValue) {
    Access().Level = 3;
    SimProcess sim({"--gen", "1"}, 5, home.Home());
    ASSERT_TRUE(sim.Started());
    Open(5);
    ASSERT_TRUE(WaitForWithEvents([&] { return form->Panel(0)->text() == "online"; }));
    ASSERT_TRUE(WaitForWithEvents([&] { return form->Action("sub_menu_para_online")->isEnabled() || form->ParamsVisible(); }));
    if (!form->ParamsVisible()) form->Action("sub_menu_para_online")->trigger();
    ASSERT_TRUE(WaitForWithEvents([&] { return form->ParamsVisible() && Window()->isEnabled(); }));
    // A write with nothing edited.
    ClickButton(Window(), "btnWrite");
    ASSERT_TRUE(WaitForWithEvents([&] { return Window()->isEnabled(); }));
    const json dump = sim.StopAndDump();
    // Only what every transfer sets (the output modes' full rights, the
    // maintenance switch, the push button); no value of the unit's signals.
    for (const json& wr : dump["writes"]) {
        const std::string at = std::to_string(wr["group"].get<int>()) + "/" + std::to_string(wr["item"].get<int>());
        EXPECT_EQ(wr["side"], "lic") << at;
        // Only licence-side items, and only these five.
        EXPECT_TRUE(at == "106/1" || at == "106/5" || at == "106/9" || at == "108/1" || at == "107/10") << at;
    }
    // No DSP store happened.
    EXPECT_EQ(dump["dspStores"], 0);
    EXPECT_EQ(dump["params"]["lic"]["106/1"]["value"], json::array({0}));
}

TEST_F(ParamsWindow, OfflineShowsTheAssumedFirmware) {
    Access().Level = 3;
    // Port 77 has no simulator, so the window opens offline.
    Open(77);  // no unit there
    ASSERT_TRUE(WaitForWithEvents([&] { return form->Action("sub_menu_para_offline")->isEnabled() || form->ParamsVisible(); }));
    if (!form->ParamsVisible()) form->Action("sub_menu_para_offline")->trigger();
    ASSERT_TRUE(WaitForWithEvents([&] { return form->ParamsVisible(); }));
    TfrmParameters* w = Window();
    EXPECT_EQ(w->windowTitle(), "Geräte-Parameter - Offline");
    const tsetting& st = Setting();
    // The message is built from the offline versions in the current settings.
    EXPECT_TRUE(port.Said("Offline-Parametrierung erfolgt für folgende Firmware: \n\nMain: " + st.OfflineMain +
                          "\nCo: " + st.OfflineCo + "\nDSP: " + st.OfflineDsp));
    for (const char* b : {"btnRead", "btnWrite", "btnRights"})
        EXPECT_FALSE(Child<QPushButton>(w, b)->isEnabled()) << b;
    // Closing the window gives the parameter menu back.
    w->close();
    EXPECT_FALSE(form->ParamsVisible());
    EXPECT_TRUE(form->Action("sub_menu_para")->isEnabled()) << "closing gives the menu back";
}

TEST_F(ParamsWindow, ExportSavesEveryTabWithoutOverwriting) {
    Access().Level = 3;
    Open(77);
    ASSERT_TRUE(WaitForWithEvents([&] { return form->Action("sub_menu_para_offline")->isEnabled() || form->ParamsVisible(); }));
    if (!form->ParamsVisible()) form->Action("sub_menu_para_offline")->trigger();
    ASSERT_TRUE(WaitForWithEvents([&] { return form->ParamsVisible(); }));
    TfrmParameters* w = Window();
    const std::string folder = home.Home() + "/shots";
    std::filesystem::create_directories(folder);
    // Replaces the folder dialog: it fills in the test folder and reports success.
    w->ChooseFolder = [&](std::string& f) {
        f = folder;
        return true;
    };
    // Tab 2 is selected beforehand, so the checks below can see that exporting puts back the tab
    // and the size.
    w->Tabs()->setCurrentIndex(2);
    const QSize size = w->size();
    ClickButton(w, "btnExport");
    // A second export into the same folder must pick new names.
    ClickButton(w, "btnExport");
    EXPECT_EQ(w->Tabs()->currentIndex(), 2);
    EXPECT_EQ(w->size(), size);
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    int tabs = 0;
    for (const std::string& n : names) {
        // Counts files whose names contain "_parameter_"; every file must be a PNG that QImage can
        // load.
        tabs += n.find("_parameter_") != std::string::npos;
        EXPECT_TRUE(n.size() > 4 && n.substr(n.size() - 4) == ".png") << n;
        QImage img(QString::fromStdString(folder + "/" + n));
        EXPECT_FALSE(img.isNull()) << n;
    }
    EXPECT_EQ(tabs, 8) << "two exports of four tabs each, none overwritten";
    // The folder is stored with a trailing slash.
    EXPECT_EQ(Setting().ExportFolder, folder + "/");
    int said = 0;
    for (const auto& m : port.messages) said += m.text == "Screenshots exportiert" && m.caption == "Hinweis";
    EXPECT_EQ(said, 2);
}

TEST_F(ParamsWindow, TransfersReloadAndLockTheWindow) {
    Access().Level = 3;
    SimProcess sim({"--gen", "1"}, 5, home.Home());
    ASSERT_TRUE(sim.Started());
    Open(5);
    ASSERT_TRUE(WaitForWithEvents([&] { return form->Panel(0)->text() == "online"; }));
    ASSERT_TRUE(WaitForWithEvents([&] { return form->Action("sub_menu_para_online")->isEnabled() || form->ParamsVisible(); }));
    if (!form->ParamsVisible()) form->Action("sub_menu_para_online")->trigger();
    ASSERT_TRUE(WaitForWithEvents([&] { return form->ParamsVisible() && Window()->isEnabled(); }));
    TfrmParameters* w = Window();
    Choose(w->Combo("cboFSAVolumeMax"), "60");
    ASSERT_TRUE(Red(w->Combo("cboFSAVolumeMax")));
    {
        // A transfer that changed the unit reloads the window inside its own conversation.
        const auto flow = form->Session()->Begin("test transfer");
        ASSERT_TRUE(flow);
        // Reloads inside that held session and brings back the unit's value of 30, clearing the
        // edit.
        form->ReloadParams();
    }
    EXPECT_EQ(w->Combo("cboFSAVolumeMax")->currentText(), "30");
    EXPECT_FALSE(Red(w->Combo("cboFSAVolumeMax")));
    // While a signal is transmitted nobody edits parameters.
    form->Session()->Seq().LockParameterEditing();
    EXPECT_FALSE(w->isEnabled());
    form->Session()->Seq().UnlockParameterEditing();
    EXPECT_TRUE(w->isEnabled());
    // While another conversation holds the unit, a write does nothing.
    Choose(w->Combo("cboFSAVolumeMax"), "50");
    {
        const auto flow = form->Session()->Begin("test other");
        ASSERT_TRUE(flow);
        // This write runs while the other session holds the unit; it writes nothing, so the item
        // stays red and the unit keeps 30.
        ClickButton(w, "btnWrite");
    }
    EXPECT_TRUE(Red(w->Combo("cboFSAVolumeMax")));
    const json dump = sim.StopAndDump();
    EXPECT_EQ(dump["params"]["dsp"]["1/5"]["value"], json::array({30}));
}

}  // namespace
