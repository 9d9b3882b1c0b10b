#pragma once
// Which hardware a PX710 firmware file is built for: its hardware code sits
// in the data record of 32 bytes at 0x3820, as two ASCII digits.
#include <optional>
#include <string>
#include <vector>

struct Thex_hardware {
    bool found = false;    // the file has such a record
    bool valid = false;    // its two characters are digits
    int code = 0;          // the two-digit hardware version
};

// The first line of exactly 75 characters (line end and blanks not counted)
// holding ":203820": the characters at positions 43 and 45 (from 1) as a
// number.
Thex_hardware HexHardware(const std::vector<std::string>& lines);

// Whether the file fits the unit. mainBoard: the main board's hardware text
// ("1.0.2", "?" when unknown); bootVersion: the boot loader's version text
// ("" when it could not be read). A file without the record fits; a record
// whose code is not two digits never fits.
bool HexHardwareFits(const Thex_hardware& hw, const std::string& mainBoard, const std::string& bootVersion);
