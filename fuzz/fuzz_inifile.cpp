// Settings, registry store and ports.ini all go through this reader.
#include <string>

#include "shell/u_inifile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Tinifile ini;
    ini.Parse(std::string(reinterpret_cast<const char*>(data), size));
    for (const auto& s : ini.Sections()) {
        ini.ReadInteger(s, "COM", 1);
        ini.ReadBool(s, "PXP", false);
        ini.ReadString(s, "Device", "");
    }
    Tinifile again;
    again.Parse(ini.Text());
    if (again.Text() != ini.Text()) __builtin_trap();  // what we write, we read back the same
    return 0;
}
