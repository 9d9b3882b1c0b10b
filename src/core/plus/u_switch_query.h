#pragma once
// The switch query ("Gerätekonfiguration"): how switch S1 of a PX710-PLUS
// stands and whether a speaker is wired to wires 19 and 20. The unit cannot
// report either; the answers decide where the switched speaker output goes.
// This is the dialog's state and its rules; the window shows it.
#include "plus/u_px710_plus.h"

class Tswitch_query {
public:
    // Opens the query for hardware generation 1 or 2: its hints, its delivery
    // state preselected, the wiring group disabled. Another generation keeps
    // the previous choices and shows no hint.
    void Open(int hwGeneration);
    // The user picks "Oben" / "Unten".
    void ChooseUp();
    void ChooseDown();
    // The user picks a wiring button; ignored while the group is disabled.
    void ChooseSpeaker(bool connected);

    int Generation() const { return generation; }
    bool SwitchUp() const { return up; }
    bool Speaker() const { return speaker; }
    bool WiringEnabled() const { return wiring; }
    // The hints beside "Oben" and "Unten" for the generation opened for
    // (German message ids; nullptr: none shown).
    const char* HintUp() const;
    const char* HintDown() const;
    // What the dialog returns when it closes, however it closes.
    Tswitch_answer Answer() const { return {.switchUp = up, .sidewalk = speaker}; }

private:
    int generation = 0;
    bool up = false;
    bool speaker = false;
    bool wiring = false;
};
