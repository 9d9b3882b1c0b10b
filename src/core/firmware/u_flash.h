#pragma once
// The program flash of a PX710's DSP as a firmware file fills it: 16-bit
// words addressed from byte addresses (an even byte is a word's low byte, an
// odd one its high byte), grouped into rows of 128 words (the unit of
// programming) and sectors of 1024 words (the unit of erasing). The words
// below 4096 belong to the DSP's boot loader: loaded, never programmed.
#include <cstdint>
#include <string>
#include <vector>

#include "firmware/u_hex.h"

constexpr uint32_t DSP_FLASH_BYTE_LIMIT = 0x55800;          // byte addresses below this exist
constexpr int DSP_FLASH_WORDS = DSP_FLASH_BYTE_LIMIT / 2;       // 175104
constexpr int DSP_FLASH_ROW_WORDS = 128;
constexpr int DSP_FLASH_ROWS = DSP_FLASH_WORDS / DSP_FLASH_ROW_WORDS;        // 1368
constexpr int DSP_FLASH_SECTOR_WORDS = 1024;
constexpr int DSP_FLASH_SECTORS = DSP_FLASH_WORDS / DSP_FLASH_SECTOR_WORDS;  // 171
constexpr int DSP_FLASH_BOOT_ROWS = 32;                     // rows 0..31 = words 0..4095
constexpr int DSP_FLASH_BOOT_SECTORS = 4;                   // sectors 0..3
constexpr int DSP_FLASH_ITEM_BYTES = 3;                     // one instruction (two words) as sent

struct Tflash_image {
    std::vector<uint16_t> words = std::vector<uint16_t>(DSP_FLASH_WORDS, 0xFFFF);
    std::vector<uint8_t> used = std::vector<uint8_t>(DSP_FLASH_WORDS, 0);
    std::vector<uint8_t> rowUsed = std::vector<uint8_t>(DSP_FLASH_ROWS, 0);
    std::vector<uint8_t> sectorUsed = std::vector<uint8_t>(DSP_FLASH_SECTORS, 0);
    int usedRows = 0;      // rows holding at least one word of the file, boot rows included
    int usedSectors = 0;   // likewise for sectors
    int highBytes = 0;     // odd bytes stored
    int cutBytes = 0;      // data bytes at or above the limit, left out
    bool dspDataPresent = false;  // the DSP section held at least one record

    // The rows and sectors outside the boot loader that the file uses: what
    // programming erases and writes.
    int ProgramRows() const;
    int EraseSectors() const;
};

// Builds the DSP image from the file's DSP section: the "[dsp]" section, or
// without such a mark everything before the first "[main]" or "[co]". Data
// past the limit is cut byte by byte; address records are unsigned, a
// segment address counts 16 bytes per unit as a linear one 65536.
bool LoadDspImage(const Thex_file& file, Tflash_image& image, std::string& error);

// The 64 items of one row, three bytes each: the low byte of the odd word,
// the high and the low byte of the even word. Missing words go as 0xFFFF.
std::vector<uint8_t> RowItems(const Tflash_image& image, int row);

// Progress 0..100 of step k (0-based, done so far) out of count; 100 for an
// empty count, never a division by zero.
int FlashProgress(int k, int count);
