// identify: the search of the program start, then everything the unit tells
// about itself, one "key: value" per line.
#include "cli_commands.h"
#include "cli_connect.h"
#include "plus/u_px710_plus.h"

namespace {
void Line(std::ostream& out, const std::string& key, const std::string& value) { out << key << ": " << value << "\n"; }

// For a PX710, versions are always requested, but the VAM text and the error states only when the
// controller is connected. Error states that were not received print as "?".
void PrintFirstGeneration(Tdevice_session& s, const Tdevice_session::Tflow& flow, std::ostream& out) {
    Tpx710& px = s.Px();
    const Tproto& p = px.proto;
    s.ReadVersions(flow);
    if (px.lic.connected) {
        s.AskText(flow, HEADER_VAM, CMD_VAM);
        s.RequestErrorStates(flow, true);
    }
    Line(out, "controller", px.lic.connected ? "connected" : "not connected");
    if (px.lic.connected) Line(out, "controller id", std::to_string(px.lic.Id));
    Line(out, "main version", p.m_sVersionMain);
    Line(out, "co version", p.m_sVersionCo);
    Line(out, "boot loader version", p.m_sVersionBootloader);
    Line(out, "hardware IO", p.m_sHwIO);
    Line(out, "hardware PSU", p.m_sHwPSU);
    Line(out, "hardware DSP", p.m_sHwDSP);
    Line(out, "hardware MB", p.m_sHwMB);
    Line(out, "hardware S", p.m_sHwS);
    Line(out, "error state main", p.MainErrorStateReceived ? p.m_sErrorCodeMain : "?");
    Line(out, "error state co", p.CoErrorStateReceived ? p.m_sErrorCodeCo : "?");
}

// When present is false, only one "not present" line is printed. "Boot mode yes" means the
// application is not running.
void PrintDsp(const std::string& name, const Tproto_dsp& d, bool present, std::ostream& out) {
    if (!present) {
        Line(out, name, "not present");
        return;
    }
    Line(out, name + " version", std::to_string(d.Version));
    Line(out, name + " boot mode", d.AppRunning ? "no" : "yes");
    Line(out, name + " firmware", std::to_string(d.FwMajor) + "." + std::to_string(d.FwMinor) + "." +
                                      std::to_string(d.FwRevision));
    Line(out, name + " firmware date", d.FwDate);
}

void PrintSecondGeneration(Tdevice_session& s, std::ostream& out) {
    Tpx710_plus& plus = s.Plus();
    const Tdsp& dsp = s.Px().dsp;
    Line(out, "firmware major", std::to_string(dsp.FwMajor));
    Line(out, "firmware minor", std::to_string(dsp.FwMinor));
    Line(out, "firmware revision", std::to_string(dsp.FwRevision));
    Line(out, "firmware date", dsp.FwDate);
    // HwVersion holds the version times ten: 255 prints "--", 0 prints "?.?", and 23 prints "2.3".
    const std::string hw = dsp.HwVersion == 255 ? "--"
                           : dsp.HwVersion == 0 ? "?.?"
                                                : std::to_string(dsp.HwVersion / 10) + "." + std::to_string(dsp.HwVersion % 10);
    Line(out, "hardware version", hw);
    Line(out, "minimum program build", std::to_string(dsp.MinProgramBuild));
    PrintDsp("dsp1", plus.dsp1, plus.dsp1.Identify(), out);
    // DSP 2 is identified only when DSP 1 runs its application; otherwise it is reported as not
    // present.
    PrintDsp("dsp2", plus.dsp2, plus.dsp1.AppRunning && plus.dsp2.Identify(), out);
}
}  // namespace

// Any argument is refused with exit code 2. OpenUnit fills the port, which is printed with a COM
// prefix, and the generation then picks the rest of the output.
int CmdIdentify(const TcliOptions& o, std::ostream& out, std::ostream& err) {
    if (!o.args.empty()) {
        err << "ptconsole-cli identify: no arguments expected\n";
        return 2;
    }
    Tdevice_session s;
    const auto flow = s.Begin("identify");
    int port = 0;
    if (int rc = OpenUnit(o, s, flow, "identify", err, port)) return rc;
    const Tdsp& dsp = s.Px().dsp;
    Line(out, "port", "COM" + std::to_string(port));
    Line(out, "generation", dsp.IsPlus ? "PX710-PLUS" : "PX710");
    Line(out, "dsp version", std::to_string(dsp.Version));
    Line(out, "dsp boot mode", dsp.BootMode ? "yes" : "no");
    // A PX710-PLUS reports its firmware and both DSPs; a PX710 reports its controller, versions,
    // hardware and error states.
    if (dsp.IsPlus) PrintSecondGeneration(s, out);
    else PrintFirstGeneration(s, flow, out);
    return 0;
}
