// Reading raw lines from the unit: a line ends at its CR, and a unit that
// stops talking in the middle of one ends the wait after the silence limit,
// measured from the last byte that came.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "script_link.h"
#include "test_support.h"
#include "link/u_proto.h"

using namespace std::chrono_literals;

namespace {
struct ReceiveLineTest : ::testing::Test {
    TempHome home;
    ScriptLink link;
    Tproto proto;
    ReceiveLineTest() { proto.SetLink(&link); }
};
}  // namespace

TEST_F(ReceiveLineTest, ALineEndsAtItsCarriageReturn) {
    link.Inject(ScriptLink::Text("S1 ready\rS2"));
    std::string line;
    ASSERT_TRUE(proto.ReceiveLine(line, 200ms));
    EXPECT_EQ(line, "S1 ready\r");
    link.Inject(ScriptLink::Text(" done\r"));
    ASSERT_TRUE(proto.ReceiveLine(line, 200ms));
    EXPECT_EQ(line, "S2 done\r") << "the rest of the first read belongs to the next line";
}

TEST_F(ReceiveLineTest, SilenceEndsTheWaitAndIsLogged) {
    LogCapture log;
    link.Inject(ScriptLink::Text("S1 rea"));
    std::string line;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(proto.ReceiveLine(line, 300ms));
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_GE(took, 300ms);
    EXPECT_EQ(line, "S1 rea");
    EXPECT_TRUE(log.Contains("Tproto.ReceiveLine: no line end within 300 ms, 6 characters received"));
}

TEST_F(ReceiveLineTest, CancelEndsTheWait) {
    bool cancel = true;
    proto.CancelRequested = [&cancel] { return cancel; };
    std::string line;
    link.Inject(ScriptLink::Text("x\r"));
    EXPECT_FALSE(proto.ReceiveLine(line, 10s));
}

TEST_F(ReceiveLineTest, EveryByteRestartsTheSilenceLimit) {
    // Six pieces 120 ms apart: 720 ms in all, far beyond the 300 ms limit,
    // yet never 300 ms without a byte.
    std::thread unit([this] {
        for (const char* piece : {"E", "r", "a", "s", "e", "d\r"}) {
            std::this_thread::sleep_for(120ms);
            link.Inject(ScriptLink::Text(piece));
        }
    });
    std::string line;
    const bool ok = proto.ReceiveLine(line, 300ms);
    unit.join();
    EXPECT_TRUE(ok);
    EXPECT_EQ(line, "Erased\r");
}
