// The PX710-PLUS configuration window of the main window.
#include "plus/u_px710_plus.h"
#include "qt_text.h"
#include "session/u_device_session.h"
#include "shell/u_dialog.h"
#include "shell/u_logger.h"
#include "shell/u_misc.h"
#include "shell/u_setting.h"
#include "u_config_plus_form.h"
#include "u_dsp_seq_form.h"
#include "u_main.h"
#include "u_system_info_form.h"

void Tmain_form::OpenPlusConfig(bool online) {
    Log(std::string("Tmain_form.OpenParameters: PX710-PLUS window ") + (online ? "online" : "offline"));
    if (!session) return;
    if (!plusConfigForm) {
        plusConfigForm = new Tconfig_plus_form(this, *session);
        plusConfigForm->onClosed = [this] {
            if (control) control->UpdateMenus();
        };
        plusConfigForm->extraShots = [this] {
            std::vector<std::pair<std::string, QWidget*>> shots;
            if (!PlusSystemForm()) ShowSystemWindow(true), CloseSystemWindow(true);
            if (PlusSystemForm()) {
                PlusSystemForm()->RefreshPlusInfo();
                shots.push_back({"sysinfo", PlusSystemForm()});
            }
            // The audio-sequence window as it was last filled; it is not
            // opened (and its signals read) only for a picture.
            if (AudioForm()) shots.push_back({"audio", AudioForm()});
            return shots;
        };
        // At the stored offset from the main window, kept inside it.
        const int w = Setting().ParasWidth, h = Setting().ParasHeight;
        plusConfigForm->resize(w, h);
        plusConfigForm->move(x() + Setting().ParasLeft, y() + Setting().ParasTop);
        AttachWindow(plusConfigForm);
    }
    if (!online) {
        ShowMessageBox(::tr("Offline-Parametrierung erfolgt für PX710-PLUS Gerät."), ::tr("Hinweis"),
                       MB_OK | MB_ICONINFORMATION);
        if (!plusDefaultsLoaded) {
            plusDefaultsLoaded = true;
            session->Plus().LoadDefaultParameters();
        }
    }
    plusConfigForm->ShowParameters(online);
    if (control) control->UpdateMenus();
}

bool Tmain_form::PlusParamsVisible() const { return plusConfigForm && plusConfigForm->isVisible(); }

void Tmain_form::ClosePlusParams() {
    if (plusConfigForm) plusConfigForm->close();
}

void Tmain_form::OpenPlusParamsOnline() { OpenPlusConfig(true); }

void Tmain_form::RefreshPlusParams() {
    if (PlusParamsVisible() && session) plusConfigForm->UpdateStatus(session->Snapshot());
}

void Tmain_form::TakePlusControls() {
    if (PlusParamsVisible() && !plusConfigForm->Online()) plusConfigForm->WindowToImage();
}

void Tmain_form::RefreshPlusWindows() {
    if (PlusParamsVisible()) plusConfigForm->ImageToWindow();
    // A parameter set may bring signals: the sequence window shows the slots as they are now.
    if (AudioVisible()) audioForm->Refill();
}
