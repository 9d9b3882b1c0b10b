/*
 * Checks that ToBcd and FromBcd convert 0 to 99 both ways, that ToBcd clamps out-of-range input to
 * 0x00 or 0x99, and that FromBcd refuses any nibble above 9 and leaves its output untouched.
 */
#include <gtest/gtest.h>

#include "diag/u_bcd.h"

TEST(Bcd, BothWaysAndRefusedNibbles) {
    const std::pair<int, uint8_t> cases[] = {{0, 0x00}, {9, 0x09}, {10, 0x10}, {59, 0x59}, {99, 0x99}};
    for (auto [v, b] : cases) {
        EXPECT_EQ(ToBcd(v), b) << v;
        int back = -1;
        EXPECT_TRUE(FromBcd(b, back));
        EXPECT_EQ(back, v);
    }
    EXPECT_EQ(ToBcd(-3), 0x00);
    EXPECT_EQ(ToBcd(123), 0x99);
    for (uint8_t bad : {uint8_t{0x0A}, uint8_t{0xA0}, uint8_t{0xFF}, uint8_t{0x5F}}) {
        int v = 7;
        EXPECT_FALSE(FromBcd(bad, v)) << int(bad);
        EXPECT_EQ(v, 7);
    }
}
