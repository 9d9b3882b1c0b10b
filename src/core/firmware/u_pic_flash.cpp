/*
 * Programs a processor's flash through its boot loader. Image records are taken apart
 * (ParsePicImage) or built (PicImageRecord), and rows are packed into the 24-bit items the loader
 * takes. Tpic_flash::Flash checks the image, restarts into the boot loader, erases sectors 4..340,
 * programs each used row from 32 on and restarts again. Each command after the first is tried
 * twice unless the link is gone. Every outcome goes through Finish, which sets both the result and
 * its fixed text.
 */
#include "firmware/u_pic_flash.h"

#include <algorithm>
#include <thread>

#include "audio/u_proto_dsp.h"
#include "firmware/u_flash.h"
#include "shell/u_dialog.h"
#include "shell/u_logger.h"
#include "shell/u_translate.h"

namespace {
uint32_t Le32(std::span<const uint8_t> b, size_t at) {
    return static_cast<uint32_t>(b[at]) | static_cast<uint32_t>(b[at + 1]) << 8 | static_cast<uint32_t>(b[at + 2]) << 16 |
           static_cast<uint32_t>(b[at + 3]) << 24;
}

void PutLe32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
}

// The word address goes out as three bytes, the highest first.
void AddWordAddress(Tproto_dsp& dsp, uint32_t word) {
    dsp.AddByte(static_cast<uint8_t>(word >> 16));
    dsp.AddByte(static_cast<uint8_t>(word >> 8));
    dsp.AddByte(static_cast<uint8_t>(word));
}

// Off the UI thread no events are processed, so Wait there only sleeps.
void LetUiRun() {
    TdialogPort& d = Dialog();
    if (d.IsUiThread()) d.ProcessEvents();
}

// The boot loader needs its start-up time; the window stays alive meanwhile.
void Wait(std::chrono::milliseconds total) {
    const auto until = std::chrono::steady_clock::now() + total;
    for (auto now = std::chrono::steady_clock::now(); now < until; now = std::chrono::steady_clock::now()) {
        LetUiRun();
        // The sleep is cut into slices of at most 20 ms, so the window keeps handling events.
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(until - now, std::chrono::milliseconds(20)));
    }
}

std::string TextOf(Tpic_result r) {
    switch (r) {
    case Tpic_result::Done: return tr("Programmierung war erfolgreich!");
    case Tpic_result::BadImage: return tr("Das Flash-Abbild ist ungültig, es wurde nichts programmiert!");
    case Tpic_result::NoBootLoader: return tr("Fehler beim Aktivieren des Boot-Modus aufgetreten");
    case Tpic_result::EraseFailed: return tr("Fehler beim löschen des Flash aufgetreten");
    case Tpic_result::Cancelled: return tr("Programmierung wurden abgebrochen. Neuprogrammierung notwendig!");
    case Tpic_result::Failed: return tr("Übertragungsfehler aufgetreten!");
    }
    return {};
}
}  // namespace

int Tpic_image::ProgramRows() const {
    // Only rows 32..2727 are counted; the boot rows and rows from 2728 on are left out.
    return static_cast<int>(std::count(rowUsed.begin() + PIC_BOOT_ROWS, rowUsed.begin() + PIC_PROGRAM_ROW_END, 1));
}

bool ParsePicImage(std::span<const uint8_t> record, Tpic_image& image, std::string& error) {
    // On a refused record, image keeps whatever was read before the fault.
    image = Tpic_image{};
    if (record.size() != PIC_IMAGE_BYTES) {
        error = "flash image of " + std::to_string(record.size()) + " bytes, expected " + std::to_string(PIC_IMAGE_BYTES);
        return false;
    }
    image.usedRows = Le32(record, PIC_OFF_USED_ROWS);
    image.usedSectors = Le32(record, PIC_OFF_USED_SECTORS);
    std::vector<uint8_t> rowHasWord(PIC_ROWS, 0);
    for (size_t w = 0; w < PIC_WORDS; ++w) {
        // Each cell is 4 bytes: the used flag, a spare byte, then the value low byte first, so
        // word 5 starts at byte 32.
        const size_t at = PIC_OFF_WORDS + w * 4;
        const uint8_t flag = record[at];
        if (flag > 1) {
            error = "word " + std::to_string(w) + ": used flag " + std::to_string(flag);
            return false;
        }
        if (!flag) continue;
        image.used[w] = 1;
        image.words[w] = static_cast<uint16_t>(record[at + 2] | record[at + 3] << 8);
        rowHasWord[w / PIC_ROW_WORDS] = 1;
    }
    uint32_t rows = 0;
    for (size_t r = 0; r < PIC_ROWS; ++r) {
        const uint8_t flag = record[PIC_OFF_ROW_FLAGS + r];
        // A row flag must be 1 exactly when at least one cell of that row is used.
        if (flag > 1 || flag != rowHasWord[r]) {
            error = "row " + std::to_string(r) + ": flag " + std::to_string(flag) + " does not match its words";
            return false;
        }
        image.rowUsed[r] = flag;
        rows += flag;
        // This is refused even when the row flag agrees with its cells.
        if (flag && static_cast<int>(r) >= PIC_PROGRAM_ROW_END) {
            error = "row " + std::to_string(r) + " is used but lies beyond the programmable area";
            return false;
        }
    }
    if (rows != image.usedRows) {
        error = "the image states " + std::to_string(image.usedRows) + " used rows but holds " + std::to_string(rows);
        return false;
    }
    for (size_t s = 0; s < PIC_SECTORS; ++s) {
        const uint8_t flag = record[PIC_OFF_SECTOR_FLAGS + s];
        if (flag > 1) {
            error = "sector " + std::to_string(s) + ": flag " + std::to_string(flag);
            return false;
        }
        // Sector flags are only checked to be 0 or 1.
        image.sectorUsed[s] = flag;
    }
    return true;
}

void PicSetWord(Tpic_image& image, int word, uint16_t value) {
    // A word outside 0..350208 is ignored. The counters usedRows and usedSectors are not updated
    // here, so callers recount them.
    if (word < 0 || word >= PIC_WORDS) return;
    const size_t w = static_cast<size_t>(word);
    image.used[w] = 1;
    image.words[w] = value;
    // Word 1500, for example, marks row 11 and sector 1.
    image.rowUsed[w / PIC_ROW_WORDS] = 1;
    image.sectorUsed[w / PIC_SECTOR_WORDS] = 1;
}

std::vector<uint8_t> PicImageRecord(const Tpic_image& image) {
    // Unused cells stay all zero, including their value bytes.
    std::vector<uint8_t> b(PIC_IMAGE_BYTES, 0);
    std::vector<uint8_t> rows(PIC_ROWS, 0), sectors(PIC_SECTORS, 0);
    uint32_t cells = 0;  // the high-byte count, which nothing reads: the used cells
    for (size_t w = 0; w < PIC_WORDS; ++w) {
        if (!image.used[w]) continue;
        const size_t at = PIC_OFF_WORDS + w * 4;
        b[at] = 1;
        b[at + 2] = static_cast<uint8_t>(image.words[w]);
        b[at + 3] = static_cast<uint8_t>(image.words[w] >> 8);
        ++cells;
        // The flags are built from the used cells alone, so the image's own rowUsed and sectorUsed
        // are not read.
        rows[w / PIC_ROW_WORDS] = 1;
        sectors[w / PIC_SECTOR_WORDS] = 1;
    }
    std::copy(rows.begin(), rows.end(), b.begin() + static_cast<std::ptrdiff_t>(PIC_OFF_ROW_FLAGS));
    std::copy(sectors.begin(), sectors.end(), b.begin() + static_cast<std::ptrdiff_t>(PIC_OFF_SECTOR_FLAGS));
    PutLe32(b, PIC_OFF_HIGH_BYTES, cells);
    PutLe32(b, PIC_OFF_USED_ROWS, static_cast<uint32_t>(std::count(rows.begin(), rows.end(), 1)));
    PutLe32(b, PIC_OFF_USED_SECTORS, static_cast<uint32_t>(std::count(sectors.begin(), sectors.end(), 1)));
    return b;
}

std::vector<uint8_t> PicRowItems(const Tpic_image& image, int row) {
    std::vector<uint8_t> items;
    if (row < 0 || row >= PIC_PROGRAM_ROW_END) return items;
    // 128 words in pairs give 64 items of 3 bytes, 192 bytes in all.
    items.reserve(PIC_ROW_WORDS / 2 * 3);
    const size_t first = static_cast<size_t>(row) * PIC_ROW_WORDS;
    for (size_t w = first; w < first + PIC_ROW_WORDS; w += 2) {
        const uint16_t w0 = image.words[w], w1 = image.words[w + 1];
        // Words 0x1234 (even) and 0x0056 (odd) give 0x56, 0x12, 0x34. The odd word's high byte is
        // not sent, and unused words contribute 0xFF bytes.
        items.push_back(static_cast<uint8_t>(w1 & 0xFF));
        items.push_back(static_cast<uint8_t>(w0 >> 8));
        items.push_back(static_cast<uint8_t>(w0 & 0xFF));
    }
    return items;
}

bool PicRestart(Tproto_dsp& dsp) {
    dsp.BeginCommand(6);
    int len = 0;
    return dsp.SendCommand(300, len);
}

bool PicErasePage(Tproto_dsp& dsp, uint32_t word) {
    dsp.BeginCommand(2);
    AddWordAddress(dsp, word);
    int len = 0;
    return dsp.SendCommand(2000, len);
}

bool PicProgramRow(Tproto_dsp& dsp, uint32_t word, const std::vector<uint8_t>& items) {
    dsp.BeginCommand(3);
    AddWordAddress(dsp, word);
    // The count byte is the number of items, 64 for a full row.
    dsp.AddByte(static_cast<uint8_t>(items.size() / 3));
    dsp.AddBytes(items.data(), static_cast<int>(items.size()));
    int len = 0;
    return dsp.SendCommand(2000, len);
}

std::string PicFlashAgainText() {
    return tr("Der Prozessor wartet im Boot-Modus ohne gültige Anwendung. Bitte das Firmware-Update erneut ausführen.");
}

bool Tpic_flash::LeftInBootLoader() const {
    // BadImage and NoBootLoader leave the application untouched, so they are not listed.
    return result == Tpic_result::EraseFailed || result == Tpic_result::Cancelled || result == Tpic_result::Failed;
}

// Without a callback there is nothing to cancel.
bool Tpic_flash::Progress(int position) { return progress ? progress(position) : false; }

void Tpic_flash::Finish(Tpic_result r) {
    result = r;
    text = TextOf(r);
}

// One command, and once more when it fails (unless the line is gone).
bool Tpic_flash::Erase(Tproto_dsp& dsp, uint32_t word) {
    if (PicErasePage(dsp, word)) return true;
    return !dsp.LinkGone() && PicErasePage(dsp, word);
}

bool Tpic_flash::Program(Tproto_dsp& dsp, int row) {
    const std::vector<uint8_t> items = PicRowItems(image, row);
    // Row 32, the first one programmed, starts at word 4096.
    const uint32_t word = static_cast<uint32_t>(row) * PIC_ROW_WORDS;
    if (PicProgramRow(dsp, word, items)) return true;
    return !dsp.LinkGone() && PicProgramRow(dsp, word, items);
}

bool Tpic_flash::Flash(Tproto_dsp& dsp, std::span<const uint8_t> record) {
    text.clear();
    // The name is only for the log lines.
    const char* which = dsp.Tunnelled ? "DSP 2" : "DSP 1";
    std::string error;
    if (!ParsePicImage(record, image, error)) {
        Log(std::string("Tpic_flash.Flash ") + which + ": image refused: " + error);
        Finish(Tpic_result::BadImage);
        return false;
    }
    // Every application sector is erased, whatever the image says.
    std::fill(image.sectorUsed.begin() + PIC_BOOT_SECTORS, image.sectorUsed.begin() + PIC_ERASE_SECTOR_END + 1, 1);
    // The sector fill above includes sector 341, but the erase loop stops before it. The loop
    // sends 337 erase commands, so k reaches PIC_ERASE_COUNT at its last sector.
    image.usedSectors = PIC_ERASE_COUNT;

    // The answer is not checked; the Identify below decides.
    PicRestart(dsp);  // an application restarting may not answer
    Wait(bootWait);
    // A boot loader answers with its version and "no application"; an empty answer is none.
    if (!dsp.Identify() || dsp.AppRunning || dsp.Version == 0) {
        Log(std::string("Tpic_flash.Flash ") + which + ": no boot loader");
        Finish(Tpic_result::NoBootLoader);
        return false;
    }
    // A cancel here already skips both loops and ends as Cancelled, after the processor was sent
    // to its boot loader.
    bool cancel = Progress(0);
    bool failed = false;
    for (int sector = PIC_BOOT_SECTORS, k = 0; sector < PIC_ERASE_SECTOR_END && !failed && !cancel; ++sector) {
        if (!Erase(dsp, static_cast<uint32_t>(sector) * PIC_SECTOR_WORDS)) {
            Log(std::string("Tpic_flash.Flash ") + which + ": erasing sector " + std::to_string(sector) + " failed");
            failed = true;
            break;
        }
        // Progress is reported after each erased sector. Halving the value keeps the erase phase
        // below the programming phase, which adds 50.
        cancel = Progress(FlashProgress(++k, PIC_ERASE_COUNT) / 2);
        LetUiRun();
    }
    if (failed) {
        Finish(Tpic_result::EraseFailed);
        return false;
    }
    // This is the denominator for programming progress. With no used rows the loop sends nothing
    // and FlashProgress is never called.
    const int count = image.ProgramRows();
    for (int row = PIC_BOOT_ROWS, k = 0; row < PIC_PROGRAM_ROW_END && !failed && !cancel; ++row) {
        // The UI runs for every row, including skipped ones, since most of the 2696 rows may be
        // unused.
        LetUiRun();
        if (!image.rowUsed[static_cast<size_t>(row)]) continue;
        // Progress is reported before the row is sent, and a cancel given here still lets this row
        // be programmed.
        cancel = Progress(FlashProgress(++k, count) / 2 + 50);
        if (!Program(dsp, row)) {
            Log(std::string("Tpic_flash.Flash ") + which + ": programming row " + std::to_string(row) + " failed");
            failed = true;
        }
    }
    // The closing restart counts: without it the processor stays in its boot loader.
    if (cancel) Finish(Tpic_result::Cancelled);
    else if (failed || !PicRestart(dsp)) Finish(Tpic_result::Failed);
    else Finish(Tpic_result::Done);
    // A cancel takes precedence over a failure, and the closing restart is only sent when neither
    // happened.
    Log(std::string("Tpic_flash.Flash ") + which + ": " + text);
    return result == Tpic_result::Done;
}
