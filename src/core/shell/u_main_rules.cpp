/*
 * Computes main-window rules as pure functions of plain inputs: menu captions and enabling,
 * status-panel texts, the firmware check, clamped window placement and shortcut decisions.
 * PressShortcut wraps ShortcutFor with a busy flag that the caller keeps between key presses.
 * LinuxVersionLine reads an os-release file and uname, then formats them through LinuxVersionText,
 * which parses the text with a few local string helpers.
 */
#include "shell/u_main_rules.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <sys/utsname.h>

#include "shell/u_translate.h"

TmenuState ComputeMenus(const TmenuInput& in) {
    TmenuState m;
    // With no unit, or when the user stays offline, the captions name the form instead of the
    // device.
    const bool formSide = !in.connected || in.stayOffline;
    m.readCaption = formSide ? tr("&Auslesen (Formular -> Datei)") : tr("&Auslesen (walkbeacon -> Datei)");
    m.transferCaption = formSide ? tr("&Transferieren (Datei -> Formular)") : tr("&Transferieren (Datei -> walkbeacon)");
    m.level = in.connected;
    m.paramsMenu = !in.paraVisible;
    m.audioMenu = !in.audioVisible;
    m.paramsOnline = m.audioOnline = in.connected && !in.stayOffline;
    m.paramsOffline = m.audioOffline = !m.paramsOnline;
    // A connected second-generation unit enables all four transfer items at once and returns
    // early, so offlineSettingsTouched stays false and that item keeps its state.
    if (in.connected && in.isPlus) {
        m.config = m.all = m.parasOnly = m.soundsOnly = true;
        return m;
    }
    const bool offline = !in.connected;
    // Otherwise known versions enable everything; offline, each item needs its windows. Example:
    // offline with only the parameter window visible gives config and parasOnly true, all and
    // soundsOnly false.
    m.config = in.known || (offline && (in.paraVisible || in.audioVisible));
    m.all = in.known || (offline && in.paraVisible && in.audioVisible);
    m.parasOnly = in.known || (offline && in.paraVisible);
    m.soundsOnly = in.known || (offline && in.audioVisible);
    m.offlineSettings = !(in.paraVisible || in.audioVisible);
    m.offlineSettingsTouched = true;
    return m;
}

std::string DeviceText(bool connected, bool isPlus, const TplusStatus& s) {
    if (!connected) return tr("Gerät: ?");
    if (!isPlus) return tr("Gerät: PX710");
    std::string hw;
    // Tested before 255, so a version of 255 still shows "(?.?)" when one processor did not
    // answer. Otherwise tens and units: 23 gives " 2.3".
    if (s.hwVersion == 0 || !s.bothPresent) hw = " (?.?)";
    else if (s.hwVersion == 255) hw = " (--)";
    else hw = " " + std::to_string(s.hwVersion / 10) + "." + std::to_string(s.hwVersion % 10);
    return tr("Gerät: PX710-PLUS") + hw;
}

std::string OperatingStateText(bool connected, bool isPlus, int state) {
    if (!connected || !isPlus) return std::string();
    static const char* const names[] = {"OP-Init", "OP-P", "OP-PR", "OP-PRB", "OP-RG", "OP-RGB"};
    // Indexes 0 to 5 pick a name; -1 and anything above 5 give "?".
    return state >= 0 && state <= 5 ? names[state] : "?";
}

std::string PortPanelText(int comPort) { return comPort == 0 ? tr("Bluetooth") : "COM" + std::to_string(comPort); }

std::string BluetoothPanelText(int comPort, int btState) {
    // Only port 0 means Bluetooth; state 0 and unknown states give an empty panel.
    if (comPort != 0) return std::string();
    switch (btState) {
    case 1: return tr("keine Bluetooth-Hardware vorhanden");
    case 2: return tr("mit Bluetooth-Modul verbunden");
    case 3: return tr("Verbindungs-Aufnahme zum Bluetooth-Modul...");
    case 4: return tr("suche Bluetooth-Modul...");
    default: return std::string();
    }
}

bool CheckFirmwareCompatible(int mainMinor, int mainKnr, int build, bool forFlashing) {
    // Unreadable minor fails, minor below 10 always passes. Example: KNr 500 and build 500 pass
    // for use but fail for flashing, which needs KNr strictly below build.
    if (mainMinor < 0) return false;
    if (mainMinor < 10) return true;
    return forFlashing ? mainKnr < build : build >= mainKnr;
}

Trect PlaceAttached(const Trect& main, Trect c) {
    // Shrunk first to keep margins of 10 at the sides, 50 at the top and 40 at the bottom; the
    // std::max keeps the upper bound not below the lower one, as std::clamp requires. Example:
    // main 1000×700 at 0,0 and child width 1200 give width 980 and left 10.
    c.width = std::min(c.width, main.width - 20);
    c.height = std::min(c.height, main.height - 90);
    c.left = std::clamp(c.left, main.left + 10, std::max(main.left + 10, main.left + main.width - c.width - 10));
    c.top = std::clamp(c.top, main.top + 50, std::max(main.top + 50, main.top + main.height - c.height - 40));
    return c;
}

int MinMainWidth(int widestAttached) { return std::max(widestAttached + 20, 937); }

int MinMainHeight(int tallestAttached) { return std::max(tallestAttached, 600); }

int FitLeft(const Trect& main, int width, int x) {
    const int lo = main.left, hi = std::max(lo, main.left + main.width - width);
    // x is relative to the main window; a window wider than the main one is pinned to its left
    // edge.
    return std::clamp(main.left + x, lo, hi);
}

int FitTop(const Trect& main, int height, int minOffset, int y, int bottomMargin, int captionHeight) {
    // The lower bound skips the caption and minOffset, and the std::max again keeps clamp's bounds
    // in order.
    const int lo = main.top + captionHeight + minOffset;
    const int hi = std::max(lo, main.top + main.height - bottomMargin - height);
    return std::clamp(main.top + y, lo, hi);
}

std::string TooOldText() {
    return tr("Gerät kann mit dieser ptConsole-Version nicht parametriert werden.") + "\n" +
           tr("Bitte aktuellen ptConsole anfordern.");
}

Tshortcut ShortcutFor(Tkey key, const TshortcutInput& in) {
    using A = TshortcutAction;
    // A parameter window of either generation is one window: never a second one beside it.
    const bool paramsOpen = in.paramsVisible || in.plusParamsVisible;
    switch (key) {
    // The handled flag is fixed per key: Ctrl+C, E, H and W are consumed even when no action is
    // allowed, while P, Q, A and B pass on.
    case Tkey::CtrlP: return {in.paramsOnlineItem && !paramsOpen ? A::OpenParamsOnline : A::None, false};
    case Tkey::CtrlQ: return {in.paramsOfflineItem && !paramsOpen ? A::OpenParamsOffline : A::None, false};
    case Tkey::CtrlA: return {in.audioMenu && in.audioOnlineItem && !in.audioVisible ? A::OpenAudioOnline : A::None, false};
    case Tkey::CtrlB: return {in.audioMenu && in.audioOfflineItem && !in.audioVisible ? A::OpenAudioOffline : A::None, false};
    case Tkey::CtrlC: return {in.portItem && !in.portDialogVisible ? A::ChangePort : A::None, true};
    case Tkey::CtrlE: return {in.errorItem && !in.errorsVisible ? A::ShowErrors : A::None, true};
    case Tkey::CtrlH: return {in.systemItem ? A::ShowSystem : A::None, true};
    case Tkey::CtrlW:
        // A window whose caption contains "ptConsole" is never closed by Ctrl+W.
        return {in.hasActiveWindow && in.activeCaption.find("ptConsole") == std::string::npos ? A::CloseActive : A::None,
                true};
    }
    // Reached only for a key value outside the enum: no action, not handled.
    return {};
}

bool PressShortcut(bool& busy, Tkey key, const TshortcutInput& in, const std::function<void(TshortcutAction)>& run) {
    if (busy) return false;
    const Tshortcut s = ShortcutFor(key, in);
    if (s.action == TshortcutAction::None) return false;
    // Sets busy before run and clears it in the destructor, so the flag is reset even when run
    // throws; a key arriving during run's own event loop returns false above.
    struct Tbusy {
        bool& flag;
        explicit Tbusy(bool& f) : flag(f) { flag = true; }
        ~Tbusy() { flag = false; }
    } guard(busy);
    run(s.action);
    return true;
}

namespace {

// One value of an os-release line: unquoted, or in double quotes with the
// backslash escapes of the shell, or in single quotes taken as they are.
std::string OsReleaseValue(const std::string& raw) {
    std::string v;
    if (raw.size() >= 2 && raw.front() == '"' && raw.back() == '"') {
        for (size_t i = 1; i + 1 < raw.size(); ++i) {
            // A backslash takes the next character literally, except just before the closing
            // quote, where it is kept. Example: "a\"b" in quotes gives a"b.
            if (raw[i] == '\\' && i + 2 < raw.size()) ++i;
            v += raw[i];
        }
        return v;
    }
    if (raw.size() >= 2 && raw.front() == '\'' && raw.back() == '\'') return raw.substr(1, raw.size() - 2);
    return raw;
}

std::string Trim(const std::string& s) {
    const size_t a = s.find_first_not_of(" \t\r");
    if (a == std::string::npos) return std::string();
    return s.substr(a, s.find_last_not_of(" \t\r") - a + 1);
}

// Control characters from a damaged file must not break the log line.
std::string Printable(const std::string& s) {
    std::string out;
    // Control characters and DEL become spaces, so the result stays on one log line.
    for (unsigned char c : s) out += c < 0x20 || c == 0x7f ? ' ' : static_cast<char>(c);
    return Trim(out);
}

}  // namespace

std::string LinuxVersionText(const std::string& osRelease, const std::string& kernelRelease) {
    std::string pretty, name, version;
    std::istringstream in(osRelease);
    std::string line;
    while (std::getline(in, line)) {
        line = Trim(line);
        if (line.empty() || line[0] == '#') continue;
        const size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        const std::string key = line.substr(0, eq);
        const std::string value = Printable(OsReleaseValue(line.substr(eq + 1)));
        // The key is not trimmed, so "NAME =x" matches nothing.
        if (key == "PRETTY_NAME") pretty = value;
        else if (key == "NAME") name = value;
        else if (key == "VERSION" || (key == "VERSION_ID" && version.empty())) version = value;
    }
    std::string system = pretty;
    if (system.empty()) system = Trim(name + " " + version);
    if (system.empty()) system = "Linux";  // the default NAME of an os-release without one
    const std::string kernel = Printable(kernelRelease);
    return "Linux-Version: " + (kernel.empty() ? std::string("?") : kernel) + ", " + system;
}

std::string LinuxVersionLine() {
    std::string text;
    for (const char* path : {"/etc/os-release", "/usr/lib/os-release"}) {
        std::ifstream f(path, std::ios::binary);
        if (!f) continue;
        std::ostringstream ss;
        ss << f.rdbuf();
        // Only the first readable file is used, capped at 64 KiB.
        text = ss.str().substr(0, 64 * 1024);
        break;
    }
    struct utsname u {};
    // A failing uname leaves the kernel empty, shown as "?".
    const std::string kernel = ::uname(&u) == 0 ? std::string(u.release) : std::string();
    return LinuxVersionText(text, kernel);
}
