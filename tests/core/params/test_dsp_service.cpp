// The DSP board's system parameters on a scripted line: answers of every
// length, the cells of the window, and what a write sends.
#include <gtest/gtest.h>

#include "link/u_frame.h"
#include "params/u_dsp_service.h"
#include "params/u_px710.h"
#include "script_link.h"
#include "test_support.h"

namespace {
using Bytes = ScriptLink::Bytes;

struct SysParaLine : ::testing::Test {
    TempHome home;
    ScriptLink link;
    Tpx710 px;
    std::vector<Bytes> requests;
    Bytes answer;
    SysParaLine() {
        px.proto.SetLink(&link);
        // Each request is recorded, and the reply is a binary frame carrying the request's byte 1
        // with the current answer bytes, so a test sets answer before its call.
        link.responder = [this](const Bytes& raw) {
            requests.push_back(raw);
            return std::vector<Bytes>{frame::EncodeBinary(raw[1], answer.data(), answer.size())};
        };
    }
};

TEST_F(SysParaLine, AnswerShorterThanEightWordsFillsNothing) {
    // Eight 16-bit words need 16 bytes: lengths 0 to 15 must fail, 16 to 18 succeed with the extra
    // bytes ignored.
    for (size_t len = 0; len <= 18; ++len) {
        SCOPED_TRACE(len);
        answer.assign(len, 0);
        for (size_t i = 0; i < len; ++i) answer[i] = static_cast<uint8_t>(i + 1);
        TsysParas v{};
        // 77 marks every word so a failed read can be seen to leave the array untouched.
        v.fill(77);
        const bool ok = ReadSystemParameters(px, v);
        EXPECT_EQ(ok, len >= 16);
        if (ok) {
            // Little-endian words, value 1 first; bytes beyond the eighth word are not taken.
            EXPECT_EQ(v[0], 0x0201);
            // Bytes 15 and 16 form word 7: 0x0F low, 0x10 high.
            EXPECT_EQ(v[7], 0x100F);
        } else {
            for (int16_t x : v) EXPECT_EQ(x, 77);
        }
    }
}

TEST_F(SysParaLine, WriteSendsTheEightWordsInRowOrder) {
    // An empty answer is enough for the write to report success.
    answer.clear();
    ASSERT_TRUE(WriteSystemParameters(px, {1, -1, 256, 0, -32768, 32767, 0, 2}));
    ASSERT_EQ(requests.size(), 1u);
    const Bytes& r = requests[0];
    ASSERT_GE(r.size(), 3u + 16u);
    EXPECT_EQ(r[1], 18);
    // Byte 2 holds 16, the count of payload bytes that follow from byte 3.
    EXPECT_EQ(r[2], 16);
    // Each word goes low byte first: -1 as FF FF, 256 as 00 01, -32768 as 00 80, 32767 as FF 7F.
    EXPECT_EQ(Bytes(r.begin() + 3, r.begin() + 19),
              (Bytes{1, 0, 0xFF, 0xFF, 0, 1, 0, 0, 0, 0x80, 0xFF, 0x7F, 0, 0, 2, 0}));
}

TEST(SysParaCells, EveryCellMustBeASigned16BitNumber) {
    const struct {
        std::vector<std::string> cells;
        int bad;
    } cases[] = {
        {{"1", "2", "3", "4", "5", "6", "7", "8"}, -1},
        {{"-32768", "32767", "0", " 5 ", "5", "6", "7", "8"}, -1},
        {{"1", "abc", "3", "4", "5", "6", "7", "8"}, 1},
        {{"1", "2", "", "4", "5", "6", "7", "8"}, 2},
        {{"1", "2", "3", "32768", "5", "6", "7", "8"}, 3},
        {{"1", "2", "3", "4", "-32769", "6", "7", "8"}, 4},
        {{"1", "2", "3", "4", "5", "6", "7", "1.5"}, 7},
        {{"1", "2", "3"}, 3},
    };
    // Surrounding spaces pass (" 5 "), while empty, fractional and out-of-range cells fail; with
    // only three cells bad is 3, the first missing index.
    for (const auto& c : cases) {
        // bad starts at 99 so each case proves the parser writes it: -1 on success, else the index
        // of the first bad cell.
        int bad = 99;
        const auto v = ParseSystemParameterCells(c.cells, bad);
        EXPECT_EQ(v.has_value(), c.bad < 0);
        EXPECT_EQ(bad, c.bad);
    }
    int bad = 0;
    EXPECT_EQ(*ParseSystemParameterCells({"-1", "2", "3", "4", "5", "6", "7", "-32768"}, bad),
              (TsysParas{-1, 2, 3, 4, 5, 6, 7, -32768}));
}

}  // namespace
