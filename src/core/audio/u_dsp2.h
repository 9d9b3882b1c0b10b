#pragma once
// DSP 2 of the second-generation unit, reached through DSP 1.
#include <array>
#include <cstdint>

#include "audio/u_proto_dsp.h"

class Tdsp2 : public Tproto_dsp {
public:
    explicit Tdsp2(Tproto& proto);
    bool ReadStatus();  // command 12: 158 bytes
    // Command 19: the unit's clock.
    bool SetClock(int year, int month, int day, int hour, int minute, int second);

    std::array<uint8_t, 158> StatusBlock{};
};
