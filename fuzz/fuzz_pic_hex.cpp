// A processor's HEX file for a PX710-PLUS firmware file: a taken file gives an
// image whose record is taken back word for word; nothing lands past the rows
// the boot loader programs.
#include <string>

#include "firmware/u_hex.h"
#include "firmware/u_pic_flash.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    Tpic_image img;
    std::string error;
    if (!LoadPicImage(ReadHexText(text), img, error)) {
        if (error.empty()) __builtin_trap();
        return 0;
    }
    for (int r = PIC_PROGRAM_ROW_END; r < PIC_ROWS; ++r)
        if (img.rowUsed[static_cast<size_t>(r)]) __builtin_trap();
    Tpic_image back;
    if (!ParsePicImage(PicImageRecord(img), back, error)) __builtin_trap();
    if (back.words != img.words || back.used != img.used || back.rowUsed != img.rowUsed) __builtin_trap();
    return 0;
}
