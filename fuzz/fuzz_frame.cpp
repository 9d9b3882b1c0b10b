// Binary and text frame decoding of received bytes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "link/u_frame.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    size_t len = 0;
    // A valid binary frame must never claim more bytes than it was given.
    if (frame::ScanBinary(data, size, len) == frame::Tscan::Valid && len > size) __builtin_trap();
    const std::string line(reinterpret_cast<const char*>(data), size);
    frame::TasciiFrame f;
    // The same line is tried with every prefix. A decoded payload must never be longer than the
    // length the frame states.
    for (const char* prefix : {"ca", "cb", "ac"})
        if (frame::DecodeAscii(line, prefix, -1, f) == frame::TasciiError::None && f.payload.size() > f.length)
            __builtin_trap();
    return 0;
}
