#pragma once
// Default values of controller parameters that older controller firmware does
// not report. A parameter file written for such a unit lacks them; they are
// filled in before the file's values go to a newer unit.
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

// Introduced-in number of parameters that no firmware version reports.
constexpr int32_t DEFAULT_NEVER_REPORTED = 32767;

struct TdefaultPara {
    // Compared with the third field of the main firmware version: firmware
    // with a smaller number does not know the parameter.
    int32_t introduced = 0;
    uint8_t is_dsp = 0;
    int32_t slot = 0;  // LIC slot
    int32_t item = 0;
    uint8_t rights = 15;
    std::array<uint8_t, 11> value{};
};

class CDefaultParas {
public:
    CDefaultParas();
    int Count() const { return static_cast<int>(entries.size()); }
    // Entry 0..Count()-1 in table order.
    const TdefaultPara& Entry(int i) const { return entries.at(static_cast<size_t>(i)); }
    const std::vector<TdefaultPara>& Entries() const { return entries; }

private:
    void Add(int32_t introduced, int32_t slot, int32_t item, uint8_t value0);
    std::vector<TdefaultPara> entries;
};

// The table, built on first use.
const CDefaultParas& DefaultParas();
