// "Firmware-Update": the flow of the connected unit's generation, with the
// main window's menu buttons resting while a PX710 is updated.
#include <QTimer>
#include <QToolButton>

#include "session/u_device_session.h"
#include "session/u_firmware_update.h"
#include "u_main.h"
#include "u_system_info_form.h"

void Tmain_form::FirmwareMenu() {
    if (!session) return;
    Tfirmware_update update(*session);
    update.EnableMenus = [this](bool on) {
        for (QToolButton* b : findChildren<QToolButton*>())
            if (b->objectName().startsWith("menu_")) b->setEnabled(on);
        repaint();
    };
    update.ReloadParams = [this] { ReloadParams(); };
    update.ResetSystemInfo = [this] {
        if (systemForm) systemForm->ResetConnection();
    };
    update.Menu();
    RefreshSystemWindows();
}

void Tmain_form::StartFirmwareUpdate() {
    // After the window update that asked: the flow is a conversation of its own.
    QTimer::singleShot(0, this, &Tmain_form::FirmwareMenu);
}
