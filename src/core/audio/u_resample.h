#pragma once
// Changing the sample rate of a local buffer by linear interpolation between
// neighbouring samples: output sample f lies at g = rate * f / new_rate of the
// input, and is s[k] + (g - k) * (s[k+1] - s[k]) with k = trunc(g), rounded
// (ties to even). Samples past the end of the input count as 0.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "audio/u_wave.h"

// round(in.size() * to / from) samples (ties to even), at most max_count.
std::vector<int16_t> ResampleLinear(const std::vector<int16_t>& in, int from, int to, size_t max_count);

// Resamples the buffer to new_rate, limited to its capacity; the rate
// becomes new_rate. An empty buffer stays empty (and takes the new rate).
// Nothing happens for a rate below 1.
void Resample(Twave_buffer& buf, int new_rate);
