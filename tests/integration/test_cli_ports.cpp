// ptconsole-cli ports against real pseudo-terminals in a fresh data home.
#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "pty_pair.h"
#include "test_support.h"
#include "link/u_ports.h"
#include "link/u_rs232.h"

namespace {

// Checks that the ports command lists every registered port number with its node, name and state,
// running the real tool through a shell pipe against pseudo-terminals in a fresh data home. RunCli
// keeps only standard output, because standard error goes to /dev/null. It sets rc to the exit
// status, or to -1 when the tool did not exit normally; if the pipe cannot be opened, rc keeps its
// old value.
std::string RunCli(const std::string& args, int& rc) {
    std::string out;
    FILE* p = popen((std::string(PT_CLI) + " " + args + " 2>/dev/null").c_str(), "r");
    if (!p) return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    int status = pclose(p);
    rc = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return out;
}

// The pattern is a regular expression that must fill a whole line: it starts at the text's start
// or after a newline and ends at a newline. The " +" in the patterns matches the column padding.
bool HasLine(const std::string& out, const std::string& pattern) {
    return std::regex_search(out, std::regex("(^|\n)" + pattern + "\n"));
}

TEST(CliPorts, ListsEveryNumberWithItsState) {
    TempHome home;
    PtyPair free, held;
    ASSERT_TRUE(RegisterPort(home.PortsIni(), 200, free.Slave(), "Sim UART"));
    ASSERT_TRUE(RegisterPort(home.PortsIni(), 201, held.Slave(), "Held UART"));
    ASSERT_TRUE(RegisterPort(home.PortsIni(), 202, "/dev/ptconsole-unplugged", "Old adapter"));
    ASSERT_TRUE(RegisterPort(home.PortsIni(), 203, free.Slave(), "USB Modem"));
    // Holding 201 open during the run makes the tool list it as busy.
    ASSERT_TRUE(OpenPort(201, 38400, 0));
    // root opens any node: the "no access" line shows only for a normal user.
    PtyPair locked;
    const bool root = geteuid() == 0;
    ASSERT_TRUE(RegisterPort(home.PortsIni(), 204, locked.Slave(), "Locked UART"));
    // With every permission bit removed, a normal user cannot open the node.
    if (!root) {
        ASSERT_EQ(chmod(locked.Slave().c_str(), 0), 0);
    }

    int rc = -1;
    std::string out = RunCli("ports", rc);
    ClosePort(201);
    EXPECT_EQ(rc, 0);
    EXPECT_TRUE(HasLine(out, "COM200 +" + free.Slave() + " +Sim UART +present")) << out;
    EXPECT_TRUE(HasLine(out, "COM201 +" + held.Slave() + " +Held UART +busy")) << out;
    EXPECT_TRUE(HasLine(out, "COM202 +/dev/ptconsole-unplugged +Old adapter +absent")) << out;
    EXPECT_TRUE(HasLine(out, "COM203 +" + free.Slave() + " +USB Modem +excluded")) << out;
    if (root) {
        EXPECT_TRUE(HasLine(out, "COM204 +" + locked.Slave() + " +Locked UART +present")) << out;
    } else {
        EXPECT_TRUE(HasLine(out, "COM204 +" + locked.Slave() + " +Locked UART +no access")) << out;
        EXPECT_TRUE(HasLine(out, "  no permission to open " + locked.Slave() + ": .*")) << out;
    }
}

}  // namespace
