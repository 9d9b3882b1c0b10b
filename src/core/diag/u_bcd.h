#pragma once
// Binary-coded decimal bytes as the units' clocks and event times carry them:
// two decimal digits per byte, the tens in the high nibble.
#include <cstdint>

// 0..99 as one BCD byte; values outside are clamped to the range.
uint8_t ToBcd(int value);
// The value of a BCD byte; false (value unchanged) when a nibble is above 9.
bool FromBcd(uint8_t b, int& value);
