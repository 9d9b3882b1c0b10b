#pragma once
// Programming the signal processors of a PX710-PLUS (DSP 1 directly, DSP 2
// through DSP 1's tunnel) from a ready-made flash image through their boot
// loaders: force the boot loader, erase the application area, program every
// used row, restart into the new application.
#include <chrono>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

class Tproto_dsp;
struct Thex_file;

// The flash image record as a firmware container carries it (little-endian):
// the counters, the word cells (used flag, a spare byte, the 16-bit value),
// the row flags and the sector flags.
constexpr size_t PIC_IMAGE_BYTES = 1403928;
constexpr int PIC_WORDS = 350209;       // word cells in the record
constexpr int PIC_ROWS = 2737;          // row flags
constexpr int PIC_SECTORS = 343;        // sector flags
constexpr size_t PIC_OFF_HIGH_BYTES = 0;
constexpr size_t PIC_OFF_USED_ROWS = 4;
constexpr size_t PIC_OFF_USED_SECTORS = 8;
constexpr size_t PIC_OFF_WORDS = 12;
constexpr size_t PIC_OFF_ROW_FLAGS = PIC_OFF_WORDS + size_t{PIC_WORDS} * 4;   // 1400848
constexpr size_t PIC_OFF_SECTOR_FLAGS = PIC_OFF_ROW_FLAGS + PIC_ROWS;         // 1403585
constexpr int PIC_ROW_WORDS = 128;
constexpr int PIC_SECTOR_WORDS = 1024;
constexpr int PIC_BOOT_ROWS = 32;          // rows 0..31 and sectors 0..3: the boot loader's own
constexpr int PIC_BOOT_SECTORS = 4;
constexpr int PIC_PROGRAM_ROW_END = 2728;  // rows from here on are never programmed
constexpr int PIC_ERASE_SECTOR_END = 341;  // sectors 4..340 are erased
constexpr int PIC_ERASE_COUNT = 337;       // sectors marked for erasing (4..340 and 341)

// A flash image record taken apart. Words the image does not use read 0xFFFF.
struct Tpic_image {
    std::vector<uint16_t> words = std::vector<uint16_t>(PIC_WORDS, 0xFFFF);
    std::vector<uint8_t> used = std::vector<uint8_t>(PIC_WORDS, 0);
    std::vector<uint8_t> rowUsed = std::vector<uint8_t>(PIC_ROWS, 0);
    std::vector<uint8_t> sectorUsed = std::vector<uint8_t>(PIC_SECTORS, 0);
    uint32_t usedRows = 0;     // as the record states it
    uint32_t usedSectors = 0;  // overwritten: every application sector is erased

    // The used rows that are programmed (32..2727).
    int ProgramRows() const;
};

// Takes a record apart and checks that it is what it claims to be: the exact
// size, flags of 0 or 1, row flags that agree with the cells, the stated row
// count, and no used row from 2728 on (the boot loader cannot program those,
// so such an image would be left incomplete). False with the reason.
bool ParsePicImage(std::span<const uint8_t> record, Tpic_image& image, std::string& error);
// The reverse: the record of an image (the tools and tests build images so).
// The row and sector flags and the row count follow from the used cells.
std::vector<uint8_t> PicImageRecord(const Tpic_image& image);
// Marks the word used with its value (and its row and sector).
void PicSetWord(Tpic_image& image, int word, uint16_t value);

// The image of a processor's own Intel HEX file (no sections): byte address b
// fills word b / 2 (even: low byte, odd: high byte); the last address record
// gives the base (linear: the upper 16 bits, segment: 16 times its value).
// A file with a section mark or with data at or past row 2728 is refused,
// naming the line.
bool LoadPicImage(const Thex_file& file, Tpic_image& image, std::string& error);
// A firmware file of a PX710-PLUS: the images of DSP 1 and DSP 2 from their
// HEX files as records (1, 0) and (1, 1). Nothing is written when a file is
// refused (error names the file and line) or out already holds exactly that.
bool MakePlusFirmware(const std::string& hex1, const std::string& hex2, const std::string& out, std::string& error);
// Checks a PX710-PLUS firmware file without a unit: whole records, and the
// images (1, 0) and (1, 1) present with the exact size and each taken by
// ParsePicImage. False with the reason (naming the processor).
bool CheckPlusFirmware(const std::string& path, std::string& error);

// The 64 items of a row as sent: the low byte of the odd word, the high and
// the low byte of the even word.
std::vector<uint8_t> PicRowItems(const Tpic_image& image, int row);

enum class Tpic_result {
    Done,          // programmed and restarted
    BadImage,      // refused before anything was sent
    NoBootLoader,  // the boot loader did not answer, or the application still runs
    EraseFailed,   // the processor waits in its boot loader
    Cancelled,     // the processor waits in its boot loader
    Failed,        // programming or the final restart failed: the processor waits in its boot loader
};

class Tpic_flash {
public:
    // Position 0..100; returns true when the user cancels.
    std::function<bool(int)> progress;
    // The boot loader's start-up time after the restart.
    std::chrono::milliseconds bootWait{1000};

    // Programs one processor with one image record. The result text is one
    // of the fixed texts (empty before a run).
    bool Flash(Tproto_dsp& dsp, std::span<const uint8_t> record);

    Tpic_result Result() const { return result; }
    const std::string& ResultText() const { return text; }
    // The processor was left in its boot loader with an incomplete application.
    bool LeftInBootLoader() const;
    const Tpic_image& Image() const { return image; }

private:
    bool Progress(int position);
    bool Erase(Tproto_dsp& dsp, uint32_t word);
    bool Program(Tproto_dsp& dsp, int row);
    void Finish(Tpic_result r);

    Tpic_image image;
    Tpic_result result = Tpic_result::Done;
    std::string text;
};

// The boot loader's commands; each true when the processor answered.
bool PicRestart(Tproto_dsp& dsp);
bool PicErasePage(Tproto_dsp& dsp, uint32_t word);
bool PicProgramRow(Tproto_dsp& dsp, uint32_t word, const std::vector<uint8_t>& items);

// What the user is told beside a result text when the processor waits in its
// boot loader.
std::string PicFlashAgainText();
