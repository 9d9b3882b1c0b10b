// The signal parts of the parameter-set transfers: the unit's sequence table
// and samples into the record container and back, and the five signals of
// offline work into the container and back. Records (4, id) hold samples at
// the unit's rate of 23438 per second; the offline slots hold them at 21930.
#include <algorithm>
#include <set>

#include "audio/u_descriptor.h"
#include "audio/u_resample.h"
#include "audio/u_synth.h"
#include "link/u_job.h"
#include "plus/u_px710_plus.h"
#include "shell/u_logger.h"
#include "shell/u_translate.h"

namespace {

// DSP 1 status word that changes whenever the sample memory changes: equal
// before and after a sequence was read means nobody wrote meanwhile.
constexpr int STATUS_SAMPLE_CHECK = 158;

bool Used(const Tdesc2& d) { return d[DESC2_TYPE] != 0; }

std::vector<uint8_t> TableBytes(const Tdesc2_table& table) {
    std::vector<uint8_t> raw;
    raw.reserve(PARA_SEQ_TABLE_BYTES);
    for (const Tdesc2& d : table) raw.insert(raw.end(), d.begin(), d.end());
    return raw;
}

Tdesc2_table TableOf(const std::vector<uint8_t>& raw) {
    Tdesc2_table table{};
    for (size_t i = 0; i < DESC2_COUNT; ++i)
        std::copy_n(raw.begin() + static_cast<long>(i * DESC2_SIZE), DESC2_SIZE, table[i].begin());
    return table;
}

void Fail(const std::string& where, const std::string& why) { Log("Tpx710_plus." + where + ": " + why); }

// Why the signal part of the container cannot go to a unit as it is, or ""
// when it can: the table record of its exact size, and for every used entry
// a type the store knows, an ID of its type's range that no other entry
// carries, at most four of a type, a count a signal can have and a samples
// record of exactly that many samples. total: the samples of all entries.
std::string SignalPartFault(Tpara_set& set, Tdesc2_table& table, uint64_t& total) {
    std::vector<uint8_t> raw;
    if (!set.ReadRecord(PARA_REC_SEQ_TABLE, 0, PARA_SEQ_TABLE_BYTES, raw))
        return "no sequence table of " + std::to_string(PARA_SEQ_TABLE_BYTES) + " bytes";
    table = TableOf(raw);
    total = 0;
    std::set<uint16_t> ids;
    int perType[7] = {};
    for (size_t i = 0; i < DESC2_COUNT; ++i) {
        if (!Used(table[i])) continue;
        const Tdesc2_fields f = DecodeDesc2(table[i]);
        const std::string entry = "entry " + std::to_string(i) + " (ID " + std::to_string(f.id) + ")";
        uint16_t low = 0, high = 0;
        if (f.type > 6) return entry + ": type " + std::to_string(f.type);
        if (SeqIdRange(f.type, low, high) && (f.id < low || f.id > high)) return entry + ": ID outside its type's range";
        if (!ids.insert(f.id).second) return entry + ": ID carried twice";
        if (++perType[f.type] > SEQ_MAX_PER_TYPE) return entry + ": more than 4 of type " + std::to_string(f.type);
        if (f.samples > SIGNAL_CAPACITY) return entry + ": " + std::to_string(f.samples) + " samples";
        uint32_t length = 0;
        if (!set.FindSamples(f.id, &length)) return entry + ": no samples record";
        if (length != 2 * uint64_t{f.samples})
            return entry + ": samples record of " + std::to_string(length) + " bytes for " + std::to_string(f.samples) +
                   " samples";
        total += f.samples;
    }
    return {};
}

// Table and samples of the unit into the container; the outputs are locked by the caller.
bool ReadTableAndSamples(Tdsp1& dsp1, Tpara_set& set) {
    Tseq& seq = dsp1.seq;
    if (!seq.ReadTable()) {
        Fail("ReadSignalsFromDevice", "the sequence table could not be read");
        return false;
    }
    const Tdesc2_table table = seq.table;
    uint64_t total = 0;
    for (const Tdesc2& d : table) {
        if (!Used(d)) continue;
        const Tdesc2_fields f = DecodeDesc2(d);
        // A count beyond a slot's capacity is no signal; nothing is reserved for it.
        if (f.samples > SIGNAL_CAPACITY) {
            Fail("ReadSignalsFromDevice", "sequence " + std::to_string(f.id) + " claims " +
                                              std::to_string(f.samples) + " samples");
            return false;
        }
        total += f.samples;
    }
    if (!set.BeginRecord(PARA_REC_SEQ_TABLE, 0) || !set.WriteData(TableBytes(table))) {
        Fail("ReadSignalsFromDevice", "the table does not fit into the set");
        return false;
    }
    if (!dsp1.ReadStatus()) {
        Fail("ReadSignalsFromDevice", "no status of DSP 1");
        return false;
    }
    const uint16_t check = dsp1.StatusWord(STATUS_SAMPLE_CHECK);
    Tseq_total_progress progress(tr("lese Samples..."), total);
    for (const Tdesc2& d : table) {
        if (!Used(d)) continue;
        const Tdesc2_fields f = DecodeDesc2(d);
        std::vector<int16_t> samples;
        const std::string seqName = "sequence " + std::to_string(f.id);
        if (seq.ReadBlocks(f.id, f.samples, PARA_SET_SAMPLE_BLOCK, samples, progress) != Tseq_transfer::done) {
            Fail("ReadSignalsFromDevice", seqName + " could not be read");
            return false;
        }
        if (!dsp1.ReadStatus() || dsp1.StatusWord(STATUS_SAMPLE_CHECK) != check) {
            Fail("ReadSignalsFromDevice", "the sample memory changed while " + seqName + " was read");
            return false;
        }
        if (!set.WriteSamples(f.id, samples)) {
            Fail("ReadSignalsFromDevice", seqName + " does not fit into the set");
            return false;
        }
    }
    return true;
}

// The samples slot k would give a unit, at 23438 per second: a tone
// sequence synthesized as an upload synthesizes it, a wave's seq.samples
// samples (positions past its array are silence) brought from 21930.
bool SlotSamples(const Tsignal& slot, std::vector<int16_t>& out) {
    if (slot.seq.typ == TYP_TONE) {
        std::vector<int16_t> tone;
        bool clip = false;
        if (!SynthesizePlus(slot.seq, tone, clip)) return false;
        out = ResampleLinear(tone, RATE_LOCAL, RATE_GEN2, SIGNAL_CAPACITY);
        return true;
    }
    std::vector<int16_t> wave(std::min(slot.seq.samples, SIGNAL_CAPACITY), 0);
    std::copy_n(slot.wave.begin(), std::min(wave.size(), slot.wave.size()), wave.begin());
    out = ResampleLinear(wave, RATE_GEN1, RATE_GEN2, SIGNAL_CAPACITY);
    return true;
}

}  // namespace

std::string ParaSetSignalFault(Tpara_set& set) {
    Tdesc2_table table{};
    uint64_t total = 0;
    return SignalPartFault(set, table, total);
}

bool Tpx710_plus::ReadSignalsFromDevice() {
    TjobPause pause(job);
    Tseq& seq = dsp1.seq;
    const bool locked = seq.SetOutputLock(true);
    if (!locked) Fail("ReadSignalsFromDevice", "the outputs could not be locked");
    const bool read = locked && ReadTableAndSamples(dsp1, container);
    // A unit left locked stays silent: that is no successful read either.
    const bool released = seq.SetOutputLock(false);
    if (!released) Fail("ReadSignalsFromDevice", "the output lock could not be released");
    return read && released;
}

bool Tpx710_plus::WriteSignalsToDevice() {
    // A damaged set is refused before the unit loses a single signal.
    Tdesc2_table table{};
    uint64_t total = 0;
    const std::string fault = SignalPartFault(container, table, total);
    if (!fault.empty()) {
        Fail("WriteSignalsToDevice", fault + "; nothing sent");
        return false;
    }
    TjobPause pause(job);
    Tseq& seq = dsp1.seq;
    if (!seq.ClearTable() || !DeleteAllSamples()) {
        Fail("WriteSignalsToDevice", "the unit's table and samples could not be cleared");
        return false;
    }
    Tseq_total_progress progress(tr("schreibe samples..."), total);
    for (const Tdesc2& d : table) {
        if (!Used(d)) continue;
        const Tdesc2_fields f = DecodeDesc2(d);
        const std::string seqName = "sequence " + std::to_string(f.id);
        if (progress.Cancelled()) {
            Fail("WriteSignalsToDevice", "cancelled before " + seqName);
            return false;
        }
        std::vector<int16_t> samples;
        if (!container.ReadSamples(f.id, samples) || samples.size() != f.samples) {
            Fail("WriteSignalsToDevice", "the samples of " + seqName + " cannot be taken from the set");
            return false;
        }
        // The whole memory was erased above: the samples of a sequence added
        // since need no preparation of its own.
        Tseq_transfer result = Tseq_transfer::failed;
        if (seq.AddDescriptor(d) && seq.ReadTable())
            result = seq.WriteBlocks(f.id, samples.data(), samples.size(), PARA_SET_SAMPLE_BLOCK, progress);
        if (result == Tseq_transfer::done) continue;
        // Part of a signal must not play: its descriptor goes again.
        const bool dropped = seq.DropPartial(f.id);
        Fail("WriteSignalsToDevice", seqName + (result == Tseq_transfer::cancelled ? " cancelled" : " failed") +
                                         (dropped ? "; its descriptor was deleted again"
                                                  : "; its descriptor could not be deleted"));
        return false;
    }
    return true;
}

bool Tpx710_plus::CollectSignalsOffline() {
    std::vector<int16_t> samples[SIGNAL_SLOTS];
    for (int k = 0; k < SIGNAL_SLOTS; ++k) {
        const Tsignal& slot = audio->slot[static_cast<size_t>(k)];
        if (slot.Present() && !SlotSamples(slot, samples[k])) {
            Fail("CollectSignalsOffline", "the tone sequence of slot " + std::to_string(k) + " gives no samples");
            return false;
        }
    }
    Tseq& seq = dsp1.seq;
    for (Tdesc2& d : seq.table) d[DESC2_TYPE] = d[DESC2_ACTIVE] = 0;
    // The table no longer is what a unit holds.
    seq.table_valid = false;
    seq.table_changed = true;
    size_t next = 0;
    for (int k = 0; k < SIGNAL_SLOTS; ++k) {
        Tsignal& slot = audio->slot[static_cast<size_t>(k)];
        if (!slot.Present()) continue;
        Tdesc2_fields f;
        f.id = OfflineSequenceId(k);
        f.type = static_cast<uint8_t>(k + 1);
        f.active = 1;
        f.gain = GainIndexToTenths(slot.seq.gain);
        f.samples = static_cast<uint32_t>(samples[k].size());
        f.pause = PauseMsToSamples2(slot.seq.pause);
        f.name = slot.seq.name;
        WriteDesc2Fields(seq.table[next++], f, DESC2_NAME_BYTES);
        slot.seq_id = f.id;
    }
    if (!container.BeginRecord(PARA_REC_SEQ_TABLE, 0) || !container.WriteData(TableBytes(seq.table))) return false;
    for (int k = 0; k < SIGNAL_SLOTS; ++k)
        if (audio->slot[static_cast<size_t>(k)].Present() && !container.WriteSamples(OfflineSequenceId(k), samples[k]))
            return false;
    return true;
}

void Tpx710_plus::ApplySignalRecords() {
    std::vector<uint8_t> raw;
    if (!container.ReadRecord(PARA_REC_SEQ_TABLE, 0, PARA_SEQ_TABLE_BYTES, raw)) return;
    Tseq& seq = dsp1.seq;
    seq.table = TableOf(raw);
    seq.table_valid = false;
    seq.table_changed = true;
    // The set replaces the signals: a slot it does not fill is empty afterwards.
    audio->Clear();
    for (size_t i = 0; i < DESC2_COUNT; ++i) {
        const Tdesc2_fields f = DecodeDesc2(seq.table[i]);
        if (f.type < 1 || f.type > SIGNAL_SLOTS || f.active != 1) continue;
        std::vector<int16_t> record;
        if (!container.ReadSamples(f.id, record, SIGNAL_CAPACITY)) continue;
        Tsignal& s = audio->slot[f.type - 1u];
        MapDescriptor(f, i, s);
        s.wave = ResampleLinear(record, RATE_GEN2, RATE_GEN1, SIGNAL_CAPACITY);
        s.samples_loaded = true;
        // The slot counts its samples at the offline rate.
        s.seq.samples = static_cast<uint32_t>(s.wave.size());
        s.from_device = false;
    }
}
