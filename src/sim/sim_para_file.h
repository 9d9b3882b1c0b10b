#pragma once
// The unit's own reading of the parameter definitions (para.dat): only what
// the stores need, by the same line rules the program applies.
#include <string>
#include <vector>

#include "sim_params.h"

struct Tpara_def {
    int group = 0;       // below 100: DSP board, from 100: controller
    int item = 0;        // 1..100
    int min = 0;
    int max = 255;
    int type = 0;        // 0..7
    bool hasEnumKey = false;
    int firstEnumKey = 0;  // the first "value=text" entry of an enumeration
};

// Parameter lines of the definitions text, in file order. Lines shorter than
// 5 characters and "/" comments are ignored; the first field "#DISPLAY" ends
// the parameter section. A line is skipped when it has fewer than 4 or more
// than 20 fields, item 0 or above 100, a group outside 0..255, a type above 7,
// or when it would open a 51st group of its side.
std::vector<Tpara_def> ParseParaDefinitions(const std::string& text);

// Seeds both stores from the definitions: every item a plausible value within
// its limits and rights 15, the items of RestrictedRights() their nibble, and
// the controller's status items their start values (maintenance off, no
// lowering, automatic summer time on).
void SeedParams(const std::vector<Tpara_def>& defs, Tparams_state& params);

struct Trestricted {
    bool dsp;
    int group;
    int item;
    uint8_t rights;
};
// Items that start with less than full access, so that a refusal can be tried.
const std::vector<Trestricted>& RestrictedRights();
