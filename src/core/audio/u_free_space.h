#pragma once
// Where a new signal fits in the first-generation sample flash: 2 MB in 4096
// sectors of 512 bytes, samples two bytes each (low byte first). Sectors 0 to
// 99 never hold samples. The map is computed from the five descriptors as
// last read; the samples of a replaced signal count as free as soon as no
// present descriptor points at them.
#include <array>
#include <cstdint>

#include "audio/u_audio_data.h"

constexpr uint32_t FLASH_SECTOR_BYTES = 512;
constexpr int FLASH_SECTORS = 4096;
constexpr int FLASH_FIRST_SAMPLE_SECTOR = 100;
// Bytes per second of signal at the first-generation rate.
constexpr uint32_t FLASH_BYTES_PER_SECOND = 2 * RATE_GEN1;

// Sector of a byte address; anything at or above 2 MB counts as the last sector.
int FlashSector(uint64_t address);

struct Tfree_space {
    std::array<bool, FLASH_SECTORS> used{};  // sectors 0..99 are never looked at
    int free_sectors = 0;                    // unmarked among 100..4095
    int largest_start = FLASH_FIRST_SAMPLE_SECTOR;  // first run of the greatest length
    int largest_length = 0;                  // sectors

    // Seconds of signal the largest run holds: length * 512 / 43860.
    double FreeSeconds() const;
    // Whether count samples fit in the largest run (the free time is at
    // least the time they need), compared exactly in bytes.
    bool Fits(uint64_t count) const;
};

// A descriptor marks the sectors of its samples when it is present and bit 30
// of its sample count is clear.
Tfree_space ComputeFreeSpace(const std::array<Tsequence, SIGNAL_SLOTS>& table);
