/*
 * Fills a buffer with zero samples, or appends them, always limited to its capacity.
 */
#include "audio/u_wave.h"

#include <algorithm>

namespace {

size_t PauseSamples(int rate, int ms) {
    if (rate <= 0 || ms <= 0) return 0;
    return static_cast<size_t>(MsToSamples(static_cast<uint64_t>(ms), rate));
}

}  // namespace

void MakeSilence(Twave_buffer& buf, int rate, int ms) {
    buf.rate = rate;
    buf.samples.assign(std::min<size_t>(PauseSamples(rate, ms), buf.Capacity()), 0);
}

void AppendPause(Twave_buffer& buf, int ms) {
    // The min keeps room at 0 instead of wrapping below zero if Count ever exceeded Capacity.
    const size_t room = buf.Capacity() - std::min<size_t>(buf.Count(), buf.Capacity());
    buf.samples.resize(buf.Count() + std::min(PauseSamples(buf.rate, ms), room), 0);
}
