#pragma once
// The first-generation device object: the protocol object, the DSP board and
// the controller. A unit counts as connected when either answered.
#include "u_dsp.h"
#include "u_lic.h"
#include "u_proto.h"

class Tpx710 {
public:
    Tpx710();
    Tpx710(const Tpx710&) = delete;
    Tpx710& operator=(const Tpx710&) = delete;

    bool Connect(int port, int parity, bool search);
    void Disconnect();
    bool IsConnected() const { return dsp.connected || lic.connected; }
    // The DSP's version when a unit is connected, else the offline assumption.
    int GetDspVersion() const { return IsConnected() ? dsp.Version : dsp.OfflineVersion; }

    Tproto proto;
    Tdsp dsp;
    Tlic lic;
    // The user declined to go online while offline windows were open.
    bool StayOffline = false;
};
