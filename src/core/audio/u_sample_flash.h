#pragma once
// The first-generation sample flash, as the DSP board exposes it: the
// program erases 512-byte sectors, programs the samples in blocks of 80 bytes
// (40 samples) and then writes the 160-byte descriptor of one of the five
// sequence indexes (one per signal type) and commits the table.
#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "audio/u_audio_data.h"
#include "audio/u_free_space.h"

class Tproto;
class Tjob;

// Samples per programming or read command: 80 bytes.
constexpr uint32_t FLASH_BLOCK_SAMPLES = 40;

class Tsample_flash {
public:
    // job: the polling job to pause around transfers (may give nullptr).
    Tsample_flash(Tproto& proto, std::function<Tjob*()> job);

    // ---- single commands (each returns whether the DSP answered)
    bool EraseSector(uint32_t address);                            // 12
    bool WriteBytes(uint32_t address, const uint8_t* p, uint8_t n); // 13
    // 14: n bytes into out; false unless all n came.
    bool ReadBytes(uint32_t address, uint8_t n, uint8_t* out);
    bool ReadDescriptor(int index, Tsequence& seq);                // 21
    bool WriteDescriptor(int index, const Tsequence& seq);         // 22
    bool DeleteSequence(int index);                                // 23
    bool CommitTable();                                            // 24
    // 27: at most 19 name characters reach the DSP.
    bool ChangeSequence(int index, const std::string& name, uint8_t gain, uint16_t pause);
    bool StopSimulation();                                          // 34 with 0, 0, 0

    // ---- operations
    // The five descriptors, stopping at the first failure; every one read
    // replaces its cached record. True when all five were read.
    bool ReadTable();
    Tfree_space FreeSpace() const { return ComputeFreeSpace(table); }
    // Stores samples[first, first + count) at 21930 per second as sequence
    // index 0..4 with record rec, in the largest free run: erase, program,
    // descriptor, commit, with the progress window, its cancel button and
    // every message. rec gets the address, sample count and length. Positions
    // past the end of samples are programmed as erased flash (0xFF).
    bool StoreSignal(int index, uint32_t first, uint32_t count, Tsequence& rec, const std::vector<int16_t>& samples);
    // Reads count samples from byte address into dest (resized to count),
    // 80 bytes with every command (the protocol repeats a lost or spoilt
    // answer), with the progress window and its cancel button.
    bool ReadSamples(uint32_t address, uint32_t count, std::vector<int16_t>& dest);
    // Stops a running simulation and deletes the descriptor (the result is
    // that of the deletion).
    bool Delete(int index);
    // Name, gain and pause of a stored signal; on success rec takes them.
    bool Change(int index, const std::string& name, uint16_t pause, uint8_t gain, Tsequence& rec);

    // The descriptors as last read, index = signal type.
    std::array<Tsequence, SIGNAL_SLOTS> table{};

private:
    void Begin(uint8_t command, std::chrono::milliseconds timeout);
    bool Send(const char* where);
    bool EraseSectors(const std::vector<int>& sectors, bool& cancelled);
    bool Program(uint32_t address, uint32_t first, uint32_t count, const std::vector<int16_t>& samples,
                 bool& cancelled);
    Tproto& proto;
    std::function<Tjob*()> job;
};
