// The PX710 parameter window of the main window.
#include "params/u_px710.h"
#include "pt_version.h"
#include "qt_text.h"
#include "session/u_device_session.h"
#include "session/u_seq_manager.h"
#include "shell/u_dialog.h"
#include "shell/u_logger.h"
#include "shell/u_main_rules.h"
#include "shell/u_setting.h"
#include "u_main.h"
#include "u_dsp_seq_form.h"
#include "u_errors.h"
#include "u_para_form3.h"
#include "u_system_info_form.h"

void Tmain_form::OpenPx710Params(bool online) {
    Log(std::string("Tmain_form.OpenParameters: PX710 window ") + (online ? "online" : "offline"));
    if (!session) return;
    const bool connected = session->Snapshot().Connected();
    bool compatible = true;
    if (connected) {
        // The version texts are read while the polling job rests.
        auto flow = session->Begin("Tmain_form.OpenParameters");
        if (!flow) return;
        const Tproto& p = session->Px().proto;
        compatible = CheckFirmwareCompatible(p.GetVersionPart(0, 3), p.GetVersionPart(0, 4), PT_BUILD_NUMBER, false);
    }
    if (!compatible) {
        ShowMessageBox(TooOldText(), ::tr("Hinweis"), MB_OK | MB_ICONINFORMATION);
        return;
    }
    if (!paramsForm) {
        paramsForm = new TfrmParameters(this, *session);
        paramsForm->OnClosed = [this] {
            if (control) control->UpdateMenus();
        };
        paramsForm->ExtraShots = [this] {
            std::vector<std::pair<std::string, QWidget*>> shots;
            if (!SystemForm()) ShowSystemWindow(false), CloseSystemWindow(false);
            if (SystemForm()) shots.push_back({"sysinfo", static_cast<QWidget*>(SystemForm())});
            // The audio-sequence window as it was last filled; it is not
            // opened (and its signals read) only for a picture.
            if (AudioForm()) shots.push_back({"audio", static_cast<QWidget*>(AudioForm())});
            if (Errors()) shots.push_back({"errorLog", static_cast<QWidget*>(Errors())});
            return shots;
        };
        // A first-generation signal on its way into the unit blocks parameter editing.
        session->Seq().LockParameterEditing = [this] {
            if (paramsForm) paramsForm->SetLocked(true);
        };
        session->Seq().UnlockParameterEditing = [this] {
            if (paramsForm) paramsForm->SetLocked(false);
        };
        paramsForm->resize(Setting().ParasWidth, Setting().ParasHeight);
        paramsForm->move(x() + Setting().ParasLeft, y() + Setting().ParasTop);
        AttachWindow(paramsForm);
    }
    if (!online) {
        const tsetting& s = Setting();
        ShowMessageBox(::tr("Offline-Parametrierung erfolgt für folgende Firmware: ") + "\n\n" + ::tr("Main:") + " " +
                           s.OfflineMain + "\n" + ::tr("Co:") + " " + s.OfflineCo + "\n" + ::tr("DSP:") + " " +
                           s.OfflineDsp,
                       ::tr("Hinweis"), MB_OK | MB_ICONINFORMATION);
    }
    paramsForm->Open(online && connected);
    if (control) control->UpdateMenus();
}

bool Tmain_form::ParamsVisible() const { return paramsForm && paramsForm->isVisible(); }

void Tmain_form::CloseParams() {
    if (paramsForm && paramsForm->isVisible()) paramsForm->close();
}

// Going online with the window open offline: it closes and opens again
// online once the unit's main version is known.
void Tmain_form::ResetParams() { CloseParams(); }

// Called inside the transfer's own device conversation.
void Tmain_form::ReloadParams() {
    if (ParamsVisible()) paramsForm->ReloadHeld();
}

void Tmain_form::ClearParamsHighlight() {
    if (!ParamsVisible()) return;
    paramsForm->Model().ClearHighlight();
    paramsForm->Refresh();
}
