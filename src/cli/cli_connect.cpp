#include "cli_connect.h"

#include <string>

#include "link/u_ports.h"
#include "params/u_px710.h"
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
    return "no unit answered on " + Com(port);
}

std::string SearchReason(const std::vector<int>& tried) {
    if (tried.empty()) return "no unit answered: no COM port was found to try";
    std::string list;
    for (int p : tried) list += (list.empty() ? "" : ", ") + Com(p);
    return "no unit answered (ports tried: " + list + ")";
}
}  // namespace

void AskText(Tproto& proto, int header, uint8_t command) {
    proto.ClearPayload();
    proto.RxTimeout = 500ms;
    proto.cmd = command;
    proto.Transceive(MODE_ASCII, header);
}

int OpenUnit(const TcliOptions& o, Tpx710& px, const char* command, std::ostream& err, int& port) {
    const std::string prefix = std::string("ptconsole-cli ") + command + ": ";
    const bool named = o.port >= 0;
    port = named ? o.port : Setting().ComPort;
    if (port == 0) {
        err << prefix << "the Bluetooth link (port 0) is not available on the command line\n";
        return 2;
    }
    std::string why;
    if (named) {
        const TportResult r = px.ConnectOnly(port, 0);
        if (r != TportResult::Found) why = PortReason(r, port);
    } else if (px.Connect(port, 0, true)) {
        port = Setting().ComPort;  // where the search found the unit
    } else {
        why = SearchReason(px.proto.PortsTried);
    }
    if (why.empty() && !px.dsp.Identify())
        why = px.dsp.TooOld ? "the unit on " + Com(port) + " needs a newer program build"
                            : "the unit on " + Com(port) + " did not identify itself";
    if (!why.empty()) {
        err << prefix << why << "\n";
        px.Disconnect();
        return 1;
    }
    return 0;
}

int FindUnit(const TcliOptions& o, Tpx710& px, const char* command, std::ostream& err) {
    int port = 0;
    if (int rc = OpenUnit(o, px, command, err, port)) return rc;
    if (!px.dsp.IsPlus && px.lic.ReadId()) {
        AskText(px.proto, HEADER_VERM, CMD_VERM);
        AskText(px.proto, HEADER_VERC, CMD_VERC);
        AskText(px.proto, HEADER_NVMM, CMD_NVMM);
    }
    return 0;
}
