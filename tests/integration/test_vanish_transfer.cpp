// A unit that vanishes in the middle of every kind of transfer: the simulator
// closes its pseudo-terminal after a chosen number of frames. Each transfer
// must notice the hang-up, end at once (no repeat and no time-out wait per
// remaining frame), report failure and say in the log that the line is gone.
//
// Where the cut falls is measured, not guessed: a first run counts the frames
// of the preparation, a second the frames of the whole transfer (which must
// succeed there), and the third run cuts in the middle and before the last
// frame of the transfer.
#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <sys/wait.h>

#include <nlohmann/json.hpp>

#include "sim_fixture.h"
#include "test_support.h"
#include "audio/u_audio_data.h"
#include "audio/u_sigfile.h"
#include "audio/u_wave.h"
#include "link/u_proto.h"
#include "link/u_rs232.h"
#include "params/u_px710.h"
#include "plus/u_px710_plus.h"
#include "session/u_seq_manager.h"
#include "shell/u_access.h"
#include "shell/u_inifile.h"
#include "shell/u_logger.h"

using namespace std::chrono_literals;
using nlohmann::json;
using Tsteady = std::chrono::steady_clock;

namespace {

constexpr int COM = 5;
// A transfer ends within one receive time-out of the hang-up (the longest its
// commands use) and this much more on a loaded machine; one that waited out a
// time-out for each repeat, or for each remaining frame, takes far longer.
constexpr auto kSlack = 1s;

// The log with the moment of every line, so the end of a transfer can be
// measured from the moment the hang-up was noticed.
class TimedLog {
public:
    TimedLog() {
        Logger().SetListener([this](const std::string& s) {
            std::lock_guard<std::mutex> l(mtx);
            lines.push_back({Tsteady::now(), s});
        });
    }
    ~TimedLog() { Logger().SetListener(nullptr); }
    struct Line {
        Tsteady::time_point at;
        std::string text;
    };
    std::vector<Line> Lines() const {
        std::lock_guard<std::mutex> l(mtx);
        return lines;
    }
    // The lines from index from on, one to a line, for a failure message.
    std::string Text(size_t from = 0) const {
        std::lock_guard<std::mutex> l(mtx);
        std::string out;
        for (size_t i = from; i < lines.size(); ++i) out += "\n  " + lines[i].text;
        return out;
    }

private:
    mutable std::mutex mtx;
    std::vector<Line> lines;
};

std::vector<int16_t> Ramp(size_t n, int start = 100) {
    std::vector<int16_t> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = static_cast<int16_t>(start + 37 * static_cast<int>(i % 800) - 9000);
    return v;
}

// Frames the unit took off the line. The inner frame of a tunnel to DSP 2 is
// counted a second time under "dsp2:", but it came inside its tunnel frame.
uint64_t FramesReceived(const json& dump) {
    uint64_t n = 0;
    if (dump.contains("received"))
        for (const auto& [key, count] : dump["received"].items())
            if (key.rfind("dsp2:", 0) != 0) n += count.get<uint64_t>();
    return n;
}

// The program's device objects for one run.
struct Devices {
    std::unique_ptr<Tpx710> px = std::make_unique<Tpx710>();
    std::unique_ptr<Tpx710_plus> plus = std::make_unique<Tpx710_plus>(px->proto);
    Twave_plus work;
    Taudio_data audio;
    std::unique_ptr<Tseq_manager> manager;
    std::string dir;  // the test's folder for files
    ~Devices() { px->Disconnect(); }

    // The audio window's flows, opened on the unit.
    bool OpenManager() {
        manager = std::make_unique<Tseq_manager>(*px, *plus, audio, work);
        return manager->Open(true);
    }
    std::string File(const std::string& name) const { return dir + "/" + name; }
};

std::string FileText(const std::string& path) {
    std::string s;
    return ReadWholeFile(path, s) ? s : std::string("<none>");
}

// A signal set of one wave signal in a ".seq" file.
bool WriteSignalSet(const std::string& path) {
    Taudio_data set;
    Tsignal& s = set.slot[SIG_OS];
    s.seq.name = "Satz";
    s.seq.typ = TYP_WAVE;
    s.seq.present = 1;
    s.seq.gain = 20;
    s.seq.pause = 300;
    s.wave = Ramp(700);
    s.seq.samples = 700;
    s.seq.length = static_cast<uint16_t>(SamplesToMs(700, RATE_GEN1));
    s.samples_loaded = true;
    return SaveSeqFile(set, path);
}

bool AskVersions(Tpx710& px, std::initializer_list<std::pair<int, uint8_t>> asks) {
    for (auto [header, command] : asks) {
        px.proto.ClearPayload();
        px.proto.RxTimeout = 500ms;
        px.proto.cmd = command;
        if (!px.proto.Transceive(MODE_ASCII, header)) return false;
    }
    return true;
}

// Connects and identifies as the program does before any transfer.
bool Identify(Devices& d, int gen) {
    if (d.px->ConnectOnly(COM, 0) != TportResult::Found || !d.px->dsp.Identify()) return false;
    if (gen == 2) {
        // No polling job runs here to say that the unit answers.
        d.plus->dsp1.Present = d.plus->dsp1.Identify();
        return d.plus->dsp1.Present;
    }
    return d.px->lic.ReadId() && AskVersions(*d.px, {{HEADER_VERM, CMD_VERM}, {HEADER_VERC, CMD_VERC}});
}

// Identify for the preparation of a transfer. The protocol does not repeat
// an identification (a silent port is the usual answer in a search), and a
// simulator that a loaded machine wakes late can miss its 150-200 ms: the
// preparation asks again, as the polling job would in its next round.
bool Ready(Devices& d, int gen) {
    for (int attempt = 0; attempt < 3; ++attempt)
        if (Identify(d, gen)) return true;
    return false;
}

json Descriptor2(int index, int id, int type, int samples) {
    return {{"index", index}, {"id", id},         {"type", type},
            {"active", 1},    {"samples", samples}, {"name", "alt" + std::to_string(index)}, {"wave", Ramp(samples)}};
}

struct Kind {
    const char* what;
    std::chrono::milliseconds rxTimeout;  // the longest receive time-out of the transfer's commands
    int gen;
    json state;                      // start state of the simulator (empty: its defaults)
    std::vector<std::string> args;   // more pxsim options
    std::function<bool(Devices&)> prepare;
    std::function<bool(Devices&)> transfer;
    // Checks what a failed transfer must have left alone (may be empty).
    std::function<void(Devices&)> untouched = nullptr;
    // The last frame belongs to the transfer. The audio window's flows end
    // with steps after a complete transfer (normal operation again, the table
    // read again) whose loss does not undo it: they are cut in the middle only.
    bool lastFrameCounts = true;
};

std::vector<Kind> Kinds() {
    json gen1Signals = json::array();
    for (int i = 0; i < 5; ++i) gen1Signals.push_back(json::object());
    gen1Signals[0] = {{"name", "Vorhanden"}, {"present", 1}, {"address", 100 * 512}, {"samples", 800}, {"wave", Ramp(800)}};
    const json gen1State = {{"dsp", {{"signals", gen1Signals}}}};
    const json gen2State = {{"dsp1", {{"signals", json::array({Descriptor2(0, 9, 1, 1000)})}}}};

    auto gen1 = [](Devices& d) { return Ready(d, 1); };
    auto gen2 = [](Devices& d) { return Ready(d, 2); };
    return {
        {"first-generation parameter read", 500ms, 1, {}, {}, gen1, [](Devices& d) { return d.px->ReadParameters(); }},
        {"first-generation parameter write and store", 500ms, 1, {}, {},
         [](Devices& d) {
             Access().Set("administrator", 3);
             return Ready(d, 1) && d.px->ReadParameters();
         },
         [](Devices& d) { return d.px->TransmitParameters(true); }},
        // Only DSP items changed: the controller side has nothing to write, so
        // nothing after the DSP side can stand in for the failure there. A
        // first write gives the unit the values every transfer forces on the
        // controller side, so that they are no change the second time.
        {"first-generation write of changed DSP items", 500ms, 1, {}, {},
         [](Devices& d) {
             Access().Set("administrator", 3);
             if (!Ready(d, 1) || !d.px->ReadParameters() || !d.px->TransmitParameters(false) ||
                 !d.px->ReadParameters())
                 return false;
             int changed = 0;
             for (int slot = 1; slot <= d.px->dsp.para.group_count && changed < 8; ++slot)
                 for (int item = 1; item <= PARA_MAX_ITEMS && changed < 8; ++item) {
                     Tpara_item& it = *d.px->dsp.para.Item(slot, item);
                     if (it.valid != 1 || it.rights == 0) continue;
                     it.value[0] = static_cast<uint8_t>(it.value[0] ^ 1);
                     ++changed;
                 }
             return changed == 8;
         },
         [](Devices& d) { return d.px->TransmitParameters(false); }},
        {"first-generation signal upload", 1000ms, 1, {}, {},
         [](Devices& d) { return Ready(d, 1) && d.px->dsp.flash.ReadTable(); },
         [](Devices& d) {
             Tsequence rec;
             rec.name = "Neu";
             rec.present = 1;
             rec.typ = TYP_WAVE;
             rec.gain = 23;
             rec.pause = 250;
             return d.px->dsp.flash.StoreSignal(1, 0, 600, rec, Ramp(600));
         }},
        {"first-generation signal download", 500ms, 1, gen1State, {}, gen1,
         [](Devices& d) {
             std::vector<int16_t> read;
             return d.px->dsp.flash.ReadTable() && d.px->dsp.flash.ReadSamples(100 * 512, 800, read) &&
                    read == Ramp(800);
         }},
        {"PLUS signal upload", 2000ms, 2, {}, {},
         [](Devices& d) {
             d.work.samples = Ramp(1200);
             d.work.rate = RATE_GEN2;
             return Ready(d, 2);
         },
         [](Devices& d) { return d.plus->StoreSignal(d.work, "Neu", 100, 20, 3); }},
        {"PLUS signal download", 300ms, 2, gen2State, {}, gen2,
         [](Devices& d) {
             std::vector<int16_t> read;
             return d.plus->dsp1.seq.ReadTable() && d.plus->dsp1.seq.ReadSamples(9, 1000, read) && read == Ramp(1000);
         }},
        {"PLUS erase of all samples", 300ms, 2, gen2State, {"--erase-polls", "8"}, gen2,
         [](Devices& d) { return d.plus->DeleteAllSamples(); }},
        // The audio window's "save all into a file": a download cut off writes no file.
        {"audio window saving a first-generation unit's signals", 500ms, 1, gen1State, {},
         [](Devices& d) {
             return Ready(d, 1) && d.OpenManager() && WriteFileAtomic(d.File("alle.seq"), "vorher");
         },
         [](Devices& d) { return d.manager->DownloadAll(d.File("alle.seq")); },
         [](Devices& d) { EXPECT_EQ(FileText(d.File("alle.seq")), "vorher"); }, false},
        {"audio window saving a PLUS unit's signals", 300ms, 2, gen2State, {},
         [](Devices& d) {
             return Ready(d, 2) && d.OpenManager() && WriteFileAtomic(d.File("alle.seq"), "vorher");
         },
         [](Devices& d) { return d.manager->DownloadAll(d.File("alle.seq")); },
         [](Devices& d) { EXPECT_EQ(FileText(d.File("alle.seq")), "vorher"); }, false},
        {"audio window loading a signal set onto a first-generation unit", 1000ms, 1, {}, {},
         [](Devices& d) { return Ready(d, 1) && d.OpenManager() && WriteSignalSet(d.File("satz.seq")); },
         [](Devices& d) { return d.manager->UploadAll(d.File("satz.seq")); }, nullptr, false},
        {"audio window loading a signal set onto a PLUS unit", 2000ms, 2, {}, {},
         [](Devices& d) { return Ready(d, 2) && d.OpenManager() && WriteSignalSet(d.File("satz.seq")); },
         [](Devices& d) { return d.manager->UploadAll(d.File("satz.seq")); }, nullptr, false},
        // The unit answers late, so the line hangs up while the program waits for an answer.
        {"first-generation identification", 500ms, 1, {}, {"--delay-ms", "60"}, [](Devices&) { return true; },
         [](Devices& d) { return Identify(d, 1); }},
        {"PLUS identification", 300ms, 2, {}, {"--delay-ms", "60"}, [](Devices&) { return true; },
         [](Devices& d) {
             return Identify(d, 2) && d.plus->dsp1.ReadStatus() && d.plus->dsp1.ReadExtStatus() &&
                    d.plus->dsp2.ReadStatus();
         }},
    };
}

struct VanishTransfer : ::testing::TestWithParam<int> {
    TempHome home;
    ScriptedDialog dialog;
    uint8_t savedLevel = Access().Level;
    std::string savedCode = Access().Code;
    ~VanishTransfer() override {
        Rs232().Close();
        Access().Set(savedCode, savedLevel);
    }

    std::vector<std::string> Args(const Kind& k, int cutAfter) const {
        std::vector<std::string> a = {"--gen", std::to_string(k.gen)};
        if (!k.state.empty()) {
            const std::string path = home.Home() + "/state.json";
            std::ofstream(path) << k.state.dump();
            a.insert(a.end(), {"--state", path});
        }
        a.insert(a.end(), k.args.begin(), k.args.end());
        if (cutAfter > 0) a.insert(a.end(), {"--disconnect-after", std::to_string(cutAfter)});
        return a;
    }
};

}  // namespace

TEST_P(VanishTransfer, EndsAtTheHangUpAndFails) {
    const Kind k = Kinds()[static_cast<size_t>(GetParam())];
    // Frames of the preparation alone, then of preparation and transfer.
    uint64_t prepared = 0, whole = 0;
    Tsteady::duration fullTime{};
    {
        SimProcess sim(Args(k, 0), COM, home.Home());
        ASSERT_TRUE(sim.Started());
        Devices d;
        d.dir = home.Home();
        TimedLog log;
        ASSERT_TRUE(k.prepare(d)) << log.Text();
        d.px->Disconnect();
        prepared = FramesReceived(sim.StopAndDump());
    }
    {
        SimProcess sim(Args(k, 0), COM, home.Home());
        ASSERT_TRUE(sim.Started());
        Devices d;
        d.dir = home.Home();
        TimedLog log;
        ASSERT_TRUE(k.prepare(d)) << log.Text();
        const size_t first = log.Lines().size();
        const auto t0 = Tsteady::now();
        const bool ok = k.transfer(d);
        fullTime = Tsteady::now() - t0;
        const std::string told = log.Text(first);
        ASSERT_TRUE(ok) << "the transfer does not work even with the unit staying; the log:" << told;
        // A repeat would shift the frames the cuts below aim at.
        ASSERT_EQ(told.find("retry nr."), std::string::npos) << told;
        d.px->Disconnect();
        whole = FramesReceived(sim.StopAndDump());
    }
    ASSERT_GT(whole, prepared + 1) << "a transfer of fewer than two frames cannot be cut in its middle";
    const uint64_t frames = whole - prepared;
    std::vector<uint64_t> cuts = {prepared + frames / 2};
    if (k.lastFrameCounts) cuts.push_back(whole - 1);
    for (uint64_t cut : cuts) {
        SCOPED_TRACE("unit gone after frame " + std::to_string(cut) + " of " + std::to_string(whole));
        SimProcess sim(Args(k, static_cast<int>(cut)), COM, home.Home());
        ASSERT_TRUE(sim.Started());
        Devices d;
        d.dir = home.Home();
        TimedLog log;
        ASSERT_TRUE(k.prepare(d)) << log.Text();
        const size_t first = log.Lines().size();
        const auto t0 = Tsteady::now();
        const bool ok = k.transfer(d);
        const auto end = Tsteady::now();
        const std::vector<TimedLog::Line> lines = log.Lines();
        const std::string told = log.Text(first);
        EXPECT_FALSE(ok) << "a transfer cut off by the unit going away reported success; the log:" << told;
        EXPECT_TRUE(d.px->proto.LinkGone());
        const std::string hungUp = "Trs232: COM" + std::to_string(COM) + " hung up";
        size_t at = lines.size();
        for (size_t i = first; i < lines.size() && at == lines.size(); ++i)
            if (lines[i].text.rfind(hungUp, 0) == 0) at = i;
        ASSERT_LT(at, lines.size()) << "the hang-up was not noticed";
        EXPECT_LT(end - lines[at].at, k.rxTimeout + kSlack)
            << "went on for " << std::chrono::duration_cast<std::chrono::milliseconds>(end - lines[at].at).count()
            << " ms after the hang-up";
        EXPECT_LT(end - t0, fullTime + k.rxTimeout + kSlack) << "the hang-up was noticed late";
        for (size_t i = at + 1; i < lines.size(); ++i) {
            EXPECT_EQ(lines[i].text.find("retry nr."), std::string::npos) << "repeated: " << lines[i].text;
            EXPECT_EQ(lines[i].text.find("repeating"), std::string::npos) << "repeated: " << lines[i].text;
        }
        if (k.untouched) k.untouched(d);
        d.px->Disconnect();
        EXPECT_EQ(FramesReceived(sim.StopAndDump()), cut) << "the unit did not go where the test meant";
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, VanishTransfer, ::testing::Range(0, static_cast<int>(Kinds().size())),
                         [](const ::testing::TestParamInfo<int>& info) {
                             // "PLUS signal upload" -> "PLUS_signal_upload"
                             std::string name = Kinds()[static_cast<size_t>(info.param)].what;
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });

namespace {

struct CliRun {
    int code = -1;
    std::string err;
};

// ptconsole-cli without a terminal, in the test's data home.
CliRun RunCli(const TempHome& home, const std::string& args) {
    const std::string errFile = home.Home() + "/cli.err";
    const std::string cmd = "XDG_DATA_HOME='" + home.Home() + "' setsid -w '" + PT_CLI + "' " + args +
                            " </dev/null >/dev/null 2>'" + errFile + "'";
    CliRun r;
    const int status = std::system(cmd.c_str());
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    ReadWholeFile(errFile, r.err);
    return r;
}

}  // namespace

// The command line reads the parameters into a file: the unit going away
// before the last answer fails the command and leaves the file as it was.
TEST(VanishCli, ParameterReadCutOffFailsAndKeepsTheFile) {
    TempHome home;
    const std::string file = home.Home() + "/unit.px";
    const std::string args = "--port " + std::to_string(COM) + " params read '" + file + "'";
    uint64_t whole = 0;
    {
        SimProcess sim({"--gen", "1"}, COM, home.Home());
        ASSERT_TRUE(sim.Started());
        const CliRun r = RunCli(home, args);
        ASSERT_EQ(r.code, 0) << r.err;
        whole = FramesReceived(sim.StopAndDump());
    }
    std::string before;
    ASSERT_TRUE(ReadWholeFile(file, before));
    ASSERT_GT(whole, 1u);
    SimProcess sim({"--gen", "1", "--disconnect-after", std::to_string(whole - 1)}, COM, home.Home());
    ASSERT_TRUE(sim.Started());
    ASSERT_TRUE(WriteFileAtomic(file, "1,3,12,236,0,0,0,0,0,\r\n"));
    ASSERT_TRUE(ReadWholeFile(file, before));
    const CliRun r = RunCli(home, args);
    EXPECT_EQ(r.code, 1) << r.err;
    EXPECT_NE(r.err.find("could not be read"), std::string::npos) << "the command says why it failed: " << r.err;
    std::string after;
    ASSERT_TRUE(ReadWholeFile(file, after));
    EXPECT_EQ(after, before) << "a read cut off by the unit going away replaced the file";
    EXPECT_EQ(FramesReceived(sim.StopAndDump()), whole - 1);
}
