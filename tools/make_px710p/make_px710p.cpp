// make_px710p DSP1.hex DSP2.hex OUT.px710p
// Builds a PX710-PLUS firmware file from the Intel HEX files of its two
// signal processors. A refused file names its line; nothing is written then.
#include <cstdio>
#include <string>

#include "firmware/u_pic_flash.h"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: make_px710p DSP1.hex DSP2.hex OUT.px710p\n");
        return 2;
    }
    std::string error;
    if (!MakePlusFirmware(argv[1], argv[2], argv[3], error)) {
        std::fprintf(stderr, "make_px710p: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
