#include "shell/u_main_rules.h"

#include <algorithm>

#include "shell/u_translate.h"

TmenuState ComputeMenus(const TmenuInput& in) {
    TmenuState m;
    const bool formSide = !in.connected || in.stayOffline;
    m.readCaption = formSide ? tr("&Auslesen (Formular -> Datei)") : tr("&Auslesen (walkbeacon -> Datei)");
    m.transferCaption = formSide ? tr("&Transferieren (Datei -> Formular)") : tr("&Transferieren (Datei -> walkbeacon)");
    m.level = in.connected;
    m.paramsMenu = !in.paraVisible;
    m.audioMenu = !in.audioVisible;
    m.paramsOnline = m.audioOnline = in.connected && !in.stayOffline;
    m.paramsOffline = m.audioOffline = !m.paramsOnline;
    if (in.connected && in.isPlus) {
        m.config = m.all = m.parasOnly = m.soundsOnly = true;
        return m;
    }
    const bool offline = !in.connected;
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
    if (s.hwVersion == 0 || !s.bothPresent) hw = " (?.?)";
    else if (s.hwVersion == 255) hw = " (--)";
    else hw = " " + std::to_string(s.hwVersion / 10) + "." + std::to_string(s.hwVersion % 10);
    return tr("Gerät: PX710-PLUS") + hw;
}

std::string OperatingStateText(bool connected, bool isPlus, int state) {
    if (!connected || !isPlus) return std::string();
    static const char* const names[] = {"OP-Init", "OP-P", "OP-PR", "OP-PRB", "OP-RG", "OP-RGB"};
    return state >= 0 && state <= 5 ? names[state] : "?";
}

std::string PortPanelText(int comPort) { return comPort == 0 ? tr("Bluetooth") : "COM" + std::to_string(comPort); }

std::string BluetoothPanelText(int comPort, int btState) {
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
    if (mainMinor < 0) return false;
    if (mainMinor < 10) return true;
    return forFlashing ? mainKnr < build : build >= mainKnr;
}

Trect PlaceAttached(const Trect& main, Trect c) {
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
    return std::clamp(main.left + x, lo, hi);
}

int FitTop(const Trect& main, int height, int minOffset, int y, int bottomMargin, int captionHeight) {
    const int lo = main.top + captionHeight + minOffset;
    const int hi = std::max(lo, main.top + main.height - bottomMargin - height);
    return std::clamp(main.top + y, lo, hi);
}

std::string TooOldText() {
    return tr("Gerät kann mit dieser ptConsole-Version nicht parametriert werden.") + "\n" +
           tr("Bitte aktuellen ptConsole anfordern.");
}
