// The five offline signals in a parameter set and back: table entries with
// the offline IDs, samples at the unit's rate in the file and at the
// first-generation rate in the slots, tone sequences synthesized as an upload
// does, and a set whose table is damaged changing nothing.
#include <gtest/gtest.h>

#include <algorithm>

#include "audio/u_descriptor.h"
#include "audio/u_resample.h"
#include "audio/u_synth.h"
#include "params/u_px710.h"
#include "plus/u_px710_plus.h"
#include "test_support.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Makes a repeatable test wave. Both operands of % are non-negative, so each sample lies in
// -15000..14999, and the pattern repeats every 997 samples. For example, seed 1 at i = 0 gives 911
// - 15000 = -14089.
std::vector<int16_t> Wave(size_t n, int seed) {
    std::vector<int16_t> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = static_cast<int16_t>((seed * 911 + 53 * static_cast<int>(i % 997)) % 30000 - 15000);
    return v;
}

// A wave signal in slot k as offline work holds it: samples at 21930.
void FillSlot(Tsignal& s, int k, size_t n) {
    // Every field depends on k, so a value that ends up in the wrong slot is caught. For k = 2 the
    // pause is 450 ms and the gain 20.
    s.seq.present = 1;
    s.seq.typ = TYP_WAVE;
    s.seq.name = "Signal " + std::to_string(k);
    s.seq.pause = static_cast<uint16_t>(100 * k + 250);
    s.seq.gain = static_cast<uint8_t>(10 + 5 * k);
    s.wave = Wave(n, k + 1);
    s.seq.samples = static_cast<uint32_t>(n);
    // The length is derived from the sample count at the first-generation rate, which matches how
    // a slot that offline work filled would describe itself.
    s.seq.length = static_cast<uint16_t>(SamplesToMs(n, RATE_GEN1));
    s.samples_loaded = true;
}

// plus.audio points at this fixture's audio; tests that swap in another Taudio_data must point it
// back afterwards.
struct SetSignals : ::testing::Test {
    // First: the device objects read and write the settings of this home.
    TempHome home;
    ScriptedDialog dialog;
    Tpx710 px;
    Tpx710_plus plus{px.proto};
    Taudio_data audio;
    SetSignals() { plus.audio = &audio; }

    // If the record is missing or its size is not exactly PARA_SEQ_TABLE_BYTES, this returns an
    // all-zero table, so decoding stays in bounds and the later checks fail on type 0.
    Tdesc2_table TableRecord() {
        Bytes raw;
        EXPECT_TRUE(plus.container.ReadRecord(PARA_REC_SEQ_TABLE, 0, PARA_SEQ_TABLE_BYTES, raw));
        Tdesc2_table t{};
        if (raw.size() == PARA_SEQ_TABLE_BYTES)
            for (size_t i = 0; i < DESC2_COUNT; ++i) std::copy_n(raw.begin() + static_cast<long>(i * DESC2_SIZE), DESC2_SIZE, t[i].begin());
        return t;
    }
};

}  // namespace

// The cases cover no slot, the first slot, slots with gaps, every slot and the last slot alone, so
// entry packing is checked at both ends.
TEST_F(SetSignals, OfflineSlotsGoIntoTheSetAtTheUnitsRateAndComeBack) {
    struct Case {
        const char* what;
        std::vector<int> present;
    };
    const Case cases[] = {
        {"none", {}},
        {"release only", {SIG_FS}},
        {"release, orientation, acknowledge", {SIG_FS, SIG_OS, SIG_QT}},
        {"all five", {SIG_FS, SIG_FSB, SIG_OS, SIG_SS, SIG_QT}},
        {"the last one", {SIG_QT}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both the slots and the container are reset for each case, so records from an earlier
        // case cannot satisfy this one.
        audio = Taudio_data();
        plus.container.Clear();
        // Each slot gets a different length (2000 + 313·k samples), so a swapped sample record
        // shows up as a size mismatch.
        for (int k : c.present) FillSlot(audio.slot[static_cast<size_t>(k)], k, 2000 + 313 * static_cast<size_t>(k));
        // This copy holds the inputs for the checks, because collecting writes seq_id back into
        // the live slots (checked below).
        const Taudio_data offline = audio;
        ASSERT_TRUE(plus.CollectSignalsOffline());

        const Tdesc2_table table = TableRecord();
        // Table entries are packed in slot order with no gap for an absent slot, so the entry
        // index advances only when a present slot is checked.
        size_t entry = 0;
        for (int k = 0; k < SIGNAL_SLOTS; ++k) {
            const Tsignal& s = offline.slot[static_cast<size_t>(k)];
            std::vector<int16_t> record;
            const uint16_t id = OfflineSequenceId(k);
            // An absent slot must leave no sample record under its offline ID.
            if (!s.Present()) {
                EXPECT_FALSE(plus.container.ReadSamples(id, record)) << "slot " << k;
                continue;
            }
            // The unit plays 23438 per second: the file holds the slot's samples brought to that rate.
            const std::vector<int16_t> atUnit = ResampleLinear(s.wave, RATE_GEN1, RATE_GEN2, SIGNAL_CAPACITY);
            ASSERT_TRUE(plus.container.ReadSamples(id, record)) << "slot " << k;
            EXPECT_EQ(record, atUnit) << "slot " << k;
            const Tdesc2_fields f = DecodeDesc2(table[entry++]);
            EXPECT_EQ(f.id, id);
            EXPECT_EQ(f.type, k + 1);
            EXPECT_EQ(f.active, 1);
            EXPECT_EQ(f.samples, atUnit.size());
            EXPECT_EQ(f.pause, PauseMsToSamples2(s.seq.pause));
            // The slot's gain is stored as gain·10 - 200. For example, slot 0 has gain 10 and
            // gives -100; slot 4 has gain 30 and gives 100.
            EXPECT_EQ(f.gain, s.seq.gain * 10 - 200);
            EXPECT_EQ(f.name, s.seq.name);
            EXPECT_EQ(audio.slot[static_cast<size_t>(k)].seq_id, id);
        }
        // Every entry after the last present slot must carry type 0.
        for (size_t i = entry; i < DESC2_COUNT; ++i) EXPECT_EQ(table[i][DESC2_TYPE], 0) << "entry " << i;

        // Back into slots that hold something else: the set replaces them all.
        Taudio_data back;
        // Every slot of the target starts out filled with a 77-sample signal, so a slot that is
        // absent from the set must be cleared by the apply rather than merely left alone.
        for (int k = 0; k < SIGNAL_SLOTS; ++k) FillSlot(back.slot[static_cast<size_t>(k)], k, 77);
        // The pointer is swapped only for the apply and restored before the next case collects
        // from the fixture's audio.
        plus.audio = &back;
        plus.ApplySignalRecords();
        plus.audio = &audio;
        for (int k = 0; k < SIGNAL_SLOTS; ++k) {
            const Tsignal& s = offline.slot[static_cast<size_t>(k)];
            const Tsignal& b = back.slot[static_cast<size_t>(k)];
            if (!s.Present()) {
                EXPECT_FALSE(b.Present()) << "slot " << k;
                EXPECT_FALSE(b.samples_loaded) << "slot " << k;
                continue;
            }
            const std::vector<int16_t> atUnit = ResampleLinear(s.wave, RATE_GEN1, RATE_GEN2, SIGNAL_CAPACITY);
            // The expected wave is the round trip (up to the unit rate, then back down), so
            // interpolation losses are accepted. Its length must still equal the original's.
            const std::vector<int16_t> expected = ResampleLinear(atUnit, RATE_GEN2, RATE_GEN1, SIGNAL_CAPACITY);
            EXPECT_TRUE(b.Present()) << "slot " << k;
            EXPECT_TRUE(b.samples_loaded) << "slot " << k;
            EXPECT_EQ(b.wave, expected) << "slot " << k;
            EXPECT_EQ(b.wave.size(), s.wave.size()) << "slot " << k << ": as long as it was";
            EXPECT_EQ(b.seq.samples, b.wave.size());
            EXPECT_EQ(b.seq.typ, TYP_WAVE);
            EXPECT_EQ(b.seq.name, s.seq.name);
            EXPECT_EQ(b.seq.pause, s.seq.pause);
            EXPECT_EQ(b.seq.gain, s.seq.gain);
            // After the apply, the length is counted from the unit-rate sample count, not kept
            // from the offline slot.
            EXPECT_EQ(b.seq.length, SamplesToMs(atUnit.size(), RATE_GEN2));
            EXPECT_EQ(b.seq_id, OfflineSequenceId(k));
        }
    }
}

TEST_F(SetSignals, CollectKeepsTheTablesOtherBytesAndCutsNamesAtTwenty) {
    // Every byte of the sequence store gets a position-dependent pattern, so any byte the collect
    // copies instead of rewriting can be recognised.
    for (size_t i = 0; i < DESC2_COUNT; ++i)
        for (size_t b = 0; b < DESC2_SIZE; ++b) plus.dsp1.seq.table[i][b] = static_cast<uint8_t>(0xA0 + i + 3 * b);
    const Tdesc2_table before = plus.dsp1.seq.table;
    // Only one slot is present, so its descriptor must land in entry 0.
    FillSlot(audio.slot[SIG_SS], SIG_SS, 500);
    audio.slot[SIG_SS].seq.name = "Sondersignal mit langem Namen";
    ASSERT_TRUE(plus.CollectSignalsOffline());
    const Tdesc2_table table = TableRecord();
    // The name is cut to its first 20 characters.
    EXPECT_EQ(DecodeDesc2(table[0]).name, "Sondersignal mit lan");
    EXPECT_EQ(DecodeDesc2(table[0]).id, 39);
    // These bytes lie outside the fields the collect fills and must keep the store's pattern.
    for (size_t b : {size_t{3}, size_t{5}, size_t{16}, size_t{17}, size_t{38}, size_t{57}})
        EXPECT_EQ(table[0][b], before[0][b]) << "byte " << b;
    // Entries without a signal keep every byte of the store except type and active, which become
    // 0.
    for (size_t i = 1; i < DESC2_COUNT; ++i) {
        Tdesc2 expected = before[i];
        expected[DESC2_TYPE] = expected[DESC2_ACTIVE] = 0;
        EXPECT_EQ(table[i], expected) << "entry " << i;
    }
}

// One voice at amplitude 60 and 880 Hz, switched on in the first six steps of the matrix, with no
// wave, so the collect has to synthesize it.
TEST_F(SetSignals, ToneSequenceIsSynthesizedAsAnUploadWouldBe) {
    Tsignal& s = audio.slot[SIG_FSB];
    s.seq.present = 1;
    s.seq.typ = TYP_TONE;
    s.seq.name = "Ton";
    s.seq.amplitude[0] = 60;
    s.seq.frequency[0] = 880;
    for (int t = 0; t < 6; ++t) s.seq.matrix[static_cast<size_t>(t)] = 1;
    s.wave.clear();
    s.seq.samples = 0;
    ASSERT_TRUE(plus.CollectSignalsOffline());
    std::vector<int16_t> tone, record;
    bool clip = false;
    ASSERT_TRUE(SynthesizePlus(s.seq, tone, clip));
    ASSERT_TRUE(plus.container.ReadSamples(OfflineSequenceId(SIG_FSB), record));
    // The record must equal the synthesizer's output at RATE_LOCAL resampled to the unit rate and
    // capped at SIGNAL_CAPACITY.
    EXPECT_EQ(record, ResampleLinear(tone, RATE_LOCAL, RATE_GEN2, SIGNAL_CAPACITY));
    EXPECT_FALSE(record.empty());

    // Without a voice there is nothing to save: no record at all.
    s.seq.amplitude[0] = 0;
    plus.container.Clear();
    EXPECT_FALSE(plus.CollectSignalsOffline());
    EXPECT_TRUE(plus.container.Empty());
}

TEST_F(SetSignals, ApplyTakesActiveEntriesOfTheFiveTypesWithTheirSamples) {
    // Every entry carries gain -15 and pause 23438. At the unit rate of 23438 per second that
    // pause is 1000 ms, and -15/10 truncates to -1, giving the expected slot gain 19.
    auto entry = [](uint16_t id, uint8_t type, uint8_t active, uint32_t samples, const std::string& name) {
        Tdesc2_fields f;
        f.id = id;
        f.type = type;
        f.active = active;
        f.samples = samples;
        f.name = name;
        f.gain = -15;
        f.pause = 23438;
        return EncodeDesc2(f);
    };
    Tdesc2_table t{};
    t[0] = entry(9, 1, 1, 300, "erst");
    t[1] = entry(8, 1, 1, 600, "dann");       // the later one of a type wins
    t[2] = entry(19, 2, 0, 300, "inaktiv");   // not active: skipped
    t[3] = entry(29, 3, 1, 300, "ohne");      // no samples record: skipped
    t[4] = entry(60, 6, 1, 300, "user");      // no slot for type 6
    t[7] = entry(49, 5, 1, 234, "quitt");
    Bytes raw;
    for (const Tdesc2& d : t) raw.insert(raw.end(), d.begin(), d.end());
    ASSERT_TRUE(plus.container.BeginRecord(PARA_REC_SEQ_TABLE, 0) && plus.container.WriteData(raw));
    // No sample record is written for ID 29, so entry 3 has a descriptor but no samples. ID 8 gets
    // 600 samples to match its entry.
    for (uint16_t id : {9, 8, 19, 60}) ASSERT_TRUE(plus.container.WriteSamples(id, Wave(id == 8 ? 600 : 300, id)));
    ASSERT_TRUE(plus.container.WriteSamples(49, Wave(234, 49)));
    // All slots start out present, so every type the apply skips must end up cleared.
    for (int k = 0; k < SIGNAL_SLOTS; ++k) FillSlot(audio.slot[static_cast<size_t>(k)], k, 50);

    plus.ApplySignalRecords();
    const Tsignal& fs = audio.slot[SIG_FS];
    ASSERT_TRUE(fs.Present());
    EXPECT_EQ(fs.seq.name, "dann");
    EXPECT_EQ(fs.wave, ResampleLinear(Wave(600, 8), RATE_GEN2, RATE_GEN1, SIGNAL_CAPACITY));
    EXPECT_EQ(fs.seq.gain, 19) << "-1.5 dB truncated toward zero";
    EXPECT_EQ(fs.seq.pause, 1000);
    EXPECT_EQ(fs.seq.length, SamplesToMs(600, RATE_GEN2));
    // desc_index is the table position of the entry that won, here 1.
    EXPECT_EQ(fs.desc_index, 1);
    EXPECT_TRUE(audio.slot[SIG_QT].Present());
    EXPECT_EQ(audio.slot[SIG_QT].wave, ResampleLinear(Wave(234, 49), RATE_GEN2, RATE_GEN1, SIGNAL_CAPACITY));
    for (int k : {SIG_FSB, SIG_OS, SIG_SS}) {
        EXPECT_FALSE(audio.slot[static_cast<size_t>(k)].Present()) << "slot " << k;
        EXPECT_FALSE(audio.slot[static_cast<size_t>(k)].samples_loaded) << "slot " << k;
    }
    // The table is stored as written, including the entries that the apply skipped.
    EXPECT_EQ(plus.dsp1.seq.table, t) << "the table goes into the sequence store";
}

TEST_F(SetSignals, ApplyWithoutAWholeTableChangesNothing) {
    struct Case {
        const char* what;
        size_t tableBytes;  // 0: no table record
    };
    // Only a table of exactly PARA_SEQ_TABLE_BYTES may be applied; a missing table, one a byte
    // short and one an entry long must all be refused.
    for (const Case& c : {Case{"no table", 0}, Case{"one byte short", PARA_SEQ_TABLE_BYTES - 1},
                          Case{"one entry long", PARA_SEQ_TABLE_BYTES + DESC2_SIZE}}) {
        SCOPED_TRACE(c.what);
        plus.container.Clear();
        Tdesc2_fields f;
        f.id = 9;
        f.type = 1;
        f.active = 1;
        f.samples = 10;
        const Tdesc2 d = EncodeDesc2(f);
        Bytes raw(c.tableBytes, 0);
        // As much of a valid descriptor as fits is copied, so the short and long tables still hold
        // an applicable entry; with 0 bytes nothing is copied.
        std::copy_n(d.begin(), std::min(raw.size(), d.size()), raw.begin());
        if (c.tableBytes > 0) {
            ASSERT_TRUE(plus.container.BeginRecord(PARA_REC_SEQ_TABLE, 0) && plus.container.WriteData(raw));
        }
        // A matching sample record for ID 9 exists in every case, so the table's size alone
        // decides the outcome.
        ASSERT_TRUE(plus.container.WriteSamples(9, Wave(10, 1)));
        for (int k = 0; k < SIGNAL_SLOTS; ++k) FillSlot(audio.slot[static_cast<size_t>(k)], k, 40);
        const Taudio_data before = audio;
        plus.ApplySignalRecords();
        for (int k = 0; k < SIGNAL_SLOTS; ++k) {
            const Tsignal& a = audio.slot[static_cast<size_t>(k)];
            const Tsignal& b = before.slot[static_cast<size_t>(k)];
            EXPECT_TRUE(a.Present());
            EXPECT_EQ(a.wave, b.wave);
            EXPECT_EQ(a.seq.name, b.seq.name);
        }
    }
}
