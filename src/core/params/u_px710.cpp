/*
 * Wires the protocol's connection and boot-mode queries and both catalogues' protocol and device
 * pointers to this object; connecting always uses 38400 baud.
 */
#include "params/u_px710.h"

Tpx710::Tpx710() : dsp(proto), lic(proto) {
    proto.DeviceConnected = [this] { return IsConnected(); };
    proto.DspBootMode = [this] { return dsp.BootMode; };
    for (Tpara* p : {&dsp.para, &lic.para}) {
        p->proto = &proto;
        p->device = this;
    }
}

bool Tpx710::Connect(int port, int parity, bool search) { return proto.Init(port, 38400, parity, search); }

TportResult Tpx710::ConnectOnly(int port, int parity) { return proto.InitOnly(port, 38400, parity); }

void Tpx710::Disconnect() { proto.Close(); }
