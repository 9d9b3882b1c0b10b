// ptconsole-cli signals against the simulator of both generations, and
// offline on ".seq" files.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>

#include "cli_run.h"
#include "sim_fixture.h"
#include "test_support.h"
#include "audio/u_sigfile.h"
#include "audio/u_wav_write.h"
#include "shell/u_inifile.h"

using nlohmann::json;

namespace {

// Runs the tool's signals commands against simulators of both generations on port 6, and offline
// on .seq files, checking exit codes, output text and the simulator's final dump. Before each test
// the fixture builds two input files in a fresh data home: a WAV recording and a tone signal file.
// Online tests store these into named slots, download the unit's set into a .seq file and upload
// it again. Offline tests do the same against a .seq file named with --seq. Other tests cover
// refused input, the exit codes for bad usage and for a failed operation, and a download over a
// line that loses and spoils answers.
constexpr int COM = 6;

struct CliSignals : ::testing::Test {
    TempHome home;
    std::string wav = home.Home() + "/klang.wav";
    std::string sig = home.Home() + "/ton.sig";

    CliSignals() {
        // 0.2 s of a 440 Hz square-ish wave at 22050 per second, and a tone signal.
        std::vector<int16_t> s(4410);
        // The level flips every 25 samples, so one period is 50 samples: 22050 / 50 gives 441 Hz.
        // The 4410 samples last 0.2 s.
        for (size_t i = 0; i < s.size(); ++i) s[i] = static_cast<int16_t>((i / 25) % 2 ? 8000 : -8000);
        EXPECT_TRUE(WriteWavFile(wav, s, 22050));
        Tsignal t(2);
        t.seq.name = "Ton";
        t.seq.present = 1;
        t.seq.typ = TYP_TONE;
        t.seq.pause = 950;
        t.seq.gain = 20;
        t.seq.samples = 2193;
        t.seq.amplitude[0] = 60;
        t.seq.frequency[0] = 900;
        t.seq.matrix[0] = t.seq.matrix[1] = 1;
        EXPECT_TRUE(SaveSigFile(t, sig, "01.35.05"));
    }

    CliResult Run(const std::string& args, bool login = true) const { return RunCli(home.Home(), args, login); }

    static std::string Port() { return "--port " + std::to_string(COM) + " "; }
};

bool Contains(const std::string& text, const std::string& what) { return text.find(what) != std::string::npos; }

}  // namespace

TEST_F(CliSignals, SecondGenerationStoreDownloadUpload) {
    SimProcess sim({"--gen", "2"}, COM, home.Home());
    ASSERT_TRUE(sim.Started());
    // A store without a login is refused. The next run adds a login and sets name, pause and gain
    // itself.
    CliResult r = Run(Port() + "signals store FS " + wav, false);
    EXPECT_EQ(r.code, 1) << "storing needs a login\n" << r.out;

    r = Run(Port() + "signals store FS " + wav + " --name Klang --pause 300 --gain -3");
    ASSERT_EQ(r.code, 0) << r.out;
    EXPECT_TRUE(Contains(r.out, "Signal wurde erfolgreich übertragen")) << r.out;
    // The listed 200 matches the recording's 0.2 s in milliseconds: 4410 / 22050.
    EXPECT_TRUE(Contains(r.out, "Freigabe                Klang                 200            300            -3 dB"))
        << r.out;
    r = Run(Port() + "signals store OS " + sig);
    ASSERT_EQ(r.code, 0) << r.out;

    const std::string file = home.Home() + "/alle.seq";
    // The downloaded file holds every slot: FS went to slot 0, OS to slot 2, and slot 1 stayed
    // empty.
    r = Run(Port() + "signals download " + file, false);
    ASSERT_EQ(r.code, 0) << "a PLUS download needs no login\n" << r.out;
    Taudio_data saved;
    ASSERT_TRUE(LoadSeqFile(saved, file));
    EXPECT_EQ(saved.slot[0].seq.name, "Klang");
    EXPECT_EQ(saved.slot[2].seq.name, "Ton");
    EXPECT_FALSE(saved.slot[1].Present());
    EXPECT_FALSE(saved.slot[0].wave.empty());

    r = Run(Port() + "signals upload " + file);
    ASSERT_EQ(r.code, 0) << r.out;
    EXPECT_TRUE(Contains(r.out, "Upload beendet")) << r.out;
    const json dump = sim.StopAndDump();
    // Uploading the set just downloaded leaves the unit with the same two signals, checked by
    // count and by name, and with every output lock released.
    ASSERT_EQ(dump["dsp1"]["signals"].size(), 2u);
    EXPECT_EQ(dump["dsp1"]["outputLock"].get<std::vector<int>>(), std::vector<int>(6, 0));
    std::set<std::string> names;
    for (const json& d : dump["dsp1"]["signals"]) names.insert(d["name"].get<std::string>());
    EXPECT_EQ(names, (std::set<std::string>{"Klang", "Ton"}));
    // The set was the unit's own: loading it back removed and erased nothing.
    EXPECT_EQ(dump["received"].value("bin:26", 0), 0);
    EXPECT_EQ(dump["received"].value("bin:46", 0), 0);
}

TEST_F(CliSignals, FirstGenerationStoreDownloadUpload) {
    SimProcess sim({"--gen", "1"}, COM, home.Home());
    ASSERT_TRUE(sim.Started());
    CliResult r = Run(Port() + "signals store OS " + sig);
    ASSERT_EQ(r.code, 0) << r.out;
    // No --name is given, so the slot takes the file's name, as the list line shows.
    r = Run(Port() + "signals store QT " + wav + " --pause 120");
    ASSERT_EQ(r.code, 0) << r.out;
    EXPECT_TRUE(Contains(r.out, "Quittierung             klang.wav             200            120            0 dB"))
        << r.out;

    const std::string file = home.Home() + "/px710.seq";
    EXPECT_EQ(Run(Port() + "signals download " + file, false).code, 1) << "maintenance needs the login";
    r = Run(Port() + "signals download " + file);
    ASSERT_EQ(r.code, 0) << r.out;
    r = Run(Port() + "signals upload " + file);
    ASSERT_EQ(r.code, 0) << r.out;
    const json dump = sim.StopAndDump();
    const json& os = dump["dsp"]["signals"][2];
    const json& qt = dump["dsp"]["signals"][4];
    EXPECT_EQ(os["name"], "Ton");
    EXPECT_EQ(os["typ"], 1);
    EXPECT_EQ(qt["name"], "klang.wav");
    // The recording reaches the unit resampled, so its 4410 samples at 22050 become 4386 on the
    // unit.
    EXPECT_EQ(qt["samples"], 4386) << "0.2 s at 21930";
    EXPECT_EQ(qt["wave"].size(), 4386u);
    // Two stores and the download; loading the unchanged set back writes nothing.
    EXPECT_GE(dump["maintenance"]["on"].get<int>(), 3);
    // Each switch into maintenance is matched by a switch out, so no run leaves the unit in it.
    EXPECT_EQ(dump["maintenance"]["on"], dump["maintenance"]["off"]);
}

TEST_F(CliSignals, OfflineWorksOnSeqFiles) {
    const std::string file = home.Home() + "/offline.seq";
    // The first offline store creates offline.seq, and the second adds FSB to it. The list then
    // shows both stored slots and an empty one.
    CliResult r = Run("--offline signals store OS " + sig + " --seq " + file, false);
    ASSERT_EQ(r.code, 0) << "offline needs neither unit nor login\n" << r.out;
    r = Run("--offline signals store FSB " + wav + " --name Blinken --seq " + file, false);
    ASSERT_EQ(r.code, 0) << r.out;
    r = Run("--offline signals list " + file, false);
    ASSERT_EQ(r.code, 0) << r.out;
    EXPECT_TRUE(Contains(r.out, "Freigabe Grün Blinken   Blinken")) << r.out;
    EXPECT_TRUE(Contains(r.out, "Orientierung            Ton")) << r.out;
    EXPECT_TRUE(Contains(r.out, "Quittierung             -")) << r.out;
    const std::string copy = home.Home() + "/kopie.seq";
    // An offline download copies the set named by --seq into another file. The loop checks that
    // every slot agrees in presence and samples.
    ASSERT_EQ(Run("--offline signals download " + copy + " --seq " + file, false).code, 0);
    Taudio_data a, b;
    ASSERT_TRUE(LoadSeqFile(a, file));
    ASSERT_TRUE(LoadSeqFile(b, copy));
    for (int i = 0; i < SIGNAL_SLOTS; ++i) {
        EXPECT_EQ(a.slot[i].Present(), b.slot[i].Present()) << i;
        EXPECT_EQ(a.slot[i].wave, b.slot[i].wave) << i;
    }
}

// Every failure says why, with the program's name in front; the exit code
// tells bad usage (2) from a failed operation (1).
TEST_F(CliSignals, EveryFailureNamesItsReason) {
    const std::string seq = home.Home() + "/slots.seq", garbage = home.Home() + "/garbage.seq";
    const std::string bad = home.Home() + "/kaputt.wav";
    // garbage is text with CRLF line ends but is no signal set. Its content is checked again after
    // the cases, to show it was not overwritten.
    ASSERT_TRUE(WriteFileAtomic(garbage, "Ampel Nord\r\nTon zu leise\r\n"));
    ASSERT_TRUE(WriteFileAtomic(bad, "RIFF\x10\0\0\0WAVEfmt "));
    struct Case {
        std::string args;
        int code;
        std::string says;
    };
    // Each case runs with a login, and only its exit code and part of its text are checked. The
    // last case has no simulator on the port, so a command that needs the unit fails and names the
    // port.
    const Case cases[] = {
        {"signals", 2, "a sub-command is missing"},
        {"signals frob", 2, "unknown sub-command frob"},
        {"signals store 6 " + wav, 2, "no slot 6: SLOT is 1..5 or FS, FSB, OS, SS, QT"},
        {"signals store FS", 2, "store needs SLOT and FILE"},
        {"signals store FS " + wav + " --gain 21", 2, "--gain needs -20..20 dB"},
        {"signals upload", 2, "upload needs one FILE.seq"},
        {"signals list --port 6", 2, "--port is an option of the program: put it before the command"},
        {"--offline signals list", 2, "offline, list needs a FILE.seq"},
        {"--offline signals store FS " + wav, 2, "offline, --seq FILE.seq names the slots"},
        {"--offline signals list " + home.Home() + "/missing.seq", 1, "missing.seq: no such file"},
        {"--offline signals list " + garbage, 1, "garbage.seq: not a signal set"},
        {"--offline signals store FS " + home.Home() + "/weg.wav --seq " + seq, 1, "weg.wav was not stored: no such file"},
        {"--offline signals store FS " + wav + " --seq " + garbage, 1, "cannot use " + garbage + ": not a signal set"},
        {"--offline signals store FS " + bad + " --seq " + seq, 1,
         "ptconsole-cli: Fehler: Ungültige Wave-Datei!\n  Die Datei ist unvollständig."},
        {"--offline signals default FS3 --seq " + seq, 2, "no default signal FS3 for a PX710 (FS1, FS2, OS1, OS2)"},
        {"signals play " + home.Home() + "/leer.wav", 1, "leer.wav: no such file"},
        {"signals play notes.txt", 2, "play takes a slot"},
        {Port() + "signals list", 1, "COM6"},
    };
    for (const Case& c : cases) {
        const CliResult r = Run(c.args);
        EXPECT_EQ(r.code, c.code) << c.args << "\n" << r.out;
        EXPECT_TRUE(Contains(r.out, c.says)) << c.args << "\n" << r.out;
    }
    // The slots file would exist only if some store into it had succeeded.
    EXPECT_FALSE(std::filesystem::exists(seq)) << "no failed store wrote the slots";
    std::string text;
    ASSERT_TRUE(ReadWholeFile(garbage, text));
    EXPECT_EQ(text, "Ampel Nord\r\nTon zu leise\r\n") << "a file that is no signal set is not overwritten";

    // The help text must mention every command, every option and the usage notes listed here.
    const CliResult help = Run("--help");
    EXPECT_EQ(help.code, 0);
    for (const char* word : {"ports", "identify", "passwd", "params", "signals", "list", "download", "upload", "store",
                             "default", "play", "--seq", "--loop", "--seconds", "--port", "--offline", "--yes", "--no",
                             "0 names the Bluetooth link", "come before the command", "man ptconsole-cli"})
        EXPECT_TRUE(Contains(help.out, word)) << word;
}

// An upload erases every signal of the unit first: a file that is no signal
// set is refused before the unit is touched, and a set without any signal
// goes only with --yes.
TEST_F(CliSignals, UploadTouchesTheUnitOnlyForASignalSet) {
    // The unit starts with one signal, Alt, so any erase shows in the dump.
    json old = {{"index", 0}, {"id", 9}, {"type", 1}, {"active", 1}, {"samples", 3}, {"name", "Alt"}, {"wave", {1, 2, 3}}};
    const std::string state = home.Home() + "/state.json";
    ASSERT_TRUE(WriteFileAtomic(state, json{{"dsp1", {{"signals", json::array({old})}}}}.dump()));
    SimProcess sim({"--gen", "2", "--state", state}, COM, home.Home());
    ASSERT_TRUE(sim.Started());
    const std::string file = home.Home() + "/upload.seq";
    struct Case {
        const char* what;
        std::string text;
    };
    // The binary case is built with an explicit length of 16, so its zero bytes stay in the
    // string.
    const Case refused[] = {
        {"an empty file", ""},
        {"garbage", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16)},
        {"a text", "Bitte Ton pruefen\r\n"},
    };
    // Each file is refused as no signal set before the upload starts.
    for (const Case& c : refused) {
        ASSERT_TRUE(WriteFileAtomic(file, c.text));
        const CliResult r = Run(Port() + "signals upload " + file);
        EXPECT_EQ(r.code, 1) << c.what << "\n" << r.out;
        EXPECT_TRUE(Contains(r.out, "not a signal set")) << c.what << "\n" << r.out;
        EXPECT_FALSE(Contains(r.out, "Upload beendet")) << c.what;
    }
    // A file with only the end marker is a set without signals. Without --yes the unit keeps Alt;
    // with --yes the upload runs and leaves the unit empty.
    ASSERT_TRUE(WriteFileAtomic(file, "[END]\r\n"));
    CliResult r = Run(Port() + "signals upload " + file);
    EXPECT_EQ(r.code, 1) << r.out;
    EXPECT_TRUE(Contains(r.out, "Die Datei enthält kein Signal: der walkbeacon bleibt ohne Signale!")) << r.out;
    EXPECT_TRUE(Contains(r.out, "the unit keeps its signals")) << r.out;
    r = Run(Port() + "--yes signals upload " + file);
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_TRUE(Contains(r.out, "Upload beendet")) << r.out;
    const json dump = sim.StopAndDump();
    EXPECT_TRUE(dump["dsp1"]["signals"].empty());
    auto received = [&](const char* key) {
        return dump["received"].contains(key) ? dump["received"][key].get<uint64_t>() : 0;
    };
    // Only the upload with --yes deleted: one signal, one erase of all samples.
    EXPECT_EQ(received("bin:26"), 1u);
    EXPECT_EQ(received("bin:46"), 1u);
}

// On a line that drops every 9th answer and spoils every 13th, a download of
// a PX710-PLUS still brings every signal complete and unchanged.
TEST_F(CliSignals, DownloadOnALossyLineIsComplete) {
    // Two signals long enough to need many answers: 2000 samples within -10000..9999, and 700
    // within -15000..14999.
    std::vector<int> a(2000), b(700);
    for (size_t i = 0; i < a.size(); ++i) a[i] = static_cast<int>(i * 37 % 20000) - 10000;
    for (size_t i = 0; i < b.size(); ++i) b[i] = static_cast<int>(i * 91 % 30000) - 15000;
    const json signals = json::array(
        {{{"index", 0}, {"id", 9}, {"type", 1}, {"active", 1}, {"samples", a.size()}, {"name", "Eins"}, {"wave", a}},
         {{"index", 1}, {"id", 29}, {"type", 3}, {"active", 1}, {"samples", b.size()}, {"name", "Zwei"}, {"wave", b}}});
    const std::string state = home.Home() + "/state.json";
    ASSERT_TRUE(WriteFileAtomic(state, json{{"dsp1", {{"signals", signals}}}}.dump()));
    const std::string clean = home.Home() + "/clean.seq", lossy = home.Home() + "/lossy.seq";
    {
        SimProcess sim({"--gen", "2", "--state", state}, COM, home.Home());
        ASSERT_TRUE(sim.Started());
        const CliResult r = Run(Port() + "signals download " + clean, false);
        ASSERT_EQ(r.code, 0) << r.out;
    }
    // Every 9th answer is dropped and every 13th spoiled, yet the lossy download must match the
    // clean one byte for byte.
    SimProcess sim({"--gen", "2", "--state", state, "--drop-every", "9", "--corrupt-every", "13"}, COM, home.Home());
    ASSERT_TRUE(sim.Started());
    const CliResult r = Run(Port() + "signals download " + lossy, false);
    ASSERT_EQ(r.code, 0) << r.out;
    std::string x, y;
    ASSERT_TRUE(ReadWholeFile(clean, x));
    ASSERT_TRUE(ReadWholeFile(lossy, y));
    EXPECT_EQ(x, y);
    Taudio_data got;
    ASSERT_TRUE(LoadSeqFile(got, lossy));
    EXPECT_EQ(got.slot[SIG_FS].seq.name, "Eins");
    EXPECT_EQ(got.slot[SIG_OS].seq.name, "Zwei");
    EXPECT_FALSE(got.slot[SIG_FS].wave.empty());
    const json dump = sim.StopAndDump();
    // Both counters above zero show that faults were really injected, so the match does not come
    // from a clean line.
    EXPECT_GT(dump["counters"]["dropped"].get<uint64_t>(), 0u);
    EXPECT_GT(dump["counters"]["corrupted"].get<uint64_t>(), 0u);
}
