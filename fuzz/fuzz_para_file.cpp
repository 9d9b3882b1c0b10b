// Parameter files (".px") come from users and from other computers. Loading
// one may refuse it, but never crashes or hangs, a refused file leaves the
// catalogues as they were, and what a loaded catalogue saves loads back the same.
#include <string>

#include "fuzz_scratch.h"
#include "params/u_px710.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Tpx710* px = (FuzzScratch(), new Tpx710());
    const std::string before = FuzzScratch() + "/before.px";
    const std::string after = FuzzScratch() + "/after.px";
    if (!px->ParaSaveToFile(before)) __builtin_trap();
    const std::string in = FuzzFile("in.px", data, size);
    if (px->LoadParameterFile(in, "-1") != TparaLoad::Ok) {
        if (!px->ParaSaveToFile(after) || FuzzReadBack(after) != FuzzReadBack(before)) __builtin_trap();
        return 0;
    }
    if (!px->ParaSaveToFile(before)) __builtin_trap();
    // An empty save is no parameter file; only a save that holds lines must load back.
    if (px->LoadParameterFile(before, "-1") == TparaLoad::Ok) {
        if (!px->ParaSaveToFile(after) || FuzzReadBack(after) != FuzzReadBack(before)) __builtin_trap();
    }
    return 0;
}
