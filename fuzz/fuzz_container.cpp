// Signal files (".sig", ".seq" and the sequence part of a configuration
// file) all go through this reader.
#include <string>

#include "audio/u_container.h"
#include "audio/u_sigfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Tcontainer c;
    if (!c.Parse(std::string(reinterpret_cast<const char*>(data), size))) return 0;
    Taudio_data audio;
    ApplySeqContainer(c, audio);
    Tcontainer again;
    if (!again.Parse(c.Text())) __builtin_trap();
    if (again.Text() != c.Text()) __builtin_trap();  // what we write, we read back the same
    return 0;
}
