// ptconsole-cli identify against the simulator.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>

#include "pty_pair.h"
#include "sim_fixture.h"
#include "test_support.h"
#include "link/u_ports.h"
#include "link/u_rs232.h"
#include "shell/u_inifile.h"

namespace {
// The same result shape as cli_run.h's, kept in this file's unnamed namespace because that header
// is not included here.
struct CliResult {
    int code = -1;
    std::string out;
};

// stderr goes to errFile when given.
CliResult RunCli(const TempHome& home, const std::string& args, const std::string& errFile = "/dev/null") {
    const std::string cmd = "XDG_DATA_HOME='" + home.Home() + "' '" PT_CLI "' " + args + " 2>'" + errFile + "'";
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

// The newline after the text means a value must end there: "dsp version: 4" does not match a
// printed "dsp version: 43".
bool HasLine(const std::string& out, const std::string& line) { return out.find(line + "\n") != std::string::npos; }
}  // namespace

TEST(CliIdentify, FirstGenerationUnit) {
    TempHome home;
    SimProcess sim({"--gen", "1", "--main-version", "01.29.03a", "--co-version", "01.22.05b", "--error-main",
                    "00000082", "--hw", "01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F"},
                   3, home.Home());
    ASSERT_TRUE(sim.Started());
    // Without --port the search of the program start finds the unit.
    const CliResult r = RunCli(home, "identify");
    EXPECT_EQ(r.code, 0) << r.out;
    // Every line must appear somewhere in standard output; their order is not checked.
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
    // With no simulator, identify ends with 1. An extra word, a port that is not a number and an
    // unknown command each end with 2.
    EXPECT_EQ(RunCli(home, "identify").code, 1) << "no unit";
    EXPECT_EQ(RunCli(home, "identify extra").code, 2);
    EXPECT_EQ(RunCli(home, "--port x identify").code, 2);
    EXPECT_EQ(RunCli(home, "frobnicate").code, 2);
}

// A port the user names is the one used: a missing, busy or silent port fails
// with its number, and no other port (here: a unit on COM3) is tried.
TEST(CliIdentify, NamedPortIsBindingAndEveryFailureNamesThePort) {
    TempHome home;
    SimProcess sim({"--gen", "1"}, 3, home.Home());
    ASSERT_TRUE(sim.Started());
    // Nothing in the test answers on either pseudo-terminal.
    PtyPair silent, held;
    ASSERT_TRUE(RegisterPort(home.PortsIni(), 7, silent.Slave(), "Silent UART"));
    ASSERT_TRUE(RegisterPort(home.PortsIni(), 8, held.Slave(), "Held UART"));
    // Port 9 shares port 7's terminal and differs only in its description, so its refusal as
    // excluded follows from that description.
    ASSERT_TRUE(RegisterPort(home.PortsIni(), 9, silent.Slave(), "USB Modem"));
    Ports().Refresh();
    // The test itself holds port 8 open, so the command finds it busy; it is closed only after
    // every case has run.
    ASSERT_TRUE(OpenPort(8, 38400, 0));
    const std::string errFile = home.Home() + "/err.txt";
    struct Case {
        const char* port;
        const char* reason;
    };
    // COM5 is never registered. The COM7 reason ends in a newline, so the message must end right
    // after the port name.
    const Case cases[] = {
        {"5", "ptconsole-cli identify: COM5 does not exist"},
        {"7", "ptconsole-cli identify: no unit answered on COM7\n"},
        {"8", "ptconsole-cli identify: COM8 is busy"},
        {"9", "ptconsole-cli identify: COM9 is excluded"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.port);
        const CliResult r = RunCli(home, std::string("--port ") + c.port + " identify", errFile);
        std::string err;
        ReadWholeFile(errFile, err);
        EXPECT_EQ(r.code, 1);
        // A failure prints nothing to standard output.
        EXPECT_TRUE(r.out.empty()) << r.out;
        EXPECT_NE(err.find(c.reason), std::string::npos) << err;
    }
    ClosePort(8);
    const nlohmann::json dump = sim.StopAndDump();
    // The simulator logged no received command and answered none, so no case reached COM3.
    EXPECT_TRUE(dump["received"].empty()) << "the unit on COM3 was never asked: " << dump["received"].dump();
    EXPECT_EQ(dump["counters"]["answered"], 0);
}

TEST(CliIdentify, FailedSearchNamesThePortsTried) {
    TempHome home;
    // Two silent ports and no simulator: the search fails, and the error must list both port
    // numbers.
    PtyPair a, b;
    ASSERT_TRUE(RegisterPort(home.PortsIni(), 4, a.Slave(), "UART A"));
    ASSERT_TRUE(RegisterPort(home.PortsIni(), 6, b.Slave(), "UART B"));
    const std::string errFile = home.Home() + "/err.txt";
    EXPECT_EQ(RunCli(home, "identify", errFile).code, 1);
    std::string err;
    ReadWholeFile(errFile, err);
    EXPECT_NE(err.find("ptconsole-cli identify: no unit answered (ports tried: "), std::string::npos) << err;
    EXPECT_NE(err.find("COM4"), std::string::npos) << err;
    EXPECT_NE(err.find("COM6"), std::string::npos) << err;
}
