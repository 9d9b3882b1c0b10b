#pragma once
// The parameter blocks of the PX710-PLUS (DSP 1): a working set that the
// read command (36) shows and the write command (37) changes, and the stored
// set that the store command (39) takes over and a restart (6) returns to.
// Besides the program, another master (the unit's own service side) can hold
// the output lock; while it does, the unit takes no transfer from the program.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

constexpr size_t SIM_PARA_BLOCKS = 50;
constexpr size_t SIM_PARA_BLOCK_DATA = 100;   // data bytes one block holds
constexpr size_t SIM_LOCK_FLAGS = 6;          // one per output channel (the six channel blocks)

using Tsim_para_blocks = std::array<std::vector<uint8_t>, SIM_PARA_BLOCKS>;

struct Tpara_blocks_state {
    Tsim_para_blocks pending;   // working set: what 36 reads, what 37 writes
    Tsim_para_blocks stored;    // kept over a restart
    uint64_t writes = 0;        // accepted commands 37
    uint64_t stores = 0;        // accepted commands 39
    uint64_t lockRefusals = 0;  // requests refused because another master holds the lock
};

// Blocks 1..15 at the lengths the program writes (56 x 6, 20, 18, 20, 20, 18,
// 62, 16, 36, 24 bytes), all zero; blocks 16..50 empty.
Tsim_para_blocks DefaultParaBlocks();

// Commands 36, 37 and 39.
bool IsParaBlockCommand(uint8_t cmd);
// The answer payload; nullopt: no answer (malformed request: a block number
// outside 1..50 for 37 or 0 for 36, more than 100 data bytes, a payload on 39).
// 36 for block 51 and above answers empty: there is no further block.
std::optional<std::vector<uint8_t>> ParaBlockCommand(Tpara_blocks_state& s, uint8_t cmd,
                                                     const std::vector<uint8_t>& in);
// Command 6: the working set becomes the stored one again.
void RestartParaBlocks(Tpara_blocks_state& s);

// Commands that change what the unit keeps (parameter blocks, sequence
// store); refused while another master holds any output-lock flag.
bool IsTransferCommand(uint8_t cmd);

// JSON under dsp1: "parameterBlocks" {pending, stored: 50 arrays of bytes;
// writes, stores, lockRefusals} and "foreignLock" (six flags).
void ParaBlocksToJson(const Tpara_blocks_state& s, const std::array<uint8_t, SIM_LOCK_FLAGS>& foreignLock,
                      nlohmann::json& dsp1);
// Every key optional; "stored" alone also sets the working set. False with a
// message on a wrong shape; nothing changes then.
bool ParaBlocksFromJson(const nlohmann::json& dsp1, Tpara_blocks_state& s,
                        std::array<uint8_t, SIM_LOCK_FLAGS>& foreignLock, std::string& error);
