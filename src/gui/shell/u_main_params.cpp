// "&Geräte-Parameter": the window of the connected unit's generation, or,
// without a unit, of the generation chosen for offline work.
#include "session/u_device_session.h"
#include "shell/u_setting.h"
#include "u_main.h"

bool Tmain_form::ParamsArePlus() const {
    if (session) {
        const TjobSnapshot s = session->Snapshot();
        if (s.Connected()) return s.isPlus;
    }
    return Setting().OfflinePlus;
}

void Tmain_form::OpenParameters(bool online) {
    if (ParamsArePlus()) OpenPlusConfig(online);
    else OpenPx710Params(online);
    if (control) control->UpdateMenus();
}
