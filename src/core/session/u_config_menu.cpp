/*
 * Carries out the parameter-set menu entries. Read and Write pause the polling job for their whole
 * run, then choose a path by the link state: online PLUS units and offline second-generation work
 * go through the parameter sets of Tpx710_plus. Everything else goes through Tconfig_transfer with
 * a ".pxg" file chosen in a dialog. Afterwards the windows are told to show what changed.
 */
#include "session/u_config_menu.h"

#include <chrono>

#include "link/u_job.h"
#include "params/u_px710.h"
#include "plus/u_px710_plus.h"
#include "shell/u_dialog.h"
#include "shell/u_misc.h"
#include "shell/u_setting.h"
#include "shell/u_translate.h"

namespace {

TfileDialog PxgDialog() {
    TfileDialog d;
    d.filter = tr("walkbeacon-Config-Dateien|*.pxg");
    d.defaultExt = "pxg";
    // The dialog offers the last file used, which read_config and WriteConfig store.
    d.initialName = Setting().LastConfigFile;
    return d;
}

}  // namespace

Tconfig_menu::Tconfig_menu(Tpx710& p, Tpx710_plus& pl, Tconfig_transfer& t, Tconfig_windows& w)
    : px(p), plus(pl), transfer(t), windows(w) {}

bool Tconfig_menu::Online() const { return px.IsConnected() && !px.StayOffline; }

bool Tconfig_menu::Read(Tconfig_kind kind) {
    TjobPause pause(px.job);
    const int what = static_cast<int>(kind);
    if (!Online() && Setting().OfflinePlus) {
        // The configuration window's controls are taken into the image first, so the export holds
        // what the user sees.
        windows.TakePlusControls();
        return plus.SaveParameterSet(what, true);
    }
    if (Online() && px.dsp.IsPlus) return plus.SaveParameterSet(what, false);
    std::string file;
    // A cancelled dialog or an empty name ends the read with false before anything is read.
    if (!Dialog().SaveFile(PxgDialog(), file) || file.empty()) return false;
    const bool ok = transfer.read_config(file, kind);
    if (px.StayOffline) windows.ClearParamsHighlight();
    return ok;
}

bool Tconfig_menu::Write(Tconfig_kind kind) {
    TjobPause pause(px.job);
    const int what = static_cast<int>(kind);
    if (Online() && px.dsp.IsPlus) {
        const bool ok = plus.LoadParameterSet(what, false);
        windows.RefreshPlusWindows();
        return ok;
    }
    if (!Online() && Setting().OfflinePlus) {
        const bool ok = plus.LoadParameterSet(what, true);
        windows.RefreshPlusWindows();
        return ok;
    }
    // A unit this program cannot parametrise is refused before a file is chosen.
    if (!transfer.UnitCompatible()) return false;
    std::string file;
    if (!Dialog().OpenFile(PxgDialog(), file) || file.empty()) return false;
    const bool ok = transfer.WriteConfig(file, kind);
    // The parameter window is reloaded only when parameters were included and it is shown, whether
    // or not the transfer succeeded.
    if (IncludesParams(kind) && windows.ParamsShown()) {
        WaitWithEvents(std::chrono::milliseconds(500));
        windows.ReloadParams();
    }
    // The audio window is reopened whenever tones were included, also after a failed transfer.
    if (IncludesTones(kind)) windows.ReopenAudio(Online());
    return ok;
}
