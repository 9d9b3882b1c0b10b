/*
 * Reprograms the DSP's flash over the link and reports progress in the shared dialog. Small free
 * functions build each binary frame to the DSP (erase a sector, program items at a word address,
 * restart, stop, write the marker) and one ASCII frame to the LIC. Tflash::Program sets the order:
 * Load reads the hex file into image, and when the image holds DSP data the LIC is told and the
 * DSP is stopped and restarted. Erase then clears the used sectors above the boot sectors and
 * Write programs the used rows above the boot rows. Only when both return Done are the marker
 * written and the DSP restarted.
 */
#include "firmware/u_dsp_flash.h"

#include <chrono>

#include "link/u_proto.h"
#include "params/u_px710.h"
#include "shell/u_dialog.h"
#include "shell/u_logger.h"
#include "shell/u_setting.h"
#include "shell/u_translate.h"

using namespace std::chrono_literals;

namespace {
// Three bytes, high byte first; bits above 23 are dropped, so 0x012345 is sent as 01 23 45.
void AddWordAddress(Tproto& p, uint32_t word) {
    p.AddByte(static_cast<uint8_t>(word >> 16));
    p.AddByte(static_cast<uint8_t>(word >> 8));
    p.AddByte(static_cast<uint8_t>(word));
}

// Sets the timeout and command on the shared Tproto and sends; the caller must have built the
// payload already.
bool Send(Tproto& p, uint8_t cmd, std::chrono::milliseconds timeout) {
    p.RxTimeout = timeout;
    p.cmd = cmd;
    return p.Transceive(MODE_BINARY, HEADER_PC_DSP);
}
}  // namespace

bool DspEraseSector(Tproto& p, uint32_t word) {
    p.ClearPayload();
    AddWordAddress(p, word);
    return Send(p, 2, 500ms);
}

bool DspProgramItems(Tproto& p, uint32_t word, const uint8_t* items, int count) {
    p.ClearPayload();
    AddWordAddress(p, word);
    // count goes as a single byte, followed by count items of DSP_FLASH_ITEM_BYTES each; items
    // must hold that many bytes.
    p.AddByte(static_cast<uint8_t>(count));
    for (int i = 0; i < count * DSP_FLASH_ITEM_BYTES; ++i) p.AddByte(items[i]);
    return Send(p, 3, 500ms);
}

bool DspRestart(Tproto& p) {
    p.ClearPayload();
    return Send(p, 6, 300ms);
}

bool DspStopApplication(Tproto& p) {
    p.ClearPayload();
    return Send(p, 7, 300ms);
}

bool DspMarkApplication(Tproto& p, uint32_t marker) {
    // The marker's bytes go as an item is sent: high, middle, low; the
    // second item is left erased.
    const uint8_t items[2 * DSP_FLASH_ITEM_BYTES] = {static_cast<uint8_t>(marker >> 16), static_cast<uint8_t>(marker >> 8),
                                                 static_cast<uint8_t>(marker), 0xFF, 0xFF, 0xFF};
    return DspProgramItems(p, DSP_MARKER_WORD, items, 2);
}

bool LicSetDspFlashing(Tproto& p, bool on) {
    p.ClearPayload();
    // An ASCII frame to the LIC, not the DSP: 1 while flashing and 0 afterwards.
    p.AddByte(on ? 1 : 0);
    p.RxTimeout = 200ms;
    p.cmd = 22;
    return p.Transceive(MODE_ASCII, HEADER_PC_LIC);
}

bool Tflash::Load(const std::string& file, std::string& error) {
    const Thex_file f = ReadHexFile(file);
    if (!f.ok) {
        // Prefixes the failing line number when the reader reports one.
        error = f.badLine > 0 ? "line " + std::to_string(f.badLine) + ": " + f.error : f.error;
        // A failed load resets the image, so nothing of an earlier file survives.
        image = Tflash_image{};
        return false;
    }
    return LoadDspImage(f, image, error);
}

Tflash_result Tflash::Erase() {
    TdialogPort& d = Dialog();
    const int count = image.EraseSectors();
    int k = 0;
    // Sectors below DSP_FLASH_BOOT_SECTORS are never erased. Unused sectors are skipped, but the
    // cancel check still runs for them.
    for (int sector = DSP_FLASH_BOOT_SECTORS; sector < DSP_FLASH_SECTORS; ++sector) {
        if (d.ProgressCancelled()) return Tflash_result::Cancelled;
        if (!image.sectorUsed[static_cast<size_t>(sector)]) continue;
        // The dialog gets the erase title at the first used sector only, so an image without used
        // sectors keeps the previous title.
        if (k == 0) d.ProgressStart(0, 100, tr("DSP-Flash wird gelöscht"));
        if (!DspEraseSector(px.proto, static_cast<uint32_t>(sector) * DSP_FLASH_SECTOR_WORDS)) {
            Log("Tflash.Program: erasing sector " + std::to_string(sector) + " failed");
            return Tflash_result::Failed;
        }
        // k counts the erased sectors against the total from EraseSectors().
        d.ProgressSetPosition(FlashProgress(++k, count));
    }
    return Tflash_result::Done;
}

Tflash_result Tflash::Write() {
    TdialogPort& d = Dialog();
    const int count = image.ProgramRows();
    int k = 0;
    // The same pattern as Erase, over rows above the boot rows.
    for (int row = DSP_FLASH_BOOT_ROWS; row < DSP_FLASH_ROWS; ++row) {
        if (d.ProgressCancelled()) return Tflash_result::Cancelled;
        if (!image.rowUsed[static_cast<size_t>(row)]) continue;
        if (k == 0) d.ProgressStart(0, 100, tr("DSP-Modul wird programmiert"));
        const std::vector<uint8_t> items = RowItems(image, row);
        // Each row is one program frame of DSP_FLASH_ROW_WORDS / 2 items at the row's first word.
        if (!DspProgramItems(px.proto, static_cast<uint32_t>(row) * DSP_FLASH_ROW_WORDS, items.data(), DSP_FLASH_ROW_WORDS / 2)) {
            Log("Tflash.Program: programming row " + std::to_string(row) + " failed");
            return Tflash_result::Failed;
        }
        d.ProgressSetPosition(FlashProgress(++k, count));
    }
    return Tflash_result::Done;
}

Tflash_result Tflash::Program(const std::string& file) {
    TdialogPort& d = Dialog();
    std::string error;
    if (!Load(file, error)) {
        Log("Tflash.Program: " + file + " refused: " + error);
        ShowMessageBox(tr("Die Datei ist keine gültige Firmware-Datei:") + "\n" + error, tr("Hinweis"), MB_OK | MB_ICONERROR);
        return Tflash_result::BadFile;
    }
    d.ProgressStart(0, 100, tr("Starte Programmierung"));
    const bool licConnected = px.lic.connected;
    // Both values are read before flashing starts; only a DSP running its application is stopped
    // first.
    const bool appRan = px.dsp.connected && !px.dsp.BootMode;
    // An image without DSP data skips the preparation and the marker step, but Erase and Write
    // still run.
    if (image.dspDataPresent) {
        if (licConnected) LicSetDspFlashing(px.proto, true);
        if (appRan) DspStopApplication(px.proto);
        DspRestart(px.proto);
    }
    Tflash_result r = Erase();
    if (r == Tflash_result::Done) r = Write();
    if (r == Tflash_result::Done && image.dspDataPresent) {
        // The DSP restarts into the new application only with its marker.
        // Marked also when the unit was in its boot loader before: a unit
        // left there by a broken update starts again only this way.
        if (!DspMarkApplication(px.proto, Setting().DspMarkerValue()) || !DspRestart(px.proto)) r = Tflash_result::Failed;
        else if (licConnected) LicSetDspFlashing(px.proto, false);
    }
    d.ProgressHide();
    // Done shows no message box.
    if (r == Tflash_result::Cancelled)
        ShowMessageBox(tr("Programmierung abgebrochen, Neuprogrammierung erforderlich!"), tr("Hinweis"), MB_OK | MB_ICONWARNING);
    else if (r == Tflash_result::Failed)
        ShowMessageBox(tr("Übertragungsfehler!"), tr("Hinweis"), MB_OK | MB_ICONERROR);
    // Cancelled and Failed both log "not done"; a refused file has already returned with its own
    // log line.
    Log(std::string("Tflash.Program: ") + file + (r == Tflash_result::Done ? ": done" : ": not done"));
    return r;
}
