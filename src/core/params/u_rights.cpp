#include "params/u_rights.h"

#include "params/u_para.h"
#include "shell/u_translate.h"

int RightCodeOfBits(int bits) {
    bits &= 3;
    return (bits & 2) ? RIGHT_FULL : bits;
}

int ClerkRight(uint8_t nibble) { return RightCodeOfBits(nibble >> 2); }

int InstallerRight(uint8_t nibble) { return RightCodeOfBits(nibble); }

uint8_t RightBits(int code) {
    switch (code) {
    case RIGHT_READ: return 1;
    case RIGHT_FULL: return 3;
    default: return 0;
    }
}

uint8_t RightsNibble(int clerk_code, int installer_code) {
    return static_cast<uint8_t>(RightBits(clerk_code) * 4 + RightBits(installer_code));
}

// Translated texts of the right codes; "-" is a sign, not a word.
std::string RightText(int code) {
    switch (code) {
    case RIGHT_NONE: return "-";
    case RIGHT_READ: return tr("nur lesen");
    case RIGHT_FULL: return tr("Vollzugriff");
    default: return std::string();
    }
}

std::string RightComboText(int code) {
    // The dash is padded so that it sits under the words of the other entries.
    if (code == RIGHT_NONE) return "          -";
    return RightText(code);
}
