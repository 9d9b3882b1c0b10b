// Sample transfers of the second-generation sequence store.
#include <algorithm>

#include "shell/u_dialog.h"
#include "audio/u_seq.h"
#include "shell/u_translate.h"

namespace {

constexpr std::chrono::milliseconds ERASE_POLL{100};
// A store that is still erasing after this many polls (ten minutes) is taken as failed.
constexpr int ERASE_POLL_LIMIT = 6000;

void Notice(const char* text) { ShowMessageBox(tr(text), tr("Hinweis"), MB_OK | MB_ICONINFORMATION); }

int Blocks(size_t count, uint16_t block) { return static_cast<int>((count + block - 1) / block); }

}  // namespace

bool Tseq::WaitErased() {
    for (int polls = 0; polls < ERASE_POLL_LIMIT; ++polls) {
        WaitWithEvents(ERASE_POLL);
        if (!ReadStatus()) return false;
        if (Pending() == 0) return true;
    }
    return false;
}

bool Tseq::WriteSamples(uint16_t id, const std::vector<int16_t>& samples) {
    if (!PrepareSamples(id) || !WaitErased()) {
        Notice("Fehler beim Löschen der Sequenz!");
        return false;
    }
    TdialogPort& d = Dialog();
    d.ProgressStart(0, static_cast<int>(samples.size() / SEQ_WRITE_BLOCK), tr("Wav-Datei wird übertragen..."));
    bool ok = true, cancelled = false;
    int block = 0;
    for (size_t at = 0; ok && !cancelled && at < samples.size(); at += SEQ_WRITE_BLOCK) {
        const auto n = static_cast<uint16_t>(std::min<size_t>(SEQ_WRITE_BLOCK, samples.size() - at));
        ok = WriteBlock(id, static_cast<uint32_t>(at), samples.data() + at, n) == Tseq_answer::done;
        d.ProgressSetPosition(++block);
        cancelled = d.ProgressCancelled();
    }
    d.ProgressHide();
    const bool stopped = cancelled && Blocks(samples.size(), SEQ_WRITE_BLOCK) > block;
    if (ok && !stopped) return true;
    Notice(ok ? "Abbruch durch Benutzer." : "Fehler beim Übertragen der Wave-Datei!");
    // The descriptor of the ID promises every sample, but only part of them
    // arrived: it goes, so the store holds no signal that plays half.
    Remove(id);
    if (ReadTable() && FindId(id) < 0)
        Notice("Die unvollständig übertragene Sequenz wurde vom walkbeacon gelöscht.");
    else
        Notice("Die unvollständig übertragene Sequenz konnte nicht gelöscht werden! Bitte die Sequenzen neu einlesen.");
    return false;
}

bool Tseq::ReadSamples(uint16_t id, uint32_t count, std::vector<int16_t>& out, uint16_t block) {
    block = std::clamp<uint16_t>(block, 1, SEQ_READ_BLOCK);
    std::vector<int16_t> read(count, 0);
    TdialogPort& d = Dialog();
    d.ProgressStart(0, static_cast<int>(count / block), tr("Wav-Datei wird gelesen..."));
    bool ok = true;
    int done = 0;
    for (uint32_t at = 0; ok && at < count; at += block) {
        const auto n = static_cast<uint16_t>(std::min<uint32_t>(block, count - at));
        ok = ReadBlock(id, at, n, read.data() + at) == Tseq_answer::done;
        d.ProgressSetPosition(++done);
    }
    d.ProgressHide();
    if (ok) out = std::move(read);
    return ok;
}
