/*
 * Decides from one copied snapshot of polled values whether to ask about syncing the unit's clock.
 * A PX710-PLUS is judged only by DSP 2's clock bytes, a PX710 by its clock object's last reading,
 * and only the PX710 can raise the error-flag question.
 */
#include "diag/u_clock_check.h"

#include "shell/u_translate.h"

int64_t DeviationSeconds(const Tdate_time& a, const Tdate_time& b) {
    // Folded to its absolute value, so the order of the two arguments does not matter.
    const int64_t d = CivilSeconds(a) - CivilSeconds(b);
    return d < 0 ? -d : d;
}

TclockAction ClockCheck(const Tdate_time& now, const TclockState& s) {
    if (!s.timerOn || s.jobHalted || !s.connected) return TclockAction::None;
    if (s.plus) {
        const TplusClock& c = s.plusClock;
        if (!s.plusStatusFresh || !c.present || !c.valid) return TclockAction::None;
        return DeviationSeconds(now, c.time) >= CLOCK_DEVIATION_LIMIT ? TclockAction::AskDeviation
                                                                        : TclockAction::None;
    }
    if (!s.rtcPresent || !s.licPresent || !s.last.Known()) return TclockAction::None;
    // The deviation is checked before the error flag, so with both at once only AskDeviation is
    // returned.
    if (DeviationSeconds(now, s.last) >= CLOCK_DEVIATION_LIMIT) return TclockAction::AskDeviation;
    return s.errorFlag ? TclockAction::AskErrorFlag : TclockAction::None;
}

std::string ClockQuestion(TclockAction action) {
    switch (action) {
    case TclockAction::AskDeviation:
        return tr("Geräte-Zeit (RTC) weicht mehr als 3 Minuten von der PC-Zeit ab.") + "\r" +
               tr("RTC mit PC synchronisieren?");
    case TclockAction::AskErrorFlag:
        return tr("walkbeacon meldet möglichen Fehler der Geräte-Zeit.") + "\r" + tr("RTC mit PC synchronisieren?");
    case TclockAction::None: break;
    }
    return {};
}
