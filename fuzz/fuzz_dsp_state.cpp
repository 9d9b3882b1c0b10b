// The DSP state block arrives from the unit (command 8) in any length; the
// decoder must read only what the answer carries: every field the block does
// not reach reads "?", and the status window's texts come out for any bytes.
#include <algorithm>
#include <string>
#include <vector>

#include "audio/u_dsp_state.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The held block: payload and check byte, in the room of one frame.
    const std::vector<uint8_t> held(data, data + std::min<size_t>(size, 300));
    const TdspState s = TdspState::FromHeldBlock(held);
    const size_t len = s.Length();
    if (len != (held.empty() ? 0 : held.size() - 1)) __builtin_trap();
    std::array<uint16_t, LEVEL_VALUES> levels{};
    for (size_t i = 0; i < levels.size() && 2 * i + 1 < size; ++i) levels[i] = static_cast<uint16_t>(data[2 * i] | (data[2 * i + 1] << 8));
    const TstatusView v = StatusView(s, levels);
    for (int r = 1; r <= DSP_STATE_ROWS; ++r) {
        const bool master = static_cast<size_t>(r - 1) < len, slave = static_cast<size_t>(16 + r) < len;
        if ((v.master[static_cast<size_t>(r - 1)] == "?") == master) __builtin_trap();
        if ((v.slave[static_cast<size_t>(r - 1)] == "?") == slave) __builtin_trap();
    }
    if ((v.second[3] == "?") != (len < DSP_STATE_SIZE)) __builtin_trap();
    for (const std::string& f : v.filters)
        if (f.size() < 6) __builtin_trap();
    for (int t = 0; t <= 5; ++t)
        for (int c = 0; c <= 2; ++c)
            if (s.Running(t, c) && len < 37) __builtin_trap();
    const TlevelView lv = LevelViewGen1(levels);
    if (lv.aBar < 0 || lv.aBar > 600 || lv.lBar < 0 || lv.lBar > 600) __builtin_trap();
    return 0;
}
