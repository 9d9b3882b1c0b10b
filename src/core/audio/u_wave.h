#pragma once
// The two local sample buffers: the first generation's (ten seconds at
// 44100) and the second generation's working buffer (200 seconds at 44100).
// Both hold signed 16-bit mono samples at their own rate. The capacities are
// limits: a buffer only ever holds what it was given.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "audio/u_audio_data.h"

constexpr uint32_t WAVE_CAPACITY = 441000;        // first generation
constexpr uint32_t WAVE_PLUS_CAPACITY = 8820000;  // second generation

// The fields of a WAV file's format and data chunks, laid out as the
// canonical 44-byte header would carry them.
struct Twav_header {
    uint32_t riff_size = 0;   // file size - 8 of the canonical layout: 36 + data size
    uint32_t fmt_size = 16;   // size of the format chunk
    uint16_t format = 0;      // 1 = PCM
    uint16_t channels = 0;
    uint32_t rate = 0;        // frames per second
    uint32_t byte_rate = 0;
    uint16_t block_align = 0; // bytes per frame
    uint16_t bits = 0;        // per sample
    uint32_t data_size = 0;   // bytes of sample data
};

class Twave_buffer {
public:
    explicit Twave_buffer(uint32_t capacity) : capacity(capacity) {}
    uint32_t Capacity() const { return capacity; }
    size_t Count() const { return samples.size(); }
    // All samples gone; the format fields stay.
    void Empty() { samples.clear(); }

    int rate = RATE_LOCAL;    // samples per second of the samples below
    int channels = 0;         // of the file last read
    int bits = 0;             // of the file last read (8 or 16)
    bool clip = false;        // a value had to be limited
    Twav_header header;       // of the file last read (8-bit files: as 16-bit)
    std::vector<int16_t> samples;  // never more than Capacity()

private:
    uint32_t capacity;
};

// The first generation's buffer (one per process, see u_local_audio.h).
class Twave : public Twave_buffer {
public:
    Twave() : Twave_buffer(WAVE_CAPACITY) {}
    int file_rate = 0;        // rate of the file as read; rate changes on resampling
    int duration_ms = -1;     // of the file; -1 when it cannot be computed
};

// The second generation's working buffer; also the sample store of each
// entry of the upload list.
class Twave_plus : public Twave_buffer {
public:
    Twave_plus() : Twave_buffer(WAVE_PLUS_CAPACITY) {}
    std::string file_name;
};

// Empties the buffer to round(ms * rate / 1000) zero samples at rate
// (limited to the capacity; ms below 0 counts as 0).
void MakeSilence(Twave_buffer& buf, int rate, int ms);
// Appends round(rate * ms / 1000) zero samples, as far as the capacity allows.
void AppendPause(Twave_buffer& buf, int ms);
