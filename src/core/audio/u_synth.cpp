#include "audio/u_synth.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

struct Tburst_rules {
    int rate;
    int slots;            // time slots scanned for runs
    bool zero_cross_end;  // second-generation burst end
};

struct Tburst {
    int64_t start;
    int64_t n;
};

// Samples of one run of time slots l0..l1 (1-based).
Tburst RunBurst(int l0, int l1, int rate) {
    const auto ms_to_samples = [rate](int ms) { return static_cast<int64_t>(MsToSamples(ms, rate)); };
    return {ms_to_samples((l0 - 1) * TIME_SLOT_MS), ms_to_samples((l1 - l0 + 1) * TIME_SLOT_MS) + 1};
}

// Adds one burst of a voice into buf[0..count); returns true when a sum was limited.
bool AddBurst(int16_t* buf, size_t count, Tburst b, double freq, int peak, const Tburst_rules& rules) {
    const int64_t period = rules.rate / static_cast<int64_t>(freq);
    const int64_t tail = b.start + (b.n - 1) - 2 * period;
    bool clip = false;
    bool ended = false;
    int prev = 0;
    for (int64_t e = 0; e < b.n; ++e) {
        const int64_t idx = b.start + e;
        if (idx >= static_cast<int64_t>(count)) break;
        const double phase = 2.0 * std::numbers::pi * freq * static_cast<double>(e) / rules.rate;
        const int s = static_cast<int>(std::sin(phase) * peak);  // truncates toward zero
        if (rules.zero_cross_end && !ended && s >= 0 && prev <= 0 && idx >= tail) ended = true;
        prev = s;
        if (ended) continue;
        const int sum = buf[idx] + s;
        const int limited = std::clamp(sum, -32768, 32767);
        clip |= limited != sum;
        buf[idx] = static_cast<int16_t>(limited);
    }
    return clip;
}

// Adds every burst of every active voice; returns true when a sum was limited.
bool AddVoices(int16_t* buf, size_t count, const Tsequence& seq, const Tburst_rules& rules) {
    bool clip = false;
    for (int v = 0; v < VOICES; ++v) {
        if (!seq.VoiceActive(v)) continue;
        const int peak = static_cast<int>(RoundDiv(seq.amplitude[v] * 32767ull, 100));
        const uint8_t bit = static_cast<uint8_t>(1u << v);
        for (int l0 = 1; l0 <= rules.slots; ++l0) {
            if (!(seq.matrix[l0 - 1] & bit)) continue;
            int l1 = l0;
            while (l1 < rules.slots && (seq.matrix[l1] & bit)) ++l1;
            clip |= AddBurst(buf, count, RunBurst(l0, l1, rules.rate), seq.frequency[v], peak, rules);
            l0 = l1;
        }
    }
    return clip;
}

// The last time slot (1-based) with any bit, 0 when none.
int LastUsedSlot(const Tsequence& seq) {
    for (int k = TIME_SLOTS; k >= 1; --k)
        if (seq.matrix[k - 1]) return k;
    return 0;
}

// As LastUsedSlot over slots 1..99, but the scan stops at three empty slots
// after a used one: what follows such a gap is not part of the signal.
int LastUsedSlotPlus(const Tsequence& seq) {
    int last = 0;
    int empty = 0;
    for (int k = 1; k < TIME_SLOTS; ++k) {
        if (seq.matrix[k - 1]) {
            last = k;
            empty = 0;
        } else if (last > 0 && ++empty == 3) {
            break;
        }
    }
    return last;
}

bool SynthesizeLocal(const Tsequence& seq, int last_slot, bool zero_cross_end, std::vector<int16_t>& out,
                     bool& clip) {
    if (!seq.AnyVoiceActive() || last_slot == 0) return false;
    out.assign(MsToSamples(static_cast<uint64_t>(last_slot) * TIME_SLOT_MS, RATE_LOCAL), 0);
    clip = AddVoices(out.data(), out.size(), seq, {RATE_LOCAL, TIME_SLOTS, zero_cross_end});
    return true;
}

}  // namespace

bool SynthesizeSignal(Tsignal& sig, int slot_count) {
    const Tsequence& seq = sig.seq;
    const int slots = std::clamp(slot_count, 0, TIME_SLOTS);
    const bool any_bit = std::any_of(seq.matrix.begin(), seq.matrix.begin() + slots, [](uint8_t b) { return b; });
    if (!seq.AnyVoiceActive() || !any_bit) return false;
    sig.wave.assign(std::min(seq.samples, SIGNAL_CAPACITY), 0);
    AddVoices(sig.wave.data(), sig.wave.size(), seq, {RATE_GEN1, slots, false});
    return true;
}

bool SynthesizePreview(const Tsequence& seq, std::vector<int16_t>& out, bool& clip) {
    return SynthesizeLocal(seq, LastUsedSlot(seq), false, out, clip);
}

bool SynthesizePlus(const Tsequence& seq, std::vector<int16_t>& out, bool& clip) {
    return SynthesizeLocal(seq, LastUsedSlotPlus(seq), true, out, clip);
}
