// The polling job: counted pause, rounds, and the controller going absent.
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>

#include "script_link.h"
#include "test_support.h"
#include "session/u_ablauf.h"
#include "link/u_frame.h"
#include "params/u_px710.h"
#include "plus/u_px710_plus.h"

using namespace std::chrono_literals;

namespace {
using Bytes = ScriptLink::Bytes;

// The controller part shares px.proto, so both halves of the job talk over the same link; clearing
// unitPresent leaves every request unanswered, as if the unit were gone.
struct AblaufFixture : ::testing::Test {
    TempHome home;
    ScriptLink link;
    Tpx710 px;
    Tpx710_plus plus{px.proto};
    Tablauf job{px, plus};
    std::atomic<bool> unitPresent{true};
    AblaufFixture() {
        px.proto.SetLink(&link);
        // A first-generation unit: DSP 43 and a controller.
        link.responder = [this](const Bytes& req) -> std::vector<Bytes> {
            if (!unitPresent) return {};
            if (req[0] == frame::BINARY_HEADER) {
                const uint8_t cmd = req[1];
                Bytes payload;
                if (cmd == 1) payload = {1, 43};
                else if (cmd == 8) payload = Bytes(47, 0);
                else if (cmd == 30) payload = Bytes(52, 1);
                else if (cmd == 35) payload = {req[3], 0, 0};
                return {frame::EncodeBinary(cmd, payload.data(), payload.size())};
            }
            const Bytes id{1, 2, 3, 4, 5, 6, 7, 8, 9};
            return {ScriptLink::Text(frame::EncodeAscii("ca", 14, id.data(), id.size()))};
        };
    }
    // Ending the job here keeps its thread from outliving the fixture it uses.
    ~AblaufFixture() override { job.Terminate(); }
};

}  // namespace

// A single failed round is enough to drop the DSP, while the controller counts as absent only
// after the third; one answered round brings both back and resets the failure count to zero.
TEST_F(AblaufFixture, ControllerAbsentAfterThirdFailedRound) {
    job.PollOnce();
    ASSERT_TRUE(px.dsp.connected);
    ASSERT_TRUE(px.lic.connected);
    unitPresent = false;
    job.PollOnce();
    job.PollOnce();
    EXPECT_FALSE(px.dsp.connected);
    EXPECT_TRUE(px.lic.connected) << "two failed rounds are not enough";
    job.PollOnce();
    EXPECT_FALSE(px.lic.connected);
    EXPECT_FALSE(px.IsConnected());
    unitPresent = true;
    job.PollOnce();
    EXPECT_TRUE(px.IsConnected());
    EXPECT_EQ(job.FailureCount(), 0);
}

TEST_F(AblaufFixture, NestedStopAndContinue) {
    std::atomic<int> updates{0};
    job.ProcessUpdate = [&] { ++updates; };
    job.Start();
    EXPECT_TRUE(job.Paused) << "the job starts paused";
    job.Continue();
    ASSERT_TRUE(WaitFor([&] { return updates >= 2; }));
    job.Stop();
    job.Stop();
    EXPECT_TRUE(job.Paused);
    EXPECT_FALSE(job.Busy);
    job.Continue();
    EXPECT_TRUE(job.Paused) << "one Continue of two nested Stops keeps the job paused";
    const uint64_t rounds = job.Rounds();
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(job.Rounds(), rounds) << "a paused job runs no rounds";
    job.Continue();
    EXPECT_FALSE(job.Paused);
    ASSERT_TRUE(WaitFor([&] { return job.Rounds() >= rounds + 2; }));
    job.Continue();  // an unpaired Continue does not go below zero
    EXPECT_EQ(job.PauseCount(), 0);
}

TEST_F(AblaufFixture, StopWaitsForTheRunningRound) {
    std::atomic<bool> inExchange{false};
    std::atomic<int> exchanges{0};
    auto inner = link.responder;
    // The wrapper holds each exchange open for 20 ms and flags it, so Stop can be caught while a
    // round is in the middle of one.
    link.responder = [&](const Bytes& req) {
        inExchange = true;
        std::this_thread::sleep_for(20ms);
        auto r = inner(req);
        ++exchanges;
        inExchange = false;
        return r;
    };
    job.Start();
    job.Continue();
    ASSERT_TRUE(WaitFor([&] { return inExchange.load(); }));
    job.Stop();
    EXPECT_FALSE(job.Busy);
    EXPECT_FALSE(inExchange) << "Stop returned in the middle of an exchange";
    const int seen = exchanges;
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(exchanges, seen) << "no traffic after Stop";
    job.Continue();
}

TEST_F(AblaufFixture, TerminateEndsThePausedThread) {
    job.Start();
    job.Terminate();
    EXPECT_TRUE(job.Stopped);
}

namespace {
// Runs the call on a thread of its own and waits for it, as the toolkit's
// blocking queued call runs it on the UI thread: an exception that leaves the
// call is not the polling thread's to catch there.
class OtherThreadDialog : public ScriptedDialog {
public:
    bool IsUiThread() const override { return false; }
    // The call runs on a thread of its own and is joined; an exception leaving f there would end
    // the program, so the job has to catch it inside the call it hands over.
    void RunOnUiThread(const std::function<void()>& f) override {
        std::thread ui([&f] { f(); });
        ui.join();
    }
};
}  // namespace

TEST_F(AblaufFixture, ExceptionInProcessUpdateIsReportedWhereItRunsAndTheJobGoesOn) {
    OtherThreadDialog ui;
    std::atomic<int> calls{0};
    // The second update throws a std::runtime_error, and the link keeper throws an int while no
    // update has run yet; both must show on stderr, and four calls show the job went on after
    // them.
    job.ProcessUpdate = [&] {
        if (++calls == 2) throw std::runtime_error("panel missing");
    };
    job.LinkKeeper = [&] {
        if (calls == 0) throw 42;  // not even a std::exception
    };
    testing::internal::CaptureStderr();
    job.Start();
    job.Continue();
    const bool more = WaitFor([&] { return calls >= 4; });
    job.Stop();
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(more) << "the job ended after the exception";
    EXPECT_NE(err.find("!!!!!!!!!! EXCEPTION in Tablauf.Execute(): panel missing\n"), std::string::npos) << err;
    EXPECT_NE(err.find("!!!!!!!!!! EXCEPTION in Tablauf.Execute(): unknown exception\n"), std::string::npos) << err;
}
