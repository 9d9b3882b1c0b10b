#include "cli_connect.h"

#include "params/u_px710.h"
#include "shell/u_setting.h"

void AskText(Tproto& proto, int header, uint8_t command) {
    proto.ClearPayload();
    proto.RxTimeout = 500ms;
    proto.cmd = command;
    proto.Transceive(MODE_ASCII, header);
}

int FindUnit(const TcliOptions& o, Tpx710& px, const char* command, std::ostream& err) {
    const int port = o.port >= 0 ? o.port : Setting().ComPort;
    if (port == 0) {
        err << "ptconsole-cli " << command << ": the Bluetooth link is not available on the command line\n";
        return 2;
    }
    if (!px.Connect(port, 0, true) || !px.dsp.Identify()) {
        err << (px.dsp.TooOld ? "the unit needs a newer program build\n" : "no unit answered\n");
        return 1;
    }
    if (!px.dsp.IsPlus && px.lic.ReadId()) {
        AskText(px.proto, HEADER_VERM, CMD_VERM);
        AskText(px.proto, HEADER_VERC, CMD_VERC);
        AskText(px.proto, HEADER_NVMM, CMD_NVMM);
    }
    return 0;
}
