// The PX710 parameter window of the main window.
#include "shell/u_logger.h"
#include "u_main.h"

void Tmain_form::OpenPx710Params(bool online) {
    Log(std::string("Tmain_form.OpenParameters: PX710 window ") + (online ? "online" : "offline"));
}
