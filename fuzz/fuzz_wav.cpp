// WAV files picked by the user: the chunk walk and the sample conversion.
#include <sstream>
#include <string>

#include "audio/u_wav_read.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    constexpr uint32_t CAPACITY = 4096;  // small, so that the limit is reached too
    Twav_header h;
    std::vector<int16_t> samples;
    if (LoadWav(in, size, CAPACITY, h, samples) != Twav_result::ok) {
        if (!samples.empty()) __builtin_trap();  // a failed read hands nothing over
        return 0;
    }
    if (samples.size() > CAPACITY || h.block_align == 0 || h.bits != 16) __builtin_trap();
    if (samples.size() > size) __builtin_trap();  // every sample came from at least one byte
    return 0;
}
