// The band-stop of the first-generation import (Chebyshev type I, prototype
// order 2, 0.1 dB ripple, 20 Hz to 1000 Hz), checked against the closed form
// of the Chebyshev response: |H|^2 = (1 + e^2) / (1 + e^2 T2(W)^2) with
// W = B w / |W0^2 - w^2| at the pre-warped frequency w, normalised to 0 dB at
// 0 Hz. Generated sines run through FilterWave and their steady-state level
// is measured.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "audio/u_bandstop.h"

namespace {

constexpr double PI = std::numbers::pi;
constexpr double RIPPLE_DB = 0.1, LOW = 20, HIGH = 1000;

double Prewarp(double f, double fs) { return 2 * fs * std::tan(PI * f / fs); }

// Chebyshev polynomial T_n(x).
double Cheb(int n, double x) {
    double a = 1, b = x;
    for (int i = 0; i < n; ++i) {
        const double c = 2 * x * b - a;
        a = b;
        b = c;
    }
    return a;
}

// Expected gain in dB of a band-stop of the given prototype order at f for the rate fs.
double ExpectedDb(double f, double fs, int order = 2) {
    const double eps2 = std::pow(10.0, RIPPLE_DB / 10) - 1;
    const double w1 = Prewarp(LOW, fs), w2 = Prewarp(HIGH, fs), w = Prewarp(f, fs);
    const double omega = (w2 - w1) * w / std::abs(w1 * w2 - w * w);
    const double t0 = Cheb(order, 0), t = Cheb(order, omega);
    return 10 * std::log10((1 + eps2 * t0 * t0) / (1 + eps2 * t * t));
}

// The notch: where the pre-warped frequency is the geometric centre of the band.
double NotchHz(double fs) { return fs / PI * std::atan(std::sqrt(Prewarp(LOW, fs) * Prewarp(HIGH, fs)) / (2 * fs)); }

double Rms(const std::vector<int16_t>& s, size_t from) {
    double sum = 0;
    for (size_t i = from; i < s.size(); ++i) sum += static_cast<double>(s[i]) * s[i];
    return std::sqrt(sum / static_cast<double>(s.size() - from));
}

// Level in dB after FilterWave of a sine at f: three seconds at fs, the
// last one measured (whole periods for whole-Hz frequencies).
double MeasuredDb(double f, int fs) {
    Twave w;
    w.rate = fs;
    for (int i = 0; i < 3 * fs; ++i)
        w.samples.push_back(static_cast<int16_t>(std::lround(16000 * std::sin(2 * PI * f * i / fs))));
    const double in = Rms(w.samples, 2 * static_cast<size_t>(fs));
    FilterWave(w);
    EXPECT_EQ(w.Count(), 3u * fs);
    return 20 * std::log10(Rms(w.samples, 2 * static_cast<size_t>(fs)) / in);
}

}  // namespace

TEST(Filter, DesignMatchesTheChebyshevResponse) {
    for (int order : {1, 2, 3, 4})
        for (int fs : {8000, 22050, 44100, 48000}) {
            SCOPED_TRACE("order " + std::to_string(order) + ", " + std::to_string(fs) + " per second");
            const auto sections = DesignChebyshevBandStop(order, RIPPLE_DB, LOW, HIGH, fs);
            ASSERT_EQ(sections.size(), static_cast<size_t>(order));  // two poles per prototype pole
            for (double f : {0.5, 5.0, 20.0, 35.0, 60.0, 100.0, 300.0, 700.0, 1000.0, 1500.0, 3000.0, 0.45 * fs}) {
                SCOPED_TRACE(f);
                EXPECT_NEAR(20 * std::log10(BandStopGain(sections, f, fs)), ExpectedDb(f, fs, order), 1e-6);
            }
        }
    for (int fs : {8000, 22050, 44100, 48000}) {
        SCOPED_TRACE(fs);
        const auto sections = DesignChebyshevBandStop(2, RIPPLE_DB, LOW, HIGH, fs);
        EXPECT_NEAR(BandStopGain(sections, 0, fs), 1.0, 1e-12);
        EXPECT_LT(BandStopGain(sections, NotchHz(fs), fs), 1e-6);
        for (const Tbiquad& q : sections) EXPECT_LT(std::abs(q.a2), 1.0);  // poles inside the unit circle
    }
}

TEST(Filter, SinesThroughTheImportFilter) {
    struct Tcase {
        int fs;
        double hz;
    };
    const Tcase cases[] = {
        {44100, 5},    {44100, 20},  {44100, 60},   {44100, 100}, {44100, 400},
        {44100, 1000}, {44100, 2000}, {44100, 8000}, {44100, 15000},
        {22050, 60},   {22050, 400}, {22050, 3000}, {8000, 100},  {8000, 2500},
    };
    for (const Tcase& c : cases) {
        SCOPED_TRACE(std::to_string(c.fs) + " per second, " + std::to_string(c.hz) + " Hz");
        const double expected = ExpectedDb(c.hz, c.fs);
        const double measured = MeasuredDb(c.hz, c.fs);
        EXPECT_NEAR(measured, expected, 0.05);
        const bool pass_band = c.hz <= LOW || c.hz >= HIGH;
        if (pass_band) {
            // Ripple: between 0 dB (at 0 Hz and at the edges) and +0.1 dB.
            EXPECT_GT(measured, -0.02);
            EXPECT_LT(measured, RIPPLE_DB + 0.02);
        } else {
            EXPECT_LT(measured, -5);
        }
    }
}

TEST(Filter, TheNotchRemovesItsFrequency) {
    for (int fs : {22050, 44100}) {
        SCOPED_TRACE(fs);
        EXPECT_LT(MeasuredDb(NotchHz(fs), fs), -50);
    }
}

TEST(Filter, FullScaleInputIsLimitedAndFlagged) {
    // A square wave at full scale overshoots after the filter: the outputs
    // are limited to 16 bits and the clip flag says so.
    Twave w;
    w.rate = 44100;
    for (int i = 0; i < 44100; ++i) w.samples.push_back((i / 2205) % 2 ? -32768 : 32767);
    FilterWave(w);
    EXPECT_TRUE(w.clip);
    EXPECT_EQ(*std::max_element(w.samples.begin(), w.samples.end()), 32767);
}

TEST(Filter, RatesThatCannotHoldTheBandAreLeftAlone) {
    EXPECT_TRUE(DesignChebyshevBandStop(2, RIPPLE_DB, LOW, HIGH, 2000).empty());  // 1000 Hz is the Nyquist limit
    EXPECT_TRUE(DesignChebyshevBandStop(2, 0, LOW, HIGH, 44100).empty());
    EXPECT_TRUE(DesignChebyshevBandStop(0, RIPPLE_DB, LOW, HIGH, 44100).empty());
    Twave w;
    w.rate = 1800;
    w.samples = {100, -200, 300};
    FilterWave(w);
    EXPECT_EQ(w.samples, (std::vector<int16_t>{100, -200, 300}));
}
