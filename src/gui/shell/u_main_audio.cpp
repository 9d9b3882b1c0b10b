// "Audio-Sequenzen" of the main window: the audio sequence window, made when
// first opened and reused.
#include "audio/u_audio_data.h"
#include "audio/u_dsp_seq_form.h"
#include "session/u_main_control.h"
#include "shell/u_logger.h"
#include "shell/u_setting.h"
#include "u_main.h"

void Tmain_form::OpenAudio(bool online) {
    Log(std::string("Tmain_form.OpenAudio: ") + (online ? "online" : "offline"));
    if (!session) return;
    if (!audioForm) {
        audioForm = new Tdsp_seq_form(*session, this);
        audioForm->Closed = [this] {
            if (control) control->UpdateMenus();
        };
    }
    if (audioForm->isVisible()) audioForm->close();
    if (audioForm->Open(online)) {
        // At its stored offset from the main window the first time it is shown.
        if (!audioForm->property("placed").toBool()) {
            audioForm->setProperty("placed", true);
            if (Setting().AudioLeft != 0 || Setting().AudioTop != 0)
                audioForm->move(x() + Setting().AudioLeft, y() + Setting().AudioTop);
        }
    }
    if (control) control->UpdateMenus();
}

bool Tmain_form::AudioVisible() const { return audioForm && audioForm->isVisible(); }

void Tmain_form::CloseAudio() {
    if (audioForm) audioForm->close();
}

void Tmain_form::ResetAudioData() { AudioData().Clear(); }
