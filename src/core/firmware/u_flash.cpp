/*
 * Builds a word image of the DSP's program flash from the DSP section of a parsed HEX file, and
 * serves it to the programmer. LoadDspImage walks the file once. It tracks whether each line lies
 * in the DSP section and which base the last address record set, then marks every word, row and
 * sector the data touches. RowItems packs one row into the bytes the boot loader takes, and
 * FlashProgress turns a step count into a percentage.
 */
#include "firmware/u_flash.h"

#include <algorithm>
#include <cmath>

int Tflash_image::ProgramRows() const {
    return static_cast<int>(std::count(rowUsed.begin() + DSP_FLASH_BOOT_ROWS, rowUsed.end(), 1));
}

int Tflash_image::EraseSectors() const {
    return static_cast<int>(std::count(sectorUsed.begin() + DSP_FLASH_BOOT_SECTORS, sectorUsed.end(), 1));
}

bool LoadDspImage(const Thex_file& file, Tflash_image& image, std::string& error) {
    // Reset first, so a refused file leaves an empty image with no DSP data.
    image = Tflash_image{};
    if (!file.ok) {
        error = file.error;
        return false;
    }
    auto section = [&file](size_t i) { return file.kinds[i] == Thex_line::Section; };
    bool marked = false;
    // Stops at the first "[dsp]" mark; only when none exists does the file begin inside the DSP
    // section.
    for (size_t i = 0; i < file.lines.size() && !marked; ++i) marked = section(i) && HexMarksDsp(file.lines[i]);
    bool inDsp = !marked;
    uint64_t base = 0;
    for (size_t i = 0; i < file.lines.size(); ++i) {
        const std::string& line = file.lines[i];
        if (section(i)) {
            if (inDsp && HexMarksMainOrCo(line)) inDsp = false;
            else if (!inDsp && HexMarksDsp(line)) inDsp = true;
        }
        if (!inDsp || file.kinds[i] != Thex_line::Record) continue;
        const Thex_record& r = file.records[i];
        image.dspDataPresent = true;
        // The last address record gives the base: a linear one the upper 16
        // bits, a segment one 16 times its value (as objcopy writes them).
        if (r.type == HEX_LINEAR || r.type == HEX_SEGMENT) {
            const uint32_t value = static_cast<uint32_t>(r.data[0]) << 8 | r.data[1];
            // Data 00 01 in a linear record gives base 0x10000; in a segment record it gives 0x10.
            base = r.type == HEX_LINEAR ? static_cast<uint64_t>(value) << 16 : static_cast<uint64_t>(value) << 4;
            continue;
        }
        if (r.type != HEX_DATA) continue;
        const uint64_t start = base + r.address;
        for (size_t b = 0; b < r.data.size(); ++b) {
            const uint64_t at = start + b;
            if (at >= DSP_FLASH_BYTE_LIMIT) {
                ++image.cutBytes;
                continue;
            }
            // Byte 0x1235 goes to word 0x91A and, being odd, into that word's high byte.
            const size_t word = static_cast<size_t>(at / 2);
            uint16_t& w = image.words[word];
            if (!image.used[word]) w = 0;  // a word the file touches starts from 0, as the unit's image does
            image.used[word] = 1;
            if (at % 2 == 0) {
                w = static_cast<uint16_t>((w & 0xFF00) | r.data[b]);
            } else {
                w = static_cast<uint16_t>((w & 0x00FF) | r.data[b] << 8);
                ++image.highBytes;
            }
        }
    }
    for (int word = 0; word < DSP_FLASH_WORDS; ++word) {
        if (!image.used[static_cast<size_t>(word)]) continue;
        // Word 4100 falls in row 32 and sector 4, the first row and sector past the boot loader.
        image.rowUsed[static_cast<size_t>(word / DSP_FLASH_ROW_WORDS)] = 1;
        image.sectorUsed[static_cast<size_t>(word / DSP_FLASH_SECTOR_WORDS)] = 1;
    }
    image.usedRows = static_cast<int>(std::count(image.rowUsed.begin(), image.rowUsed.end(), 1));
    image.usedSectors = static_cast<int>(std::count(image.sectorUsed.begin(), image.sectorUsed.end(), 1));
    return true;
}

std::vector<uint8_t> RowItems(const Tflash_image& image, int row) {
    std::vector<uint8_t> items;
    if (row < 0 || row >= DSP_FLASH_ROWS) return items;
    items.reserve(DSP_FLASH_ROW_WORDS / 2 * DSP_FLASH_ITEM_BYTES);
    const size_t first = static_cast<size_t>(row) * DSP_FLASH_ROW_WORDS;
    for (size_t w = first; w < first + DSP_FLASH_ROW_WORDS; w += 2) {
        // Words 0x1234 and 0x0056 give the items 0x56, 0x12, 0x34; the odd word's high byte is
        // never sent.
        const uint16_t w0 = image.words[w], w1 = image.words[w + 1];
        items.push_back(static_cast<uint8_t>(w1 & 0xFF));
        items.push_back(static_cast<uint8_t>(w0 >> 8));
        items.push_back(static_cast<uint8_t>(w0 & 0xFF));
    }
    return items;
}

int FlashProgress(int k, int count) {
    if (count <= 0) return 100;
    // Rounded, so 2 of 3 gives 67; the clamp holds a k outside 0..count to the range.
    return std::clamp(static_cast<int>(std::lround(k * 100.0 / count)), 0, 100);
}
