// info: what the system-information window shows, for either generation,
// one "label: value" line per row.
#include <chrono>

#include "cli_commands.h"
#include "cli_connect.h"
#include "diag/u_rtc.h"
#include "diag/u_system_info.h"
#include "plus/u_px710_plus.h"
#include "session/u_clock_watch.h"
#include "shell/u_clock.h"
#include "shell/u_translate.h"

namespace {
// Each row's label goes through tr before it is printed, while the value is printed as it stands,
// giving one "label: value" line per row.
void Print(const std::vector<Tinfo_row>& rows, std::ostream& out) {
    for (const Tinfo_row& r : rows) out << tr(r.label.c_str()) << ": " << r.value << "\n";
}

// The real-time clock is asked only when the unit's lic side is connected. Otherwise the clock
// texts stay default-constructed, and the rows show no clock data beside the current wall-clock
// time.
std::vector<Tinfo_row> FirstGenerationRows(Tdevice_session& s) {
    Tclock_texts clock;
    TRTC& rtc = s.ClockWatch().Rtc();
    if (s.Px().lic.connected) {
        rtc.DetectPresence(true);
        // Fresh data is read only from a clock that reported itself present, but the reading is
        // taken in both cases.
        if (rtc.IsPresent(true)) rtc.UpdateData();
        const TrtcReading r = rtc.Reading();
        clock = {r.present, r.statusText, r.dateTimeText};
    }
    Tsystem_info info;
    return info.Rows(s.Px(), clock, std::chrono::system_clock::to_time_t(Clock().WallNow()));
}

// connected is set to true without a check. appRunning needs both DSPs to identify themselves and
// run their application. Because d2 is chained on d1, DSP 2 is not asked at all when DSP 1 fails.
std::vector<Tinfo_row> SecondGenerationRows(Tdevice_session& s) {
    Tpx710_plus& plus = s.Plus();
    const Tdsp& dsp = s.Px().dsp;
    Tplus_info_input in;
    in.connected = true;
    const bool d1 = plus.dsp1.Identify() && plus.dsp1.AppRunning;
    const bool d2 = d1 && plus.dsp2.Identify() && plus.dsp2.AppRunning;
    in.appRunning = d2;
    in.hwVersion = dsp.HwVersion;
    in.fwMajor = dsp.FwMajor;
    in.fwMinor = dsp.FwMinor;
    in.fwRevision = dsp.FwRevision;
    in.fwDate = dsp.FwDate;
    // The status block is read and merged only when both DSPs run.
    if (d2 && plus.dsp2.ReadStatus()) TakeDsp2Status(in, plus.dsp2.StatusBlock.data(), plus.dsp2.StatusBlock.size());
    return PlusInfoRows(in);
}
}  // namespace

// Extra arguments give exit code 2. With --offline the rows come from a fresh session with empty
// clock texts, and no unit is touched. Online, a nonzero result from FindUnit is returned
// unchanged. A PLUS unit takes the second-generation rows. Error states are requested only for a
// first-generation unit whose lic side is connected.
int CmdInfo(const TcliOptions& o, std::ostream& out, std::ostream& err) {
    if (!o.args.empty()) {
        err << "ptconsole-cli info: no arguments expected\n";
        return 2;
    }
    if (o.offline) {
        // What the window shows without a unit: the offline versions.
        Tdevice_session s;
        Tsystem_info info;
        Print(info.Rows(s.Px(), {}, std::chrono::system_clock::to_time_t(Clock().WallNow())), out);
        return 0;
    }
    Tdevice_session s;
    const auto flow = s.Begin("info");
    if (int rc = FindUnit(o, s, flow, "info", err)) return rc;
    if (s.Px().dsp.IsPlus) {
        Print(SecondGenerationRows(s), out);
        return 0;
    }
    if (s.Px().lic.connected) s.RequestErrorStates(flow, true);
    Print(FirstGenerationRows(s), out);
    return 0;
}
