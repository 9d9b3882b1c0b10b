/*
 * Turns a search for the unit from the command line into an exit code and, when it fails, one line
 * on err that says why. OpenUnit hands the session's FindUnit the port from --port, or -1 for the
 * search from the ComPort setting, and Reason picks the message from how the search ended. A named
 * port is explained by its own port result, and a search without one by the list of ports it
 * tried. FindUnit reads the versions only after OpenUnit returned 0.
 */
#include "cli_connect.h"

#include <string>

#include "link/u_ports.h"
#include "shell/u_setting.h"

namespace {
std::string Com(int port) { return "COM" + std::to_string(port); }

// Why the named port gave no unit.
std::string PortReason(TportResult r, int port) {
    switch (r) {
    case TportResult::Absent: return Com(port) + " does not exist (ptconsole-cli ports lists the ports)";
    case TportResult::Excluded: return Com(port) + " is excluded: a modem or radio link is never opened";
    case TportResult::Busy: return Com(port) + " is busy: another program holds it";
    case TportResult::NoAccess: return Com(port) + " cannot be opened: " + Ports().AccessHint(port);
    case TportResult::OpenFailed: return Com(port) + " could not be opened";
    case TportResult::Silent:
    case TportResult::Found: break;
    }
    // Silent and Found land here, as does any value the switch does not name; for port 7 the text
    // is "no unit answered on COM7".
    return "no unit answered on " + Com(port);
}

std::string SearchReason(const std::vector<int>& tried) {
    if (tried.empty()) return "no unit answered: no COM port was found to try";
    std::string list;
    // With tried {3, 5} the message reads "no unit answered (ports tried: COM3, COM5)"; an empty
    // list gets its own wording above.
    for (int p : tried) list += (list.empty() ? "" : ", ") + Com(p);
    return "no unit answered (ports tried: " + list + ")";
}

std::string Reason(const TfindResult& r, bool named) {
    switch (r.how) {
    case Tfind::Found: return std::string();
    case Tfind::PortUnusable: return PortReason(r.portResult, r.port);
    case Tfind::NoAnswer: return named ? PortReason(r.portResult, r.port) : SearchReason(r.tried);
    case Tfind::TooOld: return "the unit on " + Com(r.port) + " needs a newer program build";
    case Tfind::NotIdentified: break;
    }
    return "the unit on " + Com(r.port) + " did not identify itself";
}
}  // namespace

int OpenUnit(const TcliOptions& o, Tdevice_session& s, const Tdevice_session::Tflow& flow, const char* command,
             std::ostream& err, int& port) {
    const std::string prefix = std::string("ptconsole-cli ") + command + ": ";
    const bool named = o.port >= 0;
    // Port 0 is refused before any search, whether it came from --port 0 or from the ComPort
    // setting, and counts as bad usage (2), not as a failed operation (1).
    if ((named ? o.port : Setting().ComPort) == 0) {
        err << prefix << "the Bluetooth link (port 0) is not available on the command line\n";
        return 2;
    }
    const TfindResult r = s.FindUnit(flow, named ? o.port : -1);
    // port is set before the result is checked, so it holds r.port even when 1 is returned.
    port = r.port;
    if (r.Found()) return 0;
    err << prefix << Reason(r, named) << "\n";
    return 1;
}

int FindUnit(const TcliOptions& o, Tdevice_session& s, const Tdevice_session::Tflow& flow, const char* command,
             std::ostream& err) {
    int port = 0;
    if (int rc = OpenUnit(o, s, flow, command, err, port)) return rc;
    s.ReadVersions(flow);
    return 0;
}
