// Firmware files come from anywhere: the reader refuses what is not a checked
// record file (naming a line inside it), and the DSP image of a taken file
// keeps its counts consistent with its words.
#include <string>

#include "firmware/u_flash.h"
#include "firmware/u_hex.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const Thex_file f = ReadHexText(text);
    if (!f.ok) {
        if (f.error.empty() || f.badLine < 0 || f.badLine > static_cast<int>(f.lines.size())) __builtin_trap();
        return 0;
    }
    if (f.kinds.size() != f.lines.size() || f.records.size() != f.lines.size()) __builtin_trap();
    Tflash_image img;
    std::string error;
    if (!LoadDspImage(f, img, error)) __builtin_trap();
    int rows = 0;
    for (int r = 0; r < DSP_FLASH_ROWS; ++r) rows += img.rowUsed[static_cast<size_t>(r)];
    if (rows != img.usedRows || img.ProgramRows() > img.usedRows || img.EraseSectors() > img.usedSectors) __builtin_trap();
    for (int r = 0; r < DSP_FLASH_ROWS; ++r)
        if (RowItems(img, r).size() != 192) __builtin_trap();
    return 0;
}
