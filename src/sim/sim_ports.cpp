// The simulator's entry in ports.ini, so the program finds it as a COM port.
#include <cstdlib>

#include "sim_server.h"
#include "link/u_portsini.h"
#include "link/u_ports.h"

namespace {

const char* const PORT_NAME = "walkbeacon-Simulator";

std::string DataHome(const std::string& given) {
    if (!given.empty()) return given;
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && *xdg) return xdg;
    const char* home = std::getenv("HOME");
    if (home && *home) return std::string(home) + "/.local/share";
    return {};
}

int LowestFree(const std::string& iniPath) {
    Tinifile ini;
    {
        TportsLock lock(iniPath);
        if (!lock.Held() || !LoadPortsIni(iniPath, ini)) return 0;
    }
    const std::vector<bool> used = UsedNumbers(ini);
    for (int n = 1; n < static_cast<int>(used.size()); ++n)
        if (!used[static_cast<size_t>(n)]) return n;
    return 0;
}

std::string RegisteredDevice(const std::string& iniPath, int port) {
    Tinifile ini;
    TportsLock lock(iniPath);
    if (!lock.Held() || !LoadPortsIni(iniPath, ini)) return {};
    return ini.ReadString(ComSectionName(port), "Device", "");
}

}  // namespace

bool Tserver::Register(std::string& error) {
    const std::string home = DataHome(run.dataHome);
    if (home.empty()) {
        error = "no data home: give --data-home or set XDG_DATA_HOME or HOME";
        return false;
    }
    iniPath = home + "/Brivoran/ptConsole/ports.ini";
    if (!MakeFolders(home + "/Brivoran/ptConsole")) {
        error = "cannot create the data folder below " + home;
        return false;
    }
    const bool chosen = run.com == 0;
    // Two simulators choosing at the same moment may pick the same number:
    // read back, and choose again when the other one won.
    for (int attempt = 0; attempt < 8; ++attempt) {
        if (chosen) run.com = LowestFree(iniPath);
        if (run.com == 0) {
            error = "no free COM number in " + iniPath;
            return false;
        }
        if (!RegisterPort(iniPath, run.com, pty.SlavePath(), PORT_NAME)) {
            error = "cannot register COM" + std::to_string(run.com) + " in " + iniPath;
            return false;
        }
        registered = true;
        if (!chosen || RegisteredDevice(iniPath, run.com) == pty.SlavePath()) return true;
    }
    error = "no stable COM number in " + iniPath;
    return false;
}

void Tserver::Unregister() {
    // Only our own entry: another simulator may have taken the number since.
    if (registered && RegisteredDevice(iniPath, run.com) == pty.SlavePath()) UnregisterPort(iniPath, run.com);
    registered = false;
}
