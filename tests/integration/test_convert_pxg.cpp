// A first-generation configuration file on a simulated PX710-PLUS: loaded as
// a parameter set through the session's conversion it reaches the unit's
// parameter store and signal memory; the command line converts it offline
// and refuses files that are no configuration file.
#include <gtest/gtest.h>

#include <filesystem>

#include <nlohmann/json.hpp>

#include "cli_run.h"
#include "sim_fixture.h"
#include "test_support.h"
#include "audio/u_sigfile.h"
#include "config/u_pxg.h"
#include "plus/u_para_set.h"
#include "plus/u_px710_plus.h"
#include "session/u_device_session.h"
#include "shell/u_inifile.h"

using nlohmann::json;

namespace {

// The port number every simulator in this file registers under and every session and command line
// here connects to.
constexpr int COM = 7;

// Parameters (release signal run time 5 s, minimum level 40 dB) and a
// release signal of 2193 samples (100 ms) with a pause of 250 ms.
std::string ConfigurationText() {
    Taudio_data audio;
    Tsignal& s = audio.slot[0];
    s.seq.present = 1;
    s.seq.name = "Freigabe alt";
    s.seq.typ = TYP_WAVE;
    // The sample count given here must match the number of values pushed into the wave below: 2193
    // each.
    s.seq.samples = 2193;
    s.seq.pause = 250;
    s.seq.gain = 20;
    // The values run from -2000 to 1999, so they fit in int16_t. For example, i = 100 gives 3700 %
    // 4000 - 2000 = 1700.
    for (int i = 0; i < 2193; ++i) s.wave.push_back(static_cast<int16_t>((i * 37) % 4000 - 2000));
    Tcontainer c;
    // EXPECT rather than ASSERT, because gtest's ASSERT macros return from the function and only
    // work in functions returning void.
    EXPECT_TRUE(BuildSeqContainer(audio, c));
    const std::string seq = c.Text();
    // Two records of nine comma-separated fields, each ending in CRLF. The 40 of the first record
    // is stored by the unit as 400 in block 1, word 10, and the 5 of the second record as block 1,
    // word 14.
    const std::string params = "1,4,15,40,0,0,0,0,0,\r\n101,7,15,5,0,0,0,0,0,\r\n";
    Tpxg_trailer t;
    t.program = "4.21.54.0";
    t.fw_main = "01.25.60";
    return AssemblePxg(&params, &seq, t);
}

// Each test gets a fresh TempHome, and File names a path inside it.
struct ConvertPxg : ::testing::Test {
    TempHome home;
    std::string File(const std::string& name) const { return home.Home() + "/" + name; }

    // Used for commands that need no unit; the last test, which writes to the simulator, calls
    // RunCli itself with true.
    CliResult Run(const std::string& args) const { return RunCli(home.Home(), args, false); }
};

// Block and index are both 1-based, and each word is two bytes, low byte first. For example, block
// 1, index 14 reads bytes 26 and 27 of the first stored block, and [5, 0] gives 5. The cast makes
// words above 0x7FFF come out negative, and at() throws if the dump is too short.
int16_t StoredWord(const json& dump, int block, int index) {
    const auto bytes = dump["dsp1"]["parameterBlocks"]["stored"][static_cast<size_t>(block - 1)].get<std::vector<int>>();
    const size_t at = 2 * static_cast<size_t>(index - 1);
    return static_cast<int16_t>(bytes.at(at) | (bytes.at(at + 1) << 8));
}

}  // namespace

TEST_F(ConvertPxg, AConfigurationFileLoadedIntoTheSessionReachesTheUnit) {
    const std::string pxg = File("old.pxg");
    ASSERT_TRUE(WriteFileAtomic(pxg, ConfigurationText()));
    SimProcess sim({"--gen", "2"}, COM, home.Home());
    ASSERT_TRUE(sim.Started());
    // Declared before the session, so it records every message shown during the load and is still
    // there to be read after the session is gone.
    ScriptedDialog dialog;
    {
        // The session lives in its own scope so that it and its port are released before the
        // simulator is stopped and dumped.
        Tdevice_session s;
        Tpx710_plus& plus = s.Plus();
        ASSERT_TRUE(plus.LoadDefaultBlocks());
        ASSERT_TRUE(s.Px().Connect(COM, 0, true));
        ASSERT_TRUE(s.Px().dsp.Identify());
        ASSERT_TRUE(plus.dsp1.Identify());
        // With no polling job running, the test itself marks the first signal processor present.
        plus.dsp1.Present = true;
        ASSERT_TRUE(plus.LoadParameterSetFrom(pxg, PARA_WHAT_ALL, false));
        s.Px().Disconnect();
    }
    bool asked = false, done = false;
    // Both the warning before the data are deleted and the success message must have been shown;
    // the order is not checked.
    for (const RecordedMessage& m : dialog.Messages()) {
        asked |= m.text == "Es werden alle bestehende Sequenzen und alle Parameter gelöscht! Fortsetzen?";
        done |= m.text == "Parametersatz wurde erfolgreich transferiert";
    }
    EXPECT_TRUE(asked);
    EXPECT_TRUE(done);
    // The load converts the file into a set in the data folder before transferring it.
    EXPECT_TRUE(std::filesystem::exists(home.DataFolder() + "temp.px710p")) << "the converted set in the data folder";
    const json dump = sim.StopAndDump();
    EXPECT_EQ(StoredWord(dump, 1, 14), 5) << "run time from the controller";
    EXPECT_EQ(StoredWord(dump, 1, 10), 400) << "minimum level from the DSP board";
    EXPECT_EQ(StoredWord(dump, 14, 17), 1);
    const json& signals = dump["dsp1"]["signals"];
    ASSERT_EQ(signals.size(), 1u) << signals.dump();
    EXPECT_EQ(signals[0]["id"].get<int>(), 9);
    EXPECT_EQ(signals[0]["type"].get<int>(), 1);
    // The sample count and pause are checked as they arrive at the unit, not as written: 2193
    // samples become 2344, and 250 ms become 5859.
    EXPECT_EQ(signals[0]["samples"].get<int>(), 2344);
    EXPECT_EQ(signals[0]["pause"].get<int>(), 5859);
    EXPECT_EQ(signals[0]["wave"].size(), 2344u);
}

TEST_F(ConvertPxg, TheCommandLineConvertsOfflineAndRefusesOtherFiles) {
    const std::string pxg = File("old.pxg"), out = File("new.px710p");
    ASSERT_TRUE(WriteFileAtomic(pxg, ConfigurationText()));
    CliResult r = Run("convert " + pxg + " " + out);
    ASSERT_EQ(r.code, 0) << r.out;
    Tpara_set set;
    ASSERT_TRUE(set.LoadFromFile(out));
    uint32_t n = 0;
    // FindRecord and FindSamples each report the size of what they found through n.
    EXPECT_TRUE(set.FindRecord(PARA_REC_BLOCKS, 0, &n));
    EXPECT_EQ(n, 5100u);
    EXPECT_TRUE(set.FindSamples(9, &n));
    // Two bytes per 16-bit sample: 2 × 2344 = 4688.
    EXPECT_EQ(n, 2u * 2344);
    r = Run("plus show " + out);
    ASSERT_EQ(r.code, 0) << r.out;
    EXPECT_NE(r.out.find("\"Freigabe alt\"\t2344 samples"), std::string::npos) << r.out;

    const std::string garbage = File("garbage.pxg");
    ASSERT_TRUE(WriteFileAtomic(garbage, "kein Inhalt\n"));
    // The converted set is read once, so that each refused conversion below can be compared
    // against it.
    std::string before;
    ASSERT_TRUE(ReadWholeFile(out, before));
    // Three refusals: a text that is no configuration, a converted set used as the input, and a
    // file that does not exist. Each must end with code 1 and leave the destination byte for byte
    // unchanged.
    for (const std::string& in : {garbage, out, File("missing.pxg")}) {
        SCOPED_TRACE(in);
        r = Run("convert " + in + " " + out);
        EXPECT_EQ(r.code, 1) << r.out;
        std::string after;
        ASSERT_TRUE(ReadWholeFile(out, after));
        EXPECT_EQ(after, before) << "the destination stays as it was";
    }
    // A missing destination or missing arguments give code 2, which is kept apart from code 1 for
    // an input that cannot be converted.
    EXPECT_EQ(Run("convert " + pxg).code, 2);
    EXPECT_EQ(Run("convert").code, 2);
}

TEST_F(ConvertPxg, AFileThatCannotBeConvertedOrLacksAPartNeverReachesTheUnit) {
    const std::string garbage = File("garbage.pxg"), paramsOnly = File("params.pxg");
    ASSERT_TRUE(WriteFileAtomic(garbage, "Das ist keine Konfiguration.\r\n"));
    // A parameter record, the [END] marker and a trailer line, but no sequence part.
    ASSERT_TRUE(WriteFileAtomic(paramsOnly, "101,7,15,5,0,0,0,0,0,\r\n[END]\r\nSW_FW_MAIN=01.25.60\r\n"));
    SimProcess sim({"--gen", "2"}, COM, home.Home());
    ASSERT_TRUE(sim.Started());
    // says is matched as a substring of a message. Any message with the caption "Frage" counts as
    // a question.
    struct Case {
        std::string file;
        int what;
        const char* says;
    } const cases[] = {
        {garbage, PARA_WHAT_ALL, "Fehler beim Konvertieren ins neue Format"},
        {paramsOnly, PARA_WHAT_ALL, "Die Datei enthält keine Sequenzen!"},
        {paramsOnly, PARA_WHAT_SIGNALS, "Die Datei enthält keine Sequenzen!"},
    };
    {
        Tdevice_session s;
        Tpx710_plus& plus = s.Plus();
        ASSERT_TRUE(plus.LoadDefaultBlocks());
        ASSERT_TRUE(s.Px().Connect(COM, 0, true));
        ASSERT_TRUE(s.Px().dsp.Identify());
        ASSERT_TRUE(plus.dsp1.Identify());
        plus.dsp1.Present = true;
        for (const Case& c : cases) {
            SCOPED_TRACE(c.file + " " + std::to_string(c.what));
            // A new dialog for each case, so that messages from one case never satisfy the next.
            ScriptedDialog dialog;
            EXPECT_FALSE(plus.LoadParameterSetFrom(c.file, c.what, false));
            bool said = false, asked = false;
            for (const RecordedMessage& m : dialog.Messages()) {
                said |= m.text.find(c.says) != std::string::npos;
                asked |= m.caption == "Frage";
            }
            EXPECT_TRUE(said);
            EXPECT_FALSE(asked) << "refused before any question";
        }
        s.Px().Disconnect();
    }
    const json dump = sim.StopAndDump();
    // The simulator counts each binary command under "bin:<n>"; none of these commands may have
    // arrived even once.
    for (int cmd : {37, 39, 45, 46, 56}) {
        const std::string key = "bin:" + std::to_string(cmd);
        EXPECT_FALSE(dump["received"].contains(key) && dump["received"][key].get<int>() > 0) << key;
    }
}

// The command line writes a configuration file to a PLUS as the window does:
// converted, checked before the login, transferred after the question.
TEST_F(ConvertPxg, PlusWriteOfAConfigurationFileReachesTheUnit) {
    const std::string pxg = File("old.pxg"), garbage = File("garbage.pxg");
    ASSERT_TRUE(WriteFileAtomic(pxg, ConfigurationText()));
    ASSERT_TRUE(WriteFileAtomic(garbage, "no configuration\n"));
    SimProcess sim({"--gen", "2"}, COM, home.Home());
    ASSERT_TRUE(sim.Started());
    const std::string port = "--port " + std::to_string(COM) + " ";
    // A file that cannot be converted stops the command with code 1 and a message, before the
    // valid file is written.
    CliResult r = RunCli(home.Home(), port + "--yes plus write " + garbage, true);
    EXPECT_EQ(r.code, 1) << r.out;
    EXPECT_NE(r.out.find("could not be converted into a parameter set; nothing was changed"), std::string::npos) << r.out;
    r = RunCli(home.Home(), port + "--yes plus write " + pxg, true);
    ASSERT_EQ(r.code, 0) << r.out;
    const json dump = sim.StopAndDump();
    EXPECT_EQ(StoredWord(dump, 1, 14), 5);
    EXPECT_EQ(StoredWord(dump, 1, 10), 400);
    ASSERT_EQ(dump["dsp1"]["signals"].size(), 1u);
    EXPECT_EQ(dump["dsp1"]["signals"][0]["wave"].size(), 2344u);
}
