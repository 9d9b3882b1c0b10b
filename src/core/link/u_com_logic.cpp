#include "link/u_com_logic.h"

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "link/u_ports.h"
#include "link/u_rs232.h"
#include "shell/u_translate.h"

namespace {

TportChoice SerialChoice(int port, int currentPort, bool linkOpen, Tpresence presence) {
    TportChoice c;
    c.port = port;
    c.caption = "COM" + std::to_string(port);
    const bool busy = presence != Tpresence::Present;
    if (port == currentPort) {
        // Our own open link makes the port look busy; it is still the one in use.
        c.checked = c.enabled = linkOpen || !busy;
    } else {
        c.enabled = !busy;
    }
    if (presence == Tpresence::NoAccess) c.hint = Ports().AccessHint(port);
    return c;
}

}  // namespace

std::vector<TportChoice> BuildPortChoices(int currentPort, bool linkOpen, bool radioPresent) {
    std::vector<TportChoice> out;
    // The list shows the devices present now, not those of the program start.
    Ports().Refresh();
    for (int port = 1; port <= MAX_COM_PORT; ++port) {
        if (Ports().IsExcludedPort(port)) continue;
        // One probe gives both answers of PortExists and tells no access from busy.
        const Tpresence presence = Ports().Probe(port);
        if (presence == Tpresence::Absent) continue;
        out.push_back(SerialChoice(port, currentPort, linkOpen, presence));
    }
    TportChoice bt;
    bt.port = 0;
    bt.caption = "Bluetooth";
    bt.enabled = radioPresent;
    bt.checked = currentPort == 0;
    out.push_back(bt);
    return out;
}

bool BluetoothRadioPresent(const std::string& sysRoot) {
    namespace fs = std::filesystem;
    std::error_code ec;
    for (fs::directory_iterator it(fs::path(sysRoot) / "class/bluetooth", ec), end; !ec && it != end; it.increment(ec)) {
        if (it->path().filename().string().rfind("hci", 0) == 0) return true;
    }
    return false;
}

std::string SerialPortStateText(int port, int openError) {
    if (openError == 0) return {};
    const std::string com = "COM" + std::to_string(port) + ": ";
    switch (openError) {
    case EBUSY: return com + tr("belegt (von einem anderen Programm geöffnet)");
    case EACCES:
    case EPERM: return com + tr("kein Zugriff (fehlende Berechtigung)");
    case ENOENT:
    case ENODEV:
    case ENXIO: return com + tr("nicht vorhanden");
    default: return com + tr("kann nicht geöffnet werden");
    }
}
