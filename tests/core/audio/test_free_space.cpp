// Where a new first-generation signal goes: the free-space map of the sample
// flash computed from the five descriptors.
#include <gtest/gtest.h>

#include "audio/u_free_space.h"

namespace {

using Ttable = std::array<Tsequence, SIGNAL_SLOTS>;

// A present descriptor; 256 samples fill one sector.
Tsequence Stored(uint32_t address, uint32_t samples) {
    Tsequence s;
    s.present = 1;
    s.address = address;
    s.samples = samples;
    return s;
}

constexpr uint32_t SECTOR = FLASH_SECTOR_BYTES;

}  // namespace

TEST(FreeSpace, EmptyTableIsOneRunFromSector100) {
    const Tfree_space f = ComputeFreeSpace(Ttable{});
    EXPECT_EQ(f.largest_start, 100);
    EXPECT_EQ(f.largest_length, 3996);
    EXPECT_EQ(f.free_sectors, 3996);
    // 3996 free sectors: sectors 100 to 4095.
    EXPECT_NEAR(f.FreeSeconds(), 46.6, 0.05);
    EXPECT_DOUBLE_EQ(f.FreeSeconds(), 3996.0 * 512 / 43860);
}

TEST(FreeSpace, ExactFitIsStoredOneSampleMoreIsNot) {
    // A signal in sectors 100..199 and one from sector 300 to the end leave
    // exactly sectors 200..299 free: 100 sectors = 25600 samples.
    Ttable t{};
    // Exactly sectors 100 to 199.
    t[0] = Stored(100 * SECTOR, 100 * 256);
    // From sector 300 through the last sector, 4095.
    t[3] = Stored(300 * SECTOR, (4096 - 300) * 256);
    const Tfree_space f = ComputeFreeSpace(t);
    EXPECT_EQ(f.largest_start, 200);
    EXPECT_EQ(f.largest_length, 100);
    EXPECT_EQ(f.free_sectors, 100);
    // Fits(25600) must hold at exactly 100 sectors, and one sample more must not fit.
    EXPECT_TRUE(f.Fits(25600)) << "needed time equal to the free time";
    EXPECT_FALSE(f.Fits(25601));
    EXPECT_TRUE(f.Fits(0));
}

TEST(FreeSpace, EqualRunsTakeTheLowerStart) {
    // Free: 100..149 (50), used 150..199, free 200..249 (50), used 250..end.
    Ttable t{};
    t[1] = Stored(150 * SECTOR, 50 * 256);
    t[2] = Stored(250 * SECTOR, (4096 - 250) * 256);
    const Tfree_space f = ComputeFreeSpace(t);
    EXPECT_EQ(f.largest_start, 100);
    EXPECT_EQ(f.largest_length, 50);
    // free_sectors adds both runs, while the largest run stays the lower one of equal length.
    EXPECT_EQ(f.free_sectors, 100);
}

TEST(FreeSpace, WhatCountsAsUsed) {
    struct Case {
        const char* what;
        Tsequence seq;
        int start, length;
    };
    Tsequence absent = Stored(100 * SECTOR, 256);
    absent.present = 0;
    const Case cases[] = {
        {"not present", absent, 100, 3996},
        {"bit 30 of the count: samples not in the flash", Stored(100 * SECTOR, (1u << 30) | 256), 100, 3996},
        {"a sample touching a sector marks it", Stored(100 * SECTOR + 510, 2), 102, 3994},
        {"last byte on a sector's last byte", Stored(100 * SECTOR, 256), 101, 3995},
        {"an address past 2 MB counts as the last sector", Stored(0x300000, 5), 100, 3995},
        {"erased-flash values (as clamped when read)", Stored(0x1FFE00, 0xFFF00), 100, 3995},
        {"the reserved sectors never count", Stored(0, 50 * 256), 100, 3996},
    };
    // Each case goes in slot 4 alone, so only that descriptor shapes the map.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Ttable t{};
        t[4] = c.seq;
        const Tfree_space f = ComputeFreeSpace(t);
        EXPECT_EQ(f.largest_start, c.start);
        EXPECT_EQ(f.largest_length, c.length);
    }
}

TEST(FreeSpace, FullFlashHasNoRun) {
    Ttable t{};
    t[0] = Stored(100 * SECTOR, (4096 - 100) * 256);
    const Tfree_space f = ComputeFreeSpace(t);
    EXPECT_EQ(f.free_sectors, 0);
    EXPECT_EQ(f.largest_length, 0);
    // With nothing free, largest_start keeps 100 and Fits(1) fails.
    EXPECT_EQ(f.largest_start, 100);
    EXPECT_FALSE(f.Fits(1));
}

TEST(FreeSpace, SectorOfAnAddress) {
    EXPECT_EQ(FlashSector(0), 0);
    EXPECT_EQ(FlashSector(511), 0);
    EXPECT_EQ(FlashSector(512), 1);
    EXPECT_EQ(FlashSector(0x1FFFFF), 4095);
    // Sectors are 512 bytes, and any address from 2 MB on maps to the last sector, 4095.
    EXPECT_EQ(FlashSector(0x200000), 4095);
    EXPECT_EQ(FlashSector(0xFFFFFFFFull), 4095);
}
