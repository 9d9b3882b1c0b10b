// ptconsole-cli signals against the simulator of both generations, and
// offline on ".seq" files.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>

#include "sim_fixture.h"
#include "test_support.h"
#include "audio/u_sigfile.h"
#include "audio/u_wav_write.h"

using nlohmann::json;

namespace {

constexpr int COM = 6;

struct CliResult {
    int code = -1;
    std::string out;
};

struct CliSignals : ::testing::Test {
    TempHome home;
    std::string wav = home.Home() + "/klang.wav";
    std::string sig = home.Home() + "/ton.sig";

    CliSignals() {
        // 0.2 s of a 440 Hz square-ish wave at 22050 per second, and a tone signal.
        std::vector<int16_t> s(4410);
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

    CliResult Run(const std::string& args, bool login = true) const {
        const std::string cmd = "XDG_DATA_HOME='" + home.Home() + "' " +
                                (login ? "PTCONSOLE_PASSWORD=administrator " : "") + "'" PT_CLI "' " + args +
                                " 2>&1 </dev/null";
        CliResult r;
        FILE* p = popen(cmd.c_str(), "r");
        if (!p) return r;
        std::array<char, 4096> buf;
        size_t n;
        while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) r.out.append(buf.data(), n);
        const int status = pclose(p);
        r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return r;
    }

    static std::string Port() { return "--port " + std::to_string(COM) + " "; }
};

bool Contains(const std::string& text, const std::string& what) { return text.find(what) != std::string::npos; }

}  // namespace

TEST_F(CliSignals, SecondGenerationStoreDownloadUpload) {
    SimProcess sim({"--gen", "2"}, COM, home.Home());
    ASSERT_TRUE(sim.Started());
    CliResult r = Run(Port() + "signals store FS " + wav, false);
    EXPECT_EQ(r.code, 1) << "storing needs a login\n" << r.out;

    r = Run(Port() + "signals store FS " + wav + " --name Klang --pause 300 --gain -3");
    ASSERT_EQ(r.code, 0) << r.out;
    EXPECT_TRUE(Contains(r.out, "Signal wurde erfolgreich übertragen")) << r.out;
    EXPECT_TRUE(Contains(r.out, "Freigabe                Klang                 200            300            -3 dB"))
        << r.out;
    r = Run(Port() + "signals store OS " + sig);
    ASSERT_EQ(r.code, 0) << r.out;

    const std::string file = home.Home() + "/alle.seq";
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
    ASSERT_EQ(dump["dsp1"]["signals"].size(), 2u);
    EXPECT_EQ(dump["dsp1"]["outputLock"].get<std::vector<int>>(), std::vector<int>(6, 0));
    std::set<std::string> names;
    for (const json& d : dump["dsp1"]["signals"]) names.insert(d["name"].get<std::string>());
    EXPECT_EQ(names, (std::set<std::string>{"Klang", "Ton"}));
}

TEST_F(CliSignals, FirstGenerationStoreDownloadUpload) {
    SimProcess sim({"--gen", "1"}, COM, home.Home());
    ASSERT_TRUE(sim.Started());
    CliResult r = Run(Port() + "signals store OS " + sig);
    ASSERT_EQ(r.code, 0) << r.out;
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
    EXPECT_EQ(qt["samples"], 4386) << "0.2 s at 21930";
    EXPECT_EQ(qt["wave"].size(), 4386u);
    EXPECT_GE(dump["maintenance"]["on"].get<int>(), 4);
    EXPECT_EQ(dump["maintenance"]["on"], dump["maintenance"]["off"]);
}

TEST_F(CliSignals, OfflineWorksOnSeqFiles) {
    const std::string file = home.Home() + "/offline.seq";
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
    ASSERT_EQ(Run("--offline signals download " + copy + " --seq " + file, false).code, 0);
    Taudio_data a, b;
    ASSERT_TRUE(LoadSeqFile(a, file));
    ASSERT_TRUE(LoadSeqFile(b, copy));
    for (int i = 0; i < SIGNAL_SLOTS; ++i) {
        EXPECT_EQ(a.slot[i].Present(), b.slot[i].Present()) << i;
        EXPECT_EQ(a.slot[i].wave, b.slot[i].wave) << i;
    }
}

TEST_F(CliSignals, UsageAndFailures) {
    EXPECT_EQ(Run("signals").code, 2);
    EXPECT_EQ(Run("signals frob").code, 2);
    EXPECT_EQ(Run("signals store 6 " + wav).code, 2);
    EXPECT_EQ(Run("signals store FS").code, 2);
    EXPECT_EQ(Run("signals store FS " + wav + " --gain 21").code, 2);
    EXPECT_EQ(Run("signals upload").code, 2);
    EXPECT_EQ(Run("--offline signals list").code, 2);
    EXPECT_EQ(Run("--offline signals store FS " + wav).code, 2) << "offline store needs --seq";
    EXPECT_EQ(Run("--offline signals list " + home.Home() + "/missing.seq").code, 1);
    EXPECT_EQ(Run(Port() + "signals list").code, 1) << "no unit";
}
