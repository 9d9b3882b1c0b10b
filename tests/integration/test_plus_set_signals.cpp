// The signal parts of the PLUS parameter-set transfers against the simulated
// unit: the signals of one unit read into the set and written to another in
// blocks of 64, a damaged set refused before the unit is touched, a sequence
// stopped part-way deleted again, the sample memory changing during a read.
#include <functional>
#include <map>

#include "signal_sim.h"
#include "audio/u_descriptor.h"

using nlohmann::json;

namespace {

const std::vector<int> UNLOCKED(6, 0);

json Descriptor(int index, int id, int type, int active, const std::vector<int16_t>& wave, int pause = 0,
                int gain = 0) {
    return {{"index", index}, {"id", id},     {"type", type}, {"active", active}, {"samples", wave.size()},
            {"name", "Signal " + std::to_string(id)}, {"pause", pause}, {"gain", gain}, {"wave", wave}};
}

json StoreState(const json& signals) { return {{"dsp1", {{"signals", signals}}}}; }

// The dump's sequences without their place in the table: what the unit plays.
json Sequences(const json& dump) {
    json out = json::array();
    for (json d : dump["dsp1"]["signals"]) {
        d.erase("index");
        out.push_back(d);
    }
    return out;
}

size_t Blocks(size_t samples) { return (samples + PARA_SET_SAMPLE_BLOCK - 1) / PARA_SET_SAMPLE_BLOCK; }

// Counts the moves of the progress bar since the last window opened, so that
// the cancel button is pressed inside the window of the transfer itself.
class SetDialog : public CancellingDialog {
public:
    void ProgressStart(int min, int max, const std::string& caption) override {
        CancellingDialog::ProgressStart(min, max, caption);
        moves = 0;
    }
    void ProgressSetPosition(int value) override {
        CancellingDialog::ProgressSetPosition(value);
        if (moves == 1 && onFirstMove) onFirstMove();
    }
    std::function<void()> onFirstMove;
};

struct SetSignals : SignalSim {
    SetDialog setDialog;  // installed after the fixture's own: this one answers
    Tseq& Seq() { return plus->dsp1.seq; }
    Tpara_set& Set() { return plus->container; }

    // A set with the table entries given (in a table record of tableBytes)
    // and a samples record for each, as many samples as the entry says,
    // unless recordBytes gives the record's size for its ID (-1: no record).
    static void Build(Tpara_set& set, const std::vector<Tdesc2_fields>& entries,
                      size_t tableBytes = PARA_SEQ_TABLE_BYTES, const std::map<uint16_t, int>& recordBytes = {}) {
        std::vector<uint8_t> raw(tableBytes, 0);
        for (size_t i = 0; i < entries.size(); ++i) {
            const Tdesc2 d = EncodeDesc2(entries[i]);
            std::copy_n(d.begin(), std::min(d.size(), raw.size() - std::min(raw.size(), i * DESC2_SIZE)),
                        raw.begin() + static_cast<long>(std::min(raw.size(), i * DESC2_SIZE)));
        }
        set.Clear();
        ASSERT_TRUE(set.BeginRecord(PARA_REC_SEQ_TABLE, 0) && set.WriteData(raw));
        for (const Tdesc2_fields& f : entries) {
            const auto it = recordBytes.find(f.id);
            if (it == recordBytes.end()) {
                ASSERT_TRUE(set.WriteSamples(f.id, Ramp(f.samples, f.id)));
            } else if (it->second >= 0) {
                const std::vector<uint8_t> data(static_cast<size_t>(it->second), 7);
                ASSERT_TRUE(set.BeginRecord(PARA_REC_SAMPLES, f.id) && set.WriteData(data));
            }
        }
    }
};

Tdesc2_fields Entry(uint16_t id, uint8_t type, uint32_t samples) {
    Tdesc2_fields f;
    f.id = id;
    f.type = type;
    f.active = 1;
    f.samples = samples;
    f.name = "Eintrag " + std::to_string(id);
    return f;
}

}  // namespace

TEST_F(SetSignals, SignalsOfOneUnitGoToAnotherByteForByteIn64SampleBlocks) {
    const json source = json::array({Descriptor(0, 9, 1, 1, Ramp(1000), 5860, -30),
                                     Descriptor(3, 29, 3, 1, Ramp(129, 11), 0, 40),
                                     Descriptor(5, 33, 4, 0, Ramp(64, 5)), Descriptor(7, 55, 6, 1, Ramp(1, 3))});
    Start(2, StoreState(source));
    ASSERT_TRUE(plus->ReadSignalsFromDevice());
    EXPECT_EQ(setDialog.captions.back(), "lese Samples...");
    EXPECT_EQ(setDialog.lastPosition, 100);
    const json read = Stop();
    EXPECT_EQ(Received(read, "bin:29"), Blocks(1000) + Blocks(129) + Blocks(64) + Blocks(1));
    EXPECT_EQ(read["dsp1"]["outputLock"].get<std::vector<int>>(), UNLOCKED);
    EXPECT_EQ(read["dsp1"]["lockChanges"], 2) << "locked for the read and released";

    // The set holds the unit's table as it is and every used sequence's samples.
    std::vector<uint8_t> table;
    ASSERT_TRUE(Set().ReadRecord(PARA_REC_SEQ_TABLE, 0, PARA_SEQ_TABLE_BYTES, table));
    for (size_t i = 0; i < DESC2_COUNT; ++i)
        EXPECT_TRUE(std::equal(Seq().table[i].begin(), Seq().table[i].end(), table.begin() + static_cast<long>(i * DESC2_SIZE)));
    for (const json& d : source) {
        std::vector<int16_t> samples;
        ASSERT_TRUE(Set().ReadSamples(d["id"].get<uint16_t>(), samples));
        EXPECT_EQ(samples, d["wave"].get<std::vector<int16_t>>()) << d["id"];
    }

    // A second unit with a signal of its own gets exactly the first unit's signals.
    sim.reset();
    Start(2, StoreState(json::array({Descriptor(2, 40, 5, 1, Ramp(300, 2))})));
    ASSERT_TRUE(plus->WriteSignalsToDevice());
    EXPECT_TRUE(setDialog.Messages().empty());
    EXPECT_EQ(setDialog.captions.back(), "schreibe samples...");
    EXPECT_EQ(setDialog.lastMax, 100);
    EXPECT_EQ(setDialog.lastPosition, 100);
    const json written = Stop();
    EXPECT_EQ(Sequences(written), Sequences(read));
    EXPECT_EQ(Received(written, "bin:28"), Blocks(1000) + Blocks(129) + Blocks(64) + Blocks(1));
    EXPECT_EQ(Received(written, "bin:45"), 1u);
    EXPECT_EQ(Received(written, "bin:46"), 1u);
    EXPECT_EQ(Received(written, "bin:30"), 0u) << "the memory was erased whole before";
    EXPECT_EQ(Received(written, "bin:25"), source.size());
}

TEST_F(SetSignals, UnitWithoutSignalsGivesTheTableAndNoSamples) {
    Start(2);
    ASSERT_TRUE(plus->ReadSignalsFromDevice());
    EXPECT_EQ(Set().Stream().size(), PARA_RECORD_HEADER + PARA_SEQ_TABLE_BYTES) << "record (2, 0) and nothing else";
    std::vector<uint8_t> table;
    EXPECT_TRUE(Set().ReadRecord(PARA_REC_SEQ_TABLE, 0, PARA_SEQ_TABLE_BYTES, table));
    const json dump = Stop();
    EXPECT_EQ(Received(dump, "bin:29"), 0u);
    EXPECT_EQ(dump["dsp1"]["outputLock"].get<std::vector<int>>(), UNLOCKED);
}

TEST_F(SetSignals, DamagedSignalPartLeavesTheUnitUntouched) {
    struct Case {
        const char* what;
        std::function<void(Tpara_set&)> make;
    };
    const std::vector<Tdesc2_fields> good = {Entry(9, 1, 200), Entry(29, 3, 70)};
    std::vector<Tdesc2_fields> huge = good;
    // Twice this count is 2 in 32 bits: a 2-byte record must not pass for it.
    huge[1].samples = 0x80000001u;
    const Case cases[] = {
        {"no table", [](Tpara_set& s) {
             s.Clear();
             ASSERT_TRUE(s.WriteSamples(9, Ramp(200, 9)));
             ASSERT_TRUE(s.WriteSamples(29, Ramp(70, 29)));
         }},
        {"table one byte short", [good](Tpara_set& s) { Build(s, good, PARA_SEQ_TABLE_BYTES - 1); }},
        {"table one entry long", [good](Tpara_set& s) { Build(s, good, PARA_SEQ_TABLE_BYTES + DESC2_SIZE); }},
        {"samples of a used entry missing", [good](Tpara_set& s) { Build(s, good, PARA_SEQ_TABLE_BYTES, {{29, -1}}); }},
        {"samples one short", [good](Tpara_set& s) { Build(s, good, PARA_SEQ_TABLE_BYTES, {{29, 138}}); }},
        {"samples one byte long", [good](Tpara_set& s) { Build(s, good, PARA_SEQ_TABLE_BYTES, {{29, 141}}); }},
        {"a count no signal has", [huge](Tpara_set& s) { Build(s, huge, PARA_SEQ_TABLE_BYTES, {{29, 2}}); }},
        {"one ID twice", [](Tpara_set& s) { Build(s, {Entry(9, 1, 20), Entry(9, 1, 20)}); }},
        {"an ID outside its type's range", [](Tpara_set& s) { Build(s, {Entry(9, 1, 20), Entry(19, 3, 20)}); }},
        {"five of a type", [](Tpara_set& s) {
             Build(s, {Entry(2, 1, 5), Entry(3, 1, 5), Entry(4, 1, 5), Entry(5, 1, 5), Entry(6, 1, 5)});
         }},
        {"an unknown type", [](Tpara_set& s) { Build(s, {Entry(9, 1, 20), Entry(70, 7, 20)}); }},
    };
    const json onUnit = json::array({Descriptor(1, 19, 2, 1, Ramp(150, 4)), Descriptor(4, 39, 4, 1, Ramp(90, 6))});
    Start(2, StoreState(onUnit));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.make(Set());
        if (HasFatalFailure()) return;
        EXPECT_FALSE(plus->WriteSignalsToDevice());
    }
    // The good set goes through on the same unit: the cases above were refused
    // for their damage alone, and sent nothing that changes the unit.
    Build(Set(), good);
    ASSERT_TRUE(plus->WriteSignalsToDevice());
    const json dump = Stop();
    EXPECT_EQ(Received(dump, "bin:45"), 1u) << "only the good set cleared the table";
    EXPECT_EQ(Received(dump, "bin:46"), 1u) << "only the good set erased the samples";
    EXPECT_EQ(Received(dump, "bin:25"), good.size());
    ASSERT_EQ(dump["dsp1"]["signals"].size(), good.size());
    EXPECT_EQ(dump["dsp1"]["signals"][0]["wave"].get<std::vector<int16_t>>(), Ramp(200, 9));
    EXPECT_EQ(dump["dsp1"]["signals"][1]["wave"].get<std::vector<int16_t>>(), Ramp(70, 29));
}

TEST_F(SetSignals, SequenceCancelledPartWayIsDeletedAgain) {
    Build(Set(), {Entry(9, 1, 100), Entry(29, 3, 1000), Entry(49, 5, 64)});
    Start(2);
    // Two blocks of the first sequence, three of the second, then the button.
    setDialog.cancelAfter = 5;
    EXPECT_FALSE(plus->WriteSignalsToDevice());
    EXPECT_LT(Seq().FindId(29), 0) << "the table was read again after the deletion";
    const json dump = Stop();
    EXPECT_EQ(Received(dump, "bin:28"), 5u);
    EXPECT_EQ(Received(dump, "bin:26"), 1u);
    ASSERT_EQ(dump["dsp1"]["signals"].size(), 1u) << "no descriptor promises samples that never came";
    EXPECT_EQ(dump["dsp1"]["signals"][0]["id"], 9);
    EXPECT_EQ(dump["dsp1"]["signals"][0]["wave"].get<std::vector<int16_t>>(), Ramp(100, 9));
}

TEST_F(SetSignals, SampleMemoryChangingDuringTheReadFailsIt) {
    Start(2, StoreState(json::array({Descriptor(0, 9, 1, 1, Ramp(300)), Descriptor(1, 29, 3, 1, Ramp(30, 7))})));
    // Someone prepares the other sequence's memory while the first is read.
    setDialog.onFirstMove = [this] {
        setDialog.onFirstMove = nullptr;
        ASSERT_TRUE(Seq().PrepareSamples(29));
    };
    EXPECT_FALSE(plus->ReadSignalsFromDevice());
    std::vector<int16_t> samples;
    EXPECT_FALSE(Set().ReadSamples(9, samples)) << "the changed sequence is not taken";
    const json dump = Stop();
    EXPECT_EQ(dump["dsp1"]["outputLock"].get<std::vector<int>>(), UNLOCKED);
}

// The store takes samples without command 30 for a sequence added after the
// whole memory was erased, and only once: a second write of that ID needs 30.
TEST_F(SetSignals, ErasedMemoryTakesOneSequenceWithoutPreparation) {
    Start(2);
    const int16_t three[3] = {5, -6, 7};
    const Tdesc2 d = EncodeDesc2(Entry(9, 1, 3));
    ASSERT_TRUE(Seq().AddDescriptor(d));
    EXPECT_EQ(Seq().WriteBlock(9, 0, three, 3), Tseq_answer::refused) << "memory of unknown content";
    ASSERT_TRUE(plus->DeleteAllSamples());
    EXPECT_EQ(Seq().WriteBlock(9, 0, three, 3), Tseq_answer::refused) << "added before the erase";
    ASSERT_TRUE(Seq().DeleteSequence(9));
    ASSERT_TRUE(Seq().AddDescriptor(d));
    EXPECT_EQ(Seq().WriteBlock(9, 0, three, 3), Tseq_answer::done);
    ASSERT_TRUE(Seq().DeleteSequence(9));
    ASSERT_TRUE(Seq().AddDescriptor(d));
    EXPECT_EQ(Seq().WriteBlock(9, 0, three, 3), Tseq_answer::refused) << "written once since the erase";
    ASSERT_TRUE(Seq().PrepareSamples(9));
    ASSERT_TRUE(Seq().WaitErased());
    EXPECT_EQ(Seq().WriteBlock(9, 0, three, 3), Tseq_answer::done);
    const json dump = Stop();
    EXPECT_EQ(dump["dsp1"]["signals"][0]["wave"], json({5, -6, 7}));
}
