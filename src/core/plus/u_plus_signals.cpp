// Signal operations of the second-generation device object on DSP 1's
// sequence store.
#include <algorithm>

#include "link/u_job.h"
#include "shell/u_dialog.h"
#include "shell/u_logger.h"
#include "plus/u_px710_plus.h"
#include "audio/u_resample.h"
#include "audio/u_synth.h"
#include "shell/u_translate.h"
#include "audio/u_wav_read.h"
#include "audio/u_wave.h"

namespace {

constexpr std::chrono::milliseconds ERASE_POLL{100};
// Erase progress is polled for at most ten minutes.
constexpr int ERASE_POLL_LIMIT = 6000;

void Notice(const char* text) { ShowMessageBox(tr(text), tr("Hinweis"), MB_OK | MB_ICONINFORMATION); }

void ErrorBox(const std::string& text) { ShowMessageBox(text, tr("Fehler"), MB_OK | MB_ICONERROR); }

// The outputs stay locked while samples go into the store; whatever way the
// transfer ends, the lock is released again.
class Toutput_lock {
public:
    explicit Toutput_lock(Tseq& s) : seq(s) { seq.SetOutputLock(true); }
    ~Toutput_lock() {
        if (!released) seq.SetOutputLock(false);
    }
    Toutput_lock(const Toutput_lock&) = delete;
    Toutput_lock& operator=(const Toutput_lock&) = delete;
    bool Release() { return released = seq.SetOutputLock(false); }

private:
    Tseq& seq;
    bool released = false;
};

// The upload item: the working buffer at the second-generation rate.
Twave_data UploadItem(const Twave_plus& work, const std::string& name, uint16_t pause, uint8_t gain, int type) {
    Twave_data item;
    item.name = name;
    item.slot = type - 1;
    item.length = static_cast<uint16_t>(
        std::min<uint64_t>(work.rate > 0 ? SamplesToMs(work.Count(), work.rate) : 0, UINT16_MAX));
    item.pause = pause;
    item.gain = GainIndexToTenths(gain);
    item.samples = work.rate > 0 ? ResampleLinear(work.samples, work.rate, RATE_GEN2, work.Capacity()) : work.samples;
    return item;
}

// Steps after the old signals of the type are gone: limits, ID, descriptor, samples.
bool Upload(Tseq& seq, const Twave_data& item, int type, Toutput_lock& lock) {
    if (seq.UsedCount() >= static_cast<int>(DESC2_COUNT)) {
        Notice("Speicher voll. Bitte Sequenz löschen");
        return false;
    }
    if (seq.TypeCount(type) >= SEQ_MAX_PER_TYPE) {
        ErrorBox(tr("Es sind bereits 4 Sequenzen vom Typ ") + DescTypeCode(type) + tr(" definiert") + "\n\r" +
                 tr("bitte erst eine Sequenz löschen"));
        return false;
    }
    Tdesc2_fields f;
    f.id = seq.FreeId(type);
    if (f.id == 0) {
        ErrorBox(tr("Es konnte keine wave-ID zugeordnet werden") + "\n\r" + tr("bitte erst eine Sequenz löschen"));
        return false;
    }
    f.type = static_cast<uint8_t>(type);
    f.active = 1;
    f.gain = item.gain;
    f.samples = static_cast<uint32_t>(item.samples.size());
    f.pause = PauseMsToSamples2(item.pause);
    f.name = item.name;
    if (!seq.CleanUp()) {
        Notice("Fehler beim Löschen von alten Sequenzen!");
        return false;
    }
    if (!seq.AddDescriptor(EncodeDesc2(f))) {
        Notice("Fehler  beim abspeichern der Sequenz!");
        return false;
    }
    if (!seq.SetOutputLock(true) || !seq.WriteSamples(f.id, item.samples)) return false;
    return lock.Release() && seq.ReadTable();
}

}  // namespace

bool Tpx710_plus::DeleteSignalsOfType(int type) {
    TjobPause pause(job);
    Tseq& seq = dsp1.seq;
    if (!seq.table_valid && !seq.ReadTable()) return false;
    const Tdesc2_table table = seq.table;
    for (const Tdesc2& d : table) {
        const Tdesc2_fields f = DecodeDesc2(d);
        // A refusal does not stop the deletion of the others; a lost answer does.
        if (f.type == type && f.active == 1 && seq.Remove(f.id) == Tseq_answer::failed) return false;
    }
    return seq.ReadTable();
}

bool Tpx710_plus::DeleteAllSamples() {
    TjobPause pause(job);
    Tseq& seq = dsp1.seq;
    if (!seq.EraseAllSamples() || !seq.ReadStatus()) return false;
    const int start = seq.Pending();
    TdialogPort& d = Dialog();
    d.ProgressStart(0, 100, tr("lösche Samples..."));
    int pending = start;
    bool answered = true;
    for (int polls = 0; pending != 0 && polls < ERASE_POLL_LIMIT; ++polls) {
        WaitWithEvents(ERASE_POLL);
        // The status read repeats a lost answer by itself: when it still fails,
        // the unit is gone or the line is dead, and nobody saw the erase end.
        if (!seq.ReadStatus()) {
            answered = false;
            break;
        }
        pending = seq.Pending();
        d.ProgressSetPosition(start > 0 ? std::max(0, start - pending) * 100 / start : 100);
    }
    d.ProgressHide();
    if (!answered || pending != 0) Log("Tpx710_plus.DeleteAllSamples: the erase was not seen to end");
    return answered && pending == 0;
}

bool Tpx710_plus::StoreSignal(Twave_plus& work, const std::string& name, uint16_t pause, uint8_t gain, int type) {
    if (type < 1 || type > SIGNAL_SLOTS) return false;
    const Twave_data item = UploadItem(work, name, pause, gain, type);
    AppendPause(work, pause);
    TjobPause jobPause(job);
    if (!Online()) return true;
    Tseq& seq = dsp1.seq;
    Toutput_lock lock(seq);
    if (!DeleteSignalsOfType(type)) {
        Notice("Fehler beim Löschen alter Sequenzen");
        return false;
    }
    work.samples = item.samples;
    work.rate = RATE_GEN2;
    return Upload(seq, item, type, lock);
}

bool Tpx710_plus::StoreWaveFile(Twave_plus& work, const std::string& file, const std::string& name, uint8_t gain,
                                int type, uint16_t pause) {
    return ReadWav(work, file) && StoreSignal(work, name, pause, gain, type);
}

bool Tpx710_plus::StoreSignalFromList(Twave_plus& work, int type, const Tsignal& entry) {
    if (entry.seq.typ == TYP_TONE) {
        std::vector<int16_t> out;
        bool clip = false;
        if (!SynthesizePlus(entry.seq, out, clip)) return false;
        work.samples = std::move(out);
        work.rate = RATE_LOCAL;
        work.clip = clip;
    } else {
        // As many samples as the signal's length asks for; what the slot lacks is silence.
        const size_t n = std::min<size_t>(MsToSamples(entry.seq.length, RATE_GEN1), work.Capacity());
        work.samples.assign(n, 0);
        std::copy_n(entry.wave.begin(), std::min(n, entry.wave.size()), work.samples.begin());
        work.rate = RATE_GEN1;
    }
    return StoreSignal(work, entry.seq.name, entry.seq.pause, entry.seq.gain, type);
}

bool Tpx710_plus::ReadSignalSamples(Tsignal& slot, Twave_plus& work) {
    TjobPause pause(job);
    Tseq& seq = dsp1.seq;
    const int at = seq.FindId(slot.seq_id);
    if (at < 0) return false;
    const uint32_t count = DecodeDesc2(seq.table[static_cast<size_t>(at)]).samples;
    std::vector<int16_t> read;
    // A count beyond what the working buffer can take cannot be a signal of ours.
    if (count > work.Capacity() || !seq.ReadSamples(slot.seq_id, count, read)) {
        Notice("Fehler beim auslesen der Samples!");
        return false;
    }
    const size_t n = std::min<size_t>(MsToSamples(slot.seq.length, RATE_GEN2), work.Capacity());
    work.samples.assign(n, 0);
    std::copy_n(read.begin(), std::min(n, read.size()), work.samples.begin());
    work.rate = RATE_GEN2;
    Resample(work, RATE_GEN1);
    slot.wave = work.samples;
    slot.seq.samples = static_cast<uint32_t>(slot.wave.size());
    slot.samples_loaded = true;
    return true;
}
