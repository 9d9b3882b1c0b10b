// The main window's rules without a window: menus, status texts, firmware
// compatibility, placement, and the online/offline step.
#include <gtest/gtest.h>
#include <sys/utsname.h>

#include <functional>
#include <stdexcept>

#include "pt_version.h"

#include "script_link.h"
#include "test_support.h"
#include "link/u_frame.h"
#include "session/u_main_control.h"
#include "params/u_px710.h"
#include "plus/u_px710_plus.h"

// Each row gives ComputeMenus one TmenuInput and the menu state it must produce. The fifth and
// sixth input flags are the ones read back below as paraVisible and audioVisible. The bool columns
// after the input are written as 0 or 1.
TEST(MainRules, MenuTable) {
    struct Case {
        const char* what;
        TmenuInput in;
        bool formCaptions, level, paramsOnline, paramsOffline, config, all, paras, sounds;
        // Only the three rows whose third input flag is set use -1. For them, ComputeMenus must
        // leave the offline-settings item as it was.
        int offlineSettings;  // 1 enabled, 0 disabled, -1 left as it was
    };
    const Case cases[] = {
        {"not connected, nothing open", {false, false, false, false, false, false}, 1, 0, 0, 1, 0, 0, 0, 0, 1},
        {"not connected, parameters open", {false, false, false, false, true, false}, 1, 0, 0, 1, 1, 0, 1, 0, 0},
        {"not connected, both open", {false, false, false, false, true, true}, 1, 0, 0, 1, 1, 1, 1, 1, 0},
        {"not connected, audio open", {false, false, false, false, false, true}, 1, 0, 0, 1, 1, 0, 0, 1, 0},
        {"first generation, versions unknown", {true, false, false, false, false, false}, 0, 1, 1, 0, 0, 0, 0, 0, 1},
        {"first generation, versions known", {true, false, false, true, false, false}, 0, 1, 1, 0, 1, 1, 1, 1, 1},
        {"first generation, window open", {true, false, false, true, true, false}, 0, 1, 1, 0, 1, 1, 1, 1, 0},
        {"PLUS", {true, false, true, false, false, false}, 0, 1, 1, 0, 1, 1, 1, 1, -1},
        {"PLUS, both open", {true, false, true, false, true, true}, 0, 1, 1, 0, 1, 1, 1, 1, -1},
        {"PLUS, stay offline", {true, true, true, false, true, false}, 1, 1, 0, 1, 1, 1, 1, 1, -1},
        {"stay offline", {true, true, false, true, true, false}, 1, 1, 0, 1, 1, 1, 1, 1, 0},
        {"stay offline, nothing open", {true, true, false, true, false, false}, 1, 1, 0, 1, 1, 1, 1, 1, 1},
    };
    for (const auto& c : cases) {
        const TmenuState m = ComputeMenus(c.in);
        // formCaptions picks the wording that reads from and writes to the form instead of the
        // device. It is 1 in the four unconnected rows and in every row whose second input flag is
        // set.
        EXPECT_EQ(m.readCaption, c.formCaptions ? "&Auslesen (Formular -> Datei)" : "&Auslesen (walkbeacon -> Datei)") << c.what;
        EXPECT_EQ(m.transferCaption, c.formCaptions ? "&Transferieren (Datei -> Formular)" : "&Transferieren (Datei -> walkbeacon)") << c.what;
        EXPECT_EQ(m.level, c.level) << c.what;
        EXPECT_EQ(m.paramsOnline, c.paramsOnline) << c.what;
        // The audio online item has no column of its own, so in every row it must match the
        // parameters online item.
        EXPECT_EQ(m.audioOnline, c.paramsOnline) << c.what;
        EXPECT_EQ(m.paramsOffline, c.paramsOffline) << c.what;
        // Both menu entries are checked against the input rather than a column: each is offered
        // exactly when its window is not visible.
        EXPECT_EQ(m.paramsMenu, !c.in.paraVisible) << c.what;
        EXPECT_EQ(m.audioMenu, !c.in.audioVisible) << c.what;
        EXPECT_EQ(m.config, c.config) << c.what;
        EXPECT_EQ(m.all, c.all) << c.what;
        EXPECT_EQ(m.parasOnly, c.paras) << c.what;
        EXPECT_EQ(m.soundsOnly, c.sounds) << c.what;
        // A value of 0 or 1 means the item must be marked as touched, and only then is its enabled
        // state compared.
        EXPECT_EQ(m.offlineSettingsTouched, c.offlineSettings >= 0) << c.what;
        if (c.offlineSettings >= 0) { EXPECT_EQ(m.offlineSettings, c.offlineSettings == 1) << c.what; }
    }
}

// DeviceText takes two flags and a version triple. With the first flag false it prints a question
// mark even when a version is given; with the second flag false it prints the plain model name. A
// version of 23 prints as 2.3, while 0 or a false second field prints (?.?) and 255 prints (--).
TEST(MainRules, StatusTexts) {
    EXPECT_EQ(DeviceText(false, true, {23, true, 4}), "Gerät: ?");
    EXPECT_EQ(DeviceText(true, false, {}), "Gerät: PX710");
    EXPECT_EQ(DeviceText(true, true, {23, true, 4}), "Gerät: PX710-PLUS 2.3");
    EXPECT_EQ(DeviceText(true, true, {0, true, 4}), "Gerät: PX710-PLUS (?.?)");
    EXPECT_EQ(DeviceText(true, true, {23, false, 4}), "Gerät: PX710-PLUS (?.?)");
    EXPECT_EQ(DeviceText(true, true, {255, true, 4}), "Gerät: PX710-PLUS (--)");
    // States 0 to 5 map to these texts in order. State 6 falls outside and gives a question mark,
    // and with either flag false the text is empty.
    const char* states[] = {"OP-Init", "OP-P", "OP-PR", "OP-PRB", "OP-RG", "OP-RGB"};
    for (int s = 0; s < 6; ++s) EXPECT_EQ(OperatingStateText(true, true, s), states[s]);
    EXPECT_EQ(OperatingStateText(true, true, 6), "?");
    EXPECT_EQ(OperatingStateText(true, false, 1), "");
    EXPECT_EQ(OperatingStateText(false, true, 1), "");
    // Port 0 stands for the Bluetooth link, so the panel shows that word instead of COM0.
    EXPECT_EQ(PortPanelText(7), "COM7");
    EXPECT_EQ(PortPanelText(0), "Bluetooth");
    EXPECT_EQ(BluetoothPanelText(0, 1), "keine Bluetooth-Hardware vorhanden");
    EXPECT_EQ(BluetoothPanelText(3, 1), "");
}

// At minor 35 with build 54, the second number decides. 54 passes a normal check but not a
// flashing one, 55 fails the normal check, and 53 passes flashing, so flashing needs it strictly
// below the build. At minor 9 even 99 passes both ways, and a negative minor fails.
TEST(MainRules, FirmwareCompatibility) {
    struct Case { int minor, knr, build; bool forFlashing, ok; };
    const Case cases[] = {
        {-1, 5, 54, false, false}, {9, 99, 54, false, true}, {9, 99, 54, true, true},
        {35, 54, 54, false, true}, {35, 55, 54, false, false}, {35, 54, 54, true, false}, {35, 53, 54, true, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CheckFirmwareCompatible(c.minor, c.knr, c.build, c.forFlashing), c.ok)
            << c.minor << " " << c.knr << " " << c.forFlashing;
}

// main is left 100, top 100, width 1000, height 800. The rows show the area a child may take: left
// 110 to 1090 and top 150 to 860. A 400 by 300 child pushed right and down therefore lands at 690,
// 560. A child larger than the area is cut to 980 by 710 and placed at the minimum corner.
TEST(MainRules, AttachedWindowPlacement) {
    const Trect main{100, 100, 1000, 800};
    struct Case { Trect child, expected; };
    const Case cases[] = {
        {{300, 300, 400, 300}, {300, 300, 400, 300}},       // inside: unchanged
        {{0, 0, 400, 300}, {110, 150, 400, 300}},           // above left: to the minimum
        {{2000, 2000, 400, 300}, {690, 560, 400, 300}},     // below right: to the maximum
        {{300, 300, 1200, 900}, {110, 150, 980, 710}},      // too big: shrunk and pushed in
    };
    for (const auto& c : cases) {
        const Trect r = PlaceAttached(main, c.child);
        EXPECT_EQ(r.left, c.expected.left);
        EXPECT_EQ(r.top, c.expected.top);
        EXPECT_EQ(r.width, c.expected.width);
        EXPECT_EQ(r.height, c.expected.height);
    }
    // These pairs match a width floor of 937 that grows to the argument plus 20 (964 gives 984),
    // and a height floor of 600 that lets larger values through.
    EXPECT_EQ(MinMainWidth(500), 937);
    EXPECT_EQ(MinMainWidth(964), 984);
    EXPECT_EQ(MinMainHeight(690), 690);
    EXPECT_EQ(MinMainHeight(100), 600);
    // The third argument is an offset from main.left, so 50 gives 150. An offset of 900 would put
    // a 400-wide child's right edge at 1400, past main's right edge at 1100, so it is pulled back
    // to 1100 - 400 = 700.
    EXPECT_EQ(FitLeft(main, 400, 50), 150);
    EXPECT_EQ(FitLeft(main, 400, 900), 700);
    EXPECT_EQ(FitTop(main, 300, 10, 0, 40, 25), 135);
}

namespace {
// Windows seen by the rules: an offline parameter and audio window that can be open.
struct FakeView : Tmain_view {
    // This is visibility as the control sees it. The Open and Close overrides flip these flags, so
    // the next process_update sees what it opened or closed. Tests set them directly to stand for
    // windows the user opened.
    bool params = false, audio = false;
    // Open, close and reset calls are recorded in arrival order and compared whole against
    // expected sequences.
    std::vector<std::string> calls;
    // Status panel texts are stored by index; the tests read 0 for the mode text and 4 for the
    // device text.
    std::string panels[7];
    int image = 0;
    bool ParamsVisible() const override { return params; }
    bool AudioVisible() const override { return audio; }
    void OpenParameters(bool online) override { calls.push_back(online ? "OpenParameters(online)" : "OpenParameters(offline)"); params = true; }
    void OpenAudio(bool online) override { calls.push_back(online ? "OpenAudio(online)" : "OpenAudio(offline)"); audio = true; }
    void CloseParams() override { calls.push_back("CloseParams"); params = false; }
    void CloseAudio() override { calls.push_back("CloseAudio"); audio = false; }
    void ResetParams() override { calls.push_back("ResetParams"); }
    void SetPanel(int i, const std::string& t) override { panels[i] = t; }
    void SetModeImage(int i) override { image = i; }
    void ApplyMenus(const TmenuState&) override {}
};

// Members are built in declaration order. plus takes px.proto, and control keeps view, px and
// plus, so all three must come before it. The constructor then routes px's protocol through the
// scripted link.
struct ControlFixture : ::testing::Test {
    TempHome home;
    ScriptedDialog dialog;
    ScriptLink link;
    Tpx710 px;
    Tpx710_plus plus{px.proto};
    FakeView view;
    Tmain_control control{view, px, plus};
    ControlFixture() { px.proto.SetLink(&link); }
    // Sets the connected flag on the dsp and lic parts together; the control tests treat that pair
    // as plugging the device in or out.
    void Plug(bool in) {
        px.dsp.connected = in;
        px.lic.connected = in;
    }
};
}  // namespace

TEST_F(ControlFixture, PluggingInWithOfflineWindowsAsksOnceAndNoStaysOffline) {
    // AutoOpenDone stops the first process_update from opening both windows itself, which would
    // add calls and visibility of its own.
    control.AutoOpenDone = true;
    view.params = true;
    view.audio = true;
    control.process_update();
    EXPECT_EQ(control.ModeText(), "offline");
    EXPECT_EQ(view.image, 4);
    dialog.Answer(IDNO);
    // The answer is queued before the update that asks, so the question that update raises gets
    // No.
    Plug(true);
    control.process_update();
    // A second update with the same state must not ask again; the size check below covers both
    // updates.
    control.process_update();
    const auto m = dialog.Messages();
    ASSERT_EQ(m.size(), 1u) << "one question for parameters and tones together";
    EXPECT_EQ(m[0].caption, "Hinweis");
    EXPECT_EQ(m[0].text.rfind("Es wurde vom Offline- in den Online-Modus gewechselt.\nAngezeigte Parameter", 0), 0u);
    EXPECT_TRUE(px.StayOffline);
    EXPECT_TRUE(view.params) << "No keeps the offline window";
    // After No the stay-offline flag is set while the mode is online, and the read item names the
    // form.
    EXPECT_EQ(control.Menus.readCaption, "&Auslesen (Formular -> Datei)");
    EXPECT_EQ(control.ModeText(), "online");
}

TEST_F(ControlFixture, YesReopensWindowsOnline) {
    control.AutoOpenDone = true;
    view.params = true;
    view.audio = true;
    control.process_update();
    dialog.Answer(IDYES);
    Plug(true);
    px.proto.m_sVersionMain = "01.35.05a";
    control.process_update();
    EXPECT_FALSE(px.StayOffline);
    // Yes gives exactly this order: the parameter window is reset, the audio window is closed and
    // reopened online, and then the parameters are opened online.
    EXPECT_EQ(view.calls, (std::vector<std::string>{"ResetParams", "CloseAudio", "OpenAudio(online)", "OpenParameters(online)"}));
}

TEST_F(ControlFixture, UnpluggingReopensWindowsOfflineAndTellsTooOldOnce) {
    control.AutoOpenDone = true;
    Plug(true);
    control.process_update();
    view.params = true;
    view.audio = true;
    // Only the reaction to unplugging is compared, so the calls from going online are dropped.
    view.calls.clear();
    Plug(false);
    px.dsp.TooOld = true;
    control.process_update();
    // Two updates with TooOld set still give one message.
    control.process_update();
    EXPECT_EQ(view.calls, (std::vector<std::string>{"CloseParams", "OpenParameters(offline)", "CloseAudio", "OpenAudio(offline)"}));
    const auto m = dialog.Messages();
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0].text, "Gerät kann mit dieser ptConsole-Version nicht parametriert werden.\nBitte aktuellen ptConsole anfordern.");
    EXPECT_EQ(view.panels[4], "Gerät: ?");
    EXPECT_EQ(view.panels[0], "offline");
}

TEST_F(ControlFixture, WindowsOpenOnceAutomatically) {
    control.process_update();
    EXPECT_EQ(view.calls, (std::vector<std::string>{"OpenParameters(offline)", "OpenAudio(offline)"}));
    view.params = view.audio = false;
    // With both windows closed again, a later update opens nothing, so automatic opening happens
    // once per control.
    control.process_update();
    EXPECT_EQ(view.calls.size(), 2u) << "only once per run";
}

// Every case starts from an input where all items are enabled and a window is active, then changes
// one field. Ctrl+C, E, H and W report handled even when nothing runs, while P, Q, A and B never
// do.
TEST(MainRules, ShortcutRules) {
    using A = TshortcutAction;
    // Everything allowed: every key has its action.
    TshortcutInput all;
    all.paramsOnlineItem = all.paramsOfflineItem = all.audioMenu = all.audioOnlineItem = all.audioOfflineItem = true;
    all.portItem = all.errorItem = all.systemItem = all.hasActiveWindow = true;
    // Any caption other than the main window's lets Ctrl+W close the active window. One row sets
    // the main window's caption and expects None.
    all.activeCaption = "Audio-Sequenzen";
    struct Case {
        const char* what;
        Tkey key;
        std::function<void(TshortcutInput&)> change;
        A action;
        bool handled;
    };
    const auto none = [](TshortcutInput&) {};
    // Only the audio flags block the audio keys: with the parameter window open, Ctrl+A still
    // opens audio online.
    const Case cases[] = {
        {"Ctrl+P", Tkey::CtrlP, none, A::OpenParamsOnline, false},
        {"Ctrl+Q", Tkey::CtrlQ, none, A::OpenParamsOffline, false},
        {"Ctrl+P, item disabled", Tkey::CtrlP, [](auto& i) { i.paramsOnlineItem = false; }, A::None, false},
        {"Ctrl+Q, item disabled", Tkey::CtrlQ, [](auto& i) { i.paramsOfflineItem = false; }, A::None, false},
        {"Ctrl+P, parameter window open", Tkey::CtrlP, [](auto& i) { i.paramsVisible = true; }, A::None, false},
        {"Ctrl+Q, parameter window open", Tkey::CtrlQ, [](auto& i) { i.paramsVisible = true; }, A::None, false},
        {"Ctrl+P, PLUS parameter window open", Tkey::CtrlP, [](auto& i) { i.plusParamsVisible = true; }, A::None, false},
        {"Ctrl+A", Tkey::CtrlA, none, A::OpenAudioOnline, false},
        {"Ctrl+B", Tkey::CtrlB, none, A::OpenAudioOffline, false},
        {"Ctrl+A, menu disabled", Tkey::CtrlA, [](auto& i) { i.audioMenu = false; }, A::None, false},
        {"Ctrl+B, menu disabled", Tkey::CtrlB, [](auto& i) { i.audioMenu = false; }, A::None, false},
        {"Ctrl+A, item disabled", Tkey::CtrlA, [](auto& i) { i.audioOnlineItem = false; }, A::None, false},
        {"Ctrl+B, item disabled", Tkey::CtrlB, [](auto& i) { i.audioOfflineItem = false; }, A::None, false},
        {"Ctrl+A, audio window open, menu not yet updated", Tkey::CtrlA, [](auto& i) { i.audioVisible = true; }, A::None, false},
        {"Ctrl+A, parameter window open", Tkey::CtrlA, [](auto& i) { i.paramsVisible = true; }, A::OpenAudioOnline, false},
        {"Ctrl+C", Tkey::CtrlC, none, A::ChangePort, true},
        {"Ctrl+C, port dialog open", Tkey::CtrlC, [](auto& i) { i.portDialogVisible = true; }, A::None, true},
        {"Ctrl+E", Tkey::CtrlE, none, A::ShowErrors, true},
        {"Ctrl+E, error display open", Tkey::CtrlE, [](auto& i) { i.errorsVisible = true; }, A::None, true},
        {"Ctrl+H", Tkey::CtrlH, none, A::ShowSystem, true},
        {"Ctrl+H before the first activation", Tkey::CtrlH, [](auto& i) { i.systemItem = false; }, A::None, true},
        {"Ctrl+W", Tkey::CtrlW, none, A::CloseActive, true},
        {"Ctrl+W on the main window", Tkey::CtrlW, [](auto& i) { i.activeCaption = "ptConsole 4.21.54.0"; }, A::None, true},
        {"Ctrl+W, no active window", Tkey::CtrlW, [](auto& i) { i.hasActiveWindow = false; }, A::None, true},
    };
    for (const auto& c : cases) {
        TshortcutInput in = all;
        c.change(in);
        const Tshortcut s = ShortcutFor(c.key, in);
        EXPECT_EQ(s.action, c.action) << c.what;
        EXPECT_EQ(s.handled, c.handled) << c.what;
    }
}

// PressShortcut passes the allowed action to the callback while busy is set. It returns false
// without running anything if busy is already set or the key is not allowed.
TEST(MainRules, ShortcutWhileAnotherIsHandledIsIgnored) {
    TshortcutInput in;
    in.paramsOnlineItem = in.portItem = true;
    bool busy = false;
    std::vector<TshortcutAction> ran;
    // Starts true, so the check after the outer press proves the nested call really returned
    // false.
    bool nestedRan = true;
    // Ctrl+C opens the port dialog; Ctrl+P pressed while it is open does nothing.
    EXPECT_TRUE(PressShortcut(busy, Tkey::CtrlC, in, [&](TshortcutAction a) {
        ran.push_back(a);
        nestedRan = PressShortcut(busy, Tkey::CtrlP, in, [&](TshortcutAction b) { ran.push_back(b); });
    }));
    EXPECT_FALSE(nestedRan);
    EXPECT_EQ(ran, std::vector<TshortcutAction>{TshortcutAction::ChangePort});
    EXPECT_FALSE(busy);
    // paramsOfflineItem was never enabled in this input, so Ctrl+Q is refused and its callback
    // does not run.
    EXPECT_FALSE(PressShortcut(busy, Tkey::CtrlQ, in, [&](TshortcutAction b) { ran.push_back(b); })) << "not allowed";
    // An action that throws does not leave the handler blocked.
    EXPECT_THROW(PressShortcut(busy, Tkey::CtrlP, in, [](TshortcutAction) { throw std::runtime_error("x"); }),
                 std::runtime_error);
    // After the throw, busy must be clear again, or this press would be refused.
    EXPECT_TRUE(PressShortcut(busy, Tkey::CtrlP, in, [&](TshortcutAction b) { ran.push_back(b); }));
    EXPECT_EQ(ran.back(), TshortcutAction::OpenParamsOnline);
}

// LinuxVersionText builds the line from os-release text and a kernel release. PRETTY_NAME wins;
// otherwise NAME is joined with VERSION, or with VERSION_ID. Quotes are removed, backslash escapes
// resolved, and comments, carriage returns and lines without an equals sign skipped. In the last
// row, A, tab, B, escape comes out as A B. An empty file gives Linux, and an empty kernel gives a
// question mark.
TEST(MainRules, LinuxVersionLine) {
    struct Case { const char* what; const char* osRelease; const char* kernel; const char* line; };
    const Case cases[] = {
        {"Debian", "PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nNAME=\"Debian GNU/Linux\"\nVERSION_ID=\"12\"\n",
         "6.1.0-18-amd64", "Linux-Version: 6.1.0-18-amd64, Debian GNU/Linux 12 (bookworm)"},
        {"no PRETTY_NAME", "NAME=Fedora\nVERSION_ID=39\nVERSION=\"39 (Workstation Edition)\"\n", "6.5.6",
         "Linux-Version: 6.5.6, Fedora 39 (Workstation Edition)"},
        {"VERSION_ID only", "NAME='Alpine Linux'\nVERSION_ID=3.19.0\n", "6.6.7", "Linux-Version: 6.6.7, Alpine Linux 3.19.0"},
        {"escapes, comments and CR LF", "# comment\r\nPRETTY_NAME=\"Say \\\"hi\\\" \\$x\"\r\n", "5.10", "Linux-Version: 5.10, Say \"hi\" $x"},
        {"empty file", "", "6.1.0", "Linux-Version: 6.1.0, Linux"},
        {"garbage and control characters", "\x01\x02no equals sign\nPRETTY_NAME=\"A\tB\x1b\"\n", "", "Linux-Version: ?, A B"},
    };
    for (const auto& c : cases) EXPECT_EQ(LinuxVersionText(c.osRelease, c.kernel), c.line) << c.what;

    // This computer's line names its kernel, not the program's version.
    const std::string line = LinuxVersionLine();
    struct utsname u {};
    ASSERT_EQ(uname(&u), 0);
    EXPECT_EQ(line.rfind(std::string("Linux-Version: ") + u.release + ", ", 0), 0u) << line;
    EXPECT_EQ(line.find(PT_VERSION_STRING), std::string::npos) << line;
}
