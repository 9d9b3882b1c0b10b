// "Audio-Sequenzen" of the main window.
#include "shell/u_logger.h"
#include "u_main.h"

void Tmain_form::OpenAudio(bool online) {
    Log(std::string("Tmain_form.OpenAudio: ") + (online ? "online" : "offline"));
}
