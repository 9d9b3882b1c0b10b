#pragma once
// Finding the format and the data chunk of a RIFF/WAVE file. Common writers
// put other chunks (LIST, fact, ...) before, between or after them and may
// write format chunks longer than 16 bytes; the walk skips every chunk it
// does not need (sizes padded to even) and checks that what it needs is
// really in the file.
#include <cstdint>
#include <istream>

#include "audio/u_wave.h"

enum class Twav_fault {
    none,
    not_wave,   // no "RIFF" ... "WAVE" at the start
    cut_short,  // a chunk ends past the end of the file
    no_format,  // no "fmt " chunk of at least 16 bytes
    no_data,    // no "data" chunk
};

struct Twav_layout {
    // riff_size is set as the canonical layout would have it (36 + data
    // size), whatever other chunks the file carries.
    Twav_header header;
    uint64_t data_offset = 0;  // of the first sample byte
};

// Walks the chunks of in (file_size bytes long). out is complete only when
// the result is Twav_fault::none.
Twav_fault FindWavChunks(std::istream& in, uint64_t file_size, Twav_layout& out);
