// Linear-interpolation resampling: output counts (ties to even), values
// worked by hand (including a rounding tie and the zero after the data),
// identity at the same rate, the capacity limit, and a sine whose frequency
// must survive the conversions the program makes.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "audio/u_resample.h"

namespace {

std::vector<int16_t> Sine(double hz, int rate, size_t n, double amplitude = 20000) {
    std::vector<int16_t> s(n);
    for (size_t i = 0; i < n; ++i)
        s[i] = static_cast<int16_t>(std::lround(amplitude * std::sin(2 * std::numbers::pi * hz * i / rate)));
    return s;
}

// Frequency from the rising zero crossings between the first and the last
// one (whole periods, interpolated between samples).
double ZeroCrossingHz(const std::vector<int16_t>& s, int rate) {
    double first = -1, last = -1;
    int crossings = 0;
    for (size_t i = 1; i < s.size(); ++i) {
        if (s[i - 1] < 0 && s[i] >= 0) {
            const double t = (i - 1) + static_cast<double>(-s[i - 1]) / (s[i] - s[i - 1]);
            if (first < 0) first = t;
            last = t;
            ++crossings;
        }
    }
    return crossings < 2 ? 0 : (crossings - 1) * rate / (last - first);
}

}  // namespace

TEST(Resample, ValuesWorkedByHand) {
    // 2 -> 3 per second: g = 2f/3 -> 0, 0.667, 1.333, 2 (count round(4.5) = 4).
    EXPECT_EQ(ResampleLinear({0, 300, 600}, 2, 3, 100), (std::vector<int16_t>{0, 200, 400, 600}));
    // 2 -> 4: 0.5 rounds to the even 0, 1.5 to the even 2; past the data
    // the missing neighbour counts as 0: 2 + 0.5 * (0 - 2) = 1.
    EXPECT_EQ(ResampleLinear({0, 1, 2}, 2, 4, 100), (std::vector<int16_t>{0, 0, 1, 2, 2, 1}));
    // Halving takes every other sample.
    EXPECT_EQ(ResampleLinear({5, -7, 9, -11, 13, -15}, 4, 2, 100), (std::vector<int16_t>{5, 9, 13}));
    EXPECT_TRUE(ResampleLinear({}, 44100, 21930, 100).empty());
}

TEST(Resample, CountsFollowTheRatio) {
    Twave_plus w;
    w.rate = RATE_LOCAL;
    w.samples = Sine(440, RATE_LOCAL, 44100);
    const std::vector<int16_t> original = w.samples;
    Resample(w, RATE_GEN1);  // fewer samples: worked in place
    EXPECT_EQ(w.Count(), 21930u);
    EXPECT_EQ(w.rate, RATE_GEN1);
    EXPECT_EQ(w.samples, ResampleLinear(original, RATE_LOCAL, RATE_GEN1, SIGNAL_CAPACITY));

    w.rate = RATE_LOCAL;
    w.samples.assign(1001, 1);  // 1001 * 21930 / 44100 = 497.77
    Resample(w, RATE_GEN1);
    EXPECT_EQ(w.Count(), 498u);

    w.rate = RATE_LOCAL;
    w.samples.assign(9, 1);  // 9 * 23438 / 44100 = 4.783
    Resample(w, RATE_GEN2);
    EXPECT_EQ(w.Count(), 5u);
}

TEST(Resample, SameRateKeepsEverySample) {
    Twave w;
    w.rate = RATE_LOCAL;
    w.samples = Sine(1234, RATE_LOCAL, 5000, 32767);
    w.samples[17] = -32768;
    const std::vector<int16_t> before = w.samples;
    Resample(w, RATE_LOCAL);
    EXPECT_EQ(w.samples, before);
}

TEST(Resample, StopsAtTheCapacity) {
    Twave w;  // ten seconds at 44100
    w.rate = RATE_GEN1;
    w.samples.assign(300000, 3);  // 13.7 s at 21930
    Resample(w, RATE_LOCAL);
    EXPECT_EQ(w.Count(), WAVE_CAPACITY);
    EXPECT_EQ(w.rate, RATE_LOCAL);

    Twave empty;
    empty.rate = RATE_LOCAL;
    Resample(empty, RATE_GEN1);
    EXPECT_EQ(empty.Count(), 0u);
    EXPECT_EQ(empty.rate, RATE_GEN1);
}

TEST(Resample, SineKeepsItsFrequency) {
    struct Tcase {
        int from, to;
        double hz;
    };
    const Tcase cases[] = {
        {RATE_LOCAL, RATE_GEN1, 1000},  // WAV import, first generation
        {RATE_LOCAL, RATE_GEN2, 880},   // second generation
        {RATE_GEN1, RATE_LOCAL, 440},   // playing a slot on the PC
        {22050, RATE_GEN1, 3000},
    };
    for (const Tcase& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + " -> " + std::to_string(c.to));
        const std::vector<int16_t> in = Sine(c.hz, c.from, static_cast<size_t>(c.from));  // one second
        const std::vector<int16_t> out = ResampleLinear(in, c.from, c.to, SIGNAL_CAPACITY);
        EXPECT_NEAR(static_cast<double>(out.size()), c.to, 0.5);
        EXPECT_NEAR(ZeroCrossingHz(out, c.to), c.hz, c.hz * 1e-4);
        // The level stays: linear interpolation loses little below a tenth of the rate.
        const int16_t peak = *std::max_element(out.begin(), out.end());
        EXPECT_GT(peak, 19000);
        EXPECT_LE(peak, 20000);
    }
}
