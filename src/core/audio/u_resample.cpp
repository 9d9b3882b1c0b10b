#include "audio/u_resample.h"

#include <algorithm>

namespace {

// Nearest integer, ties to even, for |v| < 2^51: the sum with 1.5 * 2^52
// keeps no bits below the unit and is rounded as the FPU rounds (to
// nearest, ties to even). Far cheaper than a call of nearbyint per sample.
inline double RoundEven(double v) {
    constexpr double MAGIC = 6755399441055744.0;
    return (v + MAGIC) - MAGIC;
}

// s0 + frac * (s1 - s0), rounded. With 0 <= frac < 1 the value lies
// between the two 16-bit neighbours, so it needs no limiting.
inline int16_t Interpolate(int s0, int s1, double frac) {
    return static_cast<int16_t>(RoundEven(s0 + frac * (s1 - s0)));
}

// Position g = from * f / to of output sample f, kept exact as k + rem / to.
struct Tposition {
    Tposition(int from, int to)
        : whole(static_cast<uint64_t>(from / to)), part(static_cast<uint64_t>(from % to)), den(static_cast<uint64_t>(to)) {}
    void Next() {
        k += whole;
        rem += part;
        if (rem >= den) {
            rem -= den;
            ++k;
        }
    }
    uint64_t k = 0, rem = 0;
    const uint64_t whole, part, den;
};

// Writes count outputs for the n samples at s. o may be s itself when
// from >= to: output f then reads positions k >= f only, which are not yet
// overwritten.
void Kernel(const int16_t* s, size_t n, int16_t* o, size_t count, int from, int to) {
    const double inv = 1.0 / to;
    Tposition g(from, to);
    size_t f = 0;
    for (; f < count && g.k + 1 < n; ++f, g.Next()) o[f] = Interpolate(s[g.k], s[g.k + 1], g.rem * inv);
    // The last outputs: the samples after the data count as 0.
    const auto at = [&](uint64_t i) { return i < n ? s[i] : 0; };
    for (; f < count; ++f, g.Next()) o[f] = Interpolate(at(g.k), at(g.k + 1), g.rem * inv);
}

size_t OutputCount(size_t n, int from, int to, size_t max_count) {
    return std::min<size_t>(RoundDiv(uint64_t{n} * static_cast<uint64_t>(to), static_cast<uint64_t>(from)), max_count);
}

}  // namespace

std::vector<int16_t> ResampleLinear(const std::vector<int16_t>& in, int from, int to, size_t max_count) {
    if (from <= 0 || to <= 0 || in.empty()) return {};
    std::vector<int16_t> out(OutputCount(in.size(), from, to, max_count));
    Kernel(in.data(), in.size(), out.data(), out.size(), from, to);
    return out;
}

void Resample(Twave_buffer& buf, int new_rate) {
    if (new_rate <= 0) return;
    if (buf.rate > 0 && new_rate <= buf.rate) {
        // Fewer samples than before: in place, no second buffer.
        const size_t count = OutputCount(buf.Count(), buf.rate, new_rate, buf.Capacity());
        Kernel(buf.samples.data(), buf.Count(), buf.samples.data(), count, buf.rate, new_rate);
        buf.samples.resize(count);
    } else {
        buf.samples = ResampleLinear(buf.samples, buf.rate, new_rate, buf.Capacity());
    }
    buf.rate = new_rate;
}
