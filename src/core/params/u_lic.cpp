#include "u_lic.h"

#include <exception>

#include "u_access.h"
#include "u_logger.h"
#include "u_misc.h"
#include "u_proto.h"

Tlic::Tlic(Tproto& p) : proto(p) { Log("Tlic.Create"); }

bool Tlic::ReadId() {
    try {
        proto.ClearPayload();
        proto.RxTimeout = 200ms;
        proto.cmd = 14;
        connected = proto.Transceive(MODE_ASCII, HEADER_PC_LIC);
        if (connected) {
            Id = static_cast<uint32_t>(proto.GetByte(0)) * 65536u + proto.GetByte(1) * 256u + proto.GetByte(2);
            for (int i = 0; i < 6; ++i) IdBytes[static_cast<size_t>(i)] = proto.GetByte(3 + i);
        }
        return connected;
    } catch (const std::exception& e) {
        ReportException("Tlic.ReadId", e.what());
        return false;
    }
}

bool Tlic::ReadLoweringInfo() {
    proto.ClearPayload();
    proto.RxTimeout = 150ms;
    proto.cmd = 35;
    proto.AddByte(108);
    proto.AddByte(4);
    return proto.Transceive(MODE_ASCII, HEADER_PC_LIC);
}

bool Tlic::TransmitAccessLevel() {
    constexpr size_t CODE_BYTES = 9;
    const Taccess& access = Access();
    bool result = false;
    try {
        proto.ClearPayload();
        proto.RxTimeout = 500ms;
        proto.cmd = 18;
        for (size_t i = 0; i < CODE_BYTES; ++i)
            proto.AddByte(i < access.Code.size() ? static_cast<uint8_t>(access.Code[i]) : 0);
        proto.AddByte(access.Level);
        // An empty answer leaves rec_buffer from an earlier exchange: it proves nothing.
        result = proto.Transceive(MODE_ASCII, HEADER_PC_LIC) && proto.rec_count >= 1 &&
                 proto.GetByte(0) == access.Level;
    } catch (const std::exception& e) {
        ReportException("Tlic.TransmitAccessLevel", e.what());
        result = false;
    }
    Log("Tlic.TransmitAccessLevel(): access.level, result: " + std::to_string(access.Level) + ", " +
        (result ? "True" : "False"));
    return result;
}
