// The audio sequence manager: opening, and the operations on one slot.
// Storing from files and the transfers of all five: u_seq_manager_files.cpp.
#include "session/u_seq_manager.h"

#include <algorithm>
#include <cstdint>

#include "session/u_ablauf.h"
#include "audio/u_descriptor.h"
#include "audio/u_resample.h"
#include "shell/u_dialog.h"
#include "params/u_px710.h"
#include "plus/u_px710_plus.h"
#include "shell/u_setting.h"
#include "audio/u_synth.h"
#include "audio/u_wave.h"
#include "shell/u_translate.h"

namespace {

void Notice(const char* text) { ShowMessageBox(tr(text), tr("Hinweis"), MB_OK | MB_ICONINFORMATION); }

// Blocks parameter editing for its lifetime.
class Tedit_block {
public:
    Tedit_block(const std::function<void()>& lock, const std::function<void()>& unlock) : unlock(unlock) {
        if (lock) lock();
    }
    ~Tedit_block() {
        if (unlock) unlock();
    }
    Tedit_block(const Tedit_block&) = delete;
    Tedit_block& operator=(const Tedit_block&) = delete;

private:
    const std::function<void()>& unlock;
};

}  // namespace

Tseq_manager::Tseq_manager(Tpx710& p, Tpx710_plus& q, Taudio_data& a, Twave_plus& w)
    : px(p), plus(q), audio(a), work(w) {}

bool Tseq_manager::Connected() const { return px.IsConnected(); }

void Tseq_manager::RefreshGeneration() { RefreshGeneration(Connected(), px.dsp.IsPlus); }

void Tseq_manager::RefreshGeneration(bool connected, bool isPlus) {
    audio.plus = connected ? isPlus : Setting().OfflinePlus;
}

bool Tseq_manager::Open(bool online) {
    // The generation and the connection are read with the job paused, so
    // both belong to the same moment as the table read below.
    TjobPause pause(px.job);
    audio.online = online;
    RefreshGeneration();
    if (online) {
        for (Tsignal& s : audio.slot) s.samples_loaded = false;
        if (Connected()) audio.Clear();
    }
    if (ReadDeviceTable()) return true;
    Notice("Sequenzen konnten nicht eingelesen werden!");
    return false;
}

bool Tseq_manager::ReadDeviceTable() {
    if (!audio.online) return true;
    if (audio.plus) {
        TjobPause pause(plus.job);
        if (!plus.dsp1.seq.ReadTable()) return false;
        MapDescriptors(plus.dsp1.seq.table, audio);
        return true;
    }
    TjobPause pause(px.job);
    Tsample_flash& flash = px.dsp.flash;
    if (!flash.ReadTable()) return false;
    for (int i = 0; i < SIGNAL_SLOTS; ++i) {
        Tsignal& s = audio.slot[static_cast<size_t>(i)];
        s.seq = flash.table[static_cast<size_t>(i)];
        s.from_device = false;
    }
    return true;
}

bool Tseq_manager::TransmitSlot(Tsignal& slot) {
    if (!slot.Present() || (slot.seq.typ == TYP_TONE && !SynthesizeSignal(slot, SlotCount()))) return false;
    TjobPause pause(px.job);
    Tsample_flash& flash = px.dsp.flash;
    if (!flash.ReadTable()) return false;
    Tedit_block block(LockParameterEditing, UnlockParameterEditing);
    return flash.StoreSignal(slot.seq_no, 0, slot.seq.samples, slot.seq, slot.wave);
}

bool Tseq_manager::LoadSlotSamples(Tsignal& slot) {
    if (audio.plus) return plus.ReadSignalSamples(slot, work);
    std::vector<int16_t> read;
    if (!px.dsp.flash.ReadSamples(slot.seq.address, slot.seq.samples, read)) return false;
    slot.wave = std::move(read);
    slot.samples_loaded = true;
    return true;
}

Tseq_manager::Tmatch Tseq_manager::MatchUnitSlot(Tsignal& slot) {
    const Tsequence& unit = px.dsp.flash.table[slot.seq_no % SIGNAL_SLOTS];
    if (!slot.Present() || !unit.present) return slot.Present() == (unit.present != 0) ? Tmatch::Same : Tmatch::Differs;
    if (slot.seq.typ == TYP_TONE && !SynthesizeSignal(slot, SlotCount())) return Tmatch::Differs;
    // The descriptor as storing would write it.
    Tsequence stored = slot.seq;
    stored.address = unit.address;
    stored.length = static_cast<uint16_t>(std::min<uint64_t>(SamplesToMs(stored.samples, RATE_GEN1), UINT16_MAX));
    if (EncodeDesc1(stored) != EncodeDesc1(unit)) return Tmatch::Differs;
    std::vector<int16_t> held;
    {
        TjobPause pause(px.job);
        if (!px.dsp.flash.ReadSamples(unit.address, unit.samples, held)) return Tmatch::Failed;
    }
    // Positions past the end of the slot's samples are stored as erased flash.
    for (size_t i = 0; i < held.size(); ++i)
        if (held[i] != (i < slot.wave.size() ? slot.wave[i] : int16_t{-1})) return Tmatch::Differs;
    return Tmatch::Same;
}

Tseq_manager::Tmatch Tseq_manager::MatchPlusSlot(const Tsignal& slot, int index) {
    const Tdesc2_table& table = plus.dsp1.seq.table;
    int at = -1, active = 0;
    for (size_t i = 0; i < table.size(); ++i) {
        const Tdesc2_fields f = DecodeDesc2(table[i]);
        if (f.type != index + 1 || f.active != 1) continue;
        ++active;
        at = static_cast<int>(i);
    }
    // A store leaves one active signal of the type; one more would go.
    if (!slot.Present() || active != 1) return !slot.Present() && active == 0 ? Tmatch::Same : Tmatch::Differs;
    const Tdesc2_fields unit = DecodeDesc2(table[static_cast<size_t>(at)]);
    // The descriptor fields as storing would write them.
    if (unit.name != DeviceName(slot.seq.name, DESC2_NAME_BYTES) || unit.pause != PauseMsToSamples2(slot.seq.pause) ||
        unit.gain != GainIndexToTenths(slot.seq.gain))
        return Tmatch::Differs;
    Twave_plus scratch;
    if (slot.seq.typ == TYP_TONE) {
        // A tone goes to the unit synthesized and brought to its rate: that
        // is compared with the unit's own samples.
        std::vector<int16_t> out;
        bool clip = false;
        if (!SynthesizePlus(slot.seq, out, clip)) return Tmatch::Differs;
        const std::vector<int16_t> stored = ResampleLinear(out, RATE_LOCAL, RATE_GEN2, scratch.Capacity());
        if (unit.samples != stored.size()) return Tmatch::Differs;
        std::vector<int16_t> held;
        TjobPause pause(plus.job);
        if (!plus.dsp1.seq.ReadSamples(unit.id, unit.samples, held)) return Tmatch::Failed;
        return held == stored ? Tmatch::Same : Tmatch::Differs;
    }
    // A wave is compared as a download brings it back (at the first
    // generation's rate), over as many samples as its length gives a store.
    Tsignal held = slot;
    MapDescriptor(unit, static_cast<size_t>(at), held);
    if (held.seq.length != slot.seq.length) return Tmatch::Differs;
    if (!plus.ReadSignalSamples(held, scratch)) return Tmatch::Failed;
    const size_t n = std::min<size_t>(MsToSamples(slot.seq.length, RATE_GEN1), scratch.Capacity());
    std::vector<int16_t> file = slot.wave;
    file.resize(n, 0);
    held.wave.resize(n, 0);
    return held.wave == file ? Tmatch::Same : Tmatch::Differs;
}

bool Tseq_manager::DeleteSlot(int index) {
    if (index < 0 || index >= SIGNAL_SLOTS) return false;
    Tsignal& slot = audio.slot[static_cast<size_t>(index)];
    if (Online()) {
        bool ok = false;
        {
            TjobPause pause(slot.from_device ? plus.job : px.job);
            ok = slot.from_device ? plus.dsp1.seq.DeleteSequence(slot.seq_id) : px.dsp.flash.Delete(slot.seq_no);
        }
        if (!ok) {
            Notice("Fehler beim Löschen.");
            return false;
        }
        if (!slot.from_device && px.proto.SupportsCommitCommand()) {
            TjobPause pause(px.job);
            px.lic.Commit();
        }
    }
    slot.Clear();
    return true;
}

bool Tseq_manager::ChangeOnDevice(Tsignal& slot, const std::string& name, uint16_t pause, uint8_t gain) {
    if (!slot.from_device) {
        TjobPause jobPause(px.job);
        if (!px.dsp.flash.Change(slot.seq_no, name, pause, gain, slot.seq)) return false;
        if (px.proto.SupportsCommitCommand()) px.lic.Commit();
        return true;
    }
    TjobPause jobPause(plus.job);
    Tseq& seq = plus.dsp1.seq;
    // The cached descriptor of the slot; found again by its ID if the table moved.
    int at = seq.FindId(slot.seq_id);
    if (slot.desc_index < DESC2_COUNT && seq.table[slot.desc_index][DESC2_TYPE] != 0 &&
        DecodeDesc2(seq.table[slot.desc_index]).id == slot.seq_id)
        at = slot.desc_index;
    if (at < 0) return false;
    Tdesc2 desc = seq.table[static_cast<size_t>(at)];
    Tdesc2_fields f = DecodeDesc2(desc);
    f.name = name;
    f.gain = GainIndexToTenths(gain);
    f.pause = PauseMsToSamples2(pause);
    WriteDesc2Fields(desc, f, DESC2_NAME_BYTES - 1);
    if (!seq.ChangeDescriptor(slot.seq_id, desc)) return false;
    // DSP 1 takes the changed descriptor over when it starts again.
    int len = 0;
    plus.dsp1.BeginCommand(6);
    plus.dsp1.SendCommand(300, len);
    WaitWithEvents(std::chrono::milliseconds(500));
    ShowMessageBox(tr("Parameter wurden erfolgreich geschrieben!"), tr("Hinweis"), MB_OK | MB_ICONINFORMATION);
    return true;
}

bool Tseq_manager::ChangeSlot(int index, const std::string& name, uint16_t pause, uint8_t gain) {
    if (index < 0 || index >= SIGNAL_SLOTS) return false;
    Tsignal& slot = audio.slot[static_cast<size_t>(index)];
    if (Online() && !ChangeOnDevice(slot, name, pause, gain)) {
        Notice("Fehler! Neue Werte konnten nicht übernommen werden!");
        return false;
    }
    // A renamed signal keeps 19 characters and a 0 on the unit; an offline
    // second-generation slot may use all 20 name bytes of its descriptor.
    slot.seq.name = DeviceName(name, audio.plus && !Online() ? DESC2_NAME_BYTES : DESC2_NAME_BYTES - 1);
    slot.seq.pause = pause;
    slot.seq.gain = gain;
    return true;
}
