/*
 * Drives the main window through the change between online and offline. process_update is called
 * repeatedly. It compares the unit's connection with modeText and runs GoOnline (then the
 * boot-loader question) or GoOffline only when that mode changes. It then refreshes the status-bar
 * panels, the windows of the current generation and the menus. All window work goes through
 * Tmain_view, and the state kept between calls is modeText, PendingOpenParameters (a deferred
 * opening of the online parameter window) and AutoOpenDone (the one automatic opening of the
 * parameter and audio windows).
 */
#include "session/u_main_control.h"

#include "link/u_com_logic.h"
#include "link/u_rs232.h"
#include "shell/u_dialog.h"
#include "shell/u_logger.h"
#include "params/u_px710.h"
#include "plus/u_px710_plus.h"
#include "shell/u_setting.h"
#include "shell/u_translate.h"

namespace {
// The second-generation operating state byte of DSP 1's status block.
constexpr int PLUS_OPERATING_STATE_OFFSET = 0;
}  // namespace

Tmain_control::Tmain_control(Tmain_view& v, Tpx710& p, Tpx710_plus& pl) : view(v), px(p), plus(pl) {}

bool Tmain_control::MainVersionKnown() const { return px.proto.m_sVersionMain != "?"; }

int Tmain_control::MainKnr() const { return px.proto.GetVersionPart(0, 4); }

void Tmain_control::GoOnline() {
    const bool paramsOpen = view.ParamsVisible();
    const bool plusOpen = view.PlusParamsVisible();
    bool goOnline = false, asked = false;
    // The user is asked only when a parameter window is open. A no sets StayOffline, which skips
    // every reopening step below, so the offline parameters stay on screen. asked makes the audio
    // step reuse this answer instead of asking again.
    if (paramsOpen || plusOpen) {
        const int answer = ShowMessageBox(
            tr("Es wurde vom Offline- in den Online-Modus gewechselt.") + "\n" +
                tr("Angezeigte Parameter entsprechen nicht denen auf dem walkbeacon!") + "\n" +
                tr("Soll in den Online-Modus gewechselt werden? (Ungespeicherte Offline-Parameter und Sequenzen werden überschrieben.)"),
            tr("Hinweis"), MB_YESNO | MB_ICONQUESTION);
        goOnline = (answer == IDYES);
        px.StayOffline = !goOnline;
        asked = true;
    }
    // The system window is swapped to the generation of the unit now answering. A
    // second-generation unit also closes the error window, and a first-generation one closes the
    // event log.
    if (px.dsp.IsPlus) {
        if (view.ErrorsVisible()) view.CloseErrors();
        if (view.SystemVisible()) {
            view.CloseSystemWindow(false);
            view.ShowSystemWindow(true);
        }
    } else {
        view.CloseEventLog();
        if (view.PlusSystemVisible()) {
            view.CloseSystemWindow(true);
            view.ShowSystemWindow(false);
        }
    }
    Log("Tmain_form.process_update: going online");
    view.ResetClockReading();
    view.MarkTonesNotLoaded();
    view.RefreshSystemWindows();
    // A first-generation unit cannot open its parameters yet, so the opening is left to
    // process_update, which performs it once the main version is known.
    if (!px.StayOffline && plusOpen) {
        view.ClosePlusParams();
        if (px.dsp.IsPlus) view.OpenParameters(true);
        else PendingOpenParameters = true;
    }
    // When no question was asked, StayOffline keeps whatever value it had before, and these
    // reopening steps depend on it.
    if (!px.StayOffline && paramsOpen) {
        view.ResetParams();
        PendingOpenParameters = true;
        if (px.dsp.IsPlus) {
            view.OpenPlusParamsOnline();
            view.RefreshSystemWindows();
        } else {
            view.RefreshSystemWindows();
            // The clock is enabled only from main number 30 on.
            if (MainKnr() >= 30) view.EnableClock();
        }
    }
    if (!px.StayOffline && view.AudioVisible()) {
        // If the parameter question was answered, that answer also decides the audio window.
        // Otherwise a question of its own is asked; for example, no parameter window open and a
        // yes here gives goOnline true, so the audio window reopens online.
        if (!asked) {
            const int answer = ShowMessageBox(
                tr("Es wurde vom Offline- in den Online-Modus gewechselt.") + "\n" +
                    tr("Angezeigte Töne entsprechen nicht denen auf dem walkbeacon!") + "\n" +
                    tr("Sollen die Online-Töne geladen werden? (Ungespeicherte Offline-Töne werden überschrieben.)"),
                tr("Hinweis"), MB_YESNO | MB_ICONQUESTION);
            goOnline = goOnline || answer == IDYES;
        }
        if (goOnline) {
            view.CloseAudio();
            view.RefreshSystemWindows();
            view.OpenAudio(true);
        }
    }
}

void Tmain_control::OfferFirmwareUpdate() {
    // A unit whose processor waits in its boot loader has no application:
    // only a firmware update brings it back.
    if (px.StayOffline || !px.dsp.BootMode) return;
    Log("Tmain_form.process_update: the unit waits in its boot loader");
    if (ShowMessageBox(tr("Das Gerät wartet im Boot-Modus auf eine Firmware.") + "\n" + tr("Firmware-Update jetzt starten?"),
                       tr("Frage"), MB_YESNO | MB_ICONQUESTION) == IDYES)
        view.StartFirmwareUpdate();
}

void Tmain_control::GoOffline() {
    Log("Tmain_form.process_update: going offline");
    view.ResetClockReading();
    view.MarkTonesNotLoaded();
    view.HideOldParamList();
    // Either parameter window, or both, is closed and replaced by a single offline parameter
    // window, but only when the user has not chosen to stay offline.
    if (!px.StayOffline) {
        bool wasOpen = false;
        if (view.PlusParamsVisible()) {
            view.ClosePlusParams();
            wasOpen = true;
        }
        if (view.ParamsVisible()) {
            view.CloseParams();
            wasOpen = true;
        }
        if (wasOpen) view.OpenParameters(false);
    }
    view.CloseLevel();
    view.ResetAudioData();
    if (view.AudioVisible()) {
        view.CloseAudio();
        view.OpenAudio(false);
    }
}

void Tmain_control::process_update() {
    const bool connected = px.IsConnected();
    if (connected) {
        // modeText starts as "offline", so the first connected call runs GoOnline once, and later
        // connected calls skip the transition.
        if (modeText == "offline") {
            GoOnline();
            OfferFirmwareUpdate();
        }
        modeText = "online";
        view.SetPanel(0, modeText);
        view.SetModeImage(2);
        view.RefreshLevel();
        view.RefreshPlusParams();
    } else {
        // The flag is cleared after the message, so it is shown once for each time it is set.
        if (px.dsp.TooOld) {
            ShowMessageBox(TooOldText(), tr("Hinweis"), MB_OK | MB_ICONINFORMATION);
            px.dsp.TooOld = false;
        }
        if (modeText == "online") GoOffline();
        modeText = "offline";
        view.SetPanel(0, modeText);
        view.SetModeImage(4);
    }
    const int port = Setting().ComPort;
    view.SetPanel(1, PortPanelText(port));
    // Panel 3 is free while the serial port is in use: it says why the port
    // could not be opened, so a busy or forbidden port does not leave the
    // program offline without a word.
    const Trs232& line = Rs232();
    // An error code is passed only when the open port is the configured one and not usable;
    // otherwise 0 is passed. Port 0 shows the Bluetooth state instead.
    const bool portFailed = port != 0 && line.IsOpen && line.Port == port && !line.Usable();
    view.SetPanel(3, port == 0 ? BluetoothPanelText(port, view.BluetoothState())
                               : SerialPortStateText(port, portFailed ? line.OpenError.load() : 0));

    if (px.dsp.IsPlus) {
        view.LoadTonesIfNotLoaded();
        view.RefreshSystemWindows();
    } else {
        view.RefreshDspWindows();
        view.RefreshSystemWindows();
        if (MainKnr() >= 30) view.EnableClock();
        if (MainVersionKnown()) view.LoadTonesIfNotLoaded();
        // The deferred opening set by GoOnline is consumed here. It stays pending across calls
        // until the main version is known.
        if (connected && PendingOpenParameters && MainVersionKnown()) {
            PendingOpenParameters = false;
            view.OpenParameters(true);
        }
    }

    TplusStatus s;
    s.hwVersion = px.dsp.HwVersion;
    s.bothPresent = plus.dsp1.Present && plus.dsp2.Present;
    // -1 stands for DSP 1 being absent.
    s.operatingState = plus.dsp1.Present ? plus.dsp1.StatusBlock[PLUS_OPERATING_STATE_OFFSET] : -1;
    view.SetPanel(4, DeviceText(connected, px.dsp.IsPlus, s));
    view.SetPanel(5, OperatingStateText(connected, px.dsp.IsPlus, s.operatingState));

    view.RefreshEventLog();
    if (view.ErrorsVisible()) view.UpdateErrorButtons();
    UpdateMenus();
}

void Tmain_control::UpdateMenus() {
    TmenuInput in;
    in.connected = px.IsConnected();
    in.stayOffline = px.StayOffline;
    in.isPlus = px.dsp.IsPlus;
    // Counts as known only with both version strings read and the DSP connected.
    in.known = px.proto.m_sVersionMain != "?" && px.proto.m_sVersionCo != "?" && px.dsp.connected;
    in.paraVisible = view.ParamsVisible() || view.PlusParamsVisible();
    in.audioVisible = view.AudioVisible();
    Menus = ComputeMenus(in);
    view.ApplyMenus(Menus);
    // This runs at most once per Tmain_control, and only while both menus are enabled. The online
    // pair is preferred; a mixed state (one online, one offline) opens nothing but still uses up
    // the attempt.
    if (!AutoOpenDone && !view.ClosingDown() && Menus.paramsMenu && Menus.audioMenu) {
        // Set first: opening a window updates the menus again.
        AutoOpenDone = true;
        if (Menus.paramsOnline && Menus.audioOnline) {
            view.OpenParameters(true);
            view.OpenAudio(true);
        } else if (Menus.paramsOffline && Menus.audioOffline) {
            view.OpenParameters(false);
            view.OpenAudio(false);
        }
    }
}
