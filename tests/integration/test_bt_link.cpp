// The whole protocol over the radio link: a stack without a radio carries the
// bytes to the simulator on a pseudo-terminal, so identification, version
// texts and a parameter read run as they would through a unit's module.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>

#include "fake_bt_stack.h"
#include "sim_fixture.h"
#include "test_support.h"
#include "link/u_bt.h"
#include "params/u_px710.h"
#include "session/u_device_session.h"
#include "shell/u_dialog.h"
#include "shell/u_setting.h"

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {
constexpr int SIM_COM = 7;
constexpr const char* kModule = "00:A0:96:12:34:56";

struct BtLink : ::testing::Test {
    TempHome home;
    ScriptedDialog dialog;
    std::unique_ptr<SimProcess> sim;
    FakeBtStack stack;

    void StartSim() {
        // A module passes the unit's bytes on at the unit's serial rate.
        sim = std::make_unique<SimProcess>(std::vector<std::string>{"--gen", "1", "--baud", "38400"}, SIM_COM,
                                           home.Home());
        ASSERT_TRUE(sim->Started());
        stack.carrierPath = sim->Device();
        stack.carrierAddress = kModule;
    }
    std::string BtDat() const { return home.DataFolder() + "bt.dat"; }
};
}  // namespace

TEST_F(BtLink, IdentificationAndParameterReadThroughTheModule) {
    StartSim();
    fs::create_directories(home.DataFolder());
    std::ofstream(BtDat()) << "(" << kModule << ")\r\n";
    Tbt bt(stack, home.DataFolder(), "1234");
    Tpx710 px;
    px.proto.SetBluetoothLink(&bt);
    px.proto.CloseBluetooth = [&bt] { bt.Disconnect(); };
    EXPECT_FALSE(px.Connect(0, 0, false)) << "port 0 is brought up by the link, not by the search";
    ASSERT_TRUE(px.proto.UseBluetooth);
    EXPECT_FALSE(px.dsp.Identify()) << "nothing is sent before the module is connected";

    bt.Poll();
    ASSERT_TRUE(bt.IsConnected());
    ASSERT_TRUE(px.dsp.Identify());
    ASSERT_TRUE(px.lic.ReadId());
    px.proto.ClearPayload();
    px.proto.RxTimeout = 500ms;
    px.proto.cmd = CMD_VERM;
    ASSERT_TRUE(px.proto.Transceive(MODE_ASCII, HEADER_VERM));
    EXPECT_NE(px.proto.m_sVersionMain, "?");
    ASSERT_TRUE(px.ReadParameters());

    // Leaving the radio link closes the module's connection.
    px.Disconnect();
    EXPECT_FALSE(bt.IsConnected());
    EXPECT_FALSE(px.dsp.Identify());
}

TEST_F(BtLink, PollingJobFindsTheModuleByInquiryStoresItAndDialsItAgainWhenItDrops) {
    StartSim();
    Setting().ComPort = 0;
    Tbt bt(stack, home.DataFolder(), "1234");  // outlives the session that sends through it
    Tdevice_session session;
    session.AttachRadio(&bt);
    // A conversation that starts while the question is open (a timer of the
    // window) runs at once instead of waiting for the round that asks.
    bool flowRan = false;
    bt.Confirm = [&](const TbtDevice& d) {
        {
            const auto flow = session.Begin("while asking");
            flowRan = static_cast<bool>(flow);
        }
        return ShowMessageBox("Bluetooth-Modul " + d.address, "Frage", MB_YESNO) == IDYES;
    };
    {
        const auto flow = session.Begin("start");
        session.SearchAtStart(flow);
    }
    session.StartJob();
    // No stored module: the job's link keeper searches.
    ASSERT_TRUE(WaitFor([&] { return stack.InquiryRunning(); }, 10s));
    {
        const auto flow = session.Begin("inquiry ends");
        stack.Complete({TbtDevice{"11:22:33:44:55:66", "Phone", {"Headset"}},
                        TbtDevice{kModule, "beacon", {"General-SPP"}}});
    }
    ASSERT_TRUE(WaitFor([&] { return session.Snapshot().dspConnected; }, 20s));
    EXPECT_TRUE(WaitFor([&] { return fs::exists(BtDat()); }, 5s));

    // The module drops the connection and is out of reach: the unit goes
    // offline, although no identification runs without a link.
    {
        const auto flow = session.Begin("module out of reach");
        stack.carrierPath.clear();
    }
    stack.Drop();
    ASSERT_TRUE(WaitFor([&] { return !session.Snapshot().dspConnected; }, 10s));
    // Back in reach once the attempt timed out: the stored module is dialled
    // again without another search.
    {
        const auto flow = session.Begin("module back");
        stack.carrierPath = sim->Device();
        stack.Drop();
    }
    ASSERT_TRUE(WaitFor([&] { return session.Snapshot().dspConnected; }, 20s));
    session.EndJob();
    const std::vector<std::string> calls = stack.TakeCalls();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "inquiry"), 1);
    EXPECT_GE(std::count(calls.begin(), calls.end(), std::string("connect ") + kModule), 3);
    std::ifstream in(BtDat());
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, std::string("(") + kModule + ")\r");
    EXPECT_TRUE(flowRan);
    ASSERT_EQ(dialog.Messages().size(), 1u) << "the module found was confirmed by the user";
    EXPECT_NE(dialog.Messages()[0].text.find(kModule), std::string::npos);
}
