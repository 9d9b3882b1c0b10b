#pragma once
// The signal memories of both generations.
//
// PX710: a 2 MB sample flash of 4096 sectors of 512 bytes that the program
// manages itself (sector erase sets 0xFF, programming clears bits only, as
// NOR flash does), and five 160-byte sequence descriptors, one per signal type.
//
// PX710-PLUS: DSP 1's sequence store, which manages its own memory: a table of
// 20 descriptors of 58 bytes, the samples of each sequence ID, erase work
// that finishes over a few status polls, and the six output-lock flags.
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <vector>

// ---------------------------------------------------------------- PX710

constexpr uint32_t SIM_FLASH_SIZE = 0x200000;
constexpr uint32_t SIM_FLASH_SECTOR = 512;
constexpr size_t SIM_DESC1_SIZE = 160;
constexpr size_t SIM_DESC1_COUNT = 5;

struct Tsample_flash_state {
    std::vector<uint8_t> flash = std::vector<uint8_t>(SIM_FLASH_SIZE, 0xFF);
    std::array<std::array<uint8_t, SIM_DESC1_SIZE>, SIM_DESC1_COUNT> desc{};
    uint64_t tableCommits = 0;     // command 24
    uint64_t sectorErases = 0;     // command 12
};

// Commands 12, 13, 14, 21, 22, 23, 24 and 27 of the DSP board.
bool IsSampleFlashCommand(uint8_t cmd);
// The answer payload; nullopt: the request is malformed and gets no answer.
std::optional<std::vector<uint8_t>> SampleFlashCommand(Tsample_flash_state& s, uint8_t cmd,
                                                       const std::vector<uint8_t>& in);

// ---------------------------------------------------------------- PX710-PLUS

constexpr size_t SIM_DESC2_SIZE = 58;
constexpr size_t SIM_DESC2_COUNT = 20;
constexpr int SIM_MAX_PER_TYPE = 4;
// Most samples one write (command 28) and one read (command 29) carry.
constexpr uint16_t SIM_MAX_WRITE = 120;
constexpr uint16_t SIM_MAX_READ = 90;

using Tsim_desc2 = std::array<uint8_t, SIM_DESC2_SIZE>;

struct Tseq_store_state {
    std::array<Tsim_desc2, SIM_DESC2_COUNT> desc{};
    std::map<uint16_t, std::vector<int16_t>> samples;  // per sequence ID, as written
    std::set<uint16_t> prepared;   // IDs erased with command 30 since their descriptor was added
    // After the whole memory was erased (command 46) a sequence added since
    // may be written without command 30 (fresh), once: an ID whose samples
    // went into that erased memory (spent) needs command 30 to be written again.
    bool erasedAll = false;
    std::set<uint16_t> fresh;
    std::set<uint16_t> spent;
    std::set<uint16_t> deleted;    // IDs deleted whose samples wait for the clean-up (command 43)
    uint16_t erasePending = 0;     // status word 10..11 of command 27
    int erasePolls = 3;            // status polls one sequence's erase takes
    std::array<uint8_t, 6> outputLock{};
    uint64_t lockChanges = 0;      // command 56
};

// Lowest and highest sequence ID of descriptor type 1..5; false for any other type.
bool SimSeqIdRange(int type, uint16_t& low, uint16_t& high);

// Commands 23..30, 43, 45, 46 and 56 of DSP 1. sampleCheck is the status
// word that changes with every change of the sample memory.
bool IsSeqStoreCommand(uint8_t cmd);
std::optional<std::vector<uint8_t>> SeqStoreCommand(Tseq_store_state& s, uint16_t& sampleCheck, uint8_t cmd,
                                                    const std::vector<uint8_t>& in);

// Little-endian fields of the raw records, shared by the commands and the state file.
inline uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint32_t Le32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}
inline void SetLe16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
inline void SetLe32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
