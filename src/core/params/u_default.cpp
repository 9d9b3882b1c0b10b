#include "params/u_default.h"

namespace {
// LIC slots of the four signals: release, orientation, special, acknowledgement.
constexpr int32_t SIGNAL_SLOTS[] = {1, 3, 4, 5};
}  // namespace

void CDefaultParas::Add(int32_t introduced, int32_t slot, int32_t item, uint8_t value0) {
    TdefaultPara e;
    e.introduced = introduced;
    e.slot = slot;
    e.item = item;
    e.value[0] = value0;
    entries.push_back(e);
}

// The order is part of the table: entries are inserted in it, so a later one
// would win over an earlier one of the same item.
CDefaultParas::CDefaultParas() {
    entries.reserve(103);
    // Outputs: mode, times and logic of the first firmware.
    for (int32_t item = 4; item <= 13; ++item) Add(0, 6, item, item == 6 || item == 13 ? 1 : 0);
    Add(0, 8, 1, 1);  // maintenance switch: off
    for (int32_t item = 14; item <= 61; ++item) Add(1, 6, item, 0);
    Add(1, 7, 2, 0);
    Add(1, 7, 3, 0);
    Add(1, 7, 10, 2);
    Add(1, 3, 2, 0);
    for (int32_t item : {23, 24, 22})
        for (int32_t slot : SIGNAL_SLOTS) Add(1, slot, item, 0);
    // Tone check.
    for (int32_t item = 6; item <= 10; ++item) Add(DEFAULT_NEVER_REPORTED, 8, item, 0);
    Add(5, 1, 2, 0);
    // Lowering mode, lowering times, (de)activation mode and times of the four signals.
    const int32_t loweringMode[] = {9, 8, 9, 7};
    const int32_t loweringTimes[] = {13, 12, 13, 11};
    for (int i = 0; i < 4; ++i) Add(30, SIGNAL_SLOTS[i], loweringMode[i], 0);
    for (int i = 0; i < 4; ++i) Add(30, SIGNAL_SLOTS[i], loweringTimes[i], 0);
    for (int32_t item : {20, 21})
        for (int32_t slot : SIGNAL_SLOTS) Add(30, slot, item, 0);
    Add(30, 8, 11, 1);  // automatic summer time: on
    Add(31, 4, 1, 0);
    Add(31, 1, 18, 0);
    for (int32_t slot : {1, 3, 4}) Add(31, slot, 7, 0);
}

const CDefaultParas& DefaultParas() {
    static const CDefaultParas table;
    return table;
}
