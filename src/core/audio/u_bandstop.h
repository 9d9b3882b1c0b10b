#pragma once
// Chebyshev type I band-stop IIR filters, designed the classic way: the
// analogue low-pass prototype (poles on an ellipse, pass-band ripple eps),
// the low-pass to band-stop transformation s -> B s / (s^2 + W0^2) between
// pre-warped band edges, and the bilinear transformation. The result runs as
// a cascade of second-order sections in extended precision, scaled to unity
// gain at 0 Hz.
#include <vector>

#include "audio/u_wave.h"

struct Tbiquad {
    // y[n] = b0 x[n] + b1 x[n-1] + b2 x[n-2] - a1 y[n-1] - a2 y[n-2]
    long double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
};

// order: of the low-pass prototype (the band-stop has twice as many poles).
// Empty when the parameters admit no filter (order < 1, ripple <= 0, edges
// not 0 < low < high < rate / 2).
std::vector<Tbiquad> DesignChebyshevBandStop(int order, double ripple_db, double low_hz, double high_hz, double rate);

// Magnitude of the cascade's response at f Hz (sampled at rate).
double BandStopGain(const std::vector<Tbiquad>& sections, double f, double rate);

// Runs the sections over a signal, sample by sample; state starts at zero.
class Tiir_cascade {
public:
    explicit Tiir_cascade(std::vector<Tbiquad> sections);
    long double Step(long double x);

private:
    std::vector<Tbiquad> sec;
    std::vector<long double> z1, z2;  // transposed direct form II state per section
};

// The band-stop of the first-generation import: prototype order 2, 0.1 dB
// ripple, 20 Hz to 1000 Hz, designed for the buffer's rate (the rate of the
// file right after reading). Every sample is filtered once, in order; the
// outputs are rounded and limited to 16 bits (clip is set when that
// happened). A rate too low for the band leaves the samples as they are.
void FilterWave(Twave& wave);
