/*
 * Packs 0..99 into one BCD byte and back: 37 becomes 0x37, and a byte such as 0x3A is refused.
 */
#include "diag/u_bcd.h"

#include <algorithm>

uint8_t ToBcd(int value) {
    const int v = std::clamp(value, 0, 99);
    return static_cast<uint8_t>(((v / 10) << 4) | (v % 10));
}

bool FromBcd(uint8_t b, int& value) {
    const int hi = b >> 4, lo = b & 0x0F;
    if (hi > 9 || lo > 9) return false;
    value = 10 * hi + lo;
    return true;
}
