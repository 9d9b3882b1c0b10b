// Controller images of a firmware file and the boot loader's answer lines come
// from outside: a taken file's images fit their processors, carry a version
// text, and their byte counts and checks agree with their data lines; a line
// taken by the decoder encodes back to itself.
#include <string>

#include "firmware/u_fw_line.h"
#include "firmware/u_fw_update.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string body;
    if (FwLineDecode(text, body)) {
        std::string again = FwLineEncode(body);
        std::string back;
        if (!FwLineDecode(again, back) || back != body) __builtin_trap();
    }
    Tfw_image main, co;
    std::string error;
    const uint16_t status = ReadControllerImages(text, main, co, error);
    if (status != FW_OK) {
        if (error.empty()) __builtin_trap();
        return 0;
    }
    if (!main.present && !co.present) __builtin_trap();
    for (auto [img, limit] : {std::pair{&main, FW_MAIN_BYTES}, {&co, FW_CO_BYTES}}) {
        if (!img->present) continue;
        if (img->version.size() != FW_VERSION_BYTES) __builtin_trap();
        uint32_t bytes = 0, crc = 0;
        for (const Tfw_chunk& c : img->chunks) {
            if (c.data.empty() || c.data.size() > FW_LINE_DATA || uint64_t{c.address} + c.data.size() > limit) __builtin_trap();
            bytes += static_cast<uint32_t>(c.data.size());
            crc = FwCrc32(c.data.data(), c.data.size(), crc);
        }
        if (bytes != img->bytes || crc != img->crc) __builtin_trap();
    }
    return 0;
}
