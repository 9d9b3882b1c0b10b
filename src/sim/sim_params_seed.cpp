// Start values of a freshly seeded unit.
#include <algorithm>

#include "sim_para_file.h"

namespace {

// 22:00-06:00, each byte BCD: the usual night for lowering.
const std::vector<uint8_t> NIGHT_WINDOW = {0x22, 0x00, 0x06, 0x00};
// 01.03.26 08:00:00, decimal bytes: day, month, year, hour, minute, second.
const std::vector<uint8_t> SOME_DATE = {1, 3, 26, 8, 0, 0};

std::vector<uint8_t> Plausible(const Tpara_def& d) {
    const int lo = std::min(d.min, d.max), hi = std::max(d.min, d.max);
    const int start = d.hasEnumKey && d.firstEnumKey >= lo && d.firstEnumKey <= hi ? d.firstEnumKey : lo;
    switch (d.type) {
    case 1: return {static_cast<uint8_t>(std::clamp(start, -128, 127))};
    case 3: return NIGHT_WINDOW;
    case 4: return std::vector<uint8_t>(5, 0);
    case 5: return SOME_DATE;
    case 7: {
        const int v = std::clamp(start, 0, 0xFFFF);
        return {static_cast<uint8_t>(v & 0xFF), static_cast<uint8_t>(v >> 8)};
    }
    default: return {static_cast<uint8_t>(std::clamp(start, 0, 255))};
    }
}

// Sets value byte 0 of a defined controller item when its limits allow it.
void Start(Tparam_store& lic, int item, int value, const std::vector<Tpara_def>& defs) {
    for (const Tpara_def& d : defs)
        if (d.group == STATUS_GROUP && d.item == item && value >= d.min && value <= d.max)
            lic[{d.group, d.item}].value[0] = static_cast<uint8_t>(value);
}

}  // namespace

const std::vector<Trestricted>& RestrictedRights() {
    static const std::vector<Trestricted> table = {
        {false, 101, 13, 0b1101},  // FS lowering window: installer may only read it
        {false, 106, 1, 0b0111},   // output 1 mode: clerk may only read, so level 1 and 2 read only
        {true, 1, 5, 0b1101},      // FS maximum level: installer may only read it
    };
    return table;
}

void SeedParams(const std::vector<Tpara_def>& defs, Tparams_state& p) {
    p.lic.clear();
    p.dsp.clear();
    for (const Tpara_def& d : defs) {
        Tparam_item item;
        item.type = static_cast<uint8_t>(d.type);
        item.value = Plausible(d);
        (d.group >= 100 ? p.lic : p.dsp)[{d.group, d.item}] = item;  // a later line overrides
    }
    for (const Trestricted& r : RestrictedRights()) {
        Tparam_store& store = r.dsp ? p.dsp : p.lic;
        const auto it = store.find({r.group, r.item});
        if (it != store.end()) it->second.rights = r.rights;
    }
    Start(p.lic, ITEM_MAINTENANCE, 1, defs);
    Start(p.lic, ITEM_LOWERING, 0, defs);
    Start(p.lic, ITEM_SUMMER_TIME, 1, defs);
}
