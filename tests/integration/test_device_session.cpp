// The device session against the simulator: finding the unit, the versions
// the running program learns, one conversation at a time, and a unit that
// vanishes in the middle of a conversation and comes back.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "pty_pair.h"
#include "sim_fixture.h"
#include "test_support.h"
#include "diag/u_events.h"
#include "link/u_busy.h"
#include "link/u_ports.h"
#include "link/u_rs232.h"
#include "params/u_px710.h"
#include "plus/u_px710_plus.h"
#include "session/u_device_session.h"
#include "shell/u_setting.h"

using namespace std::chrono_literals;

namespace {
int Received(const nlohmann::json& dump, const std::string& key) {
    if (!dump.contains("received") || !dump["received"].contains(key)) return 0;
    return dump["received"][key].get<int>();
}

// Here the job's window update runs on the job's own thread and may hold the
// guard for a moment (it asks a new unit for its texts) while the test begins
// a conversation: the test waits for it as a user would click again.
bool BeginWhenFree(std::optional<Tdevice_session::Tflow>& flow, Tdevice_session& s, const char* name) {
    return WaitFor([&] {
        flow.emplace(s, name);
        if (*flow) return true;
        flow.reset();
        return false;
    });
}

// The program's start: the search from the stored port, then the polling job.
bool StartOnline(Tdevice_session& s) {
    {
        const auto flow = s.Begin("start");
        if (!s.SearchAtStart(flow)) return false;
    }
    s.StartJob();
    return true;
}

struct DeviceSession : ::testing::Test {
    TempHome home;
    ~DeviceSession() override { Rs232().Close(); }
};
}  // namespace

TEST_F(DeviceSession, FindsEitherGenerationOnTheNamedPortOrBySearch) {
    struct Tcase {
        const char* gen;
        bool plus;
        bool named;
    };
    for (const Tcase c : {Tcase{"1", false, true}, Tcase{"1", false, false}, Tcase{"2", true, true}, Tcase{"2", true, false}}) {
        SCOPED_TRACE(std::string("generation ") + c.gen + (c.named ? ", named port" : ", search"));
        SimProcess sim({"--gen", c.gen, "--main-version", "01.36.07a"}, 5, home.Home());
        ASSERT_TRUE(sim.Started());
        Setting().ComPort = 1;  // the search starts elsewhere and still finds it
        Tdevice_session s;
        const auto flow = s.Begin("test");
        ASSERT_TRUE(flow);
        const TfindResult r = s.FindUnit(flow, c.named ? 5 : -1);
        ASSERT_TRUE(r.Found()) << "how " << static_cast<int>(r.how) << ", port result " << static_cast<int>(r.portResult);
        EXPECT_EQ(r.port, 5);
        EXPECT_EQ(s.Px().dsp.IsPlus, c.plus);
        s.ReadVersions(flow);
        if (!c.plus) {
            EXPECT_TRUE(s.Px().lic.connected);
            EXPECT_EQ(s.Px().proto.m_sVersionMain, "01.36.07a");
            EXPECT_EQ(s.Px().proto.m_sVersionCo, "01.22.03a");
            EXPECT_NE(s.Px().proto.m_sHwIO, "?");
        }
    }
}

TEST_F(DeviceSession, ANamedPortIsTheOnlyOneTried) {
    SimProcess sim({"--gen", "1"}, 3, home.Home());
    ASSERT_TRUE(sim.Started());
    Setting().ComPort = 3;
    Tdevice_session s;
    const auto flow = s.Begin("test");
    const TfindResult absent = s.FindUnit(flow, 9);
    EXPECT_EQ(absent.how, Tfind::PortUnusable);
    EXPECT_EQ(absent.portResult, TportResult::Absent);
    EXPECT_EQ(absent.port, 9);
    EXPECT_FALSE(s.Px().IsConnected());
    EXPECT_FALSE(Rs232().IsOpen) << "a port that gave no unit is closed again";
    const auto dump = sim.StopAndDump();
    EXPECT_EQ(Received(dump, "bin:1"), 0) << "the unit on the stored port was never asked";
}

TEST_F(DeviceSession, SearchWithoutAUnitNamesThePortsItTried) {
    PtyPair quiet1, quiet2;
    ASSERT_TRUE(RegisterPort(home.PortsIni(), 1, quiet1.Slave(), "USB Serial Port"));
    ASSERT_TRUE(RegisterPort(home.PortsIni(), 2, quiet2.Slave(), "USB Serial Port"));
    Setting().ComPort = 2;
    Tdevice_session s;
    const auto flow = s.Begin("test");
    const TfindResult r = s.FindUnit(flow, -1);
    EXPECT_EQ(r.how, Tfind::NoAnswer);
    ASSERT_GE(r.tried.size(), 2u);
    EXPECT_EQ(r.tried[0], 2) << "the search starts at the stored port";
    EXPECT_NE(std::find(r.tried.begin(), r.tried.end(), 1), r.tried.end());
    EXPECT_FALSE(s.Px().IsConnected());
}

// The error states are asked afresh: the texts and flags of earlier answers
// are forgotten first, so a unit that went away leaves none behind.
TEST_F(DeviceSession, ErrorStatesAreAskedAfresh) {
    SimProcess sim({"--gen", "1", "--error-main", "00000100", "--error-co", "8000000A"}, 3, home.Home());
    ASSERT_TRUE(sim.Started());
    Tdevice_session s;
    const auto flow = s.Begin("errors");
    ASSERT_TRUE(s.FindUnit(flow, 3).Found());
    s.ReadVersions(flow);
    Tproto& p = s.Px().proto;
    s.RequestErrorStates(flow, true);
    EXPECT_TRUE(p.MainErrorStateReceived);
    EXPECT_TRUE(p.CoErrorStateReceived) << "the co-processor's firmware knows the query";
    EXPECT_EQ(p.m_sErrorCodeMain, "00000100");
    EXPECT_EQ(p.m_sErrorCodeCo, "8000000A");
    sim.Kill();
    s.RequestErrorStates(flow, true);
    EXPECT_FALSE(p.MainErrorStateReceived);
    EXPECT_FALSE(p.CoErrorStateReceived);
    EXPECT_EQ(p.m_sErrorCodeMain, "");
    EXPECT_EQ(p.m_sErrorCodeCo, "");
}

// A click or a timer that comes while a conversation processes events finds
// the guard taken: no second conversation, no second pause, no window update.
TEST_F(DeviceSession, OneConversationAtATime) {
    SimProcess sim({"--gen", "1"}, 2, home.Home());
    ASSERT_TRUE(sim.Started());
    Setting().ComPort = 2;
    Tdevice_session s;
    std::atomic<int> updates{0};
    s.OnUpdate = [&] { ++updates; };
    ASSERT_TRUE(StartOnline(s));
    ASSERT_TRUE(WaitFor([&] { return updates.load() >= 2; }));
    {
        std::optional<Tdevice_session::Tflow> first;
        ASSERT_TRUE(BeginWhenFree(first, s, "first"));
        EXPECT_TRUE(TdeviceBusy::Taken());
        EXPECT_EQ(TdeviceBusy::Holder(), "first");
        EXPECT_EQ(s.Job().PauseCount(), 1);
        const auto second = s.Begin("second");
        EXPECT_FALSE(second);
        EXPECT_EQ(s.Job().PauseCount(), 1) << "a refused conversation pauses nothing";
        const int before = updates.load();
        s.Update();
        EXPECT_EQ(updates.load(), before) << "no window update inside a conversation";
    }
    EXPECT_FALSE(TdeviceBusy::Taken());
    EXPECT_EQ(s.Job().PauseCount(), 0);
    const int before = updates.load();
    EXPECT_TRUE(WaitFor([&] { return updates.load() > before; })) << "the job runs again";
    s.EndJob();
}

// A conversation begins only after the window update of the round that ran
// when it paused the job: no update runs inside a conversation.
TEST_F(DeviceSession, AConversationWaitsForTheRunningWindowUpdate) {
    SimProcess sim({"--gen", "1"}, 2, home.Home());
    ASSERT_TRUE(sim.Started());
    Setting().ComPort = 2;
    Tdevice_session s;
    std::atomic<bool> inUpdate{false};
    s.OnUpdate = [&] {
        inUpdate = true;
        std::this_thread::sleep_for(300ms);
        inUpdate = false;
    };
    ASSERT_TRUE(StartOnline(s));
    ASSERT_TRUE(WaitFor([&] { return inUpdate.load(); }));
    {
        std::optional<Tdevice_session::Tflow> flow;
        ASSERT_TRUE(BeginWhenFree(flow, s, "user"));
        EXPECT_FALSE(inUpdate.load()) << "the conversation began while the update still ran";
    }
    s.EndJob();
}

// A window update that starts a conversation of its own (a window opened
// online) pauses the job it runs in without waiting for itself.
TEST_F(DeviceSession, AConversationStartedByTheWindowUpdateDoesNotHang) {
    SimProcess sim({"--gen", "2"}, 2, home.Home());
    ASSERT_TRUE(sim.Started());
    Setting().ComPort = 2;
    Tdevice_session s;
    std::atomic<int> talks{0};
    s.OnUpdate = [&] {
        const auto flow = s.Begin("window opened online");
        if (flow && s.Px().dsp.Identify()) ++talks;
    };
    ASSERT_TRUE(StartOnline(s));
    EXPECT_TRUE(WaitFor([&] { return talks.load() >= 3; }));
    s.EndJob();
}

// The running program learns the controller's versions (they decide what its
// firmware supports) and publishes what it saw as one copy.
TEST_F(DeviceSession, PollingJobLearnsTheVersionsAndPublishesThem) {
    SimProcess sim({"--gen", "1", "--main-version", "01.36.07a", "--dsp-version", "44"}, 4, home.Home());
    ASSERT_TRUE(sim.Started());
    Setting().ComPort = 4;
    Tdevice_session s;
    ASSERT_TRUE(StartOnline(s));
    ASSERT_TRUE(WaitFor([&] {
        const TjobSnapshot snap = s.Snapshot();
        return snap.licConnected && snap.versionMain == "01.36.07a" && snap.versionCo == "01.22.03a";
    }));
    const TjobSnapshot snap = s.Snapshot();
    EXPECT_TRUE(snap.Connected());
    EXPECT_FALSE(snap.isPlus);
    EXPECT_EQ(snap.dspVersion, 44);
    EXPECT_TRUE(snap.portOpen);
    EXPECT_GT(snap.round, 0u);
    s.EndJob();
    const auto dump = sim.StopAndDump();
    EXPECT_EQ(Received(dump, "text:verm"), 1) << "a text that came in is not asked again";
    EXPECT_EQ(Received(dump, "text:nvmm"), 1);
    EXPECT_GE(Received(dump, "text:stme"), 1);
}

// A co-processor that never answers is asked again on later rounds, but at
// most TEXT_TRIES times per connection; what did answer is asked once.
TEST_F(DeviceSession, ASilentCoProcessorIsAskedAgainAFewTimesOnly) {
    SimProcess sim({"--gen", "1", "--silent-co"}, 4, home.Home());
    ASSERT_TRUE(sim.Started());
    Setting().ComPort = 4;
    Tdevice_session s;
    ASSERT_TRUE(StartOnline(s));
    ASSERT_TRUE(WaitFor([&] { return s.Snapshot().versionMain == "01.35.05a"; }));
    const uint64_t from = s.Snapshot().round;
    ASSERT_TRUE(WaitFor([&] { return s.Snapshot().round >= from + Tdevice_session::TEXT_TRIES + 3; }, 60s));
    EXPECT_EQ(s.Snapshot().versionCo, "?");
    s.EndJob();
    const auto dump = sim.StopAndDump();
    EXPECT_EQ(Received(dump, "text:verc"), Tdevice_session::TEXT_TRIES);
    EXPECT_EQ(Received(dump, "text:verm"), 1);
}

// The cable is pulled in the middle of a read, a write and a store: each ends
// within one time-out, the session takes the unit offline at once, and the
// polling job finds it again when it comes back on the same port.
TEST_F(DeviceSession, UnitPulledDuringATransferGoesOfflineAndComesBack) {
    struct Tkind {
        const char* name;
        std::function<bool(Tpx710&)> transfer;
    };
    const Tkind kinds[] = {
        {"read", [](Tpx710& px) { return px.ReadParameters(); }},
        {"write", [](Tpx710& px) { return px.TransmitParameters(true); }},
        {"store", [](Tpx710& px) { return px.dsp.StoreParameters(); }},
    };
    for (const Tkind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        auto sim = std::make_unique<SimProcess>(std::vector<std::string>{"--gen", "1"}, 6, home.Home());
        ASSERT_TRUE(sim->Started());
        Setting().ComPort = 6;
        Tdevice_session s;
        ASSERT_TRUE(StartOnline(s));
        ASSERT_TRUE(WaitFor([&] { return s.Snapshot().licConnected; }));
        LogCapture log;
        {
            std::optional<Tdevice_session::Tflow> flow;
            ASSERT_TRUE(BeginWhenFree(flow, s, kind.name));
            ASSERT_TRUE(s.Px().ReadParameters()) << "the catalogues to write";
            sim->Kill();
            const auto start = std::chrono::steady_clock::now();
            EXPECT_FALSE(kind.transfer(s.Px())) << "a transfer cut off by the unit going away is no success";
            EXPECT_LT(std::chrono::steady_clock::now() - start, 3s) << "no repeats against a unit that is gone";
        }
        // Published before the job resumed: no window sees the unit online any more.
        const TjobSnapshot gone = s.Snapshot();
        EXPECT_FALSE(gone.Connected());
        EXPECT_FALSE(gone.portOpen);
        EXPECT_TRUE(log.Contains("Tdevice_session: the unit is gone from COM6; offline until it answers again"));

        sim = std::make_unique<SimProcess>(std::vector<std::string>{"--gen", "1"}, 6, home.Home());
        ASSERT_TRUE(sim->Started());
        EXPECT_TRUE(WaitFor([&] { return s.Snapshot().licConnected && s.Snapshot().dspConnected; }))
            << "the job did not find the unit again";
        s.EndJob();
    }
}

// A request that expects no answer is no success either when the line hung
// up: the write failed and the request never reached the unit.
TEST_F(DeviceSession, ARequestWithoutAnswerToAGoneUnitFails) {
    PtyPair line;
    ASSERT_TRUE(RegisterPort(home.PortsIni(), 3, line.Slave(), "USB Serial Port"));
    Tpx710 px;
    ASSERT_TRUE(Rs232().Open(3, 38400, 0));
    ASSERT_TRUE(Rs232().Usable());
    Tproto& p = px.proto;
    p.ClearPayload();
    p.RxTimeout = 0ms;
    p.cmd = 5;
    EXPECT_TRUE(p.Transceive(MODE_BINARY, 0)) << "sent on a live line";
    line.CloseMaster();  // the cable is pulled
    LogCapture log;
    p.ClearPayload();
    p.cmd = 5;
    EXPECT_FALSE(p.Transceive(MODE_BINARY, 0));
    EXPECT_TRUE(p.LinkGone());
    EXPECT_TRUE(log.Contains("Tproto: the unit is gone, CMD=5 was not sent"));
}

// The switch position and the newest events belong to the unit on the line:
// the polling job takes the unit's new events into the ring, and when the
// unit goes the ring is empty and the next one is asked again for its
// switches and gets the wiring hint again. Read inside a conversation, which
// the window update never overlaps.
TEST_F(DeviceSession, ALostPlusForgetsTheSwitchPositionAndItsNewestEvents) {
    const std::string state = home.Home() + "/fresh.json";
    std::ofstream(state) << R"({"dsp1": {"events": {"fresh": [[7, 0, 2, 9, 23], [8, 0, 1, 0, 6]]}}})";
    auto sim = std::make_unique<SimProcess>(std::vector<std::string>{"--gen", "2", "--hw-version", "21", "--state", state},
                                            6, home.Home());
    ASSERT_TRUE(sim->Started());
    Setting().ComPort = 6;
    Tdevice_session s;
    ASSERT_TRUE(StartOnline(s));
    ASSERT_TRUE(WaitFor([&] { return s.Snapshot().dsp1Present; }));
    ASSERT_TRUE(WaitFor([&] { return s.Events().Ring().added == 2; })) << "the poll takes the new events";
    {
        const Tevent_ring ring = s.Events().Ring();
        EXPECT_EQ(ring.entries[0], (Tevent_ring_entry{7, 2, 9, 23}));
        EXPECT_EQ(ring.entries[1], (Tevent_ring_entry{8, 1, 0, 6}));
        EXPECT_EQ(ring.position, 2);
    }
    {
        std::optional<Tdevice_session::Tflow> flow;
        ASSERT_TRUE(BeginWhenFree(flow, s, "answered"));
        EXPECT_EQ(s.Plus().HwGeneration(), 2);
        s.Plus().SwitchQueryPending = s.Plus().SwitchHintPending = false;
    }
    sim->Kill();
    // Each look pauses the job: look seldom, so that its rounds go on.
    ASSERT_TRUE(WaitFor([&] { return !s.Snapshot().dsp1Present && !s.Snapshot().dspConnected; }));
    EXPECT_TRUE(WaitFor(
        [&] {
            std::optional<Tdevice_session::Tflow> flow;
            if (!BeginWhenFree(flow, s, "look")) return false;
            return s.Plus().SwitchQueryPending && s.Plus().SwitchHintPending;
        },
        30s, [] { std::this_thread::sleep_for(1s); }));
    EXPECT_TRUE(WaitFor([&] { return s.Events().Ring().added == 0; })) << "the ring of a unit that went";
    EXPECT_EQ(s.Events().Ring().position, 0);
    s.EndJob();
}
