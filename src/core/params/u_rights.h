#pragma once
// The access nibble of a first-generation parameter: bits 2-3 the clerk's
// ("Sachbearbeiter") right, bits 0-1 the installer's ("Monteur"). Each
// two-bit field reads 0 no access, 1 read only, 2 or 3 full access; the
// program itself writes full access as 3.
#include <cstdint>
#include <string>

// Right codes: 0 no access, 1 read only, 2 full access.
constexpr int RIGHT_NONE = 0;
constexpr int RIGHT_READ = 1;
constexpr int RIGHT_FULL = 2;

// Code of a two-bit field: 2 when its bit 1 is set, else the field (0 or 1).
int RightCodeOfBits(int bits);
int ClerkRight(uint8_t nibble);
int InstallerRight(uint8_t nibble);
// Two-bit field written for a code: 0 -> 0, 1 -> 1, 2 -> 3 (others 0).
uint8_t RightBits(int code);
// The nibble for the two codes: clerk bits * 4 + installer bits.
uint8_t RightsNibble(int clerk_code, int installer_code);

// Entries of the editor's rights drop-down lists, index = code, translated
// ("          -", "nur lesen", "Vollzugriff"); empty outside 0..2.
std::string RightComboText(int code);
// RightText (u_para.h) gives the list texts "-", "nur lesen", "Vollzugriff".
