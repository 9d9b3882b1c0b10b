// The audio sequence manager with files: one slot from a ".sig" or ".wav"
// file to the unit, and all five between a ".seq" file and the unit.
#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>

#include "session/u_ablauf.h"
#include "shell/u_dialog.h"
#include "audio/u_local_audio.h"
#include "params/u_px710.h"
#include "plus/u_px710_plus.h"
#include "session/u_seq_manager.h"
#include "audio/u_sigfile.h"
#include "shell/u_setting.h"
#include "shell/u_translate.h"
#include "audio/u_wav_read.h"
#include "audio/u_wave_import.h"

namespace {

void Notice(const char* text) { ShowMessageBox(tr(text), tr("Hinweis"), MB_OK | MB_ICONINFORMATION); }

bool Ask(const char* text) { return ShowMessageBox(tr(text), tr("Frage"), MB_YESNO | MB_ICONQUESTION) == IDYES; }

bool HasExtension(const std::string& file, const char* ext) {
    std::string e = std::filesystem::path(file).extension().string();
    std::transform(e.begin(), e.end(), e.begin(), [](unsigned char c) { return std::tolower(c); });
    return e == ext;
}

// The pause a new wave signal starts with, as the import windows propose it.
int DefaultWavePause(bool plus, int slot) {
    if (!plus) return 100;
    return slot <= SIG_FSB ? 250 : slot == SIG_OS ? 780 : 100;
}

}  // namespace

bool Tseq_manager::FillSlot(int index, const Tstore_request& r, bool filter, std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    std::error_code ec;
    if (!std::filesystem::is_regular_file(r.file, ec)) return fail(r.file + ": no such file");
    Tsignal s = audio.slot[static_cast<size_t>(index)];
    if (HasExtension(r.file, ".sig")) {
        std::string why;
        if (!LoadSigFile(s, r.file, &why)) return fail(why.empty() ? r.file + ": cannot be read" : why);
        // A ".sig" file carries no samples of a wave: only tones can come from one.
        if (s.seq.typ != TYP_TONE) return fail(r.file + ": holds no tone sequence");
        if (!r.name.empty()) s.seq.name = r.name;
        if (r.pause >= 0) s.seq.pause = static_cast<uint16_t>(std::min(r.pause, 0xFFFF));
        if (r.gain >= 0) s.seq.gain = static_cast<uint8_t>(std::min(r.gain, GAIN_MAX));
    } else if (HasExtension(r.file, ".wav")) {
        Twave_import p;
        p.name = r.name.empty() ? std::filesystem::path(r.file).filename().string() : r.name;
        p.pause = r.pause >= 0 ? r.pause : DefaultWavePause(audio.plus, index);
        p.gain = r.gain >= 0 ? r.gain : GAIN_ZERO;
        p.filter = filter;
        Twave& wave = Audio().wave;
        // The reader has told the user what is wrong with the file.
        if (!BuildWaveSequence(wave, r.file, p, s.seq)) return fail(r.file + ": not a WAV file this program takes");
        if (audio.plus && !ReadWav(work, r.file)) return fail(r.file + ": not a WAV file this program takes");
        if (p.filter) Notice("Frequenzgang des Tonsignals wude für die Hardware optimiert.");
        s.wave = wave.samples;
        s.samples_loaded = true;
    } else {
        return fail(r.file + ": a signal comes from a .sig or a .wav file");
    }
    // Whatever the file says, the signal belongs to this slot.
    s.seq_no = static_cast<uint8_t>(index);
    s.from_device = false;
    audio.slot[static_cast<size_t>(index)] = std::move(s);
    return true;
}

bool Tseq_manager::StoreFilledSlot(int index, bool wave) {
    Tsignal& s = audio.slot[static_cast<size_t>(index)];
    if (!audio.plus) {
        if (TransmitSlot(s)) return true;
        Notice("Fehler beim Upload der Sequenzen!");
        return false;
    }
    const bool ok = wave ? plus.StoreSignal(work, s.seq.name, s.seq.pause, s.seq.gain, index + 1)
                         : plus.StoreSignalFromList(work, index + 1, s);
    if (ok) ShowMessageBox(tr("Signal wurde erfolgreich übertragen"), tr("Hinweis"), MB_OK | MB_ICONINFORMATION);
    return ok;
}

bool Tseq_manager::StoreFrom(int index, const Tstore_request& r, bool filter, std::string* error) {
    if (error) error->clear();
    if (index < 0 || index >= SIGNAL_SLOTS) return false;
    if (audio.slot[static_cast<size_t>(index)].Present() && !Ask("Die bestehende Sequenz wird gelöscht! Fortsetzen?")) {
        if (error) *error = "the signal in the slot stays (the question was answered no)";
        return false;
    }
    const bool online = Online();
    Tmaintenance maintenance(px, online && !audio.plus);
    if (!FillSlot(index, r, filter, error)) return false;
    if (!online) return true;
    const bool ok = StoreFilledSlot(index, !HasExtension(r.file, ".sig"));
    ReadDeviceTable();
    return ok;
}

bool Tseq_manager::StoreSlot(int index, const Tstore_request& r, std::string* error) {
    // The first generation's loudspeaker path needs the band-stop for these types.
    return StoreFrom(index, r, !audio.plus && index <= SIG_OS, error);
}

bool Tseq_manager::StoreDefaultSignal(const Tdefault_signal& entry, std::string* error) {
    Tstore_request r;
    r.file = Setting().SoundFolder + entry.file;
    // A button whose file is missing changes nothing, not even after the question.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(r.file, ec)) {
        ShowMessageBox(tr("Die Datei des Standard-Tons fehlt:") + "\n" + r.file, tr("Fehler"), MB_OK | MB_ICONERROR);
        if (error) *error = r.file + ": no such file";
        return false;
    }
    // A ".sig" entry brings its own pause and gain; a wave gets the entry's pause at 0 dB.
    if (IsWaveEntry(entry)) {
        r.gain = GAIN_ZERO;
        r.pause = entry.pause;
    }
    return StoreFrom(entry.slot, r, false, error);
}

// ---------------------------------------------------------------- all five

bool Tseq_manager::UploadPlus(const Taudio_data& incoming) {
    // A set the unit already holds as the file has it is not written again:
    // deleting and storing all five would change nothing, and a rewrite cut
    // off part-way would leave the unit without signals.
    {
        TjobPause pause(plus.job);
        if (!plus.dsp1.seq.ReadTable()) return false;
    }
    bool same = true;
    for (int i = 0; same && i < SIGNAL_SLOTS; ++i) {
        const Tmatch m = MatchPlusSlot(incoming.slot[static_cast<size_t>(i)], i);
        if (m == Tmatch::Failed) return false;
        same = m == Tmatch::Same;
    }
    if (same) {
        audio.slot = incoming.slot;
        return true;
    }
    TdialogPort& d = Dialog();
    bool ok = true;
    d.ProgressStart(0, 100, tr("lösche Sequenz-Infos..."));
    for (int type = 1; ok && type <= SIGNAL_SLOTS; ++type) {
        ok = plus.DeleteSignalsOfType(type);
        d.ProgressSetPosition(20 * (type - 1));
    }
    d.ProgressHide();
    if (!ok || !plus.DeleteAllSamples()) return false;
    audio.slot = incoming.slot;
    for (int i = 0; ok && i < SIGNAL_SLOTS; ++i) {
        const Tsignal& s = audio.slot[static_cast<size_t>(i)];
        // A unit lost on the way fails the upload; its slots are not skipped.
        if (s.Present()) ok = Connected() && plus.StoreSignalFromList(work, i + 1, s);
    }
    return ok;
}

bool Tseq_manager::UploadGen1(const Taudio_data& incoming) {
    // A signal the unit already holds as the file has it stays where it is:
    // a set read from the unit and loaded back unchanged writes nothing.
    Taudio_data in = incoming;
    std::array<bool, SIGNAL_SLOTS> keep{};
    {
        TjobPause pause(px.job);
        if (!px.dsp.flash.ReadTable()) return false;
    }
    for (int i = 0; i < SIGNAL_SLOTS; ++i) {
        Tsignal& s = in.slot[static_cast<size_t>(i)];
        const Tmatch m = MatchUnitSlot(s);
        if (m == Tmatch::Failed) return false;
        keep[static_cast<size_t>(i)] = m == Tmatch::Same;
        if (keep[static_cast<size_t>(i)] && s.Present()) s.seq = px.dsp.flash.table[static_cast<size_t>(i)];
    }
    if (std::all_of(keep.begin(), keep.end(), [](bool k) { return k; })) {
        audio.slot = in.slot;
        return true;
    }
    Tmaintenance maintenance(px, true);
    for (int i = 0; i < SIGNAL_SLOTS; ++i) {
        if (keep[static_cast<size_t>(i)] || !px.dsp.flash.table[static_cast<size_t>(i)].present) continue;
        if (!px.dsp.flash.Delete(i)) {
            Notice("Fehler beim Löschen der Sequenzen.");
            return false;
        }
    }
    audio.slot = in.slot;
    for (int i = 0; i < SIGNAL_SLOTS; ++i) {
        Tsignal& s = audio.slot[static_cast<size_t>(i)];
        if (!keep[static_cast<size_t>(i)] && s.Present() && !TransmitSlot(s)) return false;
    }
    return true;
}

bool Tseq_manager::UploadAll(const std::string& file, std::string* error) {
    // The whole file is read before anything on the unit changes.
    Taudio_data incoming = audio;
    std::string why;
    if (!LoadSeqFile(incoming, file, &why)) {
        if (error) *error = why.empty() ? file + ": no such file" : why;
        ShowMessageBox(tr("Die Datei konnte nicht gelesen werden:") + "\n" + file, tr("Fehler"), MB_OK | MB_ICONERROR);
        return false;
    }
    // The slot is the signal type, whatever number the file gives it.
    for (int i = 0; i < SIGNAL_SLOTS; ++i) incoming.slot[static_cast<size_t>(i)].seq_no = static_cast<uint8_t>(i);
    if (!audio.online || !Connected()) {
        audio.slot = incoming.slot;
        return true;
    }
    if (!Ask("Es werden jetzt alle Sequenzen zum walkbeacon übertragen! Alle bestehenden Sequenzen werden gelöscht! "
             "Fortsetzen?")) {
        if (error) *error = "the question was answered no; the unit keeps its signals";
        return false;
    }
    bool empty = true;
    for (const Tsignal& s : incoming.slot) empty = empty && !s.Present();
    if (empty && ShowMessageBox(tr("Die Datei enthält kein Signal: der walkbeacon bleibt ohne Signale! Fortsetzen?"),
                                tr("Frage"), MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) != IDYES) {
        if (error) *error = file + " holds no signal; the unit keeps its signals";
        return false;
    }
    const bool ok = audio.plus ? UploadPlus(incoming) : UploadGen1(incoming);
    if (ok) {
        Notice("Upload beendet");
    } else {
        Notice("Fehler beim Upload der Sequenzen!");
        audio.Clear();
    }
    ReadDeviceTable();
    return ok;
}

bool Tseq_manager::DownloadSamples() {
    Tmaintenance maintenance(px, !audio.plus);
    for (Tsignal& s : audio.slot)
        if (s.Present() && !LoadSlotSamples(s)) return false;
    return true;
}

bool Tseq_manager::DownloadAll(const std::string& file, std::string* error) {
    auto no = [&] {
        if (error) *error = "the question was answered no";
        return false;
    };
    if (std::filesystem::exists(file) && !Ask("Tonsequenz existiert! Soll sie überschrieben werden ?")) return no();
    if (audio.online && Connected()) {
        if (!Ask("Es wird nun ein Download aller Tonsequenz durchgeführt! Fortsetzen ?")) return no();
        if (!DownloadSamples()) {
            Notice("Fehler beim Download aufgetreten");
            return false;
        }
    }
    std::string why;
    if (!SaveSeqFile(audio, file, SlotCount(), &why)) {
        if (error) *error = why.empty() ? "a tone signal yields no samples" : why;
        ShowMessageBox(tr("Die Datei konnte nicht gespeichert werden:") + "\n" + file, tr("Fehler"),
                       MB_OK | MB_ICONERROR);
        return false;
    }
    if (audio.online && Connected()) Notice("Download beendet");
    return true;
}
