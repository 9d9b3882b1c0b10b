#pragma once
// The value editor of the generic parameter list without its window: the
// panel a type is edited in, the fields filled from the value text shown, and
// the way back from the fields to the value bytes, checked against the type
// and the item's limits. Encoding the fields of a shown text gives back the
// bytes the text was made of, so a controller time window (held in BCD) stays
// BCD.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "params/u_para.h"

enum class TeditPanel { None, Normal, Time, Code, DateTime, Enum };

// 3 time, 4 code, 5 date and time, 6 enumeration, 0/1/2/7 a number; none above 7.
TeditPanel PanelForType(uint8_t type);

// The text the list shows for an item's value bytes: the controller keeps its
// time windows in BCD, everything else reads as Tpara::FormatValue.
std::string ValueText(bool is_dsp, const Tpara_item& it);

struct TeditFields {
    std::string number;                  // panel_normal
    std::array<std::string, 4> time;     // start hour, start minute, stop hour, stop minute
    std::array<std::string, 6> dateTime; // day, month, year, hour, minute, second
    std::string code;                    // 10 hexadecimal digits
    std::vector<std::string> enumTexts;  // the drop-down entries in order
    int enumIndex = -1;                  // selected entry, -1 none
};

// Fills the fields of the item's panel from a value text as ValueText makes it.
TeditFields FillFields(const Tpara_item& it, const std::string& valueText);

struct TeditResult {
    bool ok = false;
    Tvalue value{};
    std::string error;  // translated, when not ok
};

// The value bytes of the edited fields, or the reason they are refused: a
// field that is empty or no number, a number outside the type (0..255,
// -128..127, 0..65535) or outside the item's min..max, a time or date that
// cannot be, a code that is not 1..10 hexadecimal digits. Bytes the type does
// not use keep what `old` holds.
TeditResult EncodeFields(bool is_dsp, const Tpara_item& it, const TeditFields& f, const Tvalue& old);

// Key filters of the editor: numeric and time fields take digits (the number
// field of a signed type also a leading minus); the code field takes 0-9 and
// A-F, lower-case a-f become upper case. 0 when the character is refused.
char FilterNumberKey(char c, bool signedType);
char FilterCodeKey(char c);

// Which rights lists the editor shows for a level: level 1 none (and no box
// caption), level 2 the installer's, level 3 both.
struct TrightsLayout {
    bool clerk = false;
    bool installer = false;
    bool Caption() const { return clerk || installer; }
};
TrightsLayout RightsLayout(int level);

// The OK check of the two lists (right codes 0..2): empty when the rights may
// be stored, else the message (translated). An installer right above the
// clerk's is refused at levels 2 and 3.
std::string CheckRights(int level, int clerkCode, int installerCode);

// The rights nibble after the editor: the old nibble when the lists still
// show what they were filled with (so an untouched item is not written),
// else the nibble of the two codes.
uint8_t EditedRights(uint8_t old, int shownClerk, int shownInstaller, int clerkCode, int installerCode);
