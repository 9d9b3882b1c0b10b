// The simulator's signal memories on their own: NOR-flash behaviour of the
// PX710's sample flash, the ok bytes and erase work of the PLUS's sequence
// store, and both stores through the state file.
#include "signal_sim.h"

using nlohmann::json;

namespace {

struct SimSignals : SignalSim {};

}  // namespace

// Programming can only clear bits, so each byte read back is the AND of both writes: 0x0F & 0xF0
// gives 0x00 and 0xF3 & 0x3F gives 0x33.
TEST_F(SimSignals, SampleFlashProgramsOnlyClearBitsAndEraseSetsThemAgain) {
    Start(1);
    Tsample_flash& f = px->dsp.flash;
    // With 512-byte sectors, 200 * 512 + 10 lies in sector 200, the same sector as the erase
    // address 200 * 512 + 300 further down.
    const uint32_t at = 200 * 512 + 10;
    uint8_t b[2] = {0x0F, 0xF3};
    ASSERT_TRUE(f.WriteBytes(at, b, 2));
    b[0] = 0xF0;
    b[1] = 0x3F;
    ASSERT_TRUE(f.WriteBytes(at, b, 2));
    uint8_t r[3] = {};
    ASSERT_TRUE(f.ReadBytes(at, 3, r));
    EXPECT_EQ(r[0], 0x00);
    EXPECT_EQ(r[1], 0x33);
    EXPECT_EQ(r[2], 0xFF) << "never programmed";
    ASSERT_TRUE(f.EraseSector(200 * 512 + 300)) << "any address inside the sector";
    ASSERT_TRUE(f.ReadBytes(at, 2, r));
    EXPECT_EQ(r[0], 0xFF);
    EXPECT_EQ(r[1], 0xFF);
    // The 32 bytes from 0x1FFFF0 would reach 0x200010, which is 16 bytes past the flash end at
    // 0x200000, so the whole read is refused.
    EXPECT_FALSE(f.ReadBytes(0x1FFFF0, 32, r)) << "past the end: no answer";
}

TEST_F(SimSignals, SequenceStoreAnswersWithOkBytesAndErasesOverPolls) {
    // With "--erase-polls 2", the erase that PrepareSamples starts takes two status polls to
    // finish, as the Pending counts below show.
    Start(2, json::object(), {"--erase-polls", "2"});
    Tseq& s = plus->dsp1.seq;
    Tdesc2_fields f;
    f.id = 12;
    f.type = 2;
    f.active = 1;
    f.samples = 3;
    EXPECT_EQ(s.Add(EncodeDesc2(f)), Tseq_answer::done);
    EXPECT_EQ(s.Add(EncodeDesc2(f)), Tseq_answer::refused) << "the ID is carried already";
    f.id = 22;
    // The ID alone decides this: the same descriptor with ID 12 was accepted.
    EXPECT_EQ(s.Add(EncodeDesc2(f)), Tseq_answer::refused) << "22 is not in the range of type 2";
    const int16_t three[3] = {7, -8, 9};
    // Writing is refused until PrepareSamples has started an erase for this ID and the status
    // polls have seen it finish.
    EXPECT_EQ(s.WriteBlock(12, 0, three, 3), Tseq_answer::refused) << "memory not prepared";
    ASSERT_TRUE(s.PrepareSamples(12));
    EXPECT_EQ(s.WriteBlock(12, 0, three, 3), Tseq_answer::refused) << "still erasing";
    ASSERT_TRUE(s.ReadStatus());
    EXPECT_EQ(s.Pending(), 1);
    ASSERT_TRUE(s.ReadStatus());
    EXPECT_EQ(s.Pending(), 0) << "the second poll finds the erase done";
    // Offset 1 plus 3 samples ends at 4, one sample past the 3 the descriptor declared.
    EXPECT_EQ(s.WriteBlock(12, 1, three, 3), Tseq_answer::refused) << "past the descriptor's count";
    EXPECT_EQ(s.WriteBlock(12, 0, three, 3), Tseq_answer::done);
    int16_t back[3] = {};
    EXPECT_EQ(s.ReadBlock(12, 0, 3, back), Tseq_answer::done);
    EXPECT_EQ(std::vector<int16_t>(back, back + 3), std::vector<int16_t>(three, three + 3));
    EXPECT_EQ(s.ReadBlock(13, 0, 1, back), Tseq_answer::refused) << "no such sequence";
    EXPECT_EQ(s.Remove(12), Tseq_answer::done);
    EXPECT_EQ(s.Remove(12), Tseq_answer::refused);
    // Once the only sequence is removed, the dumped state holds no signals for DSP 1.
    const json dump = Stop();
    EXPECT_TRUE(dump["dsp1"]["signals"].empty());
}

TEST_F(SimSignals, BothStoresSurviveTheStateFile) {
    // Five descriptor slots, of which only index 3 is filled. The non-ASCII name and the int16
    // extreme -32768 must both survive loading and dumping.
    json gen1 = json::array({json::object(), json::object(), json::object(), json::object(), json::object()});
    gen1[3] = {{"name", "Sondersignal ä"}, {"present", 1}, {"typ", 0}, {"address", 60000}, {"samples", 4},
               {"pause", 333}, {"gain", 22}, {"length", 1}, {"wave", {1, -2, 300, -32768}}};
    const json gen2 = json::array(
        {{{"index", 7}, {"id", 44}, {"type", 5}, {"active", 1}, {"gain", -15}, {"samples", 2}, {"pause", 100},
          {"name", "Quittung"}, {"wave", {5, -6}}}});
    // outputLock has nothing to do with the signals; it is checked at the end to show the state
    // file keeps it alongside them.
    Start(1, {{"dsp", {{"signals", gen1}}}, {"dsp1", {{"signals", gen2}, {"outputLock", {1, 1, 1, 1, 1, 1}}}}});
    Tsequence seq;
    ASSERT_TRUE(px->dsp.flash.ReadDescriptor(3, seq));
    EXPECT_EQ(seq.name, "Sondersignal ä");
    EXPECT_EQ(seq.address, 60000u);
    std::vector<int16_t> wave;
    ASSERT_TRUE(px->dsp.flash.ReadSamples(60000, 4, wave));
    EXPECT_EQ(wave, (std::vector<int16_t>{1, -2, 300, -32768}));
    const json dump = Stop();
    EXPECT_EQ(dump["dsp"]["signals"][3]["name"], "Sondersignal ä");
    EXPECT_EQ(dump["dsp"]["signals"][3]["wave"], gen1[3]["wave"]);
    EXPECT_EQ(dump["dsp"]["signals"][3]["pause"], 333);
    // A slot started from an empty object is dumped as not present.
    EXPECT_EQ(dump["dsp"]["signals"][0]["present"], 0);
    ASSERT_EQ(dump["dsp1"]["signals"].size(), 1u);
    const json& d = dump["dsp1"]["signals"][0];
    // Every field of the PLUS descriptor must come back unchanged, the wave included.
    for (const char* key : {"index", "id", "type", "active", "gain", "samples", "pause", "name", "wave"})
        EXPECT_EQ(d[key], gen2[0][key]) << key;
    EXPECT_EQ(dump["dsp1"]["outputLock"], json({1, 1, 1, 1, 1, 1}));
}
