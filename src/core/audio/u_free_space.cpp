#include "audio/u_free_space.h"

int FlashSector(uint64_t address) {
    return address >= uint64_t{FLASH_SECTORS} * FLASH_SECTOR_BYTES ? FLASH_SECTORS - 1
                                                                   : static_cast<int>(address / FLASH_SECTOR_BYTES);
}

double Tfree_space::FreeSeconds() const {
    return static_cast<double>(largest_length) * FLASH_SECTOR_BYTES / FLASH_BYTES_PER_SECOND;
}

bool Tfree_space::Fits(uint64_t count) const {
    // count / 21930 <= length * 512 / 43860  <=>  2 * count <= length * 512
    return 2 * count <= static_cast<uint64_t>(largest_length) * FLASH_SECTOR_BYTES;
}

Tfree_space ComputeFreeSpace(const std::array<Tsequence, SIGNAL_SLOTS>& table) {
    Tfree_space f;
    constexpr uint32_t NOT_IN_FLASH = 1u << 30;
    for (const Tsequence& s : table) {
        if (!s.present || (s.samples & NOT_IN_FLASH) || s.samples == 0) continue;
        // Every sector from the first to the last byte of the samples.
        const int first = FlashSector(s.address);
        const int last = FlashSector(uint64_t{s.address} + 2 * uint64_t{s.samples} - 1);
        for (int j = first; j <= last; ++j) f.used[static_cast<size_t>(j)] = true;
    }
    int run = 0;
    // Scanning downwards, run is the length of the free run that starts at j.
    for (int j = FLASH_SECTORS - 1; j >= FLASH_FIRST_SAMPLE_SECTOR; --j) {
        run = f.used[static_cast<size_t>(j)] ? 0 : run + 1;
        if (run == 0) continue;
        ++f.free_sectors;
        // ">=" keeps the lowest start among runs of equal length.
        if (run >= f.largest_length) {
            f.largest_length = run;
            f.largest_start = j;
        }
    }
    return f;
}
