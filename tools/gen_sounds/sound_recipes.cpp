/*
 * Builds the sample data for the wave default signals and fills the slots of the tone signals.
 * Each wave generator computes a buffer of doubles sample by sample, shapes its start and end with
 * the raised-cosine Edges, then hands it to Normalised, which scales it to PEAK and rounds it to
 * 16 bits. MetalClick draws from Tnoise, whose fixed starting state makes repeated runs give
 * identical bytes. ToneSignal computes no samples: it fills a Tsequence with voices, a per-slot
 * voice mask, a length and a sample count at the given device rate.
 */
#include "sound_recipes.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr double PEAK = 0.89;  // -1 dBFS: room for the resampling of the import
constexpr double TWO_PI = 2.0 * std::numbers::pi;

// Rounds to the nearest sample. If WAVE_RATE is 44100, Samples(5) is 220.5, which nearbyint turns
// into 220 under the default ties-to-even mode.
int Samples(double ms) { return static_cast<int>(std::nearbyint(ms * WAVE_RATE / 1000.0)); }

// Raised-cosine ramp from 0 to 1 over n samples.
double Ramp(int i, int n) { return i >= n ? 1.0 : 0.5 - 0.5 * std::cos(std::numbers::pi * i / n); }

// Attack at the start and release at the end, so that no click is heard.
double Edges(int i, int count, int attack, int release) { return Ramp(i, attack) * Ramp(count - 1 - i, release); }

// Scales to PEAK of full scale and rounds (ties to even).
std::vector<int16_t> Normalised(const std::vector<double>& x) {
    double top = 0;
    // top is the largest magnitude. An empty or all-zero buffer leaves it at 0, so scale becomes 0
    // and the output is silence instead of a division by zero.
    for (double v : x) top = std::max(top, std::fabs(v));
    std::vector<int16_t> out(x.size());
    const double scale = top > 0 ? PEAK * 32767.0 / top : 0;
    for (size_t i = 0; i < x.size(); ++i)
        out[i] = static_cast<int16_t>(std::clamp(std::nearbyint(x[i] * scale), -32768.0, 32767.0));
    return out;
}

// A fixed pseudo-random sequence (xorshift32), the same on every run.
class Tnoise {
public:
    double Next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        // Maps the 32-bit state onto [-1, 1): state 0 would give -1, and 2^32-1 gives just under
        // 1.
        return static_cast<double>(state) / 2147483648.0 - 1.0;
    }

private:
    uint32_t state = 0x2545F491u;
};

}  // namespace

std::vector<int16_t> PulsedTone(double pulse_hz, int pause_ms, bool overtones) {
    // The tone takes what is left of one pulse period after the pause. At pulse_hz 2 with pause_ms
    // 250 that is 500 - 250 = 250 ms.
    const int count = Samples(1000.0 / pulse_hz - pause_ms);
    const int edge = Samples(5);
    const double weights[] = {0.55, 0.25, 0.12, 0.08};  // harmonics 1..4
    const int partials = overtones ? 4 : 1;
    std::vector<double> x(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        double v = 0;
        // Partial k is harmonic k+1 of 880 Hz, with the weight from the table. Without overtones
        // only the fundamental, at weight 0.55, is summed.
        for (int k = 0; k < partials; ++k) v += weights[k] * std::sin(TWO_PI * 880.0 * (k + 1) * i / WAVE_RATE);
        x[i] = v * Edges(i, count, edge, edge);
    }
    return Normalised(x);
}

std::vector<int16_t> MetalClick(int length_ms, bool smooth) {
    // Bending modes of a free bar: 1 : 2.756 : 5.404 : 8.933.
    const double hz[] = {1200.0, 3307.2, 6484.8, 10719.6};
    const double weights[] = {1.0, 0.6, 0.4, 0.25};
    const double decay_ms[] = {45.0, 30.0, 20.0, 12.0};
    const int partials = smooth ? 3 : 4;
    const double stretch = smooth ? 1.5 : 1.0;
    const int count = Samples(length_ms);
    const int transient = Samples(3);
    Tnoise noise;
    std::vector<double> x(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        const double t_ms = 1000.0 * i / WAVE_RATE;
        double v = 0;
        for (int k = 0; k < partials; ++k)
            v += weights[k] * std::exp(-t_ms / (decay_ms[k] * stretch)) * std::sin(TWO_PI * hz[k] * i / WAVE_RATE);
        const double n = noise.Next();  // drawn every sample so the sequence does not depend on the transient
        // The noise fades linearly from 0.5 to 0 over the first 3 ms.
        if (i < transient) v += 0.5 * n * (1.0 - static_cast<double>(i) / transient);
        // The 1-sample attack keeps the strike sharp; the 10 ms release ends the decay at zero.
        x[i] = v * Edges(i, count, Samples(1), Samples(10));
    }
    return Normalised(x);
}

std::vector<int16_t> HighTick(int length_ms) {
    const int count = Samples(length_ms);
    std::vector<double> x(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        const double t_ms = 1000.0 * i / WAVE_RATE;
        const double v = std::sin(TWO_PI * 1760.0 * i / WAVE_RATE) + 0.35 * std::sin(TWO_PI * 3520.0 * i / WAVE_RATE);
        // The envelope falls by a factor e every 40 ms.
        x[i] = v * std::exp(-t_ms / 40.0) * Edges(i, count, Samples(2), Samples(10));
    }
    return Normalised(x);
}

Tsignal ToneSignal(const std::string& name, int seq_no, const std::vector<Tvoice>& voices, int slots,
                   int pause_ms, int rate) {
    Tsignal sig(static_cast<uint8_t>(seq_no));
    Tsequence& q = sig.seq;
    q.name = name;
    q.typ = TYP_TONE;
    q.present = 1;
    q.gain = GAIN_ZERO;
    q.pause = static_cast<uint16_t>(pause_ms);
    uint8_t mask = 0;
    // Voices beyond VOICES are dropped. Voice v sets bit v, so four voices give mask 15.
    for (size_t v = 0; v < voices.size() && v < VOICES; ++v) {
        q.frequency[v] = voices[v].hz;
        q.amplitude[v] = voices[v].percent;
        mask = static_cast<uint8_t>(mask | (1u << v));
    }
    // Slots 0 to slots-1 all sound every listed voice.
    for (int k = 0; k < slots; ++k) q.matrix[k] = mask;
    q.length = static_cast<uint16_t>(slots * TIME_SLOT_MS);
    // The sample count follows from the length at the device rate, so the same length gives
    // different counts for the two generations.
    q.samples = static_cast<uint32_t>(MsToSamples(q.length, rate));
    return sig;
}
