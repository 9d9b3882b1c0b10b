// The password table and the remembered-password text are read from files
// a user can edit; neither reader may crash or hang on any input.
#include <string>

#include "shell/u_base64.h"
#include "shell/u_password.h"
#include "shell/u_pwstore.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    TpasswordTable t;
    t.Parse(text);
    TpasswordTable again;
    // What the table writes it reads back with the same entries.
    if (again.Parse(t.Text()) != t.Entries().size()) __builtin_trap();
    if (auto bytes = Base64Decode(text); bytes && Base64Encode(*bytes) != text) __builtin_trap();
    // No key file: the text is checked for shape only and nothing is decrypted.
    Tpwstore("/nonexistent/pwkey.bin").Decrypt(text);
    return 0;
}
