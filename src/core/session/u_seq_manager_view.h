#pragma once
// What the audio sequence window shows of the five slots: the grid texts,
// which buttons and menu entries can be used, the twelve default-signal
// buttons of each generation, and the rules of the properties dialog
// (name, pause and gain of a stored signal). Plain values only; the window
// copies them onto its widgets.
#include <array>
#include <string>
#include <vector>

#include "audio/u_audio_data.h"

constexpr int SEQ_GRID_ROWS = 1 + SIGNAL_SLOTS;  // header + one row per slot
constexpr int SEQ_GRID_COLS = 6;

// Grid text of row 0..5, column 0..5 (translated): row 0 the header, column 0
// the slot's label; an empty slot shows "-" in columns 1 to 4; column 5 stays
// empty (the default-signal buttons choose a standard tone).
std::string SeqGridText(const Taudio_data& audio, int row, int column);
// Signal time of a present slot in ms: the second generation keeps it in the
// descriptor, the first generation counts its samples at 21930 per second.
uint64_t SeqSignalMs(const Taudio_data& audio, int slot);

// What can be used; row is the selected grid row 1..5 (anything else selects
// no slot).
struct Tseq_state {
    bool connected = false;  // a unit answers
    bool playing = false;    // the local player plays
    bool transfer = false;   // a device conversation runs (this window's or another's)
};
struct Tseq_buttons {
    bool play = false;
    bool stop = false;
    bool del = false;       // "löschen"
    bool change = false;    // "ändern"
    bool create = false;    // "neu" -> "Wave" / "polyphon"
    bool seqLoad = false;   // "Sequenzen" -> "laden"
    bool seqSave = false;   // "Sequenzen" -> "speichern"
    bool defaults = false;  // every default-signal button
};
Tseq_buttons SeqButtons(const Taudio_data& audio, int row, const Tseq_state& state);

// One default-signal button as a generation shows it.
struct Tdefault_button_view {
    std::string name;     // btnDefaultFS1 .. btnDefaultFS8, btnDefaultOS1 .. btnDefaultOS4
    std::string caption;
    bool visible = false;
    std::string hint;     // the sound file (second generation); empty: no hint
};
// All twelve buttons in order FS1..FS8, OS1..OS4.
std::vector<Tdefault_button_view> DefaultButtonViews(bool plus);

// The properties dialog ("Sequenz-Eigenschaften") on plain values.
class Tseq_query {
public:
    // The fields of a present record; otherwise empty name, pause "100", 0 dB.
    void Open(const Tsequence& seq);
    // A pause text the field takes while typing: digits only, at most 4.
    static bool PauseAccepted(const std::string& text);
    // OK with grid row 1..5 selected: Freigabe (1) and Orientierung (3) with a
    // pause of 99 ms or less ask whether to go on; false keeps the dialog open.
    bool Confirm(int row) const;
    // After OK: an empty pause or "0" becomes "1", and name, pause and gain
    // go into seq.
    void Apply(Tsequence& seq);

    std::string name;
    std::string pause = "100";
    int gain = GAIN_ZERO;
};
