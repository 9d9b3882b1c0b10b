// Storing a signal in the first-generation sample flash and reading its
// samples back, with the progress window and its cancel button.
#include <algorithm>

#include "link/u_job.h"
#include "shell/u_dialog.h"
#include "audio/u_sample_flash.h"
#include "shell/u_translate.h"

namespace {

constexpr uint32_t BLOCK_BYTES = 2 * FLASH_BLOCK_SAMPLES;
constexpr uint64_t FLASH_END = uint64_t{FLASH_SECTORS} * FLASH_SECTOR_BYTES;
// The DSP reads here before it takes new samples; the answer is not used.
constexpr uint32_t PRE_PROGRAM_READ = 0x4000;

void Notice(const char* text) { ShowMessageBox(tr(text), tr("Hinweis"), MB_OK | MB_ICONINFORMATION); }

// Bytes of block k of a signal: samples inside the signal as the buffer holds
// them (0 where it holds none), positions past the signal's end as erased
// flash. Programming 0xFF leaves a byte as it is, so the padding of the last
// block cannot spoil a sector beyond the signal that was not erased.
void BlockBytes(const std::vector<int16_t>& samples, uint32_t first, uint32_t count, uint32_t sent, uint8_t* out) {
    for (uint32_t i = 0; i < FLASH_BLOCK_SAMPLES; ++i) {
        uint16_t v = 0xFFFF;
        if (sent + i < count) {
            const uint64_t at = uint64_t{first} + sent + i;
            v = at < samples.size() ? static_cast<uint16_t>(samples[at]) : 0;
        }
        out[2 * i] = static_cast<uint8_t>(v);
        out[2 * i + 1] = static_cast<uint8_t>(v >> 8);
    }
}

}  // namespace

bool Tsample_flash::EraseSectors(const std::vector<int>& sectors, bool& cancelled) {
    TdialogPort& d = Dialog();
    int done = 0;
    for (int s : sectors) {
        ++done;
        d.ProgressText(tr("Lösche Flash-Sektor: ") + std::to_string(done));
        const uint32_t address = static_cast<uint32_t>(s) * FLASH_SECTOR_BYTES;
        // One more try on top of the protocol's own retries: an erase takes long.
        if (!EraseSector(address) && !EraseSector(address)) return false;
        d.ProgressSetPosition(done);
        if ((cancelled = d.ProgressCancelled())) return true;
    }
    return true;
}

bool Tsample_flash::Program(uint32_t address, uint32_t first, uint32_t count, const std::vector<int16_t>& samples,
                            bool& cancelled) {
    TdialogPort& d = Dialog();
    uint8_t block[BLOCK_BYTES];
    uint32_t cursor = address;
    for (uint32_t sent = 0; sent < count; sent += FLASH_BLOCK_SAMPLES) {
        BlockBytes(samples, first, count, sent, block);
        // The padding of a signal that ends at the top of the flash stops there.
        const auto n = static_cast<uint8_t>(std::min<uint64_t>(BLOCK_BYTES, FLASH_END - cursor));
        if (!WriteBytes(cursor, block, n)) return false;
        d.ProgressSetPosition(static_cast<int>(std::min(count, sent + FLASH_BLOCK_SAMPLES)));
        d.ProgressText(tr("Programmiere Adresse: ") + std::to_string(cursor));
        cursor += BLOCK_BYTES;
        if ((cancelled = d.ProgressCancelled())) return true;
    }
    return true;
}

bool Tsample_flash::StoreSignal(int index, uint32_t first, uint32_t count, Tsequence& rec,
                                const std::vector<int16_t>& samples) {
    TjobPause pause(job ? job() : nullptr);
    const Tfree_space space = FreeSpace();
    if (!space.Fits(count)) {
        Notice("Speicherplatz reicht nicht, aus um Sequenz zu speichern!");
        return false;
    }
    rec.address = static_cast<uint32_t>(space.largest_start) * FLASH_SECTOR_BYTES;
    rec.samples = count;
    rec.length = static_cast<uint16_t>(std::min<uint64_t>(SamplesToMs(count, RATE_GEN1), UINT16_MAX));
    std::vector<int> sectors;
    if (count > 0)
        for (int s = FlashSector(rec.address); s <= FlashSector(uint64_t{rec.address} + 2 * uint64_t{count} - 1); ++s)
            sectors.push_back(s);

    TdialogPort& d = Dialog();
    bool cancelled = false;
    d.ProgressStart(0, static_cast<int>(sectors.size()), "");
    const bool erased = EraseSectors(sectors, cancelled);
    d.ProgressHide();
    if (!erased) {
        Notice("Fehler beim Sektor-Löschen aufgetreten.");
        return false;
    }
    if (cancelled) {
        Notice("Abbruch durch Benutzer.");
        return false;
    }
    uint8_t unused[BLOCK_BYTES];
    ReadBytes(PRE_PROGRAM_READ, BLOCK_BYTES, unused);

    d.ProgressStart(0, static_cast<int>(std::min<uint32_t>(count, INT32_MAX)), "");
    const bool programmed = Program(rec.address, first, count, samples, cancelled);
    d.ProgressHide();
    if (programmed && cancelled) {
        Notice("Abbruch durch Benutzer.");
        return false;
    }
    if (!programmed || !WriteDescriptor(index, rec) || !CommitTable()) {
        Notice("Fehler beim Speichern.");
        return false;
    }
    table[static_cast<size_t>(index)] = rec;
    return true;
}

bool Tsample_flash::ReadSamples(uint32_t address, uint32_t count, std::vector<int16_t>& dest) {
    const uint64_t end = uint64_t{address} + 2 * uint64_t{count};
    // A descriptor may point anywhere; nothing is read outside the flash.
    if (end > FLASH_END) return false;
    TjobPause pause(job ? job() : nullptr);
    TdialogPort& d = Dialog();
    std::vector<int16_t> out(count, 0);
    d.ProgressStart(0, static_cast<int>(2 * count), "");
    bool ok = true, cancelled = false;
    uint8_t block[BLOCK_BYTES];
    for (uint64_t cursor = address; ok && !cancelled && cursor < end; cursor += BLOCK_BYTES) {
        d.ProgressText(tr("Lese Adresse: ") + std::to_string(cursor));
        // Every read asks for a whole block, as the DSP expects; only the bytes
        // up to the signal's end are kept. A block never reaches past the flash.
        const auto ask = static_cast<uint8_t>(std::min<uint64_t>(BLOCK_BYTES, FLASH_END - cursor));
        const auto keep = static_cast<uint8_t>(std::min<uint64_t>(ask, end - cursor));
        ok = ReadBytes(static_cast<uint32_t>(cursor), ask, block);
        const size_t at = static_cast<size_t>(cursor - address) / 2;
        for (size_t i = 0; ok && i < keep / 2u; ++i)
            out[at + i] = static_cast<int16_t>(block[2 * i] | (block[2 * i + 1] << 8));
        d.ProgressSetPosition(static_cast<int>(cursor + keep - address));
        cancelled = d.ProgressCancelled();
    }
    d.ProgressHide();
    if (!ok || cancelled) return false;
    dest = std::move(out);
    return true;
}
