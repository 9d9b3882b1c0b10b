// Makes the delivered default signals: every file the audio window's
// default-signal buttons name, for both generations.
//
//   gen_sounds <folder>      e.g. gen_sounds data/sound
//
// The output is checked in; the test GenSounds.MatchesDelivered runs this
// program into a fresh folder and compares byte for byte.
#include <cstdio>
#include <functional>
#include <map>
#include <set>
#include <string>

#include "sound_recipes.h"
#include "audio/u_default_signals.h"
#include "shell/u_inifile.h"
#include "audio/u_sigfile.h"
#include "audio/u_wav_write.h"

namespace {

// Main firmware version written into the ".sig" files: one that offers the
// full 100 time slots in the first-generation editor.
constexpr const char* SIG_VERSION = "01.25.31";

using Tmaker = std::function<bool(const std::string& path, int pause_ms)>;

Tmaker Wave(std::function<std::vector<int16_t>(int pause_ms)> make) {
    return [make](const std::string& path, int pause_ms) { return WriteWavFile(path, make(pause_ms), WAVE_RATE); };
}

// rate: the device rate of the generation whose editor writes such a file.
Tmaker Tone(const std::string& name, int slot, std::vector<Tvoice> voices, int slots, int pause_ms, int rate) {
    return [=](const std::string& path, int) {
        Tsignal sig = ToneSignal(name, slot, voices, slots, pause_ms, rate);
        return SaveSigFile(sig, path, SIG_VERSION);
    };
}

Tmaker Pulsed(double pulse_hz, bool overtones) {
    return Wave([=](int pause_ms) { return PulsedTone(pulse_hz, pause_ms, overtones); });
}

// Wave signals take their pause from the default-signal table: tone and
// pause make up one period of the pulse (one second for the locators).
const std::map<std::string, Tmaker>& Recipes() {
    static const std::map<std::string, Tmaker> recipes = {
        // Second generation: waves.
        {"1a_880Hz-1Hz.wav", Pulsed(1, false)},
        {"1b_880Hz+OW-1Hz.wav", Pulsed(1, true)},
        {"2a_880Hz-2Hz.wav", Pulsed(2, false)},
        {"2b_880Hz+OW-2Hz.wav", Pulsed(2, true)},
        {"3a_880Hz-4Hz.wav", Pulsed(4, false)},
        {"3b_880Hz+OW-4Hz.wav", Pulsed(4, true)},
        {"4a_880Hz-6Hz.wav", Pulsed(6, false)},
        {"4b_880Hz+OW-6Hz.wav", Pulsed(6, true)},
        {"2_Metall.wav", Wave([](int pause_ms) { return MetalClick(1000 - pause_ms, false); })},
        {"3_HT_V2.wav", Wave([](int pause_ms) { return HighTick(1000 - pause_ms); })},
        // Second generation: polyphonic locator tones, one time slot each.
        {"1_OT_poly_900Hz.sig",
         Tone("1_OT_poly_900Hz", SIG_OS, {{900, 50}, {1800, 25}, {2700, 15}, {3600, 10}}, 1, 950, RATE_GEN2)},
        {"4_OT_poly_750Hz.sig",
         Tone("4_OT_poly_750Hz", SIG_OS, {{750, 50}, {1500, 25}, {2250, 15}, {3000, 10}}, 1, 950, RATE_GEN2)},
        // First generation.
        {"880Hz_2Hz.sig", Tone("880Hz_2Hz", SIG_FS, {{880, 90}}, 5, 250, RATE_GEN1)},
        {"880Hz+Oberwellen_2Hz.sig",
         Tone("880Hz+OW_2Hz", SIG_FS, {{880, 55}, {1760, 25}, {2640, 12}, {3520, 8}}, 5, 250, RATE_GEN1)},
        {"OT_900hz+5000hz.sig", Tone("OT_900hz+5000hz", SIG_OS, {{900, 60}, {5000, 40}}, 1, 950, RATE_GEN1)},
        {"Metall_bearbeitet.wav", Wave([](int pause_ms) { return MetalClick(1000 - pause_ms, true); })},
    };
    return recipes;
}

bool MakeAll(const std::string& folder) {
    std::set<std::string> made;
    for (bool plus : {false, true}) {
        for (const auto& entry : DefaultSignals(plus)) {
            const std::string file = entry.file;
            if (made.count(file)) continue;
            const auto it = Recipes().find(file);
            if (it == Recipes().end()) {
                std::fprintf(stderr, "gen_sounds: no recipe for %s\n", file.c_str());
                return false;
            }
            if (!it->second(folder + "/" + file, entry.pause)) {
                std::fprintf(stderr, "gen_sounds: cannot write %s/%s\n", folder.c_str(), file.c_str());
                return false;
            }
            made.insert(file);
        }
    }
    if (made.size() != Recipes().size()) {
        std::fprintf(stderr, "gen_sounds: a recipe names a file no default signal uses\n");
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: gen_sounds <folder>\n");
        return 2;
    }
    if (!MakeFolders(argv[1])) {
        std::fprintf(stderr, "gen_sounds: cannot create %s\n", argv[1]);
        return 1;
    }
    return MakeAll(argv[1]) ? 0 : 1;
}
