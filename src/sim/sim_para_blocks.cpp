/*
 * Implements the PX710-PLUS parameter-block commands and their JSON form. ParaBlockCommand serves
 * 36, 37 and 39 against the working and stored sets, and RestartParaBlocks copies the stored set
 * back. The JSON readers validate into local copies and assign them only at the end, so a rejected
 * document leaves the state unchanged.
 */
#include "sim_para_blocks.h"

#include <limits>

using nlohmann::json;

namespace {

using Tpayload = std::optional<std::vector<uint8_t>>;

// Lengths of blocks 1..15 in order; the six 56-byte blocks are the channel blocks.
constexpr size_t STANDARD_LENGTHS[15] = {56, 56, 56, 56, 56, 56, 20, 18, 20, 20, 18, 62, 16, 36, 24};

bool Fail(std::string& error, const std::string& what) {
    error = what;
    return false;
}

bool ReadBlocks(const json& a, Tsim_para_blocks& out, const std::string& where, std::string& error) {
    if (!a.is_array() || a.size() > SIM_PARA_BLOCKS)
        return Fail(error, where + ": array of at most 50 blocks expected");
    // Filled in a local copy so a bad block leaves out untouched; index b holds block number b +
    // 1.
    Tsim_para_blocks tmp;
    for (size_t b = 0; b < a.size(); ++b) {
        const json& block = a[b];
        const std::string at = where + "[" + std::to_string(b) + "]";
        if (!block.is_array() || block.size() > SIM_PARA_BLOCK_DATA)
            return Fail(error, at + ": array of at most 100 bytes expected");
        for (const json& v : block) {
            if (!v.is_number_integer() || v.get<int64_t>() < 0 || v.get<int64_t>() > 255)
                return Fail(error, at + ": bytes 0..255 expected");
            tmp[b].push_back(static_cast<uint8_t>(v.get<int64_t>()));
        }
    }
    out = tmp;
    return true;
}

bool ReadCount(const json& o, const char* key, uint64_t& out, std::string& error) {
    if (!o.contains(key)) return true;
    const json& v = o[key];
    // Accepts an unsigned integer or a non-negative signed one; floats, strings and negatives are
    // refused.
    if (!v.is_number_integer() || (!v.is_number_unsigned() && v.get<int64_t>() < 0))
        return Fail(error, std::string("dsp1.parameterBlocks.") + key + ": count expected");
    out = v.get<uint64_t>();
    return true;
}

}  // namespace

Tsim_para_blocks DefaultParaBlocks() {
    Tsim_para_blocks b;
    for (size_t i = 0; i < 15; ++i) b[i].assign(STANDARD_LENGTHS[i], 0);
    return b;
}

bool IsParaBlockCommand(uint8_t cmd) { return cmd == 36 || cmd == 37 || cmd == 39; }

bool IsTransferCommand(uint8_t cmd) {
    // Parameter blocks; descriptors and samples of the sequence store.
    switch (cmd) {
    case 37:
    case 39:
    case 24:
    case 25:
    case 26:
    case 28:
    case 30:
    case 43:
    case 45:
    case 46: return true;
    default: return false;
    }
}

Tpayload ParaBlockCommand(Tpara_blocks_state& s, uint8_t cmd, const std::vector<uint8_t>& in) {
    switch (cmd) {
    case 36:
        // Block 0 or a payload other than one byte gets no answer.
        if (in.size() != 1 || in[0] == 0) return std::nullopt;
        // Blocks 51..255 answer with an empty payload.
        if (in[0] > SIM_PARA_BLOCKS) return std::vector<uint8_t>{};
        // Blocks 16..50 answer empty until a command 37 has filled them.
        return s.pending[in[0] - 1u];
    case 37:
        // For example {3, a, b} replaces block 3 (index 2) with {a, b}; a bare {3} empties it.
        if (in.empty() || in[0] == 0 || in[0] > SIM_PARA_BLOCKS || in.size() - 1 > SIM_PARA_BLOCK_DATA)
            return std::nullopt;
        s.pending[in[0] - 1u].assign(in.begin() + 1, in.end());
        ++s.writes;
        return std::vector<uint8_t>{};
    case 39:
        if (!in.empty()) return std::nullopt;
        // The whole working set is copied at once, empty blocks included.
        s.stored = s.pending;
        ++s.stores;
        return std::vector<uint8_t>{};
    default: return std::nullopt;
    }
}

void RestartParaBlocks(Tpara_blocks_state& s) { s.pending = s.stored; }

void ParaBlocksToJson(const Tpara_blocks_state& s, const std::array<uint8_t, SIM_LOCK_FLAGS>& foreignLock,
                      json& dsp1) {
    dsp1["parameterBlocks"] = {{"pending", s.pending},
                               {"stored", s.stored},
                               {"writes", s.writes},
                               {"stores", s.stores},
                               {"lockRefusals", s.lockRefusals}};
    dsp1["foreignLock"] = foreignLock;
}

bool ParaBlocksFromJson(const json& dsp1, Tpara_blocks_state& out, std::array<uint8_t, SIM_LOCK_FLAGS>& foreignLock,
                        std::string& error) {
    // Starting from the current values means absent keys keep what the state already had.
    Tpara_blocks_state s = out;
    std::array<uint8_t, SIM_LOCK_FLAGS> lock = foreignLock;
    if (dsp1.contains("parameterBlocks")) {
        const json& o = dsp1["parameterBlocks"];
        if (!o.is_object()) return Fail(error, "dsp1.parameterBlocks: object expected");
        if (o.contains("stored")) {
            if (!ReadBlocks(o["stored"], s.stored, "dsp1.parameterBlocks.stored", error)) return false;
            // "stored" also resets the working set; a "pending" key read afterwards then overrides
            // it.
            s.pending = s.stored;
        }
        if (o.contains("pending") && !ReadBlocks(o["pending"], s.pending, "dsp1.parameterBlocks.pending", error))
            return false;
        if (!(ReadCount(o, "writes", s.writes, error) && ReadCount(o, "stores", s.stores, error) &&
              ReadCount(o, "lockRefusals", s.lockRefusals, error)))
            return false;
    }
    if (dsp1.contains("foreignLock")) {
        const json& a = dsp1["foreignLock"];
        // The array must hold exactly SIM_LOCK_FLAGS entries, each 0 or 1.
        if (!a.is_array() || a.size() != SIM_LOCK_FLAGS) return Fail(error, "dsp1.foreignLock: 6 flags expected");
        for (size_t i = 0; i < SIM_LOCK_FLAGS; ++i) {
            if (!a[i].is_number_integer() || a[i].get<int64_t>() < 0 || a[i].get<int64_t>() > 1)
                return Fail(error, "dsp1.foreignLock: flags 0 or 1 expected");
            lock[i] = static_cast<uint8_t>(a[i].get<int64_t>());
        }
    }
    out = s;
    foreignLock = lock;
    return true;
}
