/*
 * Builds commands in the shared Tproto's payload and sends them to DSP 1 directly, or to DSP 2
 * wrapped in a tunnel frame, then reads the answer back. A command starts with BeginCommand, adds
 * its bytes and goes out with SendCommand; the Get methods then read the answer.
 */
#include "audio/u_proto_dsp.h"

#include <algorithm>

#include "link/u_frame.h"
#include "link/u_proto.h"

Tproto_dsp::Tproto_dsp(Tproto& p, bool tunnelled) : Tunnelled(tunnelled), proto(p) {}

void Tproto_dsp::BeginCommand(uint8_t command) {
    proto.ClearPayload();
    // A default that SendCommand replaces with its own timeout.
    proto.RxTimeout = 150ms;
    proto.cmd = command;
}

void Tproto_dsp::AddByte(uint8_t b) { proto.AddByte(b); }

void Tproto_dsp::AddBytes(const uint8_t* p, int count) {
    for (int i = 0; i < count; ++i) proto.AddByte(p[i]);
}

void Tproto_dsp::AddWord(uint16_t w) { proto.AddWord(w); }

void Tproto_dsp::AddLong(uint32_t l) { proto.AddLong(l); }

bool Tproto_dsp::LinkGone() const { return proto.LinkGone(); }

bool Tproto_dsp::SendCommand(int timeoutMs, int& len) {
    if (Tunnelled) {
        const std::vector<uint8_t> inner =
            frame::EncodeBinary(proto.cmd, proto.tx_payload, static_cast<size_t>(proto.tx_count & 0xFF));
        proto.ClearPayload();
        proto.cmd = CMD_TUNNEL;
        for (uint8_t b : inner) proto.AddByte(b);
    }
    proto.RxTimeout = Ttimeout(timeoutMs);
    const bool ok = proto.Transceive(MODE_BINARY, HEADER_PC_DSP);
    if (ok && proto.cmd == CMD_TUNNEL && proto.rec_count > 0) {
        // The first byte is DSP 1's tunnel status; the inner answer follows it.
        std::copy(proto.rec_buffer + 1, proto.rec_buffer + proto.rec_count + 1, proto.rec_buffer);
        --proto.rec_count;
    }
    len = proto.rec_count;
    return ok;
}

uint8_t Tproto_dsp::GetByte(int offset) const { return proto.GetByte(offset); }

void Tproto_dsp::GetBytes(int offset, uint8_t* dst, int count) const {
    for (int i = 0; i < count; ++i) dst[i] = proto.GetByte(offset + i);
}

uint16_t Tproto_dsp::GetWord(int offset) const { return proto.GetWord(offset); }

bool Tproto_dsp::Identify() {
    BeginCommand(1);
    int len = 0;
    if (!SendCommand(300, len)) return false;
    // Bytes beyond the answer count as 0.
    auto at = [&](int i) -> uint8_t { return i < len ? GetByte(i) : 0; };
    auto word = [&](int i) { return static_cast<uint16_t>(at(i) | (at(i + 1) << 8)); };
    Version = at(0);
    AppRunning = at(1) != 0;
    // A short answer still counts as success, with the firmware fields cleared; MinProgramBuild
    // keeps its earlier value.
    if (len < 3) {
        FwMajor = FwMinor = FwRevision = 0;
        FwDate.clear();
        return true;
    }
    FwMajor = word(2);
    FwMinor = word(4);
    FwRevision = word(6);
    FwDate.clear();
    for (int i = 8; i < len; ++i) {
        const uint8_t b = GetByte(i);
        if (b == 0 || b == 0xFF) break;
        FwDate += static_cast<char>(b);
    }
    // Before firmware major 4 the minimum build is fixed at 49; a missing word 30 reads as 0.
    MinProgramBuild = FwMajor >= 4 ? word(30) : 49;
    return true;
}

bool Tproto_dsp::IsVersionAtLeast(unsigned major, unsigned minor) const {
    // Major and minor combine as major * 10 + minor: firmware 4.2 gives 42, which meets 4.1 (41).
    return static_cast<unsigned>(FwMajor) * 10u + FwMinor >= major * 10u + minor;
}
