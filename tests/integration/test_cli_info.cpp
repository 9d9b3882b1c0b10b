// ptconsole-cli info against the simulated unit of either generation: the
// rows of the system-information window, with the versions, hardware and
// clock that the unit reports.
#include <gtest/gtest.h>

#include <string>

#include "cli_run.h"
#include "sim_fixture.h"
#include "test_support.h"

namespace {
// The simulator and the --port option share this number.
constexpr int COM = 3;

// A match needs a newline right after the text, so "FW-Rev: 5" does not match "FW-Rev: 50".
bool HasLine(const std::string& out, const std::string& line) { return out.find(line + "\n") != std::string::npos; }
}  // namespace

TEST(CliInfo, RowsOfTheSystemWindowForBothGenerations) {
    struct Case {
        std::vector<std::string> sim;
        std::vector<std::string> lines;
    };
    // Each case gives the simulator's arguments and the lines the info output must contain; the
    // --no-clock and --dsp2-boot cases expect "?" in the rows they affect.
    const Case cases[] = {
        {{"--gen", "1", "--main-version", "01.36.30a", "--dsp-version", "44"},
         {"Firmware Main: 01.36.30a", "Firmware Co: 01.22.03a", "Firmware DSP: 44", "Hardware IO: 1.0.2",
          "RTC-Status: 0000"}},
        {{"--gen", "1", "--main-version", "01.36.30a", "--no-clock"}, {"RTC-Status: ?", "RTC-Zeit: ?"}},
        {{"--gen", "2", "--hw-version", "21", "--fw", "4.3.5", "--temperature", "-20"},
         {"Hardware: PX710-PLUS 2.1", "FW-Version: 4.3", "FW-Rev: 5", "CPU-Temp: -20 °C"}},
        {{"--gen", "2", "--no-clock"}, {"Hardware: PX710-PLUS 2.3", "CPU-Temp: ?", "RTC-Zeit: ?"}},
        {{"--gen", "2", "--dsp2-boot"}, {"Hardware: PX710-PLUS (?.?)", "FW-Version: Bootloader", "FW-Rev: ?"}},
    };
    for (const Case& c : cases) {
        // Each case gets its own data home and simulator, and both are gone before the next case
        // starts.
        TempHome home;
        SCOPED_TRACE(c.sim[1] + " " + (c.sim.size() > 2 ? c.sim[2] : std::string()));
        SimProcess sim(c.sim, COM, home.Home());
        ASSERT_TRUE(sim.Started());
        const CliResult r = RunCli(home.Home(), "--port " + std::to_string(COM) + " info", false);
        EXPECT_EQ(r.code, 0) << r.out;
        for (const std::string& line : c.lines) EXPECT_TRUE(HasLine(r.out, line)) << line << "\n" << r.out;
    }
}

TEST(CliInfo, OfflineShowsTheOfflineVersionsAndANamedPortWithoutAUnitFails) {
    TempHome home;
    CliResult r = RunCli(home.Home(), "--offline info", false);
    EXPECT_EQ(r.code, 0) << r.out;
    // No simulator runs, yet with --offline the command ends with 0 and the Firmware Main row
    // begins with "O: ".
    EXPECT_NE(r.out.find("Firmware Main: O: "), std::string::npos) << r.out;
    // A named port without a unit ends with 1 and names COM9 in the output, which here includes
    // standard error.
    r = RunCli(home.Home(), "--port 9 info", false);
    EXPECT_EQ(r.code, 1) << r.out;
    EXPECT_NE(r.out.find("COM9"), std::string::npos) << r.out;
    EXPECT_EQ(RunCli(home.Home(), "info extra", false).code, 2);
}
