// make_test_hex: a PX710 firmware file for tests and demonstrations (a DSP
// image, main and co-processor images with their versions, the hardware code).
//   make_test_hex OUT.hex [--dsp-bytes N] [--main-version V] [--co-version V] [--hw NN] [--seed S]
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "firmware/u_hex_write.h"
#include "shell/u_inifile.h"

namespace {
// Checks the NN.NN.NN pattern in the first eight characters; the ninth may be any character, as in
// "01.25.31a".
bool Version(const std::string& v) {
    return v.size() == 9 && v[2] == '.' && v[5] == '.' && std::isdigit(static_cast<unsigned char>(v[0])) &&
           std::isdigit(static_cast<unsigned char>(v[1])) && std::isdigit(static_cast<unsigned char>(v[3])) &&
           std::isdigit(static_cast<unsigned char>(v[4])) && std::isdigit(static_cast<unsigned char>(v[6])) &&
           std::isdigit(static_cast<unsigned char>(v[7]));
}

int Usage() {
    std::fprintf(stderr, "usage: make_test_hex OUT.hex [--dsp-bytes 0..340000] [--main-version NN.NN.NNx] "
                         "[--co-version NN.NN.NNx] [--hw NN] [--seed 0..255]\n");
    return 2;
}
}  // namespace

int main(int argc, char** argv) {
    // The output path must come first and must not look like an option.
    if (argc < 2 || argv[1][0] == '-') return Usage();
    Ttest_firmware t;
    // Options are read as pairs starting at argv[2]; a final option without its value ends the
    // loop and is caught below.
    for (int i = 2; i + 1 < argc; i += 2) {
        const std::string opt = argv[i], v = argv[i + 1];
        // Allowing only digits and fewer than seven of them keeps atol in range before the 340000
        // cap is checked, so "340001" is refused.
        if (opt == "--dsp-bytes" && !v.empty() && v.find_first_not_of("0123456789") == std::string::npos &&
            v.size() < 7 && std::atol(v.c_str()) <= 340000)
            t.dspBytes = static_cast<size_t>(std::atol(v.c_str()));
        else if (opt == "--main-version" && Version(v)) t.mainVersion = v;
        else if (opt == "--co-version" && Version(v)) t.coVersion = v;
        else if (opt == "--hw" && v.size() == 2 && v.find_first_not_of("0123456789") == std::string::npos) t.hardwareCode = v;
        else if (opt == "--seed" && !v.empty() && v.size() < 4 && v.find_first_not_of("0123456789") == std::string::npos &&
                 std::atoi(v.c_str()) <= 255)
            t.seed = static_cast<uint8_t>(std::atoi(v.c_str()));
        else return Usage();
    }
    // A complete call has an even argc (program, output, then pairs). An odd count means the last
    // option had no value.
    if (argc % 2 != 0) return Usage();
    // A refused option exits with 2 through Usage; a failed write exits with 1.
    if (!WriteFileAtomic(argv[1], MakeTestFirmware(t))) {
        std::fprintf(stderr, "make_test_hex: %s could not be written\n", argv[1]);
        return 1;
    }
    return 0;
}
