/*
 * Holds two fixed tables of default-signal buttons, one per generation. DefaultSignals picks GEN2
 * when plus is set and GEN1 otherwise. FindDefaultSignal searches the chosen table by button name,
 * and IsWaveEntry tells wave files from the rest by their extension.
 */
#include "audio/u_default_signals.h"

#include <cstring>
#include <strings.h>

namespace {

// Marks the entries whose file is not a wave file; wave entries give their pause in ms instead.
constexpr int SIG = -1;  // a ".sig" file brings its own pause

constexpr Tdefault_signal GEN1[] = {
    {"btnDefaultFS1", 0, "1", "880Hz_2Hz.sig", SIG},
    {"btnDefaultFS2", 0, "2", "880Hz+Oberwellen_2Hz.sig", SIG},
    {"btnDefaultOS1", 2, "1", "OT_900hz+5000hz.sig", SIG},
    {"btnDefaultOS2", 2, "2", "Metall_bearbeitet.wav", 770},
};

constexpr Tdefault_signal GEN2[] = {
    {"btnDefaultFS1", 0, "1a", "1a_880Hz-1Hz.wav", 250},
    {"btnDefaultFS2", 0, "1b", "1b_880Hz+OW-1Hz.wav", 250},
    {"btnDefaultFS3", 0, "2a", "2a_880Hz-2Hz.wav", 250},
    {"btnDefaultFS4", 0, "2b", "2b_880Hz+OW-2Hz.wav", 250},
    {"btnDefaultFS5", 0, "3a", "3a_880Hz-4Hz.wav", 125},
    {"btnDefaultFS6", 0, "3b", "3b_880Hz+OW-4Hz.wav", 125},
    {"btnDefaultFS7", 0, "4a", "4a_880Hz-6Hz.wav", 83},
    {"btnDefaultFS8", 0, "4b", "4b_880Hz+OW-6Hz.wav", 83},
    {"btnDefaultOS1", 2, "1", "1_OT_poly_900Hz.sig", SIG},
    {"btnDefaultOS2", 2, "2", "2_Metall.wav", 844},
    {"btnDefaultOS3", 2, "3", "3_HT_V2.wav", 847},
    {"btnDefaultOS4", 2, "4", "4_OT_poly_750Hz.sig", SIG},
};

}  // namespace

std::span<const Tdefault_signal> DefaultSignals(bool plus) {
    if (plus) return GEN2;
    return GEN1;
}

const Tdefault_signal* FindDefaultSignal(bool plus, const std::string& button) {
    for (const auto& e : DefaultSignals(plus))
        if (button == e.button) return &e;
    return nullptr;
}

bool IsWaveEntry(const Tdefault_signal& entry) {
    const size_t n = std::strlen(entry.file);
    // Compares the last four characters without regard to case, so "2_Metall.wav" is a wave entry
    // and "1_OT_poly_900Hz.sig" is not; names shorter than four characters never are.
    return n >= 4 && strcasecmp(entry.file + n - 4, ".wav") == 0;
}
