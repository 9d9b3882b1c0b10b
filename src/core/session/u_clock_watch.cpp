/*
 * Follows the unit's clock for the running program. The constructor ties a TRTC to the session's
 * protocol, and Update resets the clock state whenever the link changes between online and
 * offline, then starts the presence check. State and View build copies of what the polling job
 * stored. Tick runs the check on those copies, asks the user and, after a Yes, sets the clock
 * through Synchronise, which runs as one device conversation. A PX710-PLUS takes its clock from
 * the decoded second-DSP status, a PX710 from the TRTC reading, while timerOn, offUntilReconnect
 * and asking decide whether Tick asks again.
 */
#include "session/u_clock_watch.h"

#include "link/u_busy.h"
#include "params/u_px710.h"
#include "plus/u_px710_plus.h"
#include "session/u_device_session.h"
#include "shell/u_clock.h"
#include "shell/u_dialog.h"
#include "shell/u_logger.h"
#include "shell/u_translate.h"

namespace {
// The controller's firmware knows the clock from this KNr on.
constexpr int RTC_MIN_KNR = 30;
}  // namespace

Tclock_watch::Tclock_watch(Tdevice_session& s) : session(s), rtc(s.Px().proto) {}

bool Tclock_watch::Online() const {
    Tpx710& px = session.Px();
    return px.IsConnected() && !px.StayOffline;
}

bool Tclock_watch::HasClock() const { return rtc.IsPresent(Online()); }

void Tclock_watch::ResetClockReading() {
    rtc.ResetReading();
    // The stored round count lets State treat a PX710-PLUS status as fresh only after a later
    // round has run.
    resumedAt = session.Job().Rounds();
}

void Tclock_watch::Update(bool online) {
    // Only a change resets. Because wasOnline starts false, the first online call also resets, and
    // clearing offUntilReconnect lets TimerOn be true again on a new connection after a set that
    // failed.
    if (online != wasOnline) {
        wasOnline = online;
        rtc.Reset();
        resumedAt = session.Job().Rounds();
        // A failed set kept the check off for that connection only.
        offUntilReconnect = false;
    }
    Tpx710& px = session.Px();
    // The check runs only online, only for a PX710 (not a PLUS) whose controller answers, and only
    // until the reading is marked checked; rtc.Reset on the next change starts it over.
    if (!online || px.dsp.IsPlus || !px.lic.connected || rtc.Reading().checked) return;
    // Version part (0, 4) is compared with RTC_MIN_KNR: a KNr of 29 skips the detection, a KNr of
    // 30 runs it.
    if (px.proto.GetVersionPart(0, 4) >= RTC_MIN_KNR) rtc.DetectPresence(true);
}

TclockState Tclock_watch::State() const {
    const TjobSnapshot snap = session.Snapshot();
    TclockState s;
    s.timerOn = TimerOn();
    // The job counts as halted while any pause is open or another conversation holds the device.
    s.jobHalted = session.Job().PauseCount() > 0 || TdeviceBusy::Taken();
    s.connected = snap.Connected() && !session.Px().StayOffline;
    s.plus = snap.isPlus;
    if (s.plus) {
        // Example: with resumedAt 12, a snapshot of round 12 is stale and one of round 13 is
        // fresh; the second DSP must also be present and running.
        s.plusStatusFresh = snap.dsp2Present && snap.dsp2Running && snap.round > resumedAt.load();
        s.plusClock = DecodePlusClock(snap.dsp2Status.data(), snap.dsp2Status.size());
        return s;
    }
    const TrtcReading r = rtc.Reading();
    s.rtcPresent = rtc.IsPresent(s.connected);
    s.licPresent = snap.licConnected;
    s.last = r.last;
    s.errorFlag = r.errorFlag;
    return s;
}

std::vector<Tinfo_row> ClockWindowRows(const TclockView& v) {
    // Rows that depend on the unit's clock show "?" without a clock; the PC time row is always
    // filled.
    auto when = [&v](const std::string& text) { return v.present ? text : std::string("?"); };
    return {{N_("Gerätezeit"), when(TimeText(v.device) + "  " + DateText(v.device))},
            {N_("PC Systemzeit"), TimeText(v.pc) + "  " + DateText(v.pc)},
            {N_("Temp"), when(TemperatureText(v.temperature))},
            {N_("Power ON Reset"), when(std::to_string(v.powerOnResets))}};
}

TclockView Tclock_watch::View() const {
    TclockView v;
    const TjobSnapshot snap = session.Snapshot();
    v.pc = LocalDateTime(Clock().WallNow());
    v.connected = snap.Connected() && !session.Px().StayOffline;
    v.plus = snap.isPlus;
    if (v.plus) {
        const TplusClock c = DecodePlusClock(snap.dsp2Status.data(), snap.dsp2Status.size());
        v.present = v.connected && c.present;
        v.deviceKnown = v.present && c.valid;
        v.device = c.time;
        v.temperature = c.temperature;
        v.powerOnResets = c.powerOnResets;
        v.canSynchronise = v.connected && snap.dsp1Present;
    } else {
        const TrtcReading r = rtc.Reading();
        v.present = v.connected && r.present;
        v.deviceKnown = v.present && r.last.Known();
        v.device = r.last;
        v.errorFlag = r.errorFlag;
        v.statusText = r.statusText;
        v.dateTimeText = r.dateTimeText;
        v.canSynchronise = v.present && snap.licConnected;
    }
    // Positive when the unit is ahead: device 10:00:30 against PC 10:00:00 gives 30.
    if (v.deviceKnown) v.differenceSeconds = CivilSeconds(v.device) - CivilSeconds(v.pc);
    return v;
}

bool Tclock_watch::Synchronise(const Tdate_time& t) {
    const auto flow = session.Begin("Tclock_watch.Synchronise");
    // Begin gives a false flow when another conversation runs; then the device is not touched and
    // nothing is logged.
    if (!flow) return false;
    // A PLUS is set through the session's Plus object, a PX710 through the TRTC.
    const bool ok = session.Px().dsp.IsPlus ? SetDeviceClock(session.Plus(), t) : rtc.SetDateTime(t);
    Log(std::string("Tclock_watch.Synchronise: ") + DateText(t) + " " + TimeText(t) + (ok ? " set" : " not set"));
    return ok;
}

bool Tclock_watch::SynchroniseWithPc() {
    // Only this entry shows the failure; Synchronise itself only logs the outcome.
    if (Synchronise(LocalDateTime(Clock().WallNow()))) return true;
    ShowMessageBox(tr("Die Geräte-Zeit (RTC) konnte nicht gesetzt werden."), tr("Fehler"), MB_OK | MB_ICONERROR);
    return false;
}

TclockTick Tclock_watch::Tick() {
    TclockTick tick;
    // A question is open (its dialog lets the timer run) or a conversation runs.
    if (asking || TdeviceBusy::Taken()) return tick;
    const TclockState s = State();
    tick.action = ClockCheck(LocalDateTime(Clock().WallNow()), s);
    if (tick.action == TclockAction::None) return tick;
    // The timer is switched off before asking; only the Yes paths switch it on again, so after a
    // No TimerOn stays false.
    timerOn = false;
    asking = true;
    tick.answer = ShowMessageBox(ClockQuestion(tick.action), tr("Frage"), MB_YESNO | MB_ICONQUESTION);
    if (tick.answer == IDYES) {
        // The PC time when the user answered, not when the question came up.
        tick.setOk = Synchronise(LocalDateTime(Clock().WallNow()));
        if (tick.setOk) {
            timerOn = true;
        } else {
            // Once for this connection; asking again every three seconds would not help.
            offUntilReconnect = true;
            timerOn = true;
            ShowMessageBox(tr("Die Geräte-Zeit (RTC) konnte nicht gesetzt werden."), tr("Fehler"),
                           MB_OK | MB_ICONERROR);
        }
    }
    asking = false;
    // Set for a PX710 whether the answer was Yes or No, and never for a PLUS.
    tick.showSystemInfo = !s.plus;
    return tick;
}
