// Tone synthesis: sample counts, burst positions (ties to even), sample
// values (truncated toward zero), phase restart per run, limiting, and the
// second-generation length and burst end. Frequencies of a quarter or a sixth
// of the rate give sine values that can be checked by hand.
#include <gtest/gtest.h>

#include "audio/u_synth.h"

namespace {

constexpr int SIXTH_GEN1 = RATE_GEN1 / 6;     // 3655 Hz: sin(pi/3 * e)
constexpr int QUARTER_LOCAL = RATE_LOCAL / 4;  // 11025 Hz: 0, 1, 0, -1, ...
constexpr int16_t S60 = 28377;                 // trunc(sin(60 deg) * 32767) = trunc(28377.45)

Tsequence Tone(std::initializer_list<int> slots, uint16_t hz, uint8_t percent = 100, int voice = 0) {
    Tsequence q;
    q.typ = TYP_TONE;
    q.present = 1;
    q.frequency[voice] = hz;
    q.amplitude[voice] = percent;
    for (int k : slots) q.matrix[k - 1] |= static_cast<uint8_t>(1u << voice);
    return q;
}

Tsignal Slot(const Tsequence& q, uint32_t samples) {
    Tsignal s(0);
    s.seq = q;
    s.seq.samples = samples;
    return s;
}

}  // namespace

TEST(Synth, SignalSlotKeepsItsSampleCount) {
    // Three slots of 50 ms: 150 ms, 3289.5 samples rounded to the even 3290.
    Tsignal s = Slot(Tone({1, 2, 3}, SIXTH_GEN1), 3290);
    s.wave.assign(5000, 7);
    ASSERT_TRUE(SynthesizeSignal(s));
    ASSERT_EQ(s.wave.size(), 3290u);
    EXPECT_EQ(s.seq.samples, 3290u);
    const int16_t first[] = {0, S60, S60, 0, -S60, -S60, 0};  // trunc toward zero on both sides
    for (int e = 0; e < 7; ++e) EXPECT_EQ(s.wave[e], first[e]) << e;
    EXPECT_EQ(s.wave[3289], S60);  // 3289 mod 6 = 1: the burst runs to the end of the count
}

TEST(Synth, BurstPositionsRoundTiesToEven) {
    // Slot 2 alone at 21930: start = round(1096.5) = 1096, n = round(1096.5) + 1 = 1097.
    Tsignal s = Slot(Tone({2}, SIXTH_GEN1), 3000);
    ASSERT_TRUE(SynthesizeSignal(s));
    EXPECT_EQ(s.wave[1095], 0);
    EXPECT_EQ(s.wave[1096], 0);
    EXPECT_EQ(s.wave[1097], S60);
    EXPECT_EQ(s.wave[2192], -S60);  // e = 1096, one sample past the end of the slot
    EXPECT_EQ(s.wave[2193], 0);
    for (int i = 0; i < 1096; ++i) ASSERT_EQ(s.wave[i], 0) << i;

    // Half amplitude: round(16383.5) = 16384; trunc(0.866 * 16384) = 14188.
    Tsignal h = Slot(Tone({1}, SIXTH_GEN1, 50), 100);
    ASSERT_TRUE(SynthesizeSignal(h));
    EXPECT_EQ(h.wave[1], 14188);
    EXPECT_EQ(h.wave[4], -14188);
}

TEST(Synth, EveryRunRestartsItsPhase) {
    // Runs in slots 1 and 3: the second starts at round(2193) with sample e = 0 again.
    Tsignal s = Slot(Tone({1, 3}, SIXTH_GEN1), 4000);
    ASSERT_TRUE(SynthesizeSignal(s));
    EXPECT_EQ(s.wave[2193], 0);
    EXPECT_EQ(s.wave[2194], S60);  // a running phase would give sin(2194 * 60 deg) < 0
    EXPECT_EQ(s.wave[2195], S60);
    EXPECT_EQ(s.wave[1097], 0);     // between the runs: the first ended at index 1096
    EXPECT_EQ(s.wave[1096], -S60);  // e = 1096 of the first run
}

TEST(Synth, VoicesAddAndAreLimited) {
    Tsequence q = Tone({1}, QUARTER_LOCAL);
    q.frequency[1] = QUARTER_LOCAL;
    q.amplitude[1] = 100;
    q.matrix[0] |= 2;
    std::vector<int16_t> out;
    bool clip = false;
    ASSERT_TRUE(SynthesizePreview(q, out, clip));
    EXPECT_TRUE(clip);
    EXPECT_EQ(out[1], 32767);
    EXPECT_EQ(out[3], -32768);

    q.amplitude[1] = 0;  // voice 2 inactive: its bits do nothing
    ASSERT_TRUE(SynthesizePreview(q, out, clip));
    EXPECT_FALSE(clip);
    EXPECT_EQ(out[1], 32767);
    EXPECT_EQ(out[3], -32767);

    Tsignal s = Slot(Tone({1}, SIXTH_GEN1, 60), 200);
    s.seq.frequency[2] = SIXTH_GEN1;
    s.seq.amplitude[2] = 40;
    s.seq.matrix[0] |= 4;
    ASSERT_TRUE(SynthesizeSignal(s));
    // round(0.6 * 32767) = 19660, round(0.4 * 32767) = 13107; each voice truncated on its own.
    EXPECT_EQ(s.wave[1], static_cast<int16_t>(17026 + 11350));
}

TEST(Synth, FailuresLeaveTheBufferAlone) {
    Tsequence silent = Tone({1, 2}, 0);  // frequency 0: no active voice
    Tsignal s = Slot(silent, 100);
    s.wave.assign(3, 5);
    EXPECT_FALSE(SynthesizeSignal(s));
    EXPECT_EQ(s.wave, std::vector<int16_t>(3, 5));

    Tsequence muted = Tone({1}, 880, 0);  // amplitude 0
    std::vector<int16_t> out = {1, 2};
    bool clip = false;
    EXPECT_FALSE(SynthesizePreview(muted, out, clip));
    EXPECT_FALSE(SynthesizePlus(muted, out, clip));
    EXPECT_EQ(out, (std::vector<int16_t>{1, 2}));

    Tsequence empty = Tone({}, 880);
    EXPECT_FALSE(SynthesizePreview(empty, out, clip));
    EXPECT_FALSE(SynthesizePlus(empty, out, clip));

    // The first-generation editor's slot count: 0 right after an online/offline change.
    Tsignal late = Slot(Tone({50}, 880), 100);
    EXPECT_FALSE(SynthesizeSignal(late, 0));
    EXPECT_FALSE(SynthesizeSignal(late, 40));  // old firmware: slots 1..40 only
    EXPECT_TRUE(SynthesizeSignal(late, 100));
}

TEST(Synth, PreviewLengthEndsAtTheLastUsedSlot) {
    struct Case {
        std::vector<int> slots;
        size_t preview;  // 2205 samples per slot at 44100
        size_t plus;
    };
    const Case cases[] = {
        {{1, 2, 3}, 3 * 2205, 3 * 2205},
        {{1, 2, 6}, 6 * 2205, 2 * 2205},      // three empty slots end the second-generation signal
        {{1, 3, 5}, 5 * 2205, 5 * 2205},      // single gaps do not
        {{4, 6}, 6 * 2205, 6 * 2205},         // leading empty slots do not end the scan
        {{4, 8}, 8 * 2205, 4 * 2205},
        {{1, 100}, 100 * 2205, 1 * 2205},
        {{99}, 99 * 2205, 99 * 2205},
    };
    for (const auto& c : cases) {
        Tsequence q = Tone({}, 880);
        for (int k : c.slots) q.matrix[k - 1] = 1;
        std::vector<int16_t> out;
        bool clip = false;
        ASSERT_TRUE(SynthesizePreview(q, out, clip));
        EXPECT_EQ(out.size(), c.preview) << c.slots.back();
        ASSERT_TRUE(SynthesizePlus(q, out, clip));
        EXPECT_EQ(out.size(), c.plus) << c.slots.back();
    }
    // Slot 100 alone is outside the second-generation scan.
    std::vector<int16_t> out;
    bool clip = false;
    EXPECT_FALSE(SynthesizePlus(Tone({100}, 880), out, clip));
    EXPECT_TRUE(SynthesizePreview(Tone({100}, 880), out, clip));

    // A used slot of an inactive voice still counts for the length.
    Tsequence q = Tone({1}, 880);
    q.matrix[9] = 2;
    ASSERT_TRUE(SynthesizePreview(q, out, clip));
    EXPECT_EQ(out.size(), 10u * 2205);
}

TEST(Synth, SecondGenerationEndsBurstsAtARisingZeroCrossing) {
    // Voice 2 in slot 1 at 44100: n = 2206, period 4, so its last two periods
    // start at index 2205 - 8 = 2197. Its samples run 0, p, 0, -p: at 2197
    // (e mod 4 = 1) comes p after a 0, the first rising crossing there.
    // Voice 1 runs over slots 1 and 2 and ends far later.
    Tsequence q = Tone({1, 2}, QUARTER_LOCAL, 50);
    q.frequency[1] = QUARTER_LOCAL;
    q.amplitude[1] = 25;
    q.matrix[0] |= 2;
    std::vector<int16_t> plain, plus;
    bool clip = false;
    ASSERT_TRUE(SynthesizePreview(q, plain, clip));
    ASSERT_TRUE(SynthesizePlus(q, plus, clip));
    ASSERT_EQ(plain.size(), 4410u);
    ASSERT_EQ(plus.size(), 4410u);
    const int v1 = 16384, v2 = 8192;  // round(0.5 * 32767), round(0.25 * 32767)
    EXPECT_EQ(plus[2193], v1 + v2);   // a rising crossing before the last two periods does not end it
    EXPECT_EQ(plus[2195], -v1 - v2);
    EXPECT_EQ(plain[2197], v1 + v2);
    EXPECT_EQ(plus[2197], v1);        // voice 2 has stopped, voice 1 goes on
    EXPECT_EQ(plain[2199], -v1 - v2);
    EXPECT_EQ(plus[2199], -v1);
    EXPECT_EQ(plain[2205], v1 + v2);  // one sample past the slot
    EXPECT_EQ(plus[2205], v1);
    EXPECT_EQ(plain[2209], v1);       // voice 2's burst is over
}
