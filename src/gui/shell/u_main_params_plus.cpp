// The PX710-PLUS configuration window of the main window.
#include "shell/u_logger.h"
#include "u_main.h"

void Tmain_form::OpenPlusConfig(bool online) {
    Log(std::string("Tmain_form.OpenParameters: PX710-PLUS window ") + (online ? "online" : "offline"));
}
