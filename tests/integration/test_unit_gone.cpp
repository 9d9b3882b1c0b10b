// A unit that disappears in the middle of a transfer (cable pulled, simulator
// ended): the exchange ends as soon as the line hangs up, with no repeats
// against a device that is gone, and the flow reports the failure.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "link/u_ports.h"
#include "link/u_rs232.h"
#include "params/u_px710.h"
#include "sim_fixture.h"
#include "test_support.h"

using namespace std::chrono_literals;

namespace {

constexpr int SIM_COM = 4;

struct UnitGone : ::testing::Test {
    TempHome home;
    ScriptedDialog dialog;
    ~UnitGone() override { Rs232().Close(); }
};

// Lines of the log after the first one that starts with prefix.
std::vector<std::string> After(const std::vector<std::string>& lines, const std::string& prefix) {
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i].rfind(prefix, 0) == 0) return {lines.begin() + static_cast<long>(i) + 1, lines.end()};
    return {};
}

}  // namespace

TEST_F(UnitGone, ParameterReadEndsAtTheHangUpWithoutRepeats) {
    // Connecting takes two frames (the DSP's identification, the controller's
    // id); the read asks the DSP side, then the controller side. The unit
    // goes away on the request of the one or the other.
    for (const char* cutAt : {"3", "4"}) {
        SCOPED_TRACE(std::string("unit gone at frame ") + cutAt);
        SimProcess sim({"--gen", "1", "--disconnect-after", cutAt}, SIM_COM, home.Home());
        ASSERT_TRUE(sim.Started());
        Tpx710 px;
        ASSERT_TRUE(px.ConnectOnly(SIM_COM, 0) == TportResult::Found);
        ASSERT_TRUE(px.dsp.Identify());
        ASSERT_TRUE(px.lic.ReadId());
        LogCapture log;
        const size_t told = dialog.Messages().size();
        EXPECT_FALSE(px.ReadParameters()) << "a read cut off by the unit going away is no success";
        const auto after = After(log.Lines(), "Trs232: COM" + std::to_string(SIM_COM) + " hung up");
        ASSERT_FALSE(after.empty()) << "the hang-up was not noticed";
        for (const std::string& line : after) {
            EXPECT_EQ(line.find("retry nr."), std::string::npos) << "repeated against a gone unit: " << line;
            EXPECT_EQ(line.find("repeating the read"), std::string::npos) << "repeated against a gone unit: " << line;
        }
        EXPECT_TRUE(px.proto.LinkGone());
        EXPECT_GT(dialog.Messages().size(), told) << "the failure is told";
        px.Disconnect();
    }
}

// The unit comes back under its number on another device (re-plugged; here a
// second simulator whose entry takes the number over): connecting to the named
// port finds it there, not at the device that number named before.
TEST_F(UnitGone, NamedPortFollowsItsEntryToANewDevice) {
    auto first = std::make_unique<SimProcess>(std::vector<std::string>{"--gen", "1"}, SIM_COM, home.Home());
    ASSERT_TRUE(first->Started());
    Tpx710 px;
    ASSERT_TRUE(px.ConnectOnly(SIM_COM, 0) == TportResult::Found);
    px.Disconnect();
    // Started while the first still holds its terminal, so its device differs.
    SimProcess second({"--gen", "1"}, SIM_COM + 1, home.Home());
    ASSERT_TRUE(second.Started());
    ASSERT_NE(second.Device(), first->Device());
    first.reset();
    ASSERT_TRUE(RegisterPort(home.PortsIni(), SIM_COM, second.Device(), "walkbeacon-Simulator"));
    EXPECT_TRUE(px.ConnectOnly(SIM_COM, 0) == TportResult::Found) << "the number still named the device that went";
    EXPECT_TRUE(px.dsp.Identify());
    px.Disconnect();
}
