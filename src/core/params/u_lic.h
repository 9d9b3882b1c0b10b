#pragma once
// The controller of the first-generation unit (main processor and
// co-processor), addressed with text frames, with its parameter catalogue.
#include <array>
#include <cstdint>

#include "params/u_para.h"
#include "params/u_para_addresses.h"

class Tproto;
class Tjob;

class Tlic {
public:
    explicit Tlic(Tproto& proto);
    // Command 14: identification; sets connected, Id and IdBytes. Never retried.
    bool ReadId();
    // Command 35 with (108, 4): the controller's lowering byte becomes value
    // byte 0 of the lowering status item (its value_orig stays). Only while
    // the controller is connected; true when a byte was stored.
    bool UpdateLoweringInfo();
    // Command 35 with (108, 11): the automatic summer-time switch, likewise.
    bool UpdateSummerTimeInfo();
    // The maintenance switch (parameter 108/1: 0 while on, 1 when off), told
    // with the access level first and committed where the firmware knows the
    // commit command. Pauses the polling job; waits 500 ms at the end.
    bool SetMaintenance(bool on);
    // Command 99 with the guard bytes of the CommitGuard setting.
    bool Commit();
    // Command 18: tells the controller the access level of this run, with the
    // first 9 bytes of the password as typed (zero bytes fill a shorter one).
    // True when the controller echoes the level.
    bool TransmitAccessLevel();

    bool connected = false;
    uint32_t Id = 0;
    std::array<uint8_t, 6> IdBytes{};

    // The controller's parameter catalogue; para.device leads to the polling job.
    Tpara para{false};

private:
    // Command 35 for an item of the general group; its value byte 0 := rec_buffer[1].
    bool UpdateStatusByte(Tpara_addr target, const char* where);
    bool WriteMaintenance(bool on);
    Tjob* Job() const;
    Tproto& proto;
};
