#pragma once
// The periodic comparison of the unit's clock with the PC clock: what the
// main window's clock timer has to do every three seconds, decided from plain
// values so that it runs without a unit or a window.
#include <cstdint>
#include <string>

#include "diag/u_rtc.h"

// A deviation of this many seconds or more is worth a question.
constexpr int64_t CLOCK_DEVIATION_LIMIT = 180;

enum class TclockAction {
    None,           // nothing to ask
    AskDeviation,   // the device time is 3 minutes or more off
    AskErrorFlag,   // the controller reports a possible clock fault
};

// What the check sees at one tick; each value is a copy of what the polling
// job last stored.
struct TclockState {
    bool timerOn = true;          // the check is switched on
    bool jobHalted = false;       // a transfer runs: the values may be old
    bool connected = false;       // a unit is connected online
    bool plus = false;            // it is a PX710-PLUS
    // PX710-PLUS: the clock bytes of DSP 2's status, from a status read after
    // the last resume of the job.
    bool plusStatusFresh = false;
    TplusClock plusClock;
    // PX710: the clock object's reading.
    bool rtcPresent = false;      // the clock object reports a clock
    bool licPresent = false;      // the controller answered its identification
    Tdate_time last;              // the device's time at the last update; !Known(): none since the last resume
    bool errorFlag = false;
};

// Absolute difference of two civil date-times in seconds.
int64_t DeviationSeconds(const Tdate_time& a, const Tdate_time& b);

// What to do now; now is the PC's local date and time.
TclockAction ClockCheck(const Tdate_time& now, const TclockState& state);

// The question for an action (translated), empty for None.
std::string ClockQuestion(TclockAction action);
