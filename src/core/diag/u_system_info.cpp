/*
 * Builds the label/value rows of both system-information windows from the unit's state. For the
 * first generation, Rows reads the firmware, hardware and access texts from the unit. When the LIC
 * or DSP link is down, it falls back to "?" or to the stored offline versions, and it takes the
 * clock rows ready-made from Tclock_texts. For the second generation, TakeDsp2Status fills the
 * clock fields of a Tplus_info_input from DSP 2's status block, and PlusInfoRows turns that input
 * into six rows. Tsystem_info's only state, dspLogged, limits the DSP firmware log to once per
 * connection until ResetConnection clears it.
 */
#include "diag/u_system_info.h"

#include <cstdio>

#include "diag/u_rtc.h"
#include "params/u_px710.h"
#include "shell/u_access.h"
#include "shell/u_logger.h"
#include "shell/u_setting.h"
#include "shell/u_translate.h"

namespace {
const std::string UNKNOWN = "?";

std::string Two(int v) {
    char b[8];
    // The value is taken modulo 100 so every result fits two digits; 2026 gives "26".
    std::snprintf(b, sizeof b, "%02d", v % 100);
    return b;
}
}  // namespace

std::string DspFirmwareText(bool bootLoader, int firmware) {
    return (bootLoader ? "B" : "") + std::to_string(firmware);
}

std::string PcTimeText(std::time_t t) {
    std::tm local{};
    // tm_mon counts from 0 and tm_year from 1900, hence the + 1 and the % 100.
    localtime_r(&t, &local);
    return Two(local.tm_mday) + "." + Two(local.tm_mon + 1) + "." + Two(local.tm_year % 100) + " " + Two(local.tm_hour) +
           ":" + Two(local.tm_min);
}

bool Tsystem_info::ClockControlsEnabled(const Tpx710& px, const Tclock_texts& clock) {
    return clock.present && px.IsConnected();
}

std::vector<Tinfo_row> Tsystem_info::Rows(const Tpx710& px, const Tclock_texts& clock, std::time_t now) {
    const bool lic = px.lic.connected;
    const bool dsp = px.dsp.connected;
    const std::string dspText = DspFirmwareText(px.dsp.BootMode, px.dsp.Version);
    // Logs on the first refresh that finds the DSP connected; later refreshes skip the log until
    // ResetConnection clears the flag.
    if (dsp && !dspLogged) {
        dspLogged = true;
        Log("Firmware DSP: " + dspText);
    }
    // Rows that only a connected LIC can answer read "?" otherwise.
    auto licOr = [lic](const std::string& v) { return lic ? v : UNKNOWN; };
    // Offline, the firmware rows show the stored versions prefixed "O: " instead of "?".
    std::vector<Tinfo_row> rows = {
        {N_("Firmware Main"), lic ? px.proto.GetFirmwareVersion(1) : "O: " + Setting().OfflineMain},
        {N_("Firmware Co"), lic ? px.proto.GetFirmwareVersion(0) : "O: " + Setting().OfflineCo},
        {N_("Firmware DSP"), dsp ? dspText : "O: " + std::to_string(px.GetDspVersion())},
    };
    // Each label is paired with the index passed to GetHardwareInfo. These five rows, the three
    // firmware rows and the four rows after them make twelve.
    const std::pair<const char*, int> hardware[] = {
        {N_("Hardware IO"), 0}, {N_("Hardware PSU"), 4}, {N_("Hardware DSP"), 8}, {N_("Hardware MB"), 12}, {N_("Hardware S"), 16}};
    for (const auto& [label, index] : hardware) rows.push_back({label, licOr(px.proto.GetHardwareInfo(index))});
    rows.push_back({N_("walkbeacon-Zugriff"), licOr(Access().GetRoleName())});
    rows.push_back({N_("RTC-Status"), licOr(clock.status)});
    rows.push_back({N_("RTC-Zeit"), licOr(clock.time)});
    rows.push_back({N_("PC-Zeit"), PcTimeText(now)});
    return rows;
}

void TakeDsp2Status(Tplus_info_input& in, const uint8_t* status, size_t size) {
    const TplusClock c = DecodePlusClock(status, size);
    in.clockPresent = c.present;
    // Without a clock, the date fields of in keep their earlier values; PlusInfoRows then shows
    // "?" in their place.
    if (!c.present) return;
    in.year = c.time.year - 2000;
    in.month = c.time.month;
    in.day = c.time.day;
    in.hour = c.time.hour;
    in.minute = c.time.minute;
    in.second = c.time.second;
    // Adding 60 back restores the raw byte 111 that DecodePlusClock shifted.
    in.temperatureByte = static_cast<uint8_t>(c.temperature + 60);
}

std::vector<Tinfo_row> PlusInfoRows(const Tplus_info_input& in) {
    const bool c = in.connected;
    const bool clock = c && in.clockPresent;
    auto when = [](bool ok, const std::string& v) { return ok ? v : UNKNOWN; };
    // Outside the applications, only the bootloader state is shown.
    if (!in.appRunning) {
        return {{N_("Hardware"), c ? "PX710-PLUS (?.?)" : UNKNOWN},
                {N_("FW-Version"), c ? "Bootloader" : UNKNOWN},
                {N_("FW-Rev"), UNKNOWN},
                {N_("FW-Datum"), UNKNOWN},
                {N_("CPU-Temp"), UNKNOWN},
                {N_("RTC-Zeit"), UNKNOWN}};
    }
    std::string hw = "PX710-PLUS";
    // 0 and 255 get their own markers; any other value splits into tens and units, so 23 gives "
    // 2.3".
    if (in.hwVersion == 0) hw += " (?.?)";
    else if (in.hwVersion == 255) hw += " (--)";
    else hw += " " + std::to_string(in.hwVersion / 10) + "." + std::to_string(in.hwVersion % 10);
    return {{N_("Hardware"), when(c, hw)},
            {N_("FW-Version"), when(c, std::to_string(in.fwMajor) + "." + std::to_string(in.fwMinor))},
            {N_("FW-Rev"), when(c, std::to_string(in.fwRevision))},
            {N_("FW-Datum"), when(c, in.fwDate)},
            {N_("CPU-Temp"), when(clock, std::to_string(int{in.temperatureByte} - 60) + " °C")},
            {N_("RTC-Zeit"), when(clock, Two(in.day) + "." + Two(in.month) + "." + std::to_string(2000 + in.year) + " " +
                                         Two(in.hour) + ":" + Two(in.minute) + ":" + Two(in.second))}};
}
