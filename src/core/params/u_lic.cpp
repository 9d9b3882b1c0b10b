#include "u_lic.h"

#include <exception>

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
