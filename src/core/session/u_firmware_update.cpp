/*
 * Runs the firmware update of the connected unit inside one device conversation taken by Menu,
 * which picks a file type by the unit's generation and hands it to UpdateFirst or UpdatePlus. The
 * PX710 path checks the HEX file against the hardware, may save the set-up to a safety copy,
 * programs the DSP, then calls the UpdateController hook, and writes the copy back once the new
 * versions answer. The PLUS path checks the package, then flashes two images, one per signal
 * processor, with one shared progress bar. Both paths hold a TclockRest, so the clock timer is off
 * until they return.
 */
#include "session/u_firmware_update.h"

#include <cmath>
#include <filesystem>
#include <thread>
#include <vector>

#include "firmware/u_dsp_flash.h"
#include "firmware/u_fw_update.h"
#include "firmware/u_hex.h"
#include "firmware/u_hex_hardware.h"
#include "firmware/u_pic_flash.h"
#include "params/u_px710.h"
#include "plus/u_para_set.h"
#include "plus/u_px710_plus.h"
#include "pt_version.h"
#include "session/u_clock_watch.h"
#include "session/u_config_transfer.h"
#include "session/u_device_session.h"
#include "shell/u_dialog.h"
#include "shell/u_logger.h"
#include "shell/u_main_rules.h"
#include "shell/u_setting.h"
#include "shell/u_translate.h"

namespace {
constexpr uint32_t PLUS_LAST_PAGE = 0x55000;
constexpr uint8_t CMD_UPDATE_STATE = 59;

// True only for Yes; the second button (No) is the default, so Enter declines.
bool Ask(const std::string& text) {
    return ShowMessageBox(text, tr("Frage"), MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES;
}

void Say(const std::string& text, bool error = false) {
    ShowMessageBox(text, tr("Hinweis"), MB_OK | (error ? MB_ICONERROR : MB_ICONINFORMATION));
}

// Sends one state byte to DSP 1 with command 59: FlashPlus sends 0 before erasing and 1 after the
// restart, and both callers ignore the result.
bool UpdateState(Tproto_dsp& dsp1, uint8_t state) {
    dsp1.BeginCommand(CMD_UPDATE_STATE);
    dsp1.AddByte(state);
    int len = 0;
    return dsp1.SendCommand(300, len);
}

// The clock check rests while the firmware changes.
class TclockRest {
public:
    // Switches the clock timer off here and back on in the destructor, so each return path of a
    // flow turns it on again.
    explicit TclockRest(Tclock_watch& c) : clock(c) { clock.SetTimerOn(false); }
    ~TclockRest() { clock.SetTimerOn(true); }
    TclockRest(const TclockRest&) = delete;
    TclockRest& operator=(const TclockRest&) = delete;

private:
    Tclock_watch& clock;
};
}  // namespace

// The default hook builds a fresh Tpx710_update on the session's PX710 for each call; callers may
// replace it.
Tfirmware_update::Tfirmware_update(Tdevice_session& s) : session(s) {
    UpdateController = [this](const std::string& file) {
        Tpx710_update update(session.Px());
        return update.Update(file);
    };
}

std::string Tfirmware_update::SafetyCopyPath() { return Setting().DataFolder + "TEMP_PARA_DEFS.pxg"; }

// The flow object lives until the return, so both update paths run inside this conversation; while
// another conversation runs nothing happens and the result is false.
bool Tfirmware_update::Menu() {
    const auto flow = session.Begin("Tmain_form.firmware_menu");
    if (!flow) return false;
    const bool plus = session.Px().dsp.IsPlus;
    TfileDialog d;
    d.filter = plus ? tr("PX710P-Dateien|*.px710p") : tr("HEX-Dateien|*.hex");
    d.defaultExt = plus ? "px710p" : "hex";
    // A stored "-" gives the dialog no initial name.
    if (Setting().LastFirmwareFile != "-") d.initialName = Setting().LastFirmwareFile;
    std::string file;
    if (!Dialog().OpenFile(d, file) || file.empty()) return false;
    // The PX710 path stores the file itself, only after the hardware check lets it go on.
    if (!plus) return UpdateFirst(file);
    Setting().LastFirmwareFile = file;
    Setting().Save();
    std::string text;
    const bool ok = UpdatePlus(file, text);
    Say(text, !ok);
    return ok;
}

// refused is true only for an unreadable file; a false result with refused false is a hardware
// mismatch that the caller may let the user override.
bool Tfirmware_update::HardwareFits(const std::string& file, bool& refused) {
    refused = false;
    const Thex_file f = ReadHexFile(file);
    if (!f.ok) {
        refused = true;
        // The line prefix appears only when the reader reported a line number above 0.
        Say(tr("Die Datei ist keine gültige Firmware-Datei:") + "\n" +
                (f.badLine > 0 ? "line " + std::to_string(f.badLine) + ": " : std::string()) + f.error,
            true);
        return false;
    }
    Tproto& p = session.Px().proto;
    const Thex_hardware hw = HexHardware(f.lines);
    const std::string board = p.GetHardwareInfo(12);
    // Without the main board's text the boot loader's version decides; it is asked anew.
    if (board == "?" && hw.found && session.Px().IsConnected()) {
        p.ClearPayload();
        p.RxTimeout = std::chrono::milliseconds(500);
        p.cmd = CMD_VAM;
        p.Transceive(MODE_ASCII, HEADER_VAM);
    }
    // The boot loader's version is passed only when the board text is "?"; otherwise an empty
    // string, so the board text decides.
    return HexHardwareFits(hw, board, board == "?" ? p.m_sVersionBootloader : std::string());
}

// Returns true to go on: with a copy (saved true), or without one when the user agrees; false ends
// the update before anything is flashed.
bool Tfirmware_update::SaveSetUp(bool& saved) {
    saved = false;
    // A copy of an earlier run must never be written back to this unit.
    std::error_code ec;
    // Removing first means a failed read leaves no file at the path, so saved and the file agree.
    std::filesystem::remove(SafetyCopyPath(), ec);
    Say(tr("Neue Firmware erfordert Update des Parametersatzes."));
    Tpx710& px = session.Px();
    {
        // The maintenance guard is scoped to the read, so it is released before the question
        // below.
        Tmaintenance maintenance(px, px.lic.connected);
        saved = session.Config().ReadToFile(SafetyCopyPath(), false, Tconfig_kind::All);
    }
    if (saved) return true;
    Log("Tmain_form.firmware_menu: the set-up could not be saved to " + SafetyCopyPath());
    return Ask(tr("Die Konfiguration des Geräts konnte nicht gesichert werden.") + "\n" +
               tr("Ohne Sicherung fortsetzen? Die Parameter müssen danach von Hand eingestellt werden."));
}

// Asks for the main and co-processor versions first; when the main version stays "?" the copy is
// kept and its path reported instead of writing.
bool Tfirmware_update::WriteBack() {
    Tpx710& px = session.Px();
    Tproto& p = px.proto;
    // The new firmware decides what the write-back supports: its versions first.
    for (auto [header, command] : {std::pair{HEADER_VERM, CMD_VERM}, {HEADER_VERC, CMD_VERC}}) {
        p.ClearPayload();
        p.RxTimeout = std::chrono::milliseconds(500);
        p.cmd = command;
        p.Transceive(MODE_ASCII, header);
    }
    if (p.m_sVersionMain == "?") {
        Log("Tmain_form.firmware_menu: the new firmware version is unknown; the set-up was not written back");
        Say(tr("Die Version der neuen Firmware konnte nicht gelesen werden. Die gesicherte Konfiguration wurde nicht "
               "zurückgeschrieben; sie liegt in der Datei:") +
                "\n" + SafetyCopyPath(),
            true);
        return false;
    }
    bool ok = false;
    {
        Tmaintenance maintenance(px, px.lic.connected);
        ok = session.Config().WriteForFirmwareUpdate(SafetyCopyPath(), false);
    }
    if (!ok) {
        Say(tr("Die gesicherte Konfiguration konnte nicht zurückgeschrieben werden; sie liegt in der Datei:") + "\n" +
                SafetyCopyPath(),
            true);
        return false;
    }
    // The parameter window is reloaded only after a successful write-back.
    if (ReloadParams) ReloadParams();
    return true;
}

bool Tfirmware_update::UpdateFirst(const std::string& file) {
    Log("Tmain_form.firmware_menu: filename: " + file);
    if (EnableMenus) EnableMenus(false);
    TclockRest rest(session.ClockWatch());
    // Re-enables the menus when UpdateFirst leaves, on every return path, including the early
    // ones.
    struct Tmenus {
        std::function<void(bool)>& enable;
        ~Tmenus() {
            if (enable) enable(true);
        }
    } menus{EnableMenus};
    bool refused = false;
    // An unreadable file ends the flow without a question; only a hardware mismatch can be
    // overridden.
    if (!HardwareFits(file, refused)) {
        if (refused || !Ask(tr("Firmware und Hardware nicht kompatibel.") + "\n" + tr("Trotzdem fortsetzen?"))) return false;
    }
    Setting().LastFirmwareFile = file;
    Setting().Save();
    Tpx710& px = session.Px();
    Tproto& p = px.proto;
    const bool adapt = CheckFirmwareCompatible(p.GetVersionPart(0, 3), p.GetVersionPart(0, 4), PT_BUILD_NUMBER, true);
    const bool boot = px.dsp.BootMode;
    bool saved = false;
    // A set-up copy is made only when the compatibility check returns true and the unit is not in
    // boot mode; a unit in boot mode is flashed with no copy.
    if (adapt && !boot && !SaveSetUp(saved)) return false;

    Tflash flash(px);
    bool ok = flash.Program(file) == Tflash_result::Done;
    // The controller's images are updated only after the DSP reports Done.
    if (ok) ok = UpdateController && UpdateController(file);
    // The pause and the text reset happen on failure too, so the versions are asked anew either
    // way.
    WaitWithEvents(settle);
    session.ForgetTexts();
    if (ResetSystemInfo) ResetSystemInfo();
    if (!ok) {
        Log("Tmain_form.firmware_menu: update failed");
        return false;
    }
    Log("Tmain_form.firmware_menu: update ok");
    // Only a copy made in this run goes back.
    if (saved) WriteBack();
    Say(tr("Programmierung erfolgreich beendet."));
    return true;
}

bool Tfirmware_update::UpdatePlus(const std::string& file, std::string& text) {
    TclockRest rest(session.ClockWatch());
    std::string why;
    if (!CheckPlusFirmware(file, why)) {
        Log("Tmain_form.UpdatePlus: " + file + ": " + why);
        text = tr("Die Dateiinformationen sind ungültig");
        return false;
    }
    // The progress bar is hidden after flashing whether it worked or not.
    const bool ok = FlashPlus(file, text);
    Dialog().ProgressHide();
    return ok;
}

bool Tfirmware_update::FlashPlus(const std::string& file, std::string& text) {
    Tpara_set set;
    std::vector<uint8_t> one, two;
    // Both images come from firmware records 0 and 1, each read with PIC_IMAGE_BYTES; any missing
    // one ends the flow before the unit is touched.
    if (!set.LoadFromFile(file) || !set.ReadRecord(PARA_REC_FIRMWARE, 0, PIC_IMAGE_BYTES, one) ||
        !set.ReadRecord(PARA_REC_FIRMWARE, 1, PIC_IMAGE_BYTES, two)) {
        text = tr("Die Dateiinformationen sind ungültig");
        return false;
    }
    Tpx710_plus& plus = session.Plus();
    TdialogPort& d = Dialog();
    // The bar spans 0 to 200: DSP 1 fills 0 to 100, and DSP 2 adds an offset of 100; for example,
    // p = 40 on DSP 2 shows position 140 and 70%.
    d.ProgressStart(0, 200, tr("programming..."));
    int offset = 0;
    Tpic_flash flash;
    flash.bootWait = bootWait;
    flash.progress = [&](int p) {
        d.ProgressSetPosition(p + offset);
        d.ProgressText(tr("programming..") + std::to_string(std::lround((p + offset) * 100.0 / 200)) + "%");
        // The callback hands back whether the user cancelled.
        return d.ProgressCancelled();
    };
    auto failed = [&] {
        text = flash.ResultText();
        if (flash.LeftInBootLoader()) text += "\n" + PicFlashAgainText();
        Log("Tmain_form.UpdatePlus: " + text);
        return false;
    };
    // A running application is told and its last page erased, so that the
    // restart stays in the boot loader; a DSP 1 left in its boot loader by a
    // broken update is flashed as it is.
    bool dsp2Prepared = false;
    if (plus.dsp1.Identify() && plus.dsp1.AppRunning) {
        UpdateState(plus.dsp1, 0);
        // DSP 2 is prepared here only if it answers while DSP 1's application runs; otherwise it
        // is tried again after DSP 1 is flashed.
        if (plus.dsp2.Identify() && plus.dsp2.AppRunning) dsp2Prepared = PicErasePage(plus.dsp2, PLUS_LAST_PAGE);
        PicErasePage(plus.dsp1, PLUS_LAST_PAGE);
    }
    if (!flash.Flash(plus.dsp1, one)) return failed();
    std::this_thread::sleep_for(bootWait);
    // DSP 2 answers through DSP 1's new application.
    if (!dsp2Prepared && plus.dsp2.Identify() && plus.dsp2.AppRunning) PicErasePage(plus.dsp2, PLUS_LAST_PAGE);
    offset = 100;
    if (!flash.Flash(plus.dsp2, two)) return failed();
    // DSP 1 is restarted and given bootWait before the final state byte.
    PicRestart(plus.dsp1);
    std::this_thread::sleep_for(bootWait);
    UpdateState(plus.dsp1, 1);
    text = tr("Firmware-Update wurde erfolgreich durchgeführt!");
    Log("Tmain_form.UpdatePlus: done");
    return true;
}
