// The second-generation sequence store against the simulated PX710-PLUS:
// uploads in blocks of 120, the store's limits as the program sees them, the
// output lock on every way out, reading back, erasing everything, change and delete.
#include "signal_sim.h"
#include "audio/u_resample.h"
#include "session/u_seq_manager.h"

using nlohmann::json;

namespace {

// Six zeros: the output lock the dump must show once a store has ended, whichever way it ended.
const std::vector<int> UNLOCKED(6, 0);

// Builds one table entry in the simulator's state format. It has no "wave" key unless the caller
// adds one, and its name comes from index, so index 3 gives "alt3".
json Descriptor(int index, int id, int type, int active, int samples = 0) {
    return {{"index", index}, {"id", id}, {"type", type}, {"active", active}, {"samples", samples},
            {"name", "alt" + std::to_string(index)}};
}

// Wraps a descriptor array as the simulator's start state for DSP 1.
json StoreState(const json& signals) { return {{"dsp1", {{"signals", signals}}}}; }

// The working buffer holding samples at the unit's own rate, so that no
// resampling changes their count.
void FillWork(Twave_plus& work, const std::vector<int16_t>& samples) {
    work.samples = samples;
    work.rate = RATE_GEN2;
}

struct Gen2 : SignalSim {
    // The second-generation sequence store on DSP 1, which the tests read and query directly.
    Tseq& Seq() { return plus->dsp1.seq; }
};

}  // namespace

// Both counts run against a fresh simulator. 360 samples fill exactly three blocks of 120 and so
// take three bin:28 writes; 361 leaves one sample over for a fourth write.
TEST_F(Gen2, UploadOf120kSamplesTakesKWrites) {
    for (const size_t count : {size_t{360}, size_t{361}}) {
        SCOPED_TRACE(count);
        Start(2);
        const std::vector<int16_t> samples = Ramp(count);
        FillWork(work, samples);
        ASSERT_TRUE(plus->StoreSignal(work, "Block", 250, 20, 1));
        const json dump = Stop();
        EXPECT_EQ(Received(dump, "bin:28"), count == 360 ? 3u : 4u);
        ASSERT_EQ(dump["dsp1"]["signals"].size(), 1u);
        const json& d = dump["dsp1"]["signals"][0];
        EXPECT_EQ(d["id"], 9) << "the highest free ID of FS";
        EXPECT_EQ(d["type"], 1);
        EXPECT_EQ(d["active"], 1);
        EXPECT_EQ(d["samples"], count);
        // 250 ms at 23438 per second is 5859.5 samples, which rounds up to 5860.
        EXPECT_EQ(d["pause"], 5860) << "round(250 * 23438 / 1000)";
        EXPECT_EQ(d["gain"], 0);
        EXPECT_EQ(d["wave"].get<std::vector<int16_t>>(), samples);
        EXPECT_EQ(dump["dsp1"]["outputLock"].get<std::vector<int>>(), UNLOCKED);
        EXPECT_TRUE(dialog.Messages().empty());
        // Drops the simulator so that the next count's Start builds a new one with an empty store.
        sim.reset();
    }
}

TEST_F(Gen2, LimitsAreCheckedOnTheTableLeftAfterTheOldSignalsWent) {
    struct Case {
        const char* what;
        json signals;
        std::string text, caption;  // empty: the store succeeds
    };
    json full = json::array(), fourFs = json::array(), idsTaken = json::array(), fourActive = json::array();
    // Inactive descriptors are not deleted by a store and still count.
    for (int i = 0; i < 20; ++i) full.push_back(Descriptor(i, 10 + i, 2 + i % 5, 0));
    // Four inactive type-1 descriptors on IDs 2 to 5: the store's own type is already at its limit
    // of four.
    for (int i = 0; i < 4; ++i) fourFs.push_back(Descriptor(i, 2 + i, 1, 0));
    // Eight active type-6 descriptors on IDs 2 to 9, so the new type-1 signal finds no ID to take.
    for (int i = 0; i < 8; ++i) idsTaken.push_back(Descriptor(i, 2 + i, 6, 1));
    // Four active type-1 descriptors on IDs 6 to 9. A store removes these before checking its
    // limits, so it succeeds.
    for (int i = 0; i < 4; ++i) fourActive.push_back(Descriptor(i, 6 + i, 1, 1));
    const Case cases[] = {
        {"20 in all", full, "Speicher voll. Bitte Sequenz löschen", "Hinweis"},
        {"4 of the type", fourFs,
         "Es sind bereits 4 Sequenzen vom Typ FS definiert\n\rbitte erst eine Sequenz löschen", "Fehler"},
        {"no free ID", idsTaken, "Es konnte keine wave-ID zugeordnet werden\n\rbitte erst eine Sequenz löschen",
         "Fehler"},
        {"4 active ones are replaced", fourActive, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Start(2, StoreState(c.signals));
        FillWork(work, Ramp(200));
        // The limits are checked against the program's copy of the table, so it is read from the
        // simulator first.
        ASSERT_TRUE(Seq().ReadTable());
        // Counts only what the store itself says, not anything said while starting.
        const size_t before = dialog.Messages().size();
        // The store succeeds exactly when the case expects no message.
        EXPECT_EQ(plus->StoreSignal(work, "Neu", 100, 20, 1), c.text.empty());
        const std::vector<RecordedMessage> said = dialog.Messages();
        if (c.text.empty()) {
            EXPECT_EQ(said.size(), before);
        } else {
            ASSERT_EQ(said.size(), before + 1);
            EXPECT_EQ(said.back().text, c.text);
            EXPECT_EQ(said.back().caption, c.caption);
        }
        const json dump = Stop();
        EXPECT_EQ(dump["dsp1"]["outputLock"].get<std::vector<int>>(), UNLOCKED) << "released on every way out";
        // At least one lock and one release, even when the store stopped at a limit.
        EXPECT_GE(dump["dsp1"]["lockChanges"].get<int>(), 2);
        if (c.text.empty()) {
            int fs = 0;
            for (const json& d : dump["dsp1"]["signals"]) fs += d["type"] == 1;
            EXPECT_EQ(fs, 1) << "the store replaced the signals of its type";
        }
        sim.reset();
    }
}

TEST_F(Gen2, CancelMidTransferLeavesNoHalfSignalAndTheOutputsUnlocked) {
    // An older Orientierung signal of another ID stays untouched.
    json old = Descriptor(2, 22, 3, 0, 3);
    old["wave"] = {7, 8, 9};
    Start(2, StoreState(json::array({old})));
    FillWork(work, Ramp(1200));
    // 1200 samples make ten blocks of 120. Cancelling after four leaves four bin:28 writes and one
    // bin:26 deletion in the dump.
    dialog.cancelAfter = 4;
    EXPECT_FALSE(plus->StoreSignal(work, "Abbruch", 100, 20, 3));
    EXPECT_TRUE(dialog.Said("Abbruch durch Benutzer.", "Hinweis"));
    EXPECT_TRUE(dialog.Said("Die unvollständig übertragene Sequenz wurde vom walkbeacon gelöscht.", "Hinweis"));
    EXPECT_EQ(dialog.captions.back(), "Wav-Datei wird übertragen...");
    // ID 29, which the cut-off upload used, must have left the program's table as well as the
    // unit's.
    EXPECT_LT(Seq().FindId(29), 0) << "the table was read again after the deletion";
    EXPECT_GE(Seq().FindId(22), 0);
    const json dump = Stop();
    EXPECT_EQ(Received(dump, "bin:28"), 4u);
    EXPECT_EQ(Received(dump, "bin:26"), 1u);
    ASSERT_EQ(dump["dsp1"]["signals"].size(), 1u) << "the descriptor that promised 1200 samples is gone";
    EXPECT_EQ(dump["dsp1"]["signals"][0]["id"], 22);
    EXPECT_EQ(dump["dsp1"]["outputLock"].get<std::vector<int>>(), UNLOCKED);
}

// The line drops every 9th answer and spoils every 13th: the table (whose
// status read the protocol does not repeat by itself) and the samples are
// still read completely and correctly.
TEST_F(Gen2, LossyLineStillReadsTableAndSamples) {
    json a = Descriptor(0, 9, 1, 1, 1000), b = Descriptor(5, 29, 3, 1, 455);
    a["wave"] = Ramp(1000);
    // A different start value makes the two waves differ, so samples read from the wrong ID fail
    // the comparison.
    b["wave"] = Ramp(455, 7);
    Start(2, StoreState(json::array({a, b})), {"--drop-every", "9", "--corrupt-every", "13"});
    // Each round reads the whole table again and meets more of the dropped and spoiled answers.
    for (int round = 0; round < 3; ++round) {
        ASSERT_TRUE(Seq().ReadTable()) << round;
        EXPECT_EQ(Seq().UsedCount(), 2);
    }
    std::vector<int16_t> read;
    ASSERT_TRUE(Seq().ReadSamples(9, 1000, read));
    EXPECT_EQ(read, Ramp(1000));
    // The same vector is reused, so the comparison holds only if the second read replaces the
    // first read's samples.
    ASSERT_TRUE(Seq().ReadSamples(29, 455, read));
    EXPECT_EQ(read, Ramp(455, 7));
    const json dump = Stop();
    EXPECT_GT(dump["counters"]["dropped"].get<uint64_t>(), 0u);
    EXPECT_GT(dump["counters"]["corrupted"].get<uint64_t>(), 0u);
}

TEST_F(Gen2, StoredSlotComesBackAtTheFirstGenerationRate) {
    Start(2);
    Taudio_data audio;
    audio.plus = true;
    Tseq_manager m(*px, *plus, audio, work);
    ASSERT_TRUE(m.Open(true));
    // A wave slot of 0.5 s at 21930, as a ".seq" file brings it.
    Tsignal& s = audio.slot[SIG_OS];
    s.seq.name = "Rückweg";
    s.seq.present = 1;
    s.seq.pause = 780;
    s.seq.gain = 17;
    s.seq.length = 500;
    // 10965 samples at 21930 per second are 0.5 s. At 23438 per second that becomes 0.5 × 23438 =
    // 11719 samples, as checked below.
    s.wave = Ramp(10965);
    s.seq.samples = 10965;
    ASSERT_TRUE(plus->StoreSignalFromList(work, SIG_OS + 1, s));
    const std::vector<int16_t> onUnit = ResampleLinear(s.wave, RATE_GEN1, RATE_GEN2, WAVE_PLUS_CAPACITY);
    ASSERT_EQ(onUnit.size(), 11719u);

    Taudio_data back;
    Tseq_manager reader(*px, *plus, back, work);
    ASSERT_TRUE(reader.Open(true));
    Tsignal& r = back.slot[SIG_OS];
    ASSERT_TRUE(r.Present());
    EXPECT_TRUE(r.from_device);
    EXPECT_EQ(r.seq.name, "Rückweg");
    EXPECT_EQ(r.seq.length, 500);
    EXPECT_EQ(r.seq.pause, 780);
    EXPECT_EQ(r.seq.gain, 17);
    ASSERT_TRUE(reader.LoadSlotSamples(r));
    EXPECT_TRUE(r.samples_loaded);
    // What was read (at 23438, as long as the signal's length) brought to 21930.
    std::vector<int16_t> expected = onUnit;
    // 500 ms at 23438 per second is 11719 samples. Resizing pads with zeros, or trims, to the
    // signal's length before bringing it back to 21930.
    expected.resize(MsToSamples(500, RATE_GEN2), 0);
    expected = ResampleLinear(expected, RATE_GEN2, RATE_GEN1, WAVE_PLUS_CAPACITY);
    EXPECT_EQ(r.wave, expected);
    EXPECT_EQ(r.seq.samples, expected.size());
    const json dump = Stop();
    // The unit keeps the samples at its own rate, not the 10965 that were handed over.
    EXPECT_EQ(dump["dsp1"]["signals"][0]["wave"].get<std::vector<int16_t>>(), onUnit);
    EXPECT_EQ(dump["dsp1"]["signals"][0]["name"], "Rückweg");
}

TEST_F(Gen2, DeleteAllSamplesFollowsTheEraseToTheEnd) {
    json signals = json::array({Descriptor(0, 9, 1, 1, 3), Descriptor(4, 29, 3, 1, 2)});
    signals[0]["wave"] = {1, 2, 3};
    signals[1]["wave"] = {4, 5};
    // The simulator reports a pending erase on four polls before it reaches zero.
    Start(2, StoreState(signals), {"--erase-polls", "4"});
    ASSERT_TRUE(plus->DeleteAllSamples());
    EXPECT_EQ(dialog.captions.back(), "lösche Samples...");
    // The progress dialog was driven all the way to its end.
    EXPECT_EQ(dialog.lastPosition, 100);
    const json dump = Stop();
    EXPECT_EQ(dump["dsp1"]["erasePending"], 0);
    EXPECT_EQ(Received(dump, "bin:27"), 8u) << "the first poll reads the start amount, seven more follow it to 0";
    for (const json& d : dump["dsp1"]["signals"]) EXPECT_TRUE(d["wave"].empty());
}

TEST_F(Gen2, ChangeRewritesTheDescriptorDeleteRemovesIt) {
    Start(2, StoreState(json::array({Descriptor(3, 39, 4, 1, 100)})));
    Taudio_data audio;
    Tseq_manager m(*px, *plus, audio, work);
    ASSERT_TRUE(m.Open(true));
    ASSERT_TRUE(audio.slot[SIG_SS].Present());
    // A 20-character name and 500 ms. At 23438 per second the pause is 11719 samples; ID and
    // sample count must stay as they were.
    ASSERT_TRUE(m.ChangeSlot(SIG_SS, "Zwanzig Zeichen lang", 500, 15));
    EXPECT_TRUE(dialog.Said("Parameter wurden erfolgreich geschrieben!", "Hinweis"));
    json dump = Stop();
    const json& d = dump["dsp1"]["signals"][0];
    EXPECT_EQ(d["name"], "Zwanzig Zeichen lan") << "19 characters and a 0";
    EXPECT_EQ(d["gain"], -50);
    EXPECT_EQ(d["pause"], 11719);
    EXPECT_EQ(d["id"], 39);
    EXPECT_EQ(d["samples"], 100);
    EXPECT_EQ(Received(dump, "bin:6"), 1u) << "DSP 1 restarts to take it over";

    sim.reset();
    // A fresh simulator with the same start state, so the slot exists again for the delete.
    Start(2, StoreState(json::array({Descriptor(3, 39, 4, 1, 100)})));
    // The same manager is opened again, so its table and slots come from the new simulator.
    ASSERT_TRUE(m.Open(true));
    ASSERT_TRUE(m.DeleteSlot(SIG_SS));
    EXPECT_FALSE(audio.slot[SIG_SS].Present());
    dump = Stop();
    EXPECT_TRUE(dump["dsp1"]["signals"].empty());
}
