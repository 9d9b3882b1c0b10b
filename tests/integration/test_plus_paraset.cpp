// Parameter sets of the PX710-PLUS against the simulated unit over a
// pseudo-terminal: the parameter part saved and loaded with its file bytes
// checked, the questions and refusals that come before anything changes, and
// the switched-output state around reads and writes.
#include <cmath>
#include <filesystem>

#include "signal_sim.h"
#include "audio/u_descriptor.h"
#include "shell/u_access.h"
#include "shell/u_inifile.h"

using nlohmann::json;

namespace {

using Bytes = std::vector<uint8_t>;

// Byte lengths of stored blocks 1 to 15, in order. StoredBlocks fills each block to exactly this
// length, and the save test compares that many bytes of each checked block against the saved
// image.
const size_t LENGTHS[15] = {56, 56, 56, 56, 56, 56, 20, 18, 20, 20, 18, 62, 16, 36, 24};

// Stored blocks 1..15 of a unit: a pattern per block at the standard lengths,
// with speaker code 0 (no switched output) in the signal blocks.
json StoredBlocks(uint8_t seed) {
    json blocks = json::array();
    for (size_t n = 0; n < 15; ++n) {
        Bytes b(LENGTHS[n]);
        // Each byte is seed + 29·block + 11·byte, cut to 8 bits, so every block differs from its
        // neighbours. For example, with seed 5, block 15 (n = 14) at byte 23 gives 5 + 406 + 253 =
        // 664, which is stored as 152.
        for (size_t i = 0; i < b.size(); ++i) b[i] = static_cast<uint8_t>(seed + 29 * n + 11 * i);
        // Word numbers are 1-based and each word is two bytes, low byte first. Word PW_SPEAKER
        // therefore occupies bytes 2·(PW_SPEAKER−1) and the byte after it in blocks 1, 3, 4 and 5.
        if (n == 0 || n == 2 || n == 3 || n == 4) b[2 * (PW_SPEAKER - 1)] = b[2 * (PW_SPEAKER - 1) + 1] = 0;
        // Word 18 of the general block 0: the ranges are common.
        if (n == 13) b[2 * (PW_VOLTAGES - 1)] = b[2 * (PW_VOLTAGES - 1) + 1] = 0;
        blocks.push_back(b);
    }
    return blocks;
}

// Starting state handed to the simulator: only DSP 1's stored parameter blocks, seeded so that two
// seeds give different units.
json Unit(uint8_t seed) { return {{"dsp1", {{"parameterBlocks", {{"stored", StoredBlocks(seed)}}}}}}; }

Bytes ReadBytes(const std::string& path) {
    std::string s;
    // An unreadable or missing file yields an empty vector, so it compares equal to an empty
    // expectation rather than failing here.
    if (!ReadWholeFile(path, s)) return {};
    return Bytes(s.begin(), s.end());
}

void WriteBytes(const std::string& path, const Bytes& b) {
    // Truncating replaces any earlier content completely, so a planted file holds exactly the
    // given bytes, even when that is none.
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

struct PlusParaSet : SignalSim {
    // Paths live under the fixture's temporary home, so every test writes its files in its own
    // directory.
    std::string File(const std::string& name) const { return home.Home() + "/" + name; }

    // A parameter-only set whose image is this unit's image with a changed
    // word, saved as a given program release.
    std::string MakeSet(const std::string& name, const Tprogram_version& version, uint8_t extended = 0,
                        bool individualRanges = false) {
        // The set starts from the unit's current blocks, so callers must read the parameters
        // first, as the load tests do. Word 3 of the general block then becomes 1234, the one
        // change the tests look for on the unit.
        Tpara_plus image{plus->dsp1};
        image.Blocks = plus->para.Blocks;
        image.SetStandardLengths();
        image.SetValue(PB_GENERAL, 3, 1234);
        // Six stored ranges make the image carry individual voltage ranges; the range tests load
        // such a file to check that it is refused or accepted.
        if (individualRanges) image.StoreVoltageRanges({1, 2, 3, 4, 1, 2});
        Tpara_set set;
        // EXPECT is used here instead of ASSERT, because ASSERT only works in functions returning
        // void and this helper returns the path.
        EXPECT_TRUE(set.BeginRecord(PARA_REC_BLOCKS, 0));
        EXPECT_TRUE(set.WriteData(image.Blocks));
        // A nonzero extended argument marks the trailer as written by a login with voltage
        // editing. The version lets a test write a file of another release.
        EXPECT_TRUE(set.SaveToFile(File(name), extended != 0, nullptr, version));
        return File(name);
    }

    // Matches a substring of any recorded message under any caption, for texts that carry details
    // or run on past the part checked.
    bool SaidText(const std::string& text) const {
        for (const RecordedMessage& m : dialog.Messages())
            if (m.text.find(text) != std::string::npos) return true;
        return false;
    }

    // Counts the binary frames with this command number that the simulator received, as recorded
    // under the key "bin:<number>".
    uint64_t Sent(const json& dump, int cmd) { return Received(dump, "bin:" + std::to_string(cmd)); }

    // Each test starts with a login without voltage editing and leaves it so.
    struct NoVoltageEditing {
        // The constructor runs as the fixture is built, before each test body. The destructor
        // resets the flag again, so a test that turns it on does not pass it to the next test.
        NoVoltageEditing() { Access().VoltageEditing = false; }
        ~NoVoltageEditing() { Access().VoltageEditing = false; }
    } login;
};

}  // namespace

TEST_F(PlusParaSet, ParametersSavedHoldTheImageAndTheTrailerAndAreNotRewrittenUnchanged) {
    Start(2, Unit(5));
    const std::string path = File("unit.px710p");
    ASSERT_TRUE(plus->SaveParameterSetTo(path, PARA_WHAT_PARAMS, false));
    EXPECT_TRUE(dialog.Said("Parametersatz wurde erfolgreich gespeichert", "Information"));

    const Bytes file = ReadBytes(path);
    // This check relies on having saved parameters only; saving signals as well would add records
    // and change the size.
    ASSERT_EQ(file.size(), 5123u) << "records 3 and 5 only";
    Tpara_set set;
    ASSERT_TRUE(set.LoadFromFile(path));
    Bytes image;
    ASSERT_TRUE(set.ReadRecord(PARA_REC_BLOCKS, 0, PLUS_IMAGE_SIZE, image));
    EXPECT_TRUE(std::equal(image.begin(), image.end(), plus->para.Blocks.begin()));
    const json stored = StoredBlocks(5);
    for (int b : {1, 2, 3, 12, 13, 14, 15}) {
        SCOPED_TRACE(b);
        const Bytes want = stored[static_cast<size_t>(b - 1)].get<Bytes>();
        // Block b starts (b−1)·PLUS_BLOCK_SIZE bytes into the image, and its words start 2 bytes
        // further on. Block 3, for example, begins at 2·PLUS_BLOCK_SIZE + 2.
        const size_t at = static_cast<size_t>(b - 1) * PLUS_BLOCK_SIZE + 2;
        Bytes got(image.begin() + static_cast<long>(at), image.begin() + static_cast<long>(at + want.size()));
        // The two switched-output words may differ from the stored block, so they are copied from
        // the expectation and only the other words are compared. The commas join all four
        // assignments into one statement under the if; a semicolon in their place would take the
        // later ones out of it.
        if (b == PB_OUTPUTS) got[2 * (PW_SWITCHED_INTERNAL - 1)] = want[2 * (PW_SWITCHED_INTERNAL - 1)],
                             got[2 * (PW_SWITCHED_INTERNAL - 1) + 1] = want[2 * (PW_SWITCHED_INTERNAL - 1) + 1],
                             got[2 * (PW_SWITCHED_SIDEWALK - 1)] = want[2 * (PW_SWITCHED_SIDEWALK - 1)],
                             got[2 * (PW_SWITCHED_SIDEWALK - 1) + 1] = want[2 * (PW_SWITCHED_SIDEWALK - 1) + 1];
        EXPECT_EQ(got, want);
    }
    EXPECT_EQ(plus->para.GetValue(PB_OUTPUTS, PW_SWITCHED_INTERNAL), 0) << "no signal on the switched output";
    EXPECT_TRUE(set.Trailer().valid);
    EXPECT_EQ(set.Trailer().release, ProgramVersion().release);

    // The same set saved again leaves the file as it was.
    const auto before = std::filesystem::last_write_time(path);
    // Moving the time back an hour makes any rewrite show up, even one within the file system's
    // clock resolution.
    std::filesystem::last_write_time(path, before - std::chrono::hours(1));
    const auto aged = std::filesystem::last_write_time(path);
    ASSERT_TRUE(plus->SaveParameterSetTo(path, PARA_WHAT_PARAMS, false));
    EXPECT_EQ(std::filesystem::last_write_time(path), aged);
    EXPECT_EQ(ReadBytes(path), file);
}

TEST_F(PlusParaSet, AFailedSaveKeepsThePreviousFileAndSaysSo) {
    Start(2, Unit(5));
    const std::string path = File("keep.px710p");
    // A previous file of three bytes must still be there after the failed save.
    WriteBytes(path, {1, 2, 3});
    // Killing the simulator makes reading the unit fail before anything is written.
    sim->Kill();
    EXPECT_FALSE(plus->SaveParameterSetTo(path, PARA_WHAT_PARAMS, false));
    EXPECT_TRUE(dialog.Said("Fehler beim Speichern des Parametersatzes !", "Fehler"));
    EXPECT_FALSE(dialog.Said("Parametersatz wurde erfolgreich gespeichert", "Information"));
    EXPECT_EQ(ReadBytes(path), (Bytes{1, 2, 3}));
}

TEST_F(PlusParaSet, IndividualVoltageRangesAreSavedOnlyByAVoltageEditingLogin) {
    Start(2, Unit(5));
    plus->para.StoreVoltageRanges({1, 2, 3, 4, 1, 2});
    ASSERT_TRUE(plus->para.IndividualVoltageRanges());
    // Offline: the image as it is, no read from the unit.
    const std::string path = File("volt.px710p");
    // The third argument is the offline switch. Without voltage editing the save is refused and no
    // file is created.
    EXPECT_FALSE(plus->SaveParameterSetTo(path, PARA_WHAT_PARAMS, true));
    EXPECT_TRUE(dialog.Said("individuelle Spannungseinstellungen können in diesem Modus nicht abgespeichert werden!",
                            "Fehler"));
    EXPECT_FALSE(std::filesystem::exists(path));

    Access().VoltageEditing = true;
    ASSERT_TRUE(plus->SaveParameterSetTo(path, PARA_WHAT_PARAMS, true));
    Tpara_set set;
    ASSERT_TRUE(set.LoadFromFile(path));
    // The extended trailer flag records that a voltage-editing login saved the file, and that flag
    // later lets it load without such a login.
    EXPECT_EQ(set.Trailer().extended, 1);
}

TEST_F(PlusParaSet, ALoadedSetReachesTheUnitsStoreAndTheSameSetAgainSendsNothing) {
    Start(2, Unit(5));
    // Reading first fills plus->para, which MakeSet copies.
    ASSERT_TRUE(plus->ReadParameters());
    const std::string path = MakeSet("new.px710p", ProgramVersion());
    ASSERT_TRUE(plus->LoadParameterSetFrom(path, PARA_WHAT_PARAMS, false));
    EXPECT_TRUE(dialog.Said("Bestehende Parameter werden überschrieben! Fortsetzen?", "Frage"));
    EXPECT_TRUE(dialog.Said("Parametersatz wurde erfolgreich transferiert", "Information"));
    EXPECT_EQ(plus->para.GetValue(PB_GENERAL, 3), 1234);
    ASSERT_TRUE(plus->LoadParameterSetFrom(path, PARA_WHAT_PARAMS, false));
    const json dump = Stop();
    // Both loads succeed, but only the first stores the blocks on the unit.
    EXPECT_EQ(Sent(dump, CMD_STORE_PARA_BLOCKS), 1u) << "the second load found the unit holding the set";
    const Bytes general = dump["dsp1"]["parameterBlocks"]["stored"][PB_GENERAL - 1].get<Bytes>();
    // Word 3 lies at bytes 4 and 5, low byte first: 1234 is 0x04D2, so the bytes are 0xD2 and
    // 0x04.
    EXPECT_EQ(general[4] | (general[5] << 8), 1234);
    // Both output-lock changes of each load reached the unit.
    EXPECT_GE(Sent(dump, 56), 4u);
}

TEST_F(PlusParaSet, QuestionsAnsweredNoAndUnfitFilesChangeNothing) {
    Start(2, Unit(5));
    ASSERT_TRUE(plus->ReadParameters());
    // This snapshot is the state each refused case must leave the image in.
    const Tplus_image before = plus->para.Blocks;
    const std::string good = MakeSet("good.px710p", ProgramVersion());
    const std::string beta = MakeSet("beta.px710p", {4, 99, 54});
    const std::string garbage = File("garbage.px710p");
    WriteBytes(garbage, {'h', 'e', 'l', 'l', 'o', '\n'});
    const std::string empty = File("empty.px710p");
    WriteBytes(empty, {});
    // A table that promises a release signal whose samples the file lacks.
    const std::string damaged = File("damaged.px710p");
    {
        Tpara_set set;
        Tdesc2_fields f;
        f.id = 9;
        f.type = 1;
        f.active = 1;
        f.samples = 10;
        f.name = "Freigabe";
        // The table is zero-filled, and only entry 0 receives the encoded descriptor.
        std::vector<uint8_t> table(PARA_SEQ_TABLE_BYTES, 0);
        const Tdesc2 d = EncodeDesc2(f);
        std::copy(d.begin(), d.end(), table.begin());
        ASSERT_TRUE(set.BeginRecord(PARA_REC_SEQ_TABLE, 0) && set.WriteData(table));
        ASSERT_TRUE(set.SaveToFile(damaged, false));
    }
    // The content does not matter; the case expects the refusal message for PXG files.
    const std::string pxg = File("old.pxg");
    WriteBytes(pxg, {'[', 'x', ']', '\n'});

    struct Case {
        std::string file;
        int what;
        std::vector<int> answers;
        std::string said;
    };
    const Case cases[] = {
        {good, PARA_WHAT_PARAMS, {IDNO}, "Bestehende Parameter werden überschrieben! Fortsetzen?"},
        {beta, PARA_WHAT_PARAMS, {IDYES, IDNO}, "Betaversion"},
        {garbage, PARA_WHAT_PARAMS, {}, "kein gültiger Parametersatz"},
        {empty, PARA_WHAT_ALL, {}, "kein gültiger Parametersatz"},
        {good, PARA_WHAT_ALL, {}, "Die Datei enthält keine Sequenzen!"},
        {good, PARA_WHAT_SIGNALS, {}, "Die Datei enthält keine Sequenzen!"},
        {damaged, PARA_WHAT_SIGNALS, {}, "Der Signalteil der Datei ist beschädigt! (entry 0 (ID 9): no samples record)"},
        {pxg, PARA_WHAT_PARAMS, {}, "PXG-Dateien können von dieser Version noch nicht geladen werden!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file + " what " + std::to_string(c.what));
        // Answers are queued before the load and used in order. The beta file gets yes to its
        // first question and no to the next.
        for (int a : c.answers) dialog.Answer(a);
        EXPECT_FALSE(plus->LoadParameterSetFrom(c.file, c.what, false));
        EXPECT_TRUE(SaidText(c.said));
        EXPECT_FALSE(SaidText("erfolgreich transferiert"));
        // Each case is checked against the same snapshot, so one case changing the image would
        // also show up in the cases after it.
        EXPECT_EQ(plus->para.Blocks, before);
    }
    const json dump = Stop();
    // Across all cases there is no block write, no output-lock change (56) and no sequence-table
    // clear (45).
    EXPECT_EQ(Sent(dump, CMD_WRITE_PARA_BLOCK), 0u);
    EXPECT_EQ(Sent(dump, 56), 0u);
    EXPECT_EQ(Sent(dump, 45), 0u);
}

TEST_F(PlusParaSet, IndividualRangesInAFileNeedTheLoginOrTheSavingLogin) {
    Start(2, Unit(5));
    ASSERT_TRUE(plus->ReadParameters());
    const std::string plain = MakeSet("plain.px710p", ProgramVersion(), 0, true);
    // The plain file carries individual ranges without the extended flag, so it is refused before
    // any question is asked.
    EXPECT_FALSE(plus->LoadParameterSetFrom(plain, PARA_WHAT_PARAMS, false));
    EXPECT_TRUE(dialog.Said("individuelle Spannungseinstellungen können in diesem Modus nicht geladen werden!", "Fehler"));
    EXPECT_FALSE(SaidText("Fortsetzen?")) << "refused before the question";

    const std::string extended = MakeSet("ext.px710p", ProgramVersion(), 1, true);
    // The extended flag lets the file load even though the current login cannot edit voltages.
    EXPECT_TRUE(plus->LoadParameterSetFrom(extended, PARA_WHAT_PARAMS, false));
    EXPECT_TRUE(plus->para.IndividualVoltageRanges());
}

TEST(PlusFirmwareConflict, TheQuestionComesOnlyFromFirmware40WhenItAsksForANewerRelease) {
    struct Case {
        const char* fw;
        int minBuild;
        uint16_t release;
        bool asked;
    } const cases[] = {
        {"4.0.0", 60, 55, true},
        {"4.2.17", 60, 60, false},
        {"4.2.17", 60, 61, false},
        {"3.9.5", 60, 55, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.fw) + " release " + std::to_string(c.release));
        TempHome home;
        // Each case runs its own simulator with its own firmware release and minimum build,
        // independent of the fixture's.
        SimProcess sim({"--gen", "2", "--fw", c.fw, "--min-build", std::to_string(c.minBuild)}, 4, home.Home());
        ASSERT_TRUE(sim.Started());
        Tpx710 px;
        Tpx710_plus plus(px.proto);
        ASSERT_TRUE(px.Connect(4, 0, true));
        ASSERT_TRUE(plus.dsp1.Identify());
        // Both answers are tried on one connection. A new dialog for each answer makes the message
        // count apply to that answer alone.
        for (int answer : {IDNO, IDYES}) {
            ScriptedDialog dialog;
            dialog.Answer(answer);
            Tpara_trailer t;
            t.valid = true;
            t.release = c.release;
            // A conflict is reported only when the question is asked and answered no. Here that
            // means firmware 4.0.0 with a set of release 55 against minimum build 60.
            EXPECT_EQ(plus.CheckFirmwareConflict(t), c.asked && answer == IDNO);
            EXPECT_EQ(dialog.Messages().size(), c.asked ? 1u : 0u);
        }
        px.Disconnect();
    }
}

TEST_F(PlusParaSet, TheSwitchQueryIsAskedOncePerConnectionWhenTheSwitchedOutputIsUsed) {
    json unit = Unit(5);
    // The release signal goes to the switched output.
    unit["dsp1"]["parameterBlocks"]["stored"][0][2 * (PW_SPEAKER - 1)] = 1;
    Start(2, unit);
    int asked = 0;
    plus->askSwitch = [&](int) {
        ++asked;
        // The answer "switch down, sidewalk" ends up at 443 and 444 as 1 in both switched-output
        // words.
        return Tswitch_answer{.switchUp = false, .sidewalk = true};
    };
    ASSERT_TRUE(plus->ReadParameters());
    // The second read on the same connection must not ask again.
    ASSERT_TRUE(plus->ReadParameters());
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(plus->para.GetValue(PB_OUTPUTS, PW_SWITCHED_INTERNAL), 1);
    EXPECT_EQ(plus->para.GetValue(PB_OUTPUTS, PW_SWITCHED_SIDEWALK), 1);

    // After the reset, the next read asks again, just as after a new connection.
    plus->ResetSwitchState();  // the link was lost
    ASSERT_TRUE(plus->ReadParameters());
    EXPECT_EQ(asked, 2);
}

TEST_F(PlusParaSet, TheWiringHintComesWhenTheSwitchedOutputStateChanges) {
    Start(2, Unit(5));
    ASSERT_TRUE(plus->ReadParameters());
    struct Case {
        int internal, sidewalk;
        uint8_t hw;
        const char* hint;  // nullptr: none
    } const cases[] = {
        {1, 0, 23, "Schalterstellung S1: unten; Adern 19 und 20 nicht anklemmen"},
        {1, 0, 23, nullptr},  // nothing changed since
        {0, 1, 15, "Schalterstellung S1: oben; Adern 19 und 20 anklemmen"},
        {1, 0, 15, "Schalterstellung S1: unten"},
        {0, 0, 15, nullptr},
    };
    // The cases build on one another: a hint appears only when the written state differs from the
    // previous case's, and the second case repeats the first.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.internal) + "/" + std::to_string(c.sidewalk));
        // A dialog created for each case records only the messages of that case's write.
        ScriptedDialog local;
        plus->HwVersion = c.hw;
        plus->para.SetValue(PB_OUTPUTS, PW_SWITCHED_INTERNAL, static_cast<int16_t>(c.internal));
        plus->para.SetValue(PB_OUTPUTS, PW_SWITCHED_SIDEWALK, static_cast<int16_t>(c.sidewalk));
        ASSERT_TRUE(plus->WriteParameters());
        const auto m = local.Messages();
        if (c.hint) {
            ASSERT_EQ(m.size(), 1u);
            EXPECT_EQ(m[0].text, c.hint);
            EXPECT_EQ(m[0].caption, "Hinweis");
        } else {
            EXPECT_TRUE(m.empty());
        }
    }
}

// Online and offline work on the same files: a set read from the unit, loaded
// offline and saved offline again keeps its parameter record byte for byte and
// its signals (at the unit's rate, with the offline sequence IDs).
TEST_F(PlusParaSet, ASetFromTheUnitLoadedAndSavedOfflineKeepsItsParametersAndSignals) {
    json unit = Unit(5);
    std::vector<int> wave(2344);
    // This is a 440 Hz sine of amplitude 8000 at the second-generation rate; 2344 samples give a
    // waveform that can be checked by shape.
    for (size_t i = 0; i < wave.size(); ++i) wave[i] = static_cast<int>(std::lround(8000 * std::sin(2 * M_PI * 440.0 * double(i) / RATE_GEN2)));
    unit["dsp1"]["signals"] = json::array({json{{"index", 0}, {"id", 9}, {"type", 1}, {"active", 1}, {"gain", -20},
                                                {"samples", wave.size()}, {"pause", 2344}, {"name", "Freigabe"},
                                                {"wave", wave}}});
    Start(2, unit);
    const std::string online = File("online.px710p"), offline = File("offline.px710p");
    ASSERT_TRUE(plus->SaveParameterSetTo(online, PARA_WHAT_ALL, false));
    // The unit is stopped, so the load below reads only the file.
    Stop();

    Taudio_data slots;
    Tpx710 px2;
    Tpx710_plus other(px2.proto);
    other.audio = &slots;
    // The offline load goes into a fresh instance whose audio slots receive the signals.
    ASSERT_TRUE(other.LoadParameterSetFrom(online, PARA_WHAT_ALL, true));
    ASSERT_TRUE(slots.slot[SIG_FS].Present());
    EXPECT_EQ(slots.slot[SIG_FS].seq.name, "Freigabe");
    EXPECT_EQ(slots.slot[SIG_FS].seq.gain, 18) << "-2 dB";
    EXPECT_EQ(slots.slot[SIG_FS].seq.pause, 100);
    ASSERT_TRUE(other.SaveParameterSetTo(offline, PARA_WHAT_ALL, true));

    Tpara_set a, b;
    ASSERT_TRUE(a.LoadFromFile(online));
    ASSERT_TRUE(b.LoadFromFile(offline));
    Bytes pa, pb;
    ASSERT_TRUE(a.ReadRecord(PARA_REC_BLOCKS, 0, PLUS_IMAGE_SIZE, pa));
    ASSERT_TRUE(b.ReadRecord(PARA_REC_BLOCKS, 0, PLUS_IMAGE_SIZE, pb));
    // The parameter record must survive unchanged byte for byte, even though the offline save is
    // built from the offline image.
    EXPECT_EQ(pa, pb);
    std::vector<int16_t> sa, sb;
    ASSERT_TRUE(a.ReadSamples(9, sa));
    // Offline, the signal is stored under the ID from OfflineSequenceId, not the unit's ID 9.
    ASSERT_TRUE(b.ReadSamples(OfflineSequenceId(SIG_FS), sb));
    EXPECT_EQ(sa.size(), wave.size());
    // Through the offline rate and back: the same length within a sample, the same shape.
    ASSERT_NEAR(static_cast<double>(sb.size()), static_cast<double>(sa.size()), 1.0);
    double diff = 0;
    // Only indices 100 to 1999 are compared, leaving out the edges; both sequences are longer than
    // this range. A limit of 200 is 2.5 % of the amplitude.
    for (size_t i = 100; i < 2000; ++i) diff = std::max(diff, std::abs(double(sa[i]) - double(sb[i])));
    EXPECT_LT(diff, 200) << "the signal came back distorted";
}

// Another master holds the outputs: the load sends no block and no signal,
// and says that the transfer failed.
TEST_F(PlusParaSet, ALoadWhileAnotherMasterHoldsTheOutputsFailsAndSendsNothing) {
    json unit = Unit(5);
    // One of the six output-lock entries is held by another master.
    unit["dsp1"]["foreignLock"] = {0, 1, 0, 0, 0, 0};
    Start(2, unit);
    const std::string path = MakeSet("locked.px710p", ProgramVersion());
    EXPECT_FALSE(plus->LoadParameterSetFrom(path, PARA_WHAT_PARAMS, false));
    EXPECT_TRUE(dialog.Said("Fehler beim Transfer des Parametersatzes !", "Fehler"));
    const json dump = Stop();
    // Nothing was written or stored, so the unit keeps its blocks.
    EXPECT_EQ(Sent(dump, CMD_WRITE_PARA_BLOCK), 0u);
    EXPECT_EQ(Sent(dump, CMD_STORE_PARA_BLOCKS), 0u);
}
