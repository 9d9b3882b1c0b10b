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
    // Choosing the number and writing the entry happen under one hold of the
    // ports.ini lock, so two simulators never pick the same number. The entry
    // of a simulator that was killed (its terminal is gone) is taken over: a
    // restarted simulator comes back under the number the program waits on.
    if (run.com == 0) {
        run.com = RegisterFreePort(iniPath, pty.SlavePath(), PORT_NAME, true);
        if (run.com == 0) {
            error = "no free COM number in " + iniPath;
            return false;
        }
    } else if (!RegisterPort(iniPath, run.com, pty.SlavePath(), PORT_NAME)) {
        error = "cannot register COM" + std::to_string(run.com) + " in " + iniPath;
        return false;
    }
    registered = true;
    return true;
}

void Tserver::Unregister() {
    // Only our own entry: another simulator may have taken the number since.
    if (registered) UnregisterPort(iniPath, run.com, pty.SlavePath());
    registered = false;
}
