// First-generation configuration files (".pxg") go through this reader: a
// refused text leaves the parts as they were and says why; a taken one has a
// signal part only behind the mark, and its parts assemble into a file that
// reads back to the same parts.
#include <string>

#include "config/u_pxg.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    Tpxg out;
    out.params = "sentinel";
    std::string error;
    if (!SplitPxg(text, out, &error)) {
        if (error.empty() || out.params != "sentinel" || out.has_tones) __builtin_trap();
        return 0;
    }
    if (!out.has_tones && !out.tones.empty()) __builtin_trap();
    // The parts written again with a trailer of ours read back as the same parts.
    Tpxg_trailer t;
    t.program = "4.21.54.0";
    const std::string again = AssemblePxg(out.HasParams() ? &out.params : nullptr, out.has_tones ? &out.tones : nullptr, t);
    Tpxg back;
    if (!SplitPxg(again, back, &error)) __builtin_trap();
    if (back.params != out.params || back.has_tones != out.has_tones || back.tones != out.tones) __builtin_trap();
    return 0;
}
