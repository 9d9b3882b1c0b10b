// The configuration transfer from the main window's menu against the
// simulator: the window "Konfigurations-Manager" shows the steps and the
// progress while the other menus wait, and hides again at the end.
#include <QAction>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QToolBar>
#include <gtest/gtest.h>

#include <deque>

#include "config/u_pxg.h"
#include "dialog_helpers.h"
#include "link/u_rs232.h"
#include "qt_dialog.h"
#include "shell/u_access.h"
#include "shell/u_setting.h"
#include "sim_fixture.h"
#include "test_support.h"
#include "u_config_form.h"
#include "u_main.h"

namespace {

// Scripted answers instead of message boxes and file dialogs; each message
// also notes what the transfer window and the menus showed at that moment.
class ScriptedPort : public TqtDialog {
public:
    // Answers IDOK to plain OK messages and IDYES to every other kind, so each question during a
    // transfer goes ahead. Once the main window has its config window, each message also records
    // whether that window was visible and whether the toolbar was enabled. Before that, nothing is
    // recorded, so these two vectors can hold fewer entries than messages.
    int MessageBox(const std::string& text, const std::string& caption, int flags) override {
        RecordedMessage m{text, caption, flags};
        messages.push_back(m);
        if (form && form->ConfigForm()) {
            windowShown.push_back(form->ConfigForm()->isVisible());
            menusEnabled.push_back(form->findChild<QToolBar*>("toolbar")->isEnabled());
        }
        return (flags & 0x0F) == MB_OK ? IDOK : IDYES;
    }
    // Records the filter offered, hands back the scripted path, and returns false when path is
    // empty, the same as a user cancelling the dialog.
    bool SaveFile(const TfileDialog& d, std::string& name) override {
        filters.push_back(d.filter);
        name = path;
        return !path.empty();
    }
    // Opening uses the same script as saving, so one path serves both the read and the write
    // direction.
    bool OpenFile(const TfileDialog& d, std::string& name) override { return SaveFile(d, name); }
    bool Said(const std::string& text) const {
        for (const auto& m : messages)
            if (m.text == text) return true;
        return false;
    }
    Tmain_form* form = nullptr;
    std::string path;
    std::vector<std::string> filters;
    std::vector<RecordedMessage> messages;
    std::vector<bool> windowShown, menusEnabled;
};

struct ConfigWindow : ::testing::Test {
    TempHome home;
    ScriptedPort port;
    std::unique_ptr<Tmain_form> form;
    // Taken when the fixture is built, before a test raises the level, so the destructor can put
    // the earlier value back.
    uint8_t savedLevel = Access().Level;
    // Forces the close, destroys the window, then closes the serial port, so the next test starts
    // with the port free and the same global access level.
    ~ConfigWindow() override {
        if (form) {
            form->ClosingForced = true;
            form->close();
        }
        form.reset();
        Rs232().Close();
        Access().Level = savedLevel;
    }
    // The port is set before the window is built, so the new window uses it. Linking port.form
    // lets MessageBox inspect the window while a message is shown.
    void Open(int com) {
        Setting().ComPort = com;
        form = std::make_unique<Tmain_form>(port);
        port.form = form.get();
        form->show();
        ASSERT_TRUE(WaitForWithEvents([&] { return form->ConfigForm() != nullptr; }));
    }
    QString Panel(int i) const { return form->Panel(i)->text(); }
};

}  // namespace

TEST_F(ConfigWindow, ReadAndWriteFromTheMenuShowTheStepsAndKeepTheMenusWaiting) {
    Access().Level = 3;
    // The simulator runs on port 5, the same number passed to Open below.
    SimProcess sim({"--gen", "1", "--main-version", "01.35.54a"}, 5, home.Home());
    ASSERT_TRUE(sim.Started());
    Open(5);
    // The transfer is triggered only once the status panel reads online and the load entry is
    // enabled.
    ASSERT_TRUE(WaitForWithEvents([&] { return Panel(0) == "online" && form->Action("mnuItemConfigLoadAll")->isEnabled(); }));
    EXPECT_EQ(form->Action("mnuItemConfigLoad")->text(), "&Auslesen (walkbeacon -> Datei)");
    Tconfig_form* w = form->ConfigForm();
    EXPECT_EQ(w->windowTitle(), "Konfigurations-Manager");
    // The config window already exists but stays hidden until a transfer starts.
    EXPECT_FALSE(w->isVisible());

    port.path = home.Home() + "/unit.pxg";
    form->Action("mnuItemConfigLoadAll")->trigger();
    ASSERT_TRUE(port.Said("Daten wurden erfolgreich ausgelesen und in der Datei gespeichert."));
    EXPECT_EQ(port.filters, std::vector<std::string>{"walkbeacon-Config-Dateien|*.pxg"});
    // Exactly one message arrived while the window showed and the toolbar was disabled. That was
    // the success message, so both states held until the end of the transfer.
    EXPECT_EQ(port.windowShown, std::vector<bool>{true}) << "the message comes while the window shows";
    EXPECT_EQ(port.menusEnabled, std::vector<bool>{false});
    EXPECT_FALSE(w->isVisible());
    EXPECT_TRUE(form->findChild<QToolBar*>("toolbar")->isEnabled());
    const QString log = w->Memo()->toPlainText();
    EXPECT_TRUE(log.startsWith("Lese Audio-Sequenzen...\n")) << log.toStdString();
    EXPECT_TRUE(log.contains("Parameter-Info wird in Datei gespeichert.")) << log.toStdString();
    EXPECT_TRUE(log.endsWith("Vorgang wurde erfolgreich beendet.")) << log.toStdString();
    EXPECT_GT(w->Bar()->maximum(), 0) << "the bar followed the hidden progress window";
    Tpxg pxg;
    EXPECT_TRUE(ReadPxgFile(port.path, pxg));

    // The same file back (a unit without signals): nothing differs, nothing goes up.
    port.messages.clear();
    form->Action("mnuItemConfigSaveAll")->trigger();
    EXPECT_TRUE(port.Said("Es werden alle bestehende Sequenzen und alle Parameter gelöscht! Fortsetzen?"));
    EXPECT_TRUE(port.Said("Daten wurden erfolgreich zum Gerät transferiert."));
    const QString back = w->Memo()->toPlainText();
    EXPECT_TRUE(back.contains("Bestehende Sequenzen werden gelöscht...")) << back.toStdString();
    EXPECT_FALSE(back.contains("Sequenz wird transferiert")) << back.toStdString();
    EXPECT_TRUE(back.endsWith("Vorgang erfolgreich beendet.")) << back.toStdString();
    EXPECT_FALSE(w->isVisible());
}
