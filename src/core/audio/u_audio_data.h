#pragma once
// The five signal slots of a unit: one record per signal (tone sequence or
// wave), the slot that holds it with its samples, and the process-wide set of
// slots in the fixed type order.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

// Sample rates in samples per second.
constexpr int RATE_GEN1 = 21930;   // first-generation device
constexpr int RATE_GEN2 = 23438;   // second-generation device
constexpr int RATE_LOCAL = 44100;  // local synthesis and playback

constexpr int SIGNAL_SLOTS = 5;
constexpr int TIME_SLOTS = 100;     // 50 ms time slots of a tone sequence
constexpr int TIME_SLOT_MS = 50;
constexpr int VOICES = 8;
// Most samples a slot holds (20 minutes at the first-generation rate); a limit,
// never reserved up front.
constexpr uint32_t SIGNAL_CAPACITY = 26460000;

// Gain index 0..40 stands for -20..+20 dB in 1 dB steps.
constexpr int GAIN_MAX = 40;
constexpr int GAIN_ZERO = 20;

// Signal type = slot index 0..4; the second generation stores type + 1 in its
// descriptors, and knows 6 ("USER") besides.
enum Tsignal_type : int {
    SIG_FS = 0,   // Freigabe
    SIG_FSB = 1,  // Freigabe Grün Blinken
    SIG_OS = 2,   // Orientierung
    SIG_SS = 3,   // Sondersignal
    SIG_QT = 4,   // Quittierung
};

// Short code of a second-generation descriptor type 0..6 ("" for 0 and for
// anything outside).
const char* DescTypeCode(int desc_type);
// Row label of slot 0..4 in the signal grid ("Freigabe" ...); "" outside.
// German message ids: translate at the point of use.
const char* SignalGridLabel(int slot);
// Entry of slot 0..4 in the editors' type list ("Freigabe Grün/Blinken" ...).
const char* SignalEditorLabel(int slot);
// Gain index shown as "-3 dB" (index - 20); blank = false gives "-3dB".
std::string GainText(int gain_index, bool blank = true);

// The properties of one signal. A plain record, copied by value.
struct Tsequence {
    std::string name;      // at most 19 (first generation) / 20 characters reach a device
    std::string version;   // main firmware version the signal was saved with, NN.NN.NN
    uint16_t length = 0;   // ms
    uint32_t samples = 0;  // at the device rate
    uint32_t address = 0;  // byte address in the first-generation sample flash
    uint16_t pause = 0;    // ms after the signal
    uint8_t reserved = 0;  // carried in the first-generation descriptor, not interpreted
    uint8_t gain = 0;      // gain index 0..40
    uint8_t typ = 0;       // 1 = tone sequence, 0 = wave
    uint8_t present = 0;   // non-zero when the slot holds a signal
    // Byte k-1 covers (k-1)*50 .. k*50 ms; bit v-1 set: voice v sounds there.
    std::array<uint8_t, TIME_SLOTS> matrix{};
    std::array<uint8_t, VOICES> amplitude{};    // percent 0..100
    std::array<uint16_t, VOICES> frequency{};   // Hz

    // Voice v (0..7) sounds only with both an amplitude and a frequency.
    bool VoiceActive(int v) const { return amplitude[v] != 0 && frequency[v] != 0; }
    bool AnyVoiceActive() const;
};

constexpr uint8_t TYP_WAVE = 0;
constexpr uint8_t TYP_TONE = 1;

// One signal slot.
class Tsignal {
public:
    explicit Tsignal(uint8_t seq_no = 0) : seq_no(seq_no) {}

    // Clears the present and samples-loaded flags; everything else stays.
    void Clear();
    bool Present() const { return seq.present != 0; }

    uint8_t seq_no;            // slot index 0..4
    uint16_t seq_id = 0;       // second generation: ID of the descriptor the slot came from
    uint16_t desc_index = 0;   // second generation: index 0..19 of that descriptor
    bool from_device = false;  // filled from a second-generation descriptor
    Tsequence seq;
    bool samples_loaded = false;
    // Samples at the first-generation rate; seq.samples is their count.
    // Readers of the array treat positions past its end as 0.
    std::vector<int16_t> wave;
};

// The five slots, the online flag of the audio window and the generation.
class Taudio_data {
public:
    Taudio_data();
    // Clears the present and samples-loaded flags of all slots.
    void Clear();

    std::array<Tsignal, SIGNAL_SLOTS> slot;
    bool online = false;
    bool plus = false;  // second generation
};

// The process-wide slots.
Taudio_data& AudioData();

// Integer rounding helpers used wherever milliseconds and samples meet:
// a / b rounded to the nearest integer, ties to even (b > 0, a >= 0).
uint64_t RoundDiv(uint64_t a, uint64_t b);
// round(ms * rate / 1000), ties to even.
uint64_t MsToSamples(uint64_t ms, int rate);
// round(samples * 1000 / rate), ties to even.
uint64_t SamplesToMs(uint64_t samples, int rate);
