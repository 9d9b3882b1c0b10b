/*
 * Names, labels and gain text for the five signal slots, the process-wide slot set, and the
 * rounding used to convert between milliseconds and samples.
 */
#include "audio/u_audio_data.h"

#include "shell/u_translate.h"

// Index 0 maps to "", so a caller asking for slot i + 1 gets FS..QT for slots 0..4 and never
// matches code 0.
const char* DescTypeCode(int desc_type) {
    static const char* const codes[] = {"", "FS", "FSB", "OS", "SS", "QT", "USER"};
    return desc_type >= 0 && desc_type <= 6 ? codes[desc_type] : "";
}

const char* SignalGridLabel(int slot) {
    static const char* const labels[] = {N_("Freigabe"), N_("Freigabe Grün Blinken"), N_("Orientierung"), N_("Sondersignal"),
                                         N_("Quittierung")};
    return slot >= 0 && slot < SIGNAL_SLOTS ? labels[slot] : "";
}

const char* SignalEditorLabel(int slot) {
    static const char* const labels[] = {N_("Freigabe"), N_("Freigabe Grün/Blinken"), N_("Orientierung"), N_("Sondersignal"),
                                         N_("Quittierung")};
    return slot >= 0 && slot < SIGNAL_SLOTS ? labels[slot] : "";
}

// No range check: index 17 gives "-3 dB", and index 0 gives "-20 dB".
std::string GainText(int gain_index, bool blank) {
    return std::to_string(gain_index - GAIN_ZERO) + (blank ? " dB" : "dB");
}

bool Tsequence::AnyVoiceActive() const {
    for (int v = 0; v < VOICES; ++v)
        if (VoiceActive(v)) return true;
    return false;
}

void Tsignal::Clear() {
    seq.present = 0;
    samples_loaded = false;
}

// Each slot gets its own position as seq_no, so slot i reports index i wherever it is passed
// alone.
Taudio_data::Taudio_data() {
    for (int i = 0; i < SIGNAL_SLOTS; ++i) slot[i].seq_no = static_cast<uint8_t>(i);
}

void Taudio_data::Clear() {
    for (auto& s : slot) s.Clear();
}

// A function-local static: built on first call and shared by every caller after that.
Taudio_data& AudioData() {
    static Taudio_data data;
    return data;
}

// Halves are rounded to the even quotient: 5/2 gives q=2 with twice_rest 2 == b and q even, so 2;
// 7/2 gives q=3, which is odd, so 4.
uint64_t RoundDiv(uint64_t a, uint64_t b) {
    uint64_t q = a / b;
    const uint64_t twice_rest = 2 * (a % b);
    if (twice_rest > b || (twice_rest == b && (q & 1) != 0)) ++q;
    return q;
}

// 1000 ms at 21930 Hz gives 21930000 / 1000 = 21930 samples; 50 ms gives 1096500 / 1000, a tie,
// which rounds to 1096 (even).
uint64_t MsToSamples(uint64_t ms, int rate) { return RoundDiv(ms * static_cast<uint64_t>(rate), 1000); }

uint64_t SamplesToMs(uint64_t samples, int rate) { return RoundDiv(samples * 1000, static_cast<uint64_t>(rate)); }
