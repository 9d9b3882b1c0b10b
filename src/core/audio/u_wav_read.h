#pragma once
// Reading a WAV file into one of the local sample buffers: uncompressed PCM
// of 8 or 16 bits; of a multi-channel file only the first (left) channel is
// kept; 8-bit samples become (value - 128) * 256. Data beyond the buffer's
// capacity is dropped. Failures other than a missing file are reported to
// the user ("Fehler"); on any failure the buffer stays as it was.
#include <cstdint>
#include <istream>
#include <string>
#include <vector>

#include "audio/u_wave.h"

enum class Twav_result {
    ok,
    missing,      // the file does not exist: no message
    unreadable,
    not_wave,
    cut_short,
    no_chunk,     // format or data chunk missing
    unsupported,  // not PCM, or neither 8 nor 16 bits
    bad_layout,   // no channels, rate 0 or above 1 MHz, frames shorter than their samples
};

// Reads without any message. On ok, header and samples (at most capacity)
// are set, the header of an 8-bit file describing the 16-bit samples it
// became (16 bits, block align channels * 2, data size * 2); otherwise both
// stay untouched.
Twav_result LoadWav(const std::string& path, uint32_t capacity, Twav_header& header, std::vector<int16_t>& samples);
// The same from a stream of size bytes (never missing or unreadable).
Twav_result LoadWav(std::istream& in, uint64_t size, uint32_t capacity, Twav_header& header,
                    std::vector<int16_t>& samples);

// The message for a failed LoadWav (empty for ok and missing); header as
// far as the file gave it.
std::string WavFaultText(Twav_result r, const Twav_header& header, const std::string& path);

// First generation: also sets file_rate and the duration of the file.
bool ReadWav(Twave& wave, const std::string& path);
// Second generation: also keeps the file name.
bool ReadWav(Twave_plus& wave, const std::string& path);
