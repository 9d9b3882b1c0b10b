// identify: the search of the program start, then everything the unit tells
// about itself, one "key: value" per line.
#include <memory>

#include "cli_commands.h"
#include "cli_connect.h"
#include "shell/u_misc.h"
#include "params/u_px710.h"
#include "plus/u_px710_plus.h"
#include "shell/u_setting.h"

namespace {
void Line(std::ostream& out, const std::string& key, const std::string& value) { out << key << ": " << value << "\n"; }

void PrintFirstGeneration(Tpx710& px, std::ostream& out) {
    Tproto& p = px.proto;
    px.lic.ReadId();
    if (px.lic.connected) {
        AskText(p, HEADER_VERM, CMD_VERM);
        AskText(p, HEADER_VERC, CMD_VERC);
        AskText(p, HEADER_VAM, CMD_VAM);
        AskText(p, HEADER_NVMM, CMD_NVMM);
        AskText(p, HEADER_STME, CMD_STME);
        AskText(p, HEADER_STCE, CMD_STCE);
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

void PrintSecondGeneration(Tpx710& px, std::ostream& out) {
    Tpx710_plus plus(px.proto);
    const Tdsp& dsp = px.dsp;
    Line(out, "firmware major", std::to_string(dsp.FwMajor));
    Line(out, "firmware minor", std::to_string(dsp.FwMinor));
    Line(out, "firmware revision", std::to_string(dsp.FwRevision));
    Line(out, "firmware date", dsp.FwDate);
    const std::string hw = dsp.HwVersion == 255 ? "--"
                           : dsp.HwVersion == 0 ? "?.?"
                                                : std::to_string(dsp.HwVersion / 10) + "." + std::to_string(dsp.HwVersion % 10);
    Line(out, "hardware version", hw);
    Line(out, "minimum program build", std::to_string(dsp.MinProgramBuild));
    PrintDsp("dsp1", plus.dsp1, plus.dsp1.Identify(), out);
    PrintDsp("dsp2", plus.dsp2, plus.dsp1.AppRunning && plus.dsp2.Identify(), out);
}
}  // namespace

int CmdIdentify(const TcliOptions& o, std::ostream& out, std::ostream& err) {
    if (!o.args.empty()) {
        err << "ptconsole-cli identify: no arguments expected\n";
        return 2;
    }
    auto px = std::make_unique<Tpx710>();
    int port = 0;
    if (int rc = OpenUnit(o, *px, "identify", err, port)) return rc;
    Line(out, "port", "COM" + std::to_string(port));
    Line(out, "generation", px->dsp.IsPlus ? "PX710-PLUS" : "PX710");
    Line(out, "dsp version", std::to_string(px->dsp.Version));
    Line(out, "dsp boot mode", px->dsp.BootMode ? "yes" : "no");
    if (px->dsp.IsPlus) PrintSecondGeneration(*px, out);
    else PrintFirstGeneration(*px, out);
    px->Disconnect();
    return 0;
}
