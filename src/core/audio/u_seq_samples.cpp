// Sample transfers of the second-generation sequence store.
#include <algorithm>

#include "shell/u_dialog.h"
#include "audio/u_seq.h"
#include "shell/u_translate.h"

namespace {

// Pause before each status read in WaitErased. Together with ERASE_POLL_LIMIT it bounds the wait
// at 6000 × 100 ms.
constexpr std::chrono::milliseconds ERASE_POLL{100};
// A store that is still erasing after this many polls (ten minutes) is taken as failed.
constexpr int ERASE_POLL_LIMIT = 6000;

// Shows the translated text under a translated caption with an OK button only; it is used for
// failure and cleanup notices alike.
void Notice(const char* text) { ShowMessageBox(tr(text), tr("Hinweis"), MB_OK | MB_ICONINFORMATION); }

// A 64-bit count is cut to the int range of the progress dialog; for example, 5,000,000,000
// becomes INT32_MAX.
int ProgressMax(uint64_t count) { return static_cast<int>(std::min<uint64_t>(count, INT32_MAX)); }

}  // namespace

// ---- progress windows

Tseq_block_progress::Tseq_block_progress(const std::string& caption, uint64_t samples, uint16_t block,
                                         bool cancellable)
    : cancellable(cancellable) {
    // The range counts blocks, not samples, using integer division: 1000 samples in blocks of 256
    // give a maximum of 3. A block of 0 is treated as 1 so the division cannot fault.
    Dialog().ProgressStart(0, ProgressMax(samples / std::max<uint16_t>(block, 1)), caption);
}

// The sample count passed in is ignored; each call moves the position forward by one block.
void Tseq_block_progress::Advance(uint32_t) { Dialog().ProgressSetPosition(++blocks); }

// A window made non-cancellable never reports a cancel, even when the dialog's cancel flag is set.
bool Tseq_block_progress::Cancelled() { return cancellable && Dialog().ProgressCancelled(); }

void Tseq_block_progress::Hide() {
    // The shown flag makes a second Hide do nothing.
    if (shown) Dialog().ProgressHide();
    shown = false;
}

Tseq_total_progress::Tseq_total_progress(const std::string& caption, uint64_t total) : total(total) {
    Dialog().ProgressStart(0, 100, caption);
}

void Tseq_total_progress::Advance(uint32_t n) {
    done += n;
    // With a total of 3000 and 1500 done, the position is RoundDiv(150000, 3000), which is 50.
    // done is capped at total, so an overshoot shows 100, and a total of 0 shows 100 at once.
    Dialog().ProgressSetPosition(total > 0 ? static_cast<int>(RoundDiv(std::min(done, total) * 100, total)) : 100);
}

bool Tseq_total_progress::Cancelled() { return Dialog().ProgressCancelled(); }

void Tseq_total_progress::Hide() {
    if (shown) Dialog().ProgressHide();
    shown = false;
}

// ---- block loops

Tseq_transfer Tseq::WriteBlocks(uint16_t id, const int16_t* samples, size_t count, uint16_t block,
                                Tseq_progress& progress) {
    // The block is forced to at least 1, so the loop always advances, and to at most
    // SEQ_WRITE_BLOCK.
    block = std::clamp<uint16_t>(block, 1, SEQ_WRITE_BLOCK);
    for (size_t at = 0; at < count; at += block) {
        // For 1000 samples in blocks of 256, blocks start at 0, 256 and 512 with 256 samples each,
        // and the last starts at 768 with 232.
        const auto n = static_cast<uint16_t>(std::min<size_t>(block, count - at));
        const bool written = WriteBlock(id, static_cast<uint32_t>(at), samples + at, n) == Tseq_answer::done;
        // Progress advances even for a failed block, before the failure returns.
        progress.Advance(n);
        if (!written) return Tseq_transfer::failed;
        // The button is read after every block; after the last one it stops nothing.
        if (progress.Cancelled() && at + n < count) return Tseq_transfer::cancelled;
    }
    // A count of 0 returns done without writing anything.
    return Tseq_transfer::done;
}

Tseq_transfer Tseq::ReadBlocks(uint16_t id, uint32_t count, uint16_t block, std::vector<int16_t>& out,
                               Tseq_progress& progress) {
    // A count no signal can have is a damaged descriptor, not memory to reserve.
    if (count > SIGNAL_CAPACITY) return Tseq_transfer::failed;
    block = std::clamp<uint16_t>(block, 1, SEQ_READ_BLOCK);
    // Samples go into a local vector, and out is replaced only when every block arrived; a failure
    // or a cancel leaves the caller's vector as it was.
    std::vector<int16_t> read(count, 0);
    for (uint32_t at = 0; at < count; at += block) {
        const auto n = static_cast<uint16_t>(std::min<uint32_t>(block, count - at));
        const bool got = ReadBlock(id, at, n, read.data() + at) == Tseq_answer::done;
        progress.Advance(n);
        if (!got) return Tseq_transfer::failed;
        if (progress.Cancelled() && at + n < count) return Tseq_transfer::cancelled;
    }
    out = std::move(read);
    return Tseq_transfer::done;
}

bool Tseq::DropPartial(uint16_t id) {
    Remove(id);
    // Returns true only when the table could be read again after Remove and the ID is no longer in
    // it.
    return ReadTable() && FindId(id) < 0;
}

// ---- the single-signal transfers

bool Tseq::WaitErased() {
    for (int polls = 0; polls < ERASE_POLL_LIMIT; ++polls) {
        WaitWithEvents(ERASE_POLL);
        // A failed status read ends the wait as a failure at once instead of polling on.
        if (!ReadStatus()) return false;
        if (Pending() == 0) return true;
    }
    return false;
}

bool Tseq::WriteSamples(uint16_t id, const std::vector<int16_t>& samples) {
    // The erase must finish, with Pending reaching 0, before any block is written. Both a failed
    // start and a timeout show the same notice.
    if (!PrepareSamples(id) || !WaitErased()) {
        Notice("Fehler beim Löschen der Sequenz!");
        return false;
    }
    Tseq_block_progress progress(tr("Wav-Datei wird übertragen..."), samples.size(), SEQ_WRITE_BLOCK, true);
    const Tseq_transfer result = WriteBlocks(id, samples.data(), samples.size(), SEQ_WRITE_BLOCK, progress);
    // The progress window is closed before any notice appears.
    progress.Hide();
    if (result == Tseq_transfer::done) return true;
    Notice(result == Tseq_transfer::cancelled ? "Abbruch durch Benutzer." : "Fehler beim Übertragen der Wave-Datei!");
    // The descriptor of the ID promises every sample, but only part of them
    // arrived: it goes, so the store holds no signal that plays half.
    if (DropPartial(id))
        Notice("Die unvollständig übertragene Sequenz wurde vom walkbeacon gelöscht.");
    else
        Notice("Die unvollständig übertragene Sequenz konnte nicht gelöscht werden! Bitte die Sequenzen neu einlesen.");
    return false;
}

bool Tseq::ReadSamples(uint16_t id, uint32_t count, std::vector<int16_t>& out, uint16_t block) {
    if (count > SIGNAL_CAPACITY) return false;
    // The same clamp as in ReadBlocks, so the progress range is computed with the block size
    // actually used.
    block = std::clamp<uint16_t>(block, 1, SEQ_READ_BLOCK);
    Tseq_block_progress progress(tr("Wav-Datei wird gelesen..."), count, block, false);
    return ReadBlocks(id, count, block, out, progress) == Tseq_transfer::done;
}
