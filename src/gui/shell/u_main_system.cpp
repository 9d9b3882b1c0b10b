// The main window's system-information windows: one per generation, made
// when first shown, refreshed on connection and after every status update.
#include <QTimer>
#include <chrono>

#include "diag/u_rtc.h"
#include "params/u_px710.h"
#include "session/u_clock_watch.h"
#include "session/u_device_session.h"
#include "shell/u_setting.h"
#include "u_main.h"
#include "u_system_info_form.h"
#include "u_window_clock.h"
#include "u_window_event.h"

bool Tmain_form::SystemVisible() const { return systemForm && systemForm->isVisible(); }

bool Tmain_form::PlusSystemVisible() const { return plusSystemForm && plusSystemForm->isVisible(); }

// Each window is made once. The PLUS one is refreshed on every show, the first-generation one only
// when made; after that, RefreshSystemWindows refreshes it while it is visible.
void Tmain_form::ShowSystemWindow(bool plus) {
    if (!session) return;
    QWidget* w = nullptr;
    if (plus) {
        if (!plusSystemForm) {
            plusSystemForm = new Tsystem_plus_info_form(this, *session);
            plusSystemForm->ShowClockWindow = [this] { ShowClockWindow(); };
        }
        plusSystemForm->RefreshPlusInfo();
        w = plusSystemForm;
    } else {
        if (!systemForm) {
            systemForm = new Tsystem_info_form(this, *session);
            Tclock_watch& clock = session->ClockWatch();
            // Both callbacks hold a reference to the session's clock watch, so they stay usable
            // only while that session exists.
            systemForm->ClockTexts = [&clock] {
                const TclockView v = clock.View();
                return Tclock_texts{v.present, v.statusText, v.dateTimeText};
            };
            systemForm->SetClock = [&clock](std::time_t t) {
                return clock.Synchronise(LocalDateTime(std::chrono::system_clock::from_time_t(t)));
            };
            systemForm->RefreshInfo();
        }
        w = systemForm;
    }
    // At its stored offset from the main window the first time it is shown.
    if (!w->property("placed").toBool()) {
        // A stored offset of 0,0 counts as none, and the window keeps the position Qt gives it.
        w->setProperty("placed", true);
        if (Setting().SystemLeft != 0 || Setting().SystemTop != 0)
            w->move(x() + Setting().SystemLeft, y() + Setting().SystemTop);
    }
    // This runs on every show; AttachWindow ignores a window whose name is already listed.
    AttachWindow(w);
    w->show();
    w->raise();
}

void Tmain_form::CloseSystemWindow(bool plus) {
    QWidget* w = plus ? static_cast<QWidget*>(plusSystemForm) : static_cast<QWidget*>(systemForm);
    if (w) w->close();
}

void Tmain_form::RefreshSystemWindows() {
    // A new connection (or none): the window logs the DSP firmware again.
    const bool connected = session && session->Px().IsConnected();
    // systemConnected holds the state last seen, so ResetConnection runs once per change, not on
    // every refresh.
    if (connected != systemConnected) {
        systemConnected = connected;
        if (systemForm) systemForm->ResetConnection();
    }
    if (SystemVisible()) systemForm->RefreshInfo();
    if (PlusSystemVisible()) plusSystemForm->RefreshPlusInfo();
    if (clockForm && clockForm->isVisible()) clockForm->Refresh();
}

void Tmain_form::ShowClockWindow() {
    if (!session) return;
    if (!clockForm) clockForm = new Twindow_clock(this, session->ClockWatch());
    clockForm->Refresh();
    clockForm->show();
    clockForm->raise();
}

void Tmain_form::ShowEventWindow() {
    if (!session) return;
    if (!eventForm) eventForm = new Twindow_event(this, *session);
    // An event window that is already open is left as it is instead of entering a second modal
    // exec.
    if (eventForm->isVisible()) return;
    eventForm->exec();
}

void Tmain_form::CloseEventLog() {
    // reject() ends the modal exec started in ShowEventWindow.
    if (eventForm && eventForm->isVisible()) eventForm->reject();
}

void Tmain_form::RefreshEventLog() {
    if (eventForm && eventForm->isVisible()) eventForm->RefreshButtons();
}

void Tmain_form::CheckClock() {
    // Ticks are dropped once the close sequence has begun and while the clock watch's timer is
    // off.
    if (!session || closingDown) return;
    Tclock_watch& clock = session->ClockWatch();
    if (!clock.TimerOn()) return;
    // The question is modal: no second tick meanwhile.
    tmrRTChecker->stop();
    // The timer restarts only after Tick returns, so the next tick comes 3 s after any question
    // closes.
    const TclockTick t = clock.Tick();
    tmrRTChecker->start();
    // A tick can ask for the first-generation system window, which is made if needed and shown
    // here.
    if (t.showSystemInfo) ShowSystemWindow(false);
}
