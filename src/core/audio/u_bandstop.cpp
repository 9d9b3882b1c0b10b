#include "audio/u_bandstop.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

#include "shell/u_logger.h"

namespace {

using cplx = std::complex<long double>;
constexpr long double PI = std::numbers::pi_v<long double>;

// Analogue second-order section (s^2 + n0) / (s^2 + d1 s + d0).
struct Tanalog_section {
    long double n0, d1, d0;
};

// Poles of the Chebyshev type I low-pass prototype with its pass band edge at 1 rad/s.
std::vector<cplx> ChebyshevPoles(int order, long double eps) {
    const long double v0 = std::asinh(1 / eps) / order;
    std::vector<cplx> poles;
    for (int k = 0; k < order; ++k) {
        const long double theta = PI * (2 * k + 1) / (2 * order);
        poles.emplace_back(-std::sinh(v0) * std::sin(theta), std::cosh(v0) * std::cos(theta));
    }
    return poles;
}

// Each prototype pole p becomes the two roots of s^2 - (B / p) s + W0^2; a
// complex pole and its conjugate give two conjugate pairs, a real pole one
// quadratic with real coefficients. Every section has its zeros at +-j W0.
std::vector<Tanalog_section> BandStopSections(const std::vector<cplx>& proto, long double bw, long double w0sq) {
    std::vector<Tanalog_section> out;
    for (const cplx& p : proto) {
        if (std::abs(p.imag()) < 1e-12L) {
            out.push_back({w0sq, -bw / p.real(), w0sq});
            continue;
        }
        if (p.imag() < 0) continue;  // its conjugate partner gives the mirrored poles
        const cplx c = bw / (2.0L * p);
        const cplx root = std::sqrt(c * c - w0sq);
        for (const cplx& s : {c + root, c - root}) out.push_back({w0sq, -2 * s.real(), std::norm(s)});
    }
    return out;
}

// s = K (1 - 1/z) / (1 + 1/z), normalised to a0 = 1 and unity gain at 0 Hz.
Tbiquad Bilinear(const Tanalog_section& a, long double k) {
    const long double k2 = k * k;
    const long double d0 = k2 + a.d1 * k + a.d0;
    Tbiquad q;
    q.b0 = (k2 + a.n0) / d0;
    q.b1 = (2 * a.n0 - 2 * k2) / d0;
    q.b2 = q.b0;
    q.a1 = (2 * a.d0 - 2 * k2) / d0;
    q.a2 = (k2 - a.d1 * k + a.d0) / d0;
    const long double dc = (q.b0 + q.b1 + q.b2) / (1 + q.a1 + q.a2);
    q.b0 /= dc;
    q.b1 /= dc;
    q.b2 /= dc;
    return q;
}

}  // namespace

std::vector<Tbiquad> DesignChebyshevBandStop(int order, double ripple_db, double low_hz, double high_hz,
                                             double rate) {
    if (order < 1 || !(ripple_db > 0) || !(low_hz > 0) || !(low_hz < high_hz) || !(high_hz < rate / 2)) return {};
    const long double fs = rate;
    const long double eps = std::sqrt(std::pow(10.0L, ripple_db / 10.0L) - 1);
    // Edges pre-warped so that they land on low_hz and high_hz after the bilinear transformation.
    const long double w1 = 2 * fs * std::tan(PI * low_hz / fs), w2 = 2 * fs * std::tan(PI * high_hz / fs);
    std::vector<Tbiquad> out;
    for (const Tanalog_section& a : BandStopSections(ChebyshevPoles(order, eps), w2 - w1, w1 * w2))
        out.push_back(Bilinear(a, 2 * fs));
    return out;
}

double BandStopGain(const std::vector<Tbiquad>& sections, double f, double rate) {
    const cplx z1 = std::polar(1.0L, -2 * PI * static_cast<long double>(f) / static_cast<long double>(rate));
    cplx h = 1;
    for (const Tbiquad& q : sections)
        h *= (q.b0 + z1 * (q.b1 + z1 * q.b2)) / (1.0L + z1 * (q.a1 + z1 * q.a2));
    return static_cast<double>(std::abs(h));
}

Tiir_cascade::Tiir_cascade(std::vector<Tbiquad> sections)
    : sec(std::move(sections)), z1(sec.size(), 0), z2(sec.size(), 0) {}

long double Tiir_cascade::Step(long double x) {
    for (size_t i = 0; i < sec.size(); ++i) {
        const Tbiquad& q = sec[i];
        const long double y = q.b0 * x + z1[i];
        z1[i] = q.b1 * x - q.a1 * y + z2[i];
        z2[i] = q.b2 * x - q.a2 * y;
        x = y;
    }
    return x;
}

void FilterWave(Twave& wave) {
    constexpr int ORDER = 2;
    constexpr double RIPPLE_DB = 0.1, LOW_HZ = 20, HIGH_HZ = 1000;
    std::vector<Tbiquad> sections = DesignChebyshevBandStop(ORDER, RIPPLE_DB, LOW_HZ, HIGH_HZ, wave.rate);
    if (sections.empty()) {
        Log("FilterWave: no band-stop for " + std::to_string(wave.rate) + " samples per second");
        return;
    }
    Tiir_cascade filter(std::move(sections));
    for (int16_t& s : wave.samples) {
        const long double y = std::nearbyint(filter.Step(s));
        const long double limited = std::clamp(y, -32768.0L, 32767.0L);
        wave.clip |= limited != y;
        s = static_cast<int16_t>(limited);
    }
}
