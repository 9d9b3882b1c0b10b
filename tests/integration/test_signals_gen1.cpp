// The first-generation sample flash against the simulated PX710: where a
// signal goes, erase and programming in blocks, the descriptor and commit,
// cancel, the messages, reading back, change and delete.
#include "signal_sim.h"
#include "session/u_seq_manager.h"

using nlohmann::json;

namespace {

// Bytes per flash sector. At two bytes per sample, a sector holds 256 samples, so 51200 is sector
// 100.
constexpr uint32_t SECTOR = 512;
constexpr const char* kHint = "Hinweis";

// The descriptor fields left unset here, such as address, samples and length, are filled in by
// StoreSignal.
Tsequence WaveRecord(const std::string& name) {
    Tsequence s;
    s.name = name;
    s.present = 1;
    s.typ = TYP_WAVE;
    s.gain = 23;
    s.pause = 250;
    return s;
}

// Five descriptors as the state file gives them; index 1 fills the flash from
// sector 102 to the end and starts with 40 samples 0x1234, so that sectors 100
// and 101 are the only free run (512 samples).
json NeighbourState() {
    // The neighbour declares (0x200000 - 52224) / 2 = 1022464 samples but carries only 40 real
    // ones, enough to check that its first 16 bytes stay intact.
    json signals = json::array();
    for (int i = 0; i < 5; ++i) signals.push_back(json::object());
    signals[1] = {{"name", "Nachbar"}, {"present", 1}, {"address", 102 * SECTOR},
                  {"samples", (0x200000 - 102 * SECTOR) / 2}, {"wave", std::vector<int>(40, 0x1234)}};
    return {{"dsp", {{"signals", signals}}}};
}

// The fixture adds only a shortcut to the PX710's flash. Start must run before the shortcut is
// used.
struct Gen1 : SignalSim {
    Tsample_flash& Flash() { return px->dsp.flash; }
};

}  // namespace

// 41 samples take 82 bytes, which is one 40-sample block of 80 bytes plus a second block holding a
// single sample.
TEST_F(Gen1, FortyOneSamplesGoAsTwoBlocksAndTheRestOfTheLastStaysErased) {
    Start(1);
    const std::vector<int16_t> samples = Ramp(41);
    Tsequence rec = WaveRecord("Zweiundvierzig");
    ASSERT_TRUE(Flash().ReadTable());
    ASSERT_TRUE(Flash().StoreSignal(0, 0, 41, rec, samples));
    EXPECT_EQ(rec.address, 100 * SECTOR) << "the empty flash's only run starts at sector 100";
    EXPECT_EQ(rec.samples, 41u);
    EXPECT_EQ(rec.length, 2) << "round(41 * 1000 / 21930)";
    uint8_t tail[78];
    // The second block spans bytes 80 to 159, and the last sample ends at byte 82, so the 78 bytes
    // from 82 on must still read as erased.
    ASSERT_TRUE(Flash().ReadBytes(100 * SECTOR + 82, sizeof tail, tail));
    for (uint8_t b : tail) ASSERT_EQ(b, 0xFF) << "padding of the second block";
    const json dump = Stop();
    EXPECT_EQ(Received(dump, "bin:13"), 2u);
    EXPECT_EQ(Received(dump, "bin:12"), 1u) << "one sector erased";
    EXPECT_EQ(Received(dump, "bin:22"), 1u);
    EXPECT_EQ(Received(dump, "bin:24"), 1u);
    const json& d = dump["dsp"]["signals"][0];
    EXPECT_EQ(d["samples"], 41);
    EXPECT_EQ(d["address"], 100 * SECTOR);
    EXPECT_EQ(d["name"], "Zweiundvierzig");
    EXPECT_EQ(d["gain"], 23);
    EXPECT_EQ(d["pause"], 250);
    EXPECT_EQ(d["wave"].get<std::vector<int16_t>>(), samples);
    EXPECT_TRUE(dialog.Messages().empty());
}

// Sectors 100 and 101 give 1024 bytes, exactly 512 samples. The 13th block's 16 extra bytes land
// on sector 102, which is not erased, so the neighbour's 0x1234 samples must read back as 0x34,
// 0x12.
TEST_F(Gen1, ExactFitIsStoredAndItsLastBlockSparesTheNextSignal) {
    Start(1, NeighbourState());
    ASSERT_TRUE(Flash().ReadTable());
    const Tfree_space space = Flash().FreeSpace();
    ASSERT_EQ(space.largest_start, 100);
    ASSERT_EQ(space.largest_length, 2);
    // 512 samples need exactly the free time; 13 blocks of 40 reach 16 bytes into sector 102.
    const std::vector<int16_t> samples = Ramp(512);
    Tsequence rec = WaveRecord("Genau");
    ASSERT_TRUE(Flash().StoreSignal(2, 0, 512, rec, samples));
    uint8_t neighbour[16];
    ASSERT_TRUE(Flash().ReadBytes(102 * SECTOR, sizeof neighbour, neighbour));
    for (size_t i = 0; i < sizeof neighbour; i += 2) {
        EXPECT_EQ(neighbour[i], 0x34) << i;
        EXPECT_EQ(neighbour[i + 1], 0x12) << i;
    }
    const json dump = Stop();
    EXPECT_EQ(Received(dump, "bin:13"), 13u);
    // Only the two free sectors are erased. Erasing sector 102 would have destroyed the neighbour.
    EXPECT_EQ(Received(dump, "bin:12"), 2u);
    EXPECT_EQ(dump["dsp"]["signals"][2]["wave"].get<std::vector<int16_t>>(), samples);
}

// 513 samples need 1026 bytes, two more than the free run holds. The request must fail before any
// sector is erased.
TEST_F(Gen1, NotEnoughRoomIsToldAndNothingIsErased) {
    Start(1, NeighbourState());
    ASSERT_TRUE(Flash().ReadTable());
    Tsequence rec = WaveRecord("Zu lang");
    EXPECT_FALSE(Flash().StoreSignal(2, 0, 513, rec, Ramp(513)));
    EXPECT_TRUE(dialog.Said("Speicherplatz reicht nicht, aus um Sequenz zu speichern!", kHint));
    const json dump = Stop();
    EXPECT_EQ(Received(dump, "bin:12"), 0u);
    EXPECT_EQ(dump["dsp"]["signals"][2]["present"], 0);
}

// Each erased sector and each programmed block moves the progress once, which explains the counts
// below.
TEST_F(Gen1, CancelStopsErasingOrProgrammingAndWritesNoDescriptor) {
    struct Case {
        const char* what;
        int cancelAfter;      // progress moves before the cancel button is seen
        uint64_t erases, blocks;
    };
    // 600 samples: 3 sectors, 15 blocks.
    for (const Case c : {Case{"while erasing", 1, 1, 0}, Case{"while programming", 5, 3, 2}}) {
        SCOPED_TRACE(c.what);
        Start(1);
        dialog.moves = 0;
        dialog.cancelAfter = c.cancelAfter;
        Tsequence rec = WaveRecord("Abbruch");
        ASSERT_TRUE(Flash().ReadTable());
        EXPECT_FALSE(Flash().StoreSignal(0, 0, 600, rec, Ramp(600)));
        EXPECT_TRUE(dialog.Said("Abbruch durch Benutzer.", kHint));
        const json dump = Stop();
        EXPECT_EQ(Received(dump, "bin:12"), c.erases);
        EXPECT_EQ(Received(dump, "bin:13"), c.blocks);
        EXPECT_EQ(Received(dump, "bin:22"), 0u);
        EXPECT_EQ(dump["dsp"]["signals"][0]["present"], 0);
        // Each case needs its own freshly started simulator, so the current one is dropped here.
        sim.reset();
    }
}

TEST_F(Gen1, ProgressNamesSectorsAndAddresses) {
    Start(1);
    Tsequence rec = WaveRecord("Fortschritt");
    ASSERT_TRUE(Flash().ReadTable());
    // 300 samples are 600 bytes, so two sectors are erased and 8 blocks are programmed: 7 of 40
    // samples and a last one of 20.
    ASSERT_TRUE(Flash().StoreSignal(0, 0, 300, rec, Ramp(300)));
    const std::vector<std::string> expected = {"Lösche Flash-Sektor: 1", "Lösche Flash-Sektor: 2",
                                               "Programmiere Adresse: 51200", "Programmiere Adresse: 51280"};
    ASSERT_GE(dialog.texts.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(dialog.texts.begin(), dialog.texts.begin() + 4), expected);
    // The last block starts 7 * 80 bytes after 51200, at 51760.
    EXPECT_EQ(dialog.texts.back(), "Programmiere Adresse: " + std::to_string(51200 + 7 * 80));
    EXPECT_EQ(dialog.lastPosition, 300) << "the programming bar ends at the sample count";
}

TEST_F(Gen1, StoredSlotsComeBackAndTheParameterLockIsHeldMeanwhile) {
    Start(1);
    Taudio_data audio;
    Tseq_manager m(*px, *plus, audio, work);
    std::vector<std::string> events;
    // Each TransmitSlot must lock editing before it writes and unlock afterwards, which gives the
    // expected event order of lock, unlock, lock, unlock.
    m.LockParameterEditing = [&] { events.push_back("lock"); };
    m.UnlockParameterEditing = [&] { events.push_back("unlock"); };
    ASSERT_TRUE(m.Open(true));
    Tsignal& wave = audio.slot[SIG_OS];
    wave.seq = WaveRecord("Welle");
    wave.wave = Ramp(1000);
    wave.seq.samples = 1000;
    Tsignal& tone = audio.slot[SIG_FS];
    tone.seq = WaveRecord("Ton");
    tone.seq.typ = TYP_TONE;
    // At the 21930 samples per second used elsewhere, 2193 samples make 100 ms.
    tone.seq.samples = 2193;  // 100 ms
    tone.seq.amplitude[0] = 50;
    tone.seq.frequency[0] = 880;
    tone.seq.matrix[0] = tone.seq.matrix[1] = 1;
    ASSERT_TRUE(m.TransmitSlot(wave));
    ASSERT_TRUE(m.TransmitSlot(tone));
    // TransmitSlot fills the tone slot's wave with the samples it synthesized, and those are the
    // samples stored on the unit.
    const std::vector<int16_t> synthesized = tone.wave;
    EXPECT_EQ(events, (std::vector<std::string>{"lock", "unlock", "lock", "unlock"}));

    // Fresh slots, as a later opening of the window has them.
    Taudio_data back;
    // Open reads the descriptors only. Samples arrive later through LoadSlotSamples, which is why
    // samples_loaded starts out false.
    Tseq_manager reader(*px, *plus, back, work);
    ASSERT_TRUE(reader.Open(true));
    ASSERT_TRUE(back.slot[SIG_OS].Present());
    EXPECT_FALSE(back.slot[SIG_OS].samples_loaded);
    EXPECT_EQ(back.slot[SIG_OS].seq.name, "Welle");
    EXPECT_FALSE(back.slot[SIG_QT].Present());
    for (int slot : {SIG_OS, SIG_FS}) {
        ASSERT_TRUE(reader.LoadSlotSamples(back.slot[static_cast<size_t>(slot)]));
        EXPECT_TRUE(back.slot[static_cast<size_t>(slot)].samples_loaded);
    }
    EXPECT_EQ(back.slot[SIG_OS].wave, Ramp(1000));
    EXPECT_EQ(back.slot[SIG_FS].wave, synthesized);
    // The tone comes back as its stored samples while the descriptor still keeps its type and
    // first frequency.
    EXPECT_EQ(back.slot[SIG_FS].seq.typ, TYP_TONE);
    EXPECT_EQ(back.slot[SIG_FS].seq.frequency[0], 880);
}

TEST_F(Gen1, ChangeCutsTheNameAndCommitsDeleteClearsTheSlot) {
    Start(1);
    Taudio_data audio;
    Tseq_manager m(*px, *plus, audio, work);
    ASSERT_TRUE(m.Open(true));
    Tsignal& s = audio.slot[SIG_SS];
    s.seq = WaveRecord("Sonder");
    s.wave = Ramp(100);
    s.seq.samples = 100;
    ASSERT_TRUE(m.TransmitSlot(s));
    ASSERT_TRUE(m.ChangeSlot(SIG_SS, "Ein sehr langer Signalname", 321, 25));
    // The name is cut to its first 19 characters.
    EXPECT_EQ(s.seq.name, "Ein sehr langer Sig");
    EXPECT_EQ(s.seq.pause, 321);
    EXPECT_EQ(s.seq.gain, 25);
    json dump = Stop();
    const json& d = dump["dsp"]["signals"][SIG_SS];
    EXPECT_EQ(d["name"], "Ein sehr langer Sig");
    EXPECT_EQ(d["pause"], 321);
    EXPECT_EQ(d["gain"], 25);
    EXPECT_EQ(d["samples"], 100) << "the samples stay";
    EXPECT_EQ(dump["commits"], 1) << "the controller commits the change";

    sim.reset();
    const std::string state = home.Home() + "/after.json";
    // The dump goes through a file and is parsed back, so the delete runs on a unit restarted from
    // the saved state.
    std::ofstream(state) << dump.dump();
    Start(1, json::parse(std::ifstream(state)));
    ASSERT_TRUE(m.Open(true));
    ASSERT_TRUE(audio.slot[SIG_SS].Present());
    ASSERT_TRUE(m.DeleteSlot(SIG_SS));
    EXPECT_FALSE(audio.slot[SIG_SS].Present());
    dump = Stop();
    EXPECT_EQ(Received(dump, "bin:34"), 1u) << "a running simulation stops first";
    EXPECT_EQ(dump["dsp"]["signals"][SIG_SS]["present"], 0);
}

// The line drops every 9th answer and spoils every 13th: table and samples are
// still read completely and correctly.
TEST_F(Gen1, LossyLineStillReadsTableAndSamples) {
    json signals = json::array();
    for (int i = 0; i < 5; ++i) signals.push_back(json::object());
    signals[3] = {{"name", "Sonder"}, {"present", 1}, {"address", 100 * SECTOR}, {"samples", 1001},
                  {"wave", Ramp(1001)}};
    // Three table reads and one long sample read run over the faulty line. 1001 samples end in a
    // partial block, so that case is read as well.
    Start(1, {{"dsp", {{"signals", signals}}}}, {"--drop-every", "9", "--corrupt-every", "13"});
    for (int round = 0; round < 3; ++round) {
        ASSERT_TRUE(Flash().ReadTable()) << round;
        EXPECT_EQ(Flash().table[3].name, "Sonder");
        EXPECT_EQ(Flash().table[3].samples, 1001u);
    }
    std::vector<int16_t> read;
    ASSERT_TRUE(Flash().ReadSamples(100 * SECTOR, 1001, read));
    EXPECT_EQ(read, Ramp(1001));
    const json dump = Stop();
    // These counters show that faults were actually injected, so the successful reads above were
    // not made on a clean line.
    EXPECT_GT(dump["counters"]["dropped"].get<uint64_t>(), 0u);
    EXPECT_GT(dump["counters"]["corrupted"].get<uint64_t>(), 0u);
}
