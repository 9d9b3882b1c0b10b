// Lines of the codec register name file.
#include <string>

#include "audio/u_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Static, so definitions accumulate across inputs.
    static Tcodec codec;
    codec.ParseLine(std::string(reinterpret_cast<const char*>(data), size));
    // Every register defined so far must lie on page 0 or 1 and within registers 0 to 255.
    for (const auto& [page, reg] : codec.Defined())
        if (page < 0 || page > 1 || reg < 0 || reg > 255) __builtin_trap();
    return 0;
}
