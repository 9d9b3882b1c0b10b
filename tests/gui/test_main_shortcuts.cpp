// The main window's keys: they open the parameter and audio windows through
// the same rules as the menus, never a second time, and the start-up log
// names the operating system.
#include <QAction>
#include <QTest>
#include <gtest/gtest.h>

#include "pt_version.h"
#include "dialog_helpers.h"
#include "qt_dialog.h"
#include "test_support.h"
#include "link/u_rs232.h"
#include "shell/u_setting.h"
#include "u_main.h"

namespace {

// The main window with parameter and audio windows that only record how
// often they were opened (the real windows come later and use the same calls).
class ProbeForm : public Tmain_form {
public:
    using Tmain_form::Tmain_form;
    bool params = false, audio = false;
    std::vector<std::string> calls;
    bool ParamsVisible() const override { return params; }
    bool AudioVisible() const override { return audio; }
    void OpenParameters(bool online) override {
        calls.push_back(online ? "params online" : "params offline");
        params = true;
    }
    void OpenAudio(bool online) override {
        calls.push_back(online ? "audio online" : "audio offline");
        audio = true;
    }
    void ShowSystemWindow(bool plus) override { calls.push_back(plus ? "system plus" : "system"); }
};

struct MainShortcuts : ::testing::Test {
    TempHome home;
    LogCapture log;
    TqtDialog port;
    std::unique_ptr<ProbeForm> form;
    MainShortcuts() {
        Setting().ComPort = 1;  // no ports.ini in the temporary home: offline
        form = std::make_unique<ProbeForm>(port);
        form->show();
        form->activateWindow();
    }
    ~MainShortcuts() override {
        form->ClosingForced = true;
        form->close();
        form.reset();
        Rs232().Close();
    }
    void Key(Qt::Key k) { QTest::keyClick(form.get(), k, Qt::ControlModifier); }
};

}  // namespace

TEST_F(MainShortcuts, KeysOpenEachWindowOnlyOnce) {
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    // The first round opens both windows offline once by itself.
    ASSERT_TRUE(WaitForWithEvents([&] { return form->calls.size() >= 2; }));
    EXPECT_EQ(form->calls, (std::vector<std::string>{"params offline", "audio offline"}));
    form->calls.clear();

    for (Qt::Key k : {Qt::Key_Q, Qt::Key_B}) Key(k);
    EXPECT_TRUE(form->calls.empty()) << "windows that are open are not opened again";

    // The user closes both; the keys open them, and a second press before the
    // menus are updated does not open them twice.
    form->params = form->audio = false;
    for (Qt::Key k : {Qt::Key_Q, Qt::Key_Q, Qt::Key_B, Qt::Key_B}) Key(k);
    EXPECT_EQ(form->calls, (std::vector<std::string>{"params offline", "audio offline"}));

    // Offline: the online items are disabled, so Ctrl+P and Ctrl+A do nothing.
    form->params = form->audio = false;
    form->calls.clear();
    ASSERT_FALSE(form->Action("sub_menu_para_online")->isEnabled());
    for (Qt::Key k : {Qt::Key_P, Qt::Key_A}) Key(k);
    EXPECT_TRUE(form->calls.empty());

    // "Audio-Sequenzen" disabled: Ctrl+B does nothing either.
    form->Action("sub_menu_audio")->setEnabled(false);
    Key(Qt::Key_B);
    EXPECT_TRUE(form->calls.empty());

    // Ctrl+H is the first-generation system window; the menu item picks by the unit.
    Key(Qt::Key_H);
    EXPECT_EQ(form->calls, std::vector<std::string>{"system"});
}

TEST_F(MainShortcuts, MenuItemsOpenThroughTheSameCalls) {
    ASSERT_TRUE(WaitForWithEvents([&] { return form->calls.size() >= 2; }));
    form->calls.clear();
    form->params = form->audio = false;
    form->Action("sub_menu_para_offline")->trigger();
    form->Action("sub_menu_audio_offline")->trigger();
    form->Action("sub_menu_system_info")->trigger();
    EXPECT_EQ(form->calls, (std::vector<std::string>{"params offline", "audio offline", "system"}));
}

TEST_F(MainShortcuts, StartUpLogNamesTheOperatingSystem) {
    EXPECT_TRUE(log.Contains(LinuxVersionLine()));
    EXPECT_EQ(log.CountPrefix("Linux-Version: " PT_VERSION_STRING), 0) << "the program's version is not the system's";
}
