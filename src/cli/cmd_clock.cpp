/*
 * Shows the unit's clock beside the computer's clock, and sets the unit's clock first when asked.
 * ParseArgs fills a Trequest. CmdClock then rejects --offline and, for a set, requires a login
 * before any unit is searched. The new time is written through the RTC on a PX710 or through
 * SetDeviceClock on a PX710-PLUS. ReadFirst or ReadPlus then reads the clock back, and both print
 * through PrintComparison; the exit code is 0 only when a valid time came back.
 */
#include "cmd_clock.h"

#include <cctype>
#include <optional>
#include <string>

#include "cli_connect.h"
#include "cli_login.h"
#include "diag/u_rtc.h"
#include "plus/u_px710_plus.h"
#include "session/u_clock_watch.h"
#include "shell/u_clock.h"

namespace {
const std::string PREFIX = "ptconsole-cli clock: ";

void Line(std::ostream& out, const std::string& key, const std::string& value) { out << key << ": " << value << "\n"; }

std::string Shown(const Tdate_time& t) { return DateText(t) + " " + TimeText(t); }

// Reads count decimal digits starting at from into value, most significant first: "2024" builds 2,
// 20, 202, 2024. Any non-digit fails. Indices are not bounds-checked, so the caller must have
// checked the length.
bool Digits(const std::string& s, size_t from, size_t count, int& value) {
    value = 0;
    for (size_t i = from; i < from + count; ++i) {
        if (!std::isdigit(static_cast<unsigned char>(s[i]))) return false;
        value = value * 10 + (s[i] - '0');
    }
    return true;
}

// "YYYY-MM-DDTHH:MM:SS", a date that exists.
bool ParseDateTime(const std::string& s, Tdate_time& t) {
    // The fixed length and the separators are checked first, so every Digits call below stays
    // inside the 19 characters. The && chain stops at the first failing field, so t can be left
    // partly filled on failure.
    if (s.size() != 19 || s[4] != '-' || s[7] != '-' || s[10] != 'T' || s[13] != ':' || s[16] != ':') return false;
    return Digits(s, 0, 4, t.year) && Digits(s, 5, 2, t.month) && Digits(s, 8, 2, t.day) && Digits(s, 11, 2, t.hour) &&
           Digits(s, 14, 2, t.minute) && Digits(s, 17, 2, t.second) && ValidDateTime(t);
}

// What --set asks for: nothing (show only), the PC's time at the set, or a given one.
struct Trequest {
    bool set = false;
    bool now = false;
    Tdate_time at;
};

// Returns 0 when the arguments are usable and 2 on a usage error; no arguments means show only. A
// set takes exactly two words: "--set now", or "--set" followed by a timestamp.
int ParseArgs(const TcliOptions& o, Trequest& r, std::ostream& err) {
    const auto& a = o.args;
    if (a.empty()) return 0;
    if (a.size() == 2 && a[0] == "--set") {
        r.set = true;
        if (a[1] == "now") {
            r.now = true;
            return 0;
        }
        if (ParseDateTime(a[1], r.at)) return 0;
        err << PREFIX << "--set takes now or a date and time as YYYY-MM-DDTHH:MM:SS that exists, not " << a[1] << "\n";
        return 2;
    }
    err << PREFIX << "usage: clock [--set now|YYYY-MM-DDTHH:MM:SS]\n";
    return 2;
}

// The unit's clock as read: its time when valid, and the lines of its own.
struct Treading {
    bool ok = false;       // the clock answered
    std::optional<Tdate_time> time;
    // The clock's answer as text, kept even when it is not a valid time, so the unit's own value
    // can still be printed.
    std::string shownAsSent;
};

void PrintComparison(const Treading& r, std::ostream& out) {
    // The computer time is taken after the unit was read. The difference is unit minus computer in
    // seconds.
    const Tdate_time pc = LocalDateTime(Clock().WallNow());
    Line(out, "unit clock", r.time ? Shown(*r.time) : r.shownAsSent + " (not a valid date and time)");
    Line(out, "computer clock", Shown(pc));
    if (r.time) Line(out, "difference", std::to_string(CivilSeconds(*r.time) - CivilSeconds(pc)) + " s");
}

Treading ReadFirst(TRTC& rtc, std::ostream& out, std::ostream& err) {
    Treading r;
    const std::string status = rtc.ReadStatus();
    const std::string raw = rtc.ReadRawDateTime();
    // RTC_ZERO_TEXT counts as no answer: nothing is printed on out, and r.ok stays false.
    if (raw == RTC_ZERO_TEXT) {
        err << PREFIX << "the controller reports no clock (or did not answer)\n";
        return r;
    }
    r.ok = true;
    r.shownAsSent = TRTC::FormatDateTime(raw);
    Tdate_time t;
    // A raw value that does not parse leaves time empty; the clock counts as answered, but the
    // command still exits 1.
    if (RtcParseDateTime(raw, t)) r.time = t;
    PrintComparison(r, out);
    Line(out, "status", status);
    Line(out, "error flag", RtcErrorFlag(status) ? "yes (the controller reports a possible clock fault)" : "no");
    return r;
}

Treading ReadPlus(Tpx710_plus& plus, std::ostream& out, std::ostream& err) {
    Treading r;
    // Both DSPs must identify and run their application, and DSP 2 must deliver its status block,
    // before the clock can be decoded from that block.
    if (!plus.dsp1.Identify() || !plus.dsp1.AppRunning || !plus.dsp2.Identify() || !plus.dsp2.AppRunning ||
        !plus.dsp2.ReadStatus()) {
        err << PREFIX << "DSP 2 of the unit does not answer (or runs its bootloader)\n";
        return r;
    }
    const TplusClock c = DecodePlusClock(plus.dsp2.StatusBlock.data(), plus.dsp2.StatusBlock.size());
    if (!c.present) {
        err << PREFIX << "the unit reports no clock\n";
        return r;
    }
    r.ok = true;
    // An invalid time is still printed from c.time as sent, but r.time stays empty.
    if (c.valid) r.time = c.time;
    r.shownAsSent = DateText(c.time) + " " + TimeText(c.time);
    PrintComparison(r, out);
    Line(out, "temperature", TemperatureText(c.temperature));
    Line(out, "power-on resets", std::to_string(c.powerOnResets));
    return r;
}
}  // namespace

int CmdClock(const TcliOptions& o, std::ostream& out, std::ostream& err) {
    Trequest req;
    // ParseArgs returns 0 or 2, so a usage error ends the command before the offline and login
    // checks.
    if (int rc = ParseArgs(o, req, err)) return rc;
    if (o.offline) {
        err << PREFIX << "the clock is the unit's: not available with --offline\n";
        return 2;
    }
    // Only a set needs a login; showing the clock does not.
    if (req.set)
        if (int rc = RequireLogin(err, PREFIX, "setting the clock", "the clock was not set")) return rc;
    Tdevice_session s;
    const auto flow = s.Begin("clock");
    if (int rc = FindUnit(o, s, flow, "clock", err)) return rc;
    // The generation picks both the set and read path and the year range below.
    const bool plus = s.Px().dsp.IsPlus;
    Line(out, "generation", plus ? "PX710-PLUS" : "PX710");
    // Only a PX710 needs the connected controller here; a PX710-PLUS goes on, and ReadPlus checks
    // its DSPs.
    if (!plus && !s.Px().lic.connected) {
        err << PREFIX << "the controller of the unit does not answer\n";
        return 1;
    }
    TRTC& rtc = s.ClockWatch().Rtc();
    if (req.set) {
        // "--set now" takes the computer's local time at this moment.
        const Tdate_time t = req.now ? LocalDateTime(Clock().WallNow()) : req.at;
        // The year travels as year mod 100 (PX710) or year - 2000 in one byte (PX710-PLUS).
        const int lastYear = plus ? 2255 : 2099;
        // For example, 2100 is refused on a PX710, whose last year is 2099, but accepted on a
        // PX710-PLUS, whose last year is 2255.
        if (t.year < 2000 || t.year > lastYear) {
            err << PREFIX << "the unit keeps the years 2000 to " << lastYear << " only; the clock was not set\n";
            return 2;
        }
        const bool ok = plus ? SetDeviceClock(s.Plus(), t) : rtc.SetDateTime(t);
        if (!ok) {
            err << PREFIX << "the unit did not confirm the new time " << Shown(t) << "\n";
            return 1;
        }
        Line(out, "set to", Shown(t));
    }
    // The clock is also read back after a set, so the printed unit clock shows what the unit
    // actually kept.
    const Treading r = plus ? ReadPlus(s.Plus(), out, err) : ReadFirst(rtc, out, err);
    if (!r.ok) return 1;
    // Exits 1 when the clock answered with a value that is not a valid time.
    return r.time ? 0 : 1;
}
