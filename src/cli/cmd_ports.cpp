// ptconsole-cli ports: the COM numbers of this computer, their devices and
// whether this program could open them now.
#include <algorithm>
#include <string>
#include <vector>

#include "cli_commands.h"
#include "link/u_ports.h"

namespace {

// Excluded ports are not opened: opening an rfcomm node dials the radio.
std::string State(const Tports& ports, int port) {
    if (ports.IsExcludedPort(port)) return "excluded";
    switch (ports.Probe(port)) {
    case Tpresence::Present: return "present";
    case Tpresence::Busy: return "busy";
    case Tpresence::NoAccess: return "no access";
    default: return "absent";
    }
}

std::string Pad(const std::string& s, size_t width) { return s + std::string(width > s.size() ? width - s.size() : 0, ' '); }

}  // namespace

int CmdPorts(const TcliOptions&, std::ostream& out, std::ostream& err) {
    Tports& ports = Ports();
    ports.Refresh();
    const auto& devices = ports.Devices();
    if (devices.empty()) {
        err << "ptconsole-cli ports: no serial ports (" << ports.IniPath() << ")\n";
        return 0;
    }
    size_t wCom = 0, wDev = 0, wName = 0;
    for (const auto& d : devices) {
        wCom = std::max(wCom, 3 + std::to_string(d.port).size());
        wDev = std::max(wDev, d.device.size());
        wName = std::max(wName, d.name.size());
    }
    for (const auto& d : devices) {
        std::string state = State(ports, d.port);
        out << Pad("COM" + std::to_string(d.port), wCom) << "  " << Pad(d.device, wDev) << "  " << Pad(d.name, wName)
            << "  " << state << "\n";
        if (state == "no access") out << "  " << ports.AccessHint(d.port) << "\n";
    }
    return 0;
}
