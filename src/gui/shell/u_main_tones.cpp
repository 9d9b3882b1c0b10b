// The main window's hooks for the tone editor: a change between online and
// offline leaves the first-generation tones unloaded until the next update.
#include "session/u_tone_editor.h"
#include "u_main.h"

void Tmain_form::MarkTonesNotLoaded() { SetGen1ToneSlots(0); }

void Tmain_form::LoadTonesIfNotLoaded() {
    if (Gen1ToneSlots() == 0) SetGen1ToneSlots(TIME_SLOTS);
}
