// Whatever a unit may send in answer to any request: binary frames, text
// frames, version and hardware texts, error states.
#include <cstdlib>
#include <filesystem>
#include <string>

#include "script_link.h"
#include "link/u_proto.h"
#include "shell/u_setting.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    static std::string home = std::filesystem::temp_directory_path().string() + "/ptconsole-fuzz";
    std::filesystem::create_directories(home + "/Brivoran/ptConsole");
    setenv("XDG_DATA_HOME", home.c_str(), 1);
    SetSetting(new tsetting(home + "/Brivoran/ptConsole/"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    static ScriptLink link;
    static Tproto proto;
    proto.SetLink(&link);
    // The first byte picks the request; the rest is the answer, split in two chunks.
    static const int headers[] = {HEADER_PC_DSP, HEADER_PC_LIC, HEADER_VERM, HEADER_VERC, HEADER_NVMM,
                                  HEADER_STME, HEADER_STCE, HEADER_VAM};
    const int header = headers[data[0] % 8];
    const int mode = (data[0] & 0x80) ? MODE_BINARY : MODE_ASCII;
    const ScriptLink::Bytes answer(data + 1, data + size);
    const size_t half = answer.size() / 2;
    link.responder = [&](const ScriptLink::Bytes&) {
        return std::vector<ScriptLink::Bytes>{ScriptLink::Bytes(answer.begin(), answer.begin() + static_cast<long>(half)),
                                              ScriptLink::Bytes(answer.begin() + static_cast<long>(half), answer.end())};
    };
    proto.ClearPayload();
    proto.RxTimeout = std::chrono::milliseconds(1);
    proto.cmd = static_cast<uint8_t>(data[0] & 0x3F);
    if (proto.Transceive(mode, header) && (proto.rec_count < 0 || proto.rec_count > 255)) __builtin_trap();
    for (int i = 0; i < 20; ++i) proto.GetHardwareInfo(i);
    proto.SupportsCurrentVolume();
    proto.FlushReceiver();
    return 0;
}
