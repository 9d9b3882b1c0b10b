// ptconsole-cli clock against the simulated unit of either generation:
// the unit's clock beside the computer's, and setting it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <string>

#include "cli_run.h"
#include "sim_fixture.h"
#include "test_support.h"

namespace {
constexpr int COM = 3;

// Matches the text only when a newline follows it, so the expected text must end a line of the
// output.
bool HasLine(const std::string& out, const std::string& line) { return out.find(line + "\n") != std::string::npos; }

// The seconds of the "difference: N s" line; false without one.
bool Difference(const std::string& out, long& seconds) {
    std::smatch m;
    // The trailing newline and optional minus sign are required, so "difference: -7200 s\n" yields
    // -7200 and a line without the unit does not match.
    if (!std::regex_search(out, m, std::regex("difference: (-?[0-9]+) s\n"))) return false;
    seconds = std::stol(m[1]);
    return true;
}

// Yields 0 when the dump has no "received" object or no entry for the key, so a command that never
// arrived counts as zero instead of throwing.
uint64_t Received(const nlohmann::json& dump, const std::string& key) {
    return dump.contains("received") && dump["received"].contains(key) ? dump["received"][key].get<uint64_t>() : 0;
}

// With COM 3 this gives "--port 3 clock"; tests append their own options after it.
std::string Port() { return "--port " + std::to_string(COM) + " clock"; }
}  // namespace

TEST(CliClock, ShowsTheUnitsClockBesideTheComputersForBothGenerations) {
    struct Case {
        const char* gen;
        const char* offset;
        std::vector<std::string> lines;
    };
    // Each generation gets a positive and a negative offset; the listed lines are only those that
    // must appear for that generation.
    const Case cases[] = {
        {"1", "600", {"generation: PX710", "status: 0000", "error flag: no"}},
        {"1", "-7200", {"generation: PX710"}},
        {"2", "-300", {"generation: PX710-PLUS", "temperature: 25°C", "power-on resets: 3"}},
        {"2", "86400", {"generation: PX710-PLUS"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("generation ") + c.gen + ", offset " + c.offset);
        TempHome home;
        SimProcess sim({"--gen", c.gen, "--clock-offset", c.offset}, COM, home.Home());
        ASSERT_TRUE(sim.Started());
        // The false third argument runs without a login: showing the clock needs none.
        const CliResult r = RunCli(home.Home(), Port(), false);
        EXPECT_EQ(r.code, 0) << r.out;
        for (const std::string& line : c.lines) EXPECT_TRUE(HasLine(r.out, line)) << line << "\n" << r.out;
        EXPECT_NE(r.out.find("unit clock: "), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("computer clock: "), std::string::npos) << r.out;
        long d = 0;
        ASSERT_TRUE(Difference(r.out, d)) << r.out;
        // The reported difference may stray 2 s from the offset, so offset 600 accepts 598 to 602,
        // which leaves room for the run time.
        EXPECT_NEAR(static_cast<double>(d), std::atof(c.offset), 2.0);
        const nlohmann::json dump = sim.StopAndDump();
        // Neither set command may arrive; "ac:26" belongs to generation 1 and "dsp2:19" to
        // generation 2, as the later set test pairs them.
        EXPECT_EQ(Received(dump, "ac:26") + Received(dump, "dsp2:19"), 0u) << "showing sets nothing";
    }
}

TEST(CliClock, FaultBitAndMissingClock) {
    {
        TempHome home;
        SimProcess sim({"--gen", "1", "--clock-error"}, COM, home.Home());
        ASSERT_TRUE(sim.Started());
        const CliResult r = RunCli(home.Home(), Port(), false);
        EXPECT_EQ(r.code, 0) << r.out;
        EXPECT_TRUE(HasLine(r.out, "status: 8000")) << r.out;
        EXPECT_TRUE(HasLine(r.out, "error flag: yes (the controller reports a possible clock fault)")) << r.out;
    }
    for (const char* gen : {"1", "2"}) {
        SCOPED_TRACE(gen);
        TempHome home;
        SimProcess sim({"--gen", gen, "--no-clock"}, COM, home.Home());
        ASSERT_TRUE(sim.Started());
        const CliResult r = RunCli(home.Home(), Port(), false);
        // A unit without a clock ends with code 1 and prints no difference line.
        EXPECT_EQ(r.code, 1) << r.out;
        EXPECT_NE(r.out.find("no clock"), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find("difference:"), std::string::npos) << r.out;
    }
}

TEST(CliClock, SetsAGivenTimeOrNowOnBothGenerations) {
    for (const char* gen : {"1", "2"}) {
        SCOPED_TRACE(std::string("generation ") + gen);
        TempHome home;
        SimProcess sim({"--gen", gen, "--clock-offset", "5000"}, COM, home.Home());
        ASSERT_TRUE(sim.Started());
        // Setting needs the login, so the third argument is true here.
        const CliResult r = RunCli(home.Home(), Port() + " --set 2024-03-05T14:23:07", true);
        EXPECT_EQ(r.code, 0) << r.out;
        EXPECT_TRUE(HasLine(r.out, "set to: 05.03.2024 14:23:07")) << r.out;
        // The last seconds digit is left open so the unit may have moved on from 07 to 09 before
        // it was read back.
        EXPECT_NE(r.out.find("unit clock: 05.03.2024 14:23:0"), std::string::npos) << r.out;
        const CliResult now = RunCli(home.Home(), Port() + " --set now", true);
        EXPECT_EQ(now.code, 0) << now.out;
        // Starting at 99, outside the ±2 window, means only a parsed value can pass.
        long d = 99;
        ASSERT_TRUE(Difference(now.out, d)) << now.out;
        EXPECT_NEAR(static_cast<double>(d), 0.0, 2.0);
        const nlohmann::json dump = sim.StopAndDump();
        // The given time and "now" each send exactly one set frame of that generation.
        EXPECT_EQ(Received(dump, gen[0] == '1' ? "ac:26" : "dsp2:19"), 2u);
        // After "--set now" the simulator's offset is back near zero, although it began at 5000.
        EXPECT_NEAR(static_cast<double>(dump["clock"]["offsetSeconds"].get<int64_t>()), 0.0, 2.0);
    }
}

TEST(CliClock, RefusedRequestsChangeNothing) {
    struct Case {
        const char* what;
        std::string args;
        bool login;
        int code;
    };
    // Argument errors end with code 2 before the unit is touched; a missing login ends with code
    // 1.
    const Case cases[] = {
        {"no such date", " --set 2023-02-29T10:00:00", true, 2},
        {"not a date", " --set tomorrow", true, 2},
        {"missing value", " --set", true, 2},
        {"stray argument", " extra", true, 2},
        {"hour 24", " --set 2024-03-05T24:00:00", true, 2},
        {"beyond the PX710's years", " --set 2100-01-01T00:00:00", true, 2},
        {"no login", " --set now", false, 1},
    };
    // One simulator serves every case, so the final dump shows that none of them set the clock.
    TempHome home;
    SimProcess sim({"--gen", "1", "--clock-offset", "900"}, COM, home.Home());
    ASSERT_TRUE(sim.Started());
    for (const Case& c : cases) {
        const CliResult r = RunCli(home.Home(), Port() + c.args, c.login);
        EXPECT_EQ(r.code, c.code) << c.what << "\n" << r.out;
        EXPECT_EQ(r.out.find("set to:"), std::string::npos) << c.what;
    }
    const nlohmann::json dump = sim.StopAndDump();
    EXPECT_EQ(Received(dump, "ac:26"), 0u);
    // The offset must still be 900 within one second.
    EXPECT_NEAR(static_cast<double>(dump["clock"]["offsetSeconds"].get<int64_t>()), 900.0, 1.0);
}
