#pragma once
// The controller of the first-generation unit (main processor and
// co-processor), addressed with text frames.
#include <array>
#include <cstdint>

class Tproto;

class Tlic {
public:
    explicit Tlic(Tproto& proto);
    // Command 14: identification; sets connected, Id and IdBytes. Never retried.
    bool ReadId();
    // Command 35 with (108, 4): the controller's lowering information.
    bool ReadLoweringInfo();
    // Command 18: tells the controller the access level of this run, with the
    // first 9 bytes of the password as typed (zero bytes fill a shorter one).
    // True when the controller echoes the level.
    bool TransmitAccessLevel();

    bool connected = false;
    uint32_t Id = 0;
    std::array<uint8_t, 6> IdBytes{};

private:
    Tproto& proto;
};
