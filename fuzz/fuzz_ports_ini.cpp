// ports.ini is outside input: whatever it holds, every entry taken from it
// has a COM number 1..256, an absolute device path and a one-line name.
#include <string>

#include "link/u_portsini.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Tinifile ini;
    ini.Parse(std::string(reinterpret_cast<const char*>(data), size));
    for (const auto& e : PortEntries(ini)) {
        if (e.port < 1 || e.port > 256 || !ValidDevicePath(e.device)) __builtin_trap();
        for (char c : e.name)
            if (static_cast<unsigned char>(c) < 0x20) __builtin_trap();
    }
    std::vector<bool> used = UsedNumbers(ini);
    if (used.size() != 257) __builtin_trap();
    return 0;
}
