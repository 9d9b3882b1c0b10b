#pragma once
// The unit's clock as the running program follows it: the polling job's clock
// hooks, the presence check of a newly connected PX710, the three-second
// comparison the main window's clock timer runs, and what the clock windows show.
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "diag/u_clock_check.h"
#include "diag/u_rtc.h"
#include "diag/u_system_info.h"

class Tdevice_session;

// What the clock windows show, taken from copies of what the polling job stored.
struct TclockView {
    bool connected = false;         // a unit is connected online
    bool plus = false;              // it is a PX710-PLUS
    bool present = false;           // it has a clock
    bool deviceKnown = false;       // device holds a valid date and time
    Tdate_time device;              // the unit's date and time
    Tdate_time pc;                  // the PC's local date and time
    int64_t differenceSeconds = 0;  // device minus PC, when deviceKnown
    bool errorFlag = false;         // PX710: the controller reports a possible clock fault
    std::string statusText = "?";   // PX710: the status bytes as hex text
    std::string dateTimeText = "?"; // PX710: "dd.mm.yy hh:mm" as the unit sent it
    int temperature = 0;            // PX710-PLUS: degrees Celsius
    int powerOnResets = 0;          // PX710-PLUS
    bool canSynchronise = false;    // setting the clock is possible now
};

// The rows of a PX710-PLUS's clock window: "Gerätezeit", "PC Systemzeit",
// "Temp" and "Power ON Reset"; the unit's rows show "?" without a clock.
std::vector<Tinfo_row> ClockWindowRows(const TclockView& v);

// How one tick of the clock timer ended.
struct TclockTick {
    TclockAction action = TclockAction::None;
    int answer = 0;               // IDYES or IDNO when a question was asked
    bool setOk = false;           // the clock was set after a Yes
    bool showSystemInfo = false;  // PX710: the system-information window comes up after the question
};

class Tclock_watch {
public:
    explicit Tclock_watch(Tdevice_session& session);
    Tclock_watch(const Tclock_watch&) = delete;
    Tclock_watch& operator=(const Tclock_watch&) = delete;

    TRTC& Rtc() { return rtc; }

    // --- the polling job's hooks
    // The PX710's clock is known to be there (polling thread).
    bool HasClock() const;
    // Status and time from the controller (polling thread, inside its round).
    void RefreshClock() { rtc.UpdateData(); }
    // The job resumes: nothing read before the halt counts.
    void ResetClockReading();

    // The window update (UI thread, inside the job's round): resets on every
    // change between online and offline, and the presence check of a PX710
    // whose main firmware has a KNr of 30 or more, once per connection.
    void Update(bool online);

    // The main window's clock timer, every 3000 ms: compares, asks, sets.
    TclockTick Tick();
    // The timer is on; off after a No or a failed set (until the next
    // connection), and around a firmware update.
    bool TimerOn() const { return timerOn && !offUntilReconnect; }
    void SetTimerOn(bool on) { timerOn = on; }

    // What the clock windows show now.
    TclockView View() const;
    // Sets the unit's clock (the windows' buttons and a Yes of the check), as
    // one device conversation; false when it failed or another conversation runs.
    bool Synchronise(const Tdate_time& t);
    // The windows' "synchronisieren": the PC's time now, a failure reported.
    bool SynchroniseWithPc();

    // The values the check decides on, as copies taken now.
    TclockState State() const;

private:
    bool Online() const;

    Tdevice_session& session;
    TRTC rtc;
    bool timerOn = true;
    bool offUntilReconnect = false;
    bool wasOnline = false;
    bool asking = false;
    // The job's round count when it last resumed: a PX710-PLUS status counts
    // only from a later round.
    std::atomic<uint64_t> resumedAt{0};
};
