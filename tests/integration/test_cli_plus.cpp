// ptconsole-cli plus against the simulated PX710-PLUS: a whole parameter set
// read into a file, written to another unit and read back byte for byte, the
// login and the questions before a write, files that must not reach a unit,
// and the listing of a set.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <fstream>

#include "cli_run.h"
#include "sim_fixture.h"
#include "test_support.h"
#include "plus/u_para_set.h"
#include "shell/u_inifile.h"

using nlohmann::json;

namespace {

// Runs the command-line tool's plus commands against a second-generation simulator on port 6 and
// checks what reaches the unit through the simulator's final dump of received commands and state.
// Each test gets a fresh data home from the fixture. Sim starts a simulator there, optionally
// preloaded from a JSON state, and Run calls the tool with or without a login. UnitWithSignals
// builds the state most tests start from: two signals with generated samples and one stored
// parameter block. Only one simulator holds the port at a time, so a test stops the first before
// it starts a second.
constexpr int COM = 6;

bool Contains(const std::string& text, const std::string& what) { return text.find(what) != std::string::npos; }

// Reads a whole file as raw bytes. A file that cannot be read gives an empty vector.
std::vector<uint8_t> Bytes(const std::string& path) {
    std::string s;
    if (!ReadWholeFile(path, s)) return {};
    return std::vector<uint8_t>(s.begin(), s.end());
}

// Counts how often the simulator received binary command cmd, kept under the key "bin:<cmd>". A
// command that was never sent has no key and counts as 0.
uint64_t Received(const json& dump, int cmd) {
    const std::string key = "bin:" + std::to_string(cmd);
    return dump["received"].contains(key) ? dump["received"][key].get<uint64_t>() : 0;
}

// A unit holding two signals (release and orientation) with their samples.
json UnitWithSignals() {
    // Each value is (i * step) mod 20000 minus 10000, so it stays within -10000..9999. For step 37
    // and i 300: 11100 mod 20000 is 11100, minus 10000 gives 1100.
    auto wave = [](int n, int step) {
        std::vector<int> v(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) v[static_cast<size_t>(i)] = (i * step) % 20000 - 10000;
        return v;
    };
    json signals = json::array();
    signals.push_back({{"index", 0}, {"id", 9}, {"type", 1}, {"active", 1}, {"gain", 0}, {"samples", 700},
                       {"pause", 2344}, {"name", "Freigabe"}, {"wave", wave(700, 37)}});
    signals.push_back({{"index", 1}, {"id", 29}, {"type", 3}, {"active", 1}, {"gain", -30}, {"samples", 300},
                       {"pause", 0}, {"name", "Orientierung"}, {"wave", wave(300, 91)}});
    // Block 1 with levels 45 and 75 dB (words 10, 11), the other blocks as a fresh unit has them.
    std::vector<int> block1(56, 0);
    // Each level is stored in tenths of a dB, low byte first. 450 becomes bytes 194 and 1, and 750
    // becomes 238 and 2, at byte offsets 18..21.
    block1[18] = 450 & 0xFF, block1[19] = 450 >> 8, block1[20] = 750 & 0xFF, block1[21] = 750 >> 8;
    return {{"dsp1", {{"signals", signals}, {"parameterBlocks", {{"stored", json::array({block1})}}}}}};
}

struct CliPlus : ::testing::Test {
    TempHome home;

    CliResult Run(const std::string& args, bool login = true) const { return RunCli(home.Home(), args, login); }

    std::string File(const std::string& name) const { return home.Home() + "/" + name; }
    // A non-empty state is first written to state.json and passed with --state. The temporary
    // ofstream closes at the end of its statement, so the file is complete before the simulator
    // starts. EXPECT is used rather than ASSERT because gtest's ASSERT macros need a void
    // function; the caller gets the process either way.
    std::unique_ptr<SimProcess> Sim(const json& state = json::object()) {
        std::vector<std::string> args{"--gen", "2"};
        if (!state.empty()) {
            const std::string path = File("state.json");
            std::ofstream(path) << state.dump();
            args.insert(args.end(), {"--state", path});
        }
        auto sim = std::make_unique<SimProcess>(args, COM, home.Home());
        EXPECT_TRUE(sim->Started());
        return sim;
    }
    static std::string Port() { return "--port " + std::to_string(COM) + " "; }
};

}  // namespace

// Reads the set from a loaded unit into a.px710p and checks its records offline. It then writes
// the set to an empty unit and reads that unit back into b.px710p. The inner scope stops the first
// simulator so the second can take the port.
TEST_F(CliPlus, ASetReadWrittenToAnotherUnitReadsBackByteForByte) {
    const std::string a = File("a.px710p"), b = File("b.px710p");
    {
        auto sim = Sim(UnitWithSignals());
        const CliResult r = Run(Port() + "plus read " + a, false);
        ASSERT_EQ(r.code, 0) << "reading needs no login\n" << r.out;
        EXPECT_TRUE(Contains(r.out, "Parametersatz wurde erfolgreich gespeichert")) << r.out;
        sim->StopAndDump();
    }
    Tpara_set set;
    ASSERT_TRUE(set.LoadFromFile(a));
    uint32_t n = 0;
    EXPECT_TRUE(set.FindRecord(PARA_REC_BLOCKS, 0, &n));
    EXPECT_EQ(n, 5100u);
    // The size found for each signal's samples is twice its sample count: 700 samples give 1400,
    // and 300 give 600.
    EXPECT_TRUE(set.FindSamples(9, &n));
    EXPECT_EQ(n, 1400u);
    EXPECT_TRUE(set.FindSamples(29, &n));
    EXPECT_EQ(n, 600u);

    auto sim = Sim();  // a unit with other parameters and no signals
    // Three writes in order: without a login, with a login but no --yes, then with --yes. Only the
    // last one may change the unit.
    CliResult r = Run(Port() + "plus write " + a, false);
    EXPECT_EQ(r.code, 1) << "writing needs a login\n" << r.out;
    r = Run(Port() + "plus write " + a);
    EXPECT_EQ(r.code, 1) << "without --yes and without a terminal the question is answered no\n" << r.out;
    EXPECT_TRUE(Contains(r.out, "Es werden alle bestehende Sequenzen und alle Parameter gelöscht! Fortsetzen?")) << r.out;
    EXPECT_TRUE(Contains(r.out, "a question was answered no; nothing was changed")) << r.out;
    r = Run(Port() + "--yes plus write " + a);
    ASSERT_EQ(r.code, 0) << r.out;
    EXPECT_TRUE(Contains(r.out, "Parametersatz wurde erfolgreich transferiert")) << r.out;
    r = Run(Port() + "plus read " + b, false);
    ASSERT_EQ(r.code, 0) << r.out;
    EXPECT_EQ(Bytes(b), Bytes(a));
    // The unit holds the set now: writing it again changes nothing on the unit.
    r = Run(Port() + "--yes plus write " + a);
    ASSERT_EQ(r.code, 0) << r.out;
    const json dump = sim->StopAndDump();
    EXPECT_EQ(Received(dump, 45), 1u) << "the table was cleared once, by the first write";
    EXPECT_EQ(Received(dump, 46), 1u);
    // The counts cover both writes, so a count of one means the second write sent none of these
    // commands. The two signals hold 700 + 300 = 1000 samples, and 1000 / 64 rounds up to 16
    // blocks, the last one partial.
    EXPECT_EQ(Received(dump, 28), 16u) << "1000 samples in blocks of 64, once";
    EXPECT_EQ(Received(dump, 39), 1u) << "the blocks were stored once";
    EXPECT_EQ(dump["dsp1"]["outputLock"].get<std::vector<int>>(), std::vector<int>(6, 0)) << "the lock is released";
}

// Each refused write runs with a login and --yes, so the refusal comes from the file and not from
// the question. params.px710p is a set read with --what params, so it holds no signals.
TEST_F(CliPlus, FilesThatAreNoUsableSetNeverReachTheUnit) {
    const std::string garbage = File("garbage.px710p"), params = File("params.px710p");
    std::ofstream(garbage) << "not a parameter set\n";
    auto sim = Sim(UnitWithSignals());
    ASSERT_EQ(Run(Port() + "plus read " + params + " --what params", false).code, 0);
    struct Case {
        std::string args;
        const char* says;
    } const cases[] = {
        {"plus write " + garbage, "is not a usable parameter set"},
        {"plus write " + File("missing.px710p"), "is not a usable parameter set"},
        {"plus write " + params + " --what signals", "Die Datei enthält keine Sequenzen!"},
        {"plus write " + params, "Die Datei enthält keine Sequenzen!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const CliResult r = Run(Port() + "--yes " + c.args);
        EXPECT_EQ(r.code, 1) << r.out;
        EXPECT_TRUE(Contains(r.out, c.says)) << r.out;
    }
    // An unknown --what value is bad usage and exits with 2, not 1.
    EXPECT_EQ(Run(Port() + "plus write " + params + " --what everything").code, 2);
    const json dump = sim->StopAndDump();
    // None of these commands reached the unit during any refused write.
    for (int cmd : {37, 39, 45, 46, 56}) EXPECT_EQ(Received(dump, cmd), 0u) << cmd;
    EXPECT_EQ(dump["dsp1"]["signals"].size(), 2u) << "the unit keeps its signals";
}

TEST_F(CliPlus, ShowListsTheImageTheTrailerAndTheSignals) {
    const std::string a = File("a.px710p");
    auto sim = Sim(UnitWithSignals());
    ASSERT_EQ(Run(Port() + "plus read " + a, false).code, 0);
    // show on a file needs no port or login.
    CliResult r = Run("plus show " + a, false);
    ASSERT_EQ(r.code, 0) << r.out;
    EXPECT_TRUE(Contains(r.out, "block 1 (56 bytes)")) << r.out;
    EXPECT_TRUE(Contains(r.out, "trailer: saved by program version")) << r.out;
    EXPECT_TRUE(Contains(r.out, "\"Freigabe\"\t700 samples")) << r.out;
    EXPECT_TRUE(Contains(r.out, "samples complete")) << r.out;
    // show --unit reads the unit itself. The raw 450 stored in block 1 is listed as word 10 and
    // shown as 45 dB.
    r = Run(Port() + "plus show --unit", false);
    ASSERT_EQ(r.code, 0) << r.out;
    EXPECT_TRUE(Contains(r.out, "1/10\t450\tminimum level (dB)\t45\n")) << r.out;
    // With neither a file nor --unit the call is bad usage.
    EXPECT_EQ(Run("plus show", false).code, 2);
}
