// The PX710's sample flash and its five sequence descriptors.
#include <algorithm>

#include "sim_signals.h"

namespace {

using Tpayload = std::optional<std::vector<uint8_t>>;
const std::vector<uint8_t> EMPTY;

// Offsets in the 160-byte descriptor that command 27 changes.
constexpr size_t D1_NAME = 0, D1_NAME_BYTES = 20, D1_PAUSE = 30, D1_GAIN = 33;

// Command 12: sector byte address (32 bits), then one byte 0. The sector
// holding the address is erased.
Tpayload Erase(Tsample_flash_state& s, const std::vector<uint8_t>& in) {
    if (in.size() != 5 || in[4] != 0) return std::nullopt;
    const uint32_t address = Le32(in.data());
    if (address >= SIM_FLASH_SIZE) return std::nullopt;
    const uint32_t start = address / SIM_FLASH_SECTOR * SIM_FLASH_SECTOR;
    std::fill_n(s.flash.begin() + start, SIM_FLASH_SECTOR, 0xFF);
    ++s.sectorErases;
    return EMPTY;
}

// Command 13: length n, byte address (32 bits), n bytes. Programming can only
// clear bits: a byte that was not erased keeps its zeros.
Tpayload Program(Tsample_flash_state& s, const std::vector<uint8_t>& in) {
    if (in.size() < 5 || in.size() != 5u + in[0]) return std::nullopt;
    const uint32_t address = Le32(in.data() + 1);
    if (address >= SIM_FLASH_SIZE || SIM_FLASH_SIZE - address < in[0]) return std::nullopt;
    for (size_t i = 0; i < in[0]; ++i) s.flash[address + i] &= in[5 + i];
    return EMPTY;
}

// Command 14: length n, byte address (32 bits); answer: the n bytes.
Tpayload Read(const Tsample_flash_state& s, const std::vector<uint8_t>& in) {
    if (in.size() != 5) return std::nullopt;
    const uint32_t address = Le32(in.data() + 1);
    if (address >= SIM_FLASH_SIZE || SIM_FLASH_SIZE - address < in[0]) return std::nullopt;
    return std::vector<uint8_t>(s.flash.begin() + address, s.flash.begin() + address + in[0]);
}

// Command 27: index, 20 name bytes, gain index, pause in ms (16 bits).
Tpayload Change(Tsample_flash_state& s, const std::vector<uint8_t>& in) {
    if (in.size() != 24 || in[0] >= SIM_DESC1_COUNT) return std::nullopt;
    auto& d = s.desc[in[0]];
    std::copy_n(in.begin() + 1, D1_NAME_BYTES, d.begin() + D1_NAME);
    d[D1_GAIN] = in[21];
    d[D1_PAUSE] = in[22];
    d[D1_PAUSE + 1] = in[23];
    return EMPTY;
}

}  // namespace

bool IsSampleFlashCommand(uint8_t cmd) {
    switch (cmd) {
    case 12: case 13: case 14: case 21: case 22: case 23: case 24: case 27: return true;
    default: return false;
    }
}

Tpayload SampleFlashCommand(Tsample_flash_state& s, uint8_t cmd, const std::vector<uint8_t>& in) {
    switch (cmd) {
    case 12: return Erase(s, in);
    case 13: return Program(s, in);
    case 14: return Read(s, in);
    case 21:
        if (in.size() != 1 || in[0] >= SIM_DESC1_COUNT) return std::nullopt;
        return std::vector<uint8_t>(s.desc[in[0]].begin(), s.desc[in[0]].end());
    case 22:
        if (in.size() != 1 + SIM_DESC1_SIZE || in[0] >= SIM_DESC1_COUNT) return std::nullopt;
        std::copy(in.begin() + 1, in.end(), s.desc[in[0]].begin());
        return EMPTY;
    case 23:
        // The descriptor goes; the samples stay in the flash until their sectors are erased.
        if (in.size() != 1 || in[0] >= SIM_DESC1_COUNT) return std::nullopt;
        s.desc[in[0]].fill(0);
        return EMPTY;
    case 24:
        if (!in.empty()) return std::nullopt;
        ++s.tableCommits;
        return EMPTY;
    case 27: return Change(s, in);
    default: return std::nullopt;
    }
}
