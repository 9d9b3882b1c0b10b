/*
 * Holds the switch dialog's choices for one hardware generation and applies its rules. Open
 * preselects the delivery state, the Choose methods adjust the switch, the speaker answer and the
 * wiring group, and Answer returns the result. The hints are untranslated message ids for the
 * window to translate.
 */
#include "plus/u_switch_query.h"

#include "shell/u_translate.h"

void Tswitch_query::Open(int hwGeneration) {
    generation = hwGeneration;
    // The wiring group starts disabled on every Open, whatever the generation.
    wiring = false;
    if (generation == 1 || generation == 2) {
        const Tswitch_answer d = DeliverySwitchState(generation);
        up = d.switchUp;
        speaker = d.sidewalk;
    }
}

void Tswitch_query::ChooseUp() {
    up = true;
    // Other generations change only the switch. On generation 1 or 2, up means a speaker is
    // connected, and on 2 it disables the wiring choice.
    if (generation != 1 && generation != 2) return;
    speaker = true;
    if (generation == 2) wiring = false;
}

void Tswitch_query::ChooseDown() {
    up = false;
    if (generation == 1) speaker = false;
    // On generation 2, the speaker answer keeps its previous value until the user picks a wiring
    // button.
    if (generation == 2) wiring = true;
}

void Tswitch_query::ChooseSpeaker(bool connected) {
    if (wiring) speaker = connected;
}

const char* Tswitch_query::HintUp() const {
    switch (generation) {
    case 1: return N_("Der 2. externe Lautsprecher (Gehweg) ist aktiviert, der interne Lautsprecher ist deaktiviert.");
    case 2:
        return N_("Auslieferungszustand für PX710PLUS 2.0: Der 2. externe Lautsprecher ist aktiviert, der interne "
               "Lautsprecher ist deaktiviert.");
    // Generations other than 1 and 2 show no hint.
    default: return nullptr;
    }
}

const char* Tswitch_query::HintDown() const {
    switch (generation) {
    case 1:
        return N_("Auslieferungszustand für PX710PLUS 1.x: Der interne Lautsprecher ist aktiviert, der 2. externe "
               "Lautsprecher ist deaktiviert.");
    case 2: return N_("Der interne Lautsprecher ist zusätzlich zum 2. externen Lautsprecher aktiviert.");
    default: return nullptr;
    }
}
