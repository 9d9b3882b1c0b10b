#pragma once
// The delivered default signals: the audio window's buttons fill the
// Freigabe or Orientierung slot from a file of the sound folder. A ".sig"
// file is read as a signal file, a ".wav" file is imported at 0 dB with the
// pause given here.
#include <span>
#include <string>

struct Tdefault_signal {
    const char* button;   // btnDefaultFS1 .. btnDefaultFS8, btnDefaultOS1 .. btnDefaultOS4
    int slot;             // 0 Freigabe, 2 Orientierung
    const char* caption;
    const char* file;     // in the sound folder
    int pause;            // ms for a wave file; -1 for a ".sig" file (it carries its own)
};

// The buttons of one generation in button order (FS1.., then OS1..). The
// first generation shows only FS1, FS2, OS1 and OS2; buttons missing from its
// list are hidden.
std::span<const Tdefault_signal> DefaultSignals(bool plus);
// The entry of a button, or nullptr when that generation hides it.
const Tdefault_signal* FindDefaultSignal(bool plus, const std::string& button);
// True for a ".wav" entry (case-insensitive extension).
bool IsWaveEntry(const Tdefault_signal& entry);
