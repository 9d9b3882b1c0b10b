// ptconsole-cli identify against the simulator.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>

#include "sim_fixture.h"
#include "test_support.h"

namespace {
struct CliResult {
    int code = -1;
    std::string out;
};

CliResult RunCli(const TempHome& home, const std::string& args) {
    const std::string cmd = "XDG_DATA_HOME='" + home.Home() + "' '" PT_CLI "' " + args + " 2>/dev/null";
    CliResult r;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    std::array<char, 512> buf;
    size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) r.out.append(buf.data(), n);
    const int status = pclose(p);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

bool HasLine(const std::string& out, const std::string& line) { return out.find(line + "\n") != std::string::npos; }
}  // namespace

TEST(CliIdentify, FirstGenerationUnit) {
    TempHome home;
    SimProcess sim({"--gen", "1", "--main-version", "01.29.03a", "--co-version", "01.22.05b", "--error-main",
                    "00000082", "--hw", "01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F"},
                   3, home.Home());
    ASSERT_TRUE(sim.Started());
    const CliResult r = RunCli(home, "--port 1 identify");
    EXPECT_EQ(r.code, 0) << r.out;
    for (const char* line : {"port: COM3", "generation: PX710", "dsp version: 43", "dsp boot mode: no",
                             "controller: connected", "main version: 01.29.03a", "co version: 01.22.05b",
                             "boot loader version: 02.01.07", "hardware IO: 1.2.3", "hardware S: 13.14.15",
                             "error state main: 00000082", "error state co: 00000000"})
        EXPECT_TRUE(HasLine(r.out, line)) << line << "\n" << r.out;
}

TEST(CliIdentify, SecondGenerationUnit) {
    TempHome home;
    SimProcess sim({"--gen", "2", "--fw", "4.3.2", "--hw-version", "25", "--dsp2-fw", "4.1.9"}, 2, home.Home());
    ASSERT_TRUE(sim.Started());
    const CliResult r = RunCli(home, "identify");
    EXPECT_EQ(r.code, 0) << r.out;
    for (const char* line : {"generation: PX710-PLUS", "dsp version: 46", "firmware major: 4", "firmware minor: 3",
                             "firmware revision: 2", "firmware date: 2026-03-14", "hardware version: 2.5",
                             "minimum program build: 50", "dsp2 firmware: 4.1.9"})
        EXPECT_TRUE(HasLine(r.out, line)) << line << "\n" << r.out;
}

TEST(CliIdentify, ExitCodes) {
    TempHome home;
    EXPECT_EQ(RunCli(home, "identify").code, 1) << "no unit";
    EXPECT_EQ(RunCli(home, "identify extra").code, 2);
    EXPECT_EQ(RunCli(home, "--port x identify").code, 2);
    EXPECT_EQ(RunCli(home, "frobnicate").code, 2);
}
