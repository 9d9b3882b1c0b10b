// Identification of the DSP board (both answer forms) and the command layer
// of the second-generation processors, including the tunnel to DSP 2.
#include <gtest/gtest.h>

#include "pt_version.h"
#include "script_link.h"
#include "test_support.h"
#include "audio/u_codec.h"
#include "link/u_frame.h"
#include "params/u_px710.h"
#include "plus/u_px710_plus.h"

namespace {
using Bytes = ScriptLink::Bytes;

// Wraps a payload under a command byte with frame::EncodeBinary, so scripted answers are whole
// frames as the link would deliver them.
Bytes Frame(uint8_t cmd, const Bytes& payload) { return frame::EncodeBinary(cmd, payload.data(), payload.size()); }

// A 32-byte long identification.
Bytes LongId(uint8_t version, uint8_t hw, uint16_t major, uint16_t minBuild, bool app = true) {
    // Zero-filled, so the date written at byte 8 ends with a zero byte at 18, and every field not
    // set below reads as 0.
    Bytes b(32, 0);
    b[0] = version;
    b[1] = app ? 1 : 0;
    // Only the low byte of the major version is written; byte 3 stays zero.
    b[2] = static_cast<uint8_t>(major);
    b[4] = 2;
    b[6] = 17;
    const std::string date = "2026-03-14";
    std::copy(date.begin(), date.end(), b.begin() + 8);
    b[29] = hw;
    // The minimum program build goes in little-endian at bytes 30 and 31; for example, 51 becomes
    // 0x33, 0x00.
    b[30] = static_cast<uint8_t>(minBuild & 0xFF);
    b[31] = static_cast<uint8_t>(minBuild >> 8);
    return b;
}

// Each test gets its own temporary home, a scripted link and a processor object; the constructor
// attaches the link before any DSP call can reach it.
struct DspFixture : ::testing::Test {
    TempHome home;
    ScriptLink link;
    Tpx710 px;
    DspFixture() { px.proto.SetLink(&link); }
    void AnswerIdentify(const Bytes& payload) {
        // The payload is captured by value, so the responder outlives the argument. Every request,
        // whatever its command, gets this one command-1 frame.
        link.responder = [payload](const Bytes&) { return std::vector<Bytes>{Frame(1, payload)}; };
    }
};
}  // namespace

TEST_F(DspFixture, ShortIdentification) {
    // Each row holds the two answer bytes and what Identify must make of them; the failing row
    // with 41 next to the passing one with 42 marks the limit the test expects for a first byte of
    // 1.
    struct Case { Bytes answer; bool ok; bool boot; uint8_t version; bool plus; };
    const Case cases[] = {
        {{0, 41}, true, true, 41, false},
        {{1, 41}, false, false, 0, false},
        {{1, 42}, true, false, 42, false},
        {{1, 45}, true, false, 45, false},
        {{11, 0}, true, true, 11, true},   // a second-generation DSP in its boot loader
    };
    for (const auto& c : cases) {
        AnswerIdentify(c.answer);
        // The stream prints both answer bytes, so a failing row can be told apart from the others.
        EXPECT_EQ(px.dsp.Identify(), c.ok) << int(c.answer[0]) << "," << int(c.answer[1]);
        EXPECT_EQ(px.dsp.connected, c.ok);
        // After a rejected answer the decoded fields are not checked; only the result and the
        // connected flag are.
        if (!c.ok) continue;
        EXPECT_EQ(px.dsp.BootMode, c.boot);
        EXPECT_EQ(px.dsp.Version, c.version);
        EXPECT_EQ(px.dsp.IsPlus, c.plus);
        if (c.plus) { EXPECT_EQ(px.dsp.FwMajor, 0) << "no bytes beyond the answer are read"; }
    }
}

TEST_F(DspFixture, LongIdentification) {
    // The build asked for equals the program's own PT_BUILD_NUMBER, so the board is accepted.
    AnswerIdentify(LongId(46, 23, 4, PT_BUILD_NUMBER));
    ASSERT_TRUE(px.dsp.Identify());
    EXPECT_TRUE(px.dsp.IsPlus);
    EXPECT_FALSE(px.dsp.BootMode);
    EXPECT_EQ(px.dsp.FwMajor, 4);
    EXPECT_EQ(px.dsp.FwMinor, 2);
    EXPECT_EQ(px.dsp.FwRevision, 17);
    EXPECT_EQ(px.dsp.FwDate, "2026-03-14");
    EXPECT_EQ(px.dsp.HwVersion, 23);
    EXPECT_EQ(px.dsp.HwGeneration(), 2);

    // Version 43 is expected to read the hardware byte, and its value 0 makes Identify fail and
    // clear connected.
    AnswerIdentify(LongId(43, 0, 4, 1));
    EXPECT_FALSE(px.dsp.Identify()) << "hardware version 0 counts as absent";
    EXPECT_FALSE(px.dsp.connected);

    // The same zero hardware byte and an impossible build of 9999 pass at version 42 with major 3.
    AnswerIdentify(LongId(42, 0, 3, 9999));
    EXPECT_TRUE(px.dsp.Identify()) << "below version 43 the hardware byte and below major 4 the build are not read";
    EXPECT_EQ(px.dsp.HwVersion, 0);
}

TEST_F(DspFixture, TooOldOncePerAppearance) {
    // The board asks for one build more than this program has, which must set TooOld.
    const Bytes demanding = LongId(46, 23, 4, PT_BUILD_NUMBER + 1);
    AnswerIdentify(demanding);
    EXPECT_FALSE(px.dsp.Identify());
    EXPECT_TRUE(px.dsp.TooOld);
    EXPECT_FALSE(px.dsp.connected);
    // Clearing the flag stands in for the main window having reported it; the next Identify of the
    // same board must not raise it again.
    px.dsp.TooOld = false;  // the main window told the user
    EXPECT_FALSE(px.dsp.Identify());
    EXPECT_FALSE(px.dsp.TooOld) << "the same appearance is reported once";
    // With no responder the link gets no answer; that failed Identify ends the appearance, so the
    // next one reports TooOld anew.
    link.responder = nullptr;  // unplugged
    EXPECT_FALSE(px.dsp.Identify());
    AnswerIdentify(demanding);  // plugged in again
    EXPECT_FALSE(px.dsp.Identify());
    EXPECT_TRUE(px.dsp.TooOld);

    // Same demanding build, but major 3: the build is not checked and Identify succeeds.
    AnswerIdentify(LongId(46, 23, 3, PT_BUILD_NUMBER + 1));
    EXPECT_TRUE(px.dsp.Identify()) << "firmware before major 4 asks for no build";
}

TEST_F(DspFixture, CommandThirtyFiveQueries) {
    px.proto.m_sVersionMain = "01.35.05a";
    px.proto.m_sVersionCo = "01.22.00a";
    px.dsp.connected = true;
    // req[3] and req[4] are the first two payload bytes (after start byte, command and length).
    // Selectors 10 and 9 of item 6 give the bit masks, and every other item answers item * 10,
    // e.g. 3 gives 30.
    link.responder = [](const Bytes& req) {
        const uint8_t item = req[3], sel = req[4];
        if (item == 6 && sel == 10) return std::vector<Bytes>{Frame(35, {6, 0x05, 0x80})};
        if (item == 6 && sel == 9) return std::vector<Bytes>{Frame(35, {6, 0x02, 0x04})};
        return std::vector<Bytes>{Frame(35, {item, static_cast<uint8_t>(item * 10), 0})};
    };
    ASSERT_TRUE(px.dsp.UpdateActiveSignalInfo());
    ASSERT_TRUE(px.dsp.UpdateLoweringAndShutdownInfo());
    ASSERT_TRUE(px.dsp.UpdateValues());
    // The masks 0x05 and 0x80 give the expectations below: bit 0 of the first byte is set and bit
    // 1 is not, and bit 7 of the second byte is set; 0x02 and 0x04 from selector 9 give shutdown
    // bit 1 and lowered bit 2.
    EXPECT_TRUE(px.dsp.IsSignalActive(0, 0));
    EXPECT_FALSE(px.dsp.IsSignalActive(0, 1));
    EXPECT_TRUE(px.dsp.IsSignalActive(1, 7));
    EXPECT_TRUE(px.dsp.IsShutDown(1));
    EXPECT_FALSE(px.dsp.IsShutDown(0));
    EXPECT_TRUE(px.dsp.IsShutDown(5)) << "5 asks for any shutdown bit";
    EXPECT_TRUE(px.dsp.IsLowered(2));
    EXPECT_EQ(px.dsp.GetValue(3, -1), 30);
    EXPECT_EQ(px.dsp.GetValue(0x80 | 5, -1), 50) << "only the low seven bits count";
    EXPECT_EQ(px.dsp.GetValue(6, -1), -1);
    // Changing only the main version string after the reads makes the same stored bits report
    // nothing, so the check is made at query time.
    px.proto.m_sVersionMain = "01.35.01a";  // KNr 1: no current-volume support
    EXPECT_FALSE(px.dsp.IsSignalActive(0, 0));
    EXPECT_FALSE(px.dsp.IsShutDown(5));
}

TEST_F(DspFixture, StateBlockAndLevelTable) {
    px.dsp.connected = true;
    link.responder = [](const Bytes& req) {
        // Command 8 gets 47 payload bytes; everything else gets the level table.
        if (req[1] == 8) return std::vector<Bytes>{Frame(8, Bytes(47, 3))};
        Bytes levels;
        for (int i = 0; i < 26; ++i) {
            // 26 little-endian 16-bit values, 400 to 425; 425 is sent as 0xA9, 0x01.
            levels.push_back(static_cast<uint8_t>((400 + i) & 0xFF));
            levels.push_back(static_cast<uint8_t>((400 + i) >> 8));
        }
        return std::vector<Bytes>{Frame(30, levels)};
    };
    ASSERT_TRUE(px.dsp.ReadState());
    EXPECT_EQ(px.dsp.StateBlock.size(), 48u);  // the answer and its check byte
    ASSERT_TRUE(px.dsp.ReadLevels());
    EXPECT_EQ(px.dsp.LevelTable[0], 400);
    EXPECT_EQ(px.dsp.LevelTable[25], 425);
}

TEST_F(DspFixture, TunnelFramesAndAnswerAdjustment) {
    // The second-generation object shares the processor's protocol, and so the scripted link.
    Tpx710_plus plus(px.proto);
    px.dsp.connected = true;
    // The tunnel answer's payload has four bytes; the expectations below show that the first is
    // dropped and len becomes 3.
    link.responder = [](const Bytes&) { return std::vector<Bytes>{Frame(100, {1, 0xA1, 0xA2, 0xA3})}; };
    plus.dsp2.BeginCommand(12);
    int len = -1;
    ASSERT_TRUE(plus.dsp2.SendCommand(300, len));
    // The expected write: a command-100 frame whose four payload bytes are the inner DSP 2 frame
    // (start 0x77, command 12, length 0, check 0x7B = 0x77 XOR 0x0C), followed by the XOR of all
    // seven bytes before it.
    const Bytes inner{0x77, 0x0C, 0x00, 0x7B};
    Bytes outer{0x77, 100, 4};
    outer.insert(outer.end(), inner.begin(), inner.end());
    uint8_t x = 0;
    for (uint8_t b : outer) x ^= b;
    outer.push_back(x);
    ASSERT_EQ(link.Writes().size(), 1u);
    EXPECT_EQ(link.Writes()[0], outer);
    EXPECT_EQ(len, 3);
    EXPECT_EQ(plus.dsp2.GetByte(0), 0xA1);
    EXPECT_EQ(plus.dsp2.GetByte(2), 0xA3);

    // A tunnelled command is never retried; a direct one to DSP 1 is.
    link.responder = nullptr;
    plus.dsp2.BeginCommand(12);
    EXPECT_FALSE(plus.dsp2.SendCommand(5, len));
    // One write for the failed tunnelled command, against eleven (13 minus 2) for the same command
    // sent straight to DSP 1.
    EXPECT_EQ(link.Writes().size(), 2u);
    plus.dsp1.BeginCommand(12);
    EXPECT_FALSE(plus.dsp1.SendCommand(5, len));
    EXPECT_EQ(link.Writes().size(), 13u);
}

TEST_F(DspFixture, ProcessorIdentification) {
    Tpx710_plus plus(px.proto);
    // A two-byte answer gives version and app flag only; the firmware fields keep 0 and an empty
    // date, so only version 0.0 counts as reached.
    link.responder = [](const Bytes&) { return std::vector<Bytes>{Frame(1, {46, 1})}; };
    ASSERT_TRUE(plus.dsp1.Identify());
    EXPECT_EQ(plus.dsp1.Version, 46);
    EXPECT_TRUE(plus.dsp1.AppRunning);
    EXPECT_EQ(plus.dsp1.FwMajor, 0);
    EXPECT_EQ(plus.dsp1.FwDate, "");
    EXPECT_TRUE(plus.dsp1.IsVersionAtLeast(0, 0));
    EXPECT_FALSE(plus.dsp1.IsVersionAtLeast(0, 1));

    // Same layout as LongId cut short: app 0, major 3 at byte 2, minor 9 at byte 4, revision 1 at
    // byte 6, then a date of four bytes with no zero after it.
    link.responder = [](const Bytes&) { return std::vector<Bytes>{Frame(1, {46, 0, 3, 0, 9, 0, 1, 0, '2', '0', '2', '6'})}; };
    ASSERT_TRUE(plus.dsp1.Identify());
    EXPECT_FALSE(plus.dsp1.AppRunning);
    EXPECT_EQ(plus.dsp1.FwDate, "2026") << "a date without terminator ends with the answer";
    EXPECT_EQ(plus.dsp1.MinProgramBuild, 49) << "before major 4 the build is taken as 49";
    EXPECT_TRUE(plus.dsp1.IsVersionAtLeast(3, 9));
    EXPECT_FALSE(plus.dsp1.IsVersionAtLeast(3, 10));

    link.responder = [](const Bytes&) { return std::vector<Bytes>{Frame(1, LongId(46, 23, 4, 51))}; };
    ASSERT_TRUE(plus.dsp1.Identify());
    EXPECT_EQ(plus.dsp1.MinProgramBuild, 51);
}

TEST_F(DspFixture, StatusBlocksAreTakenWholeOnly) {
    Tpx710_plus plus(px.proto);
    px.dsp.connected = true;
    // 184 zero bytes with 0x1234 stored little-endian at offset 158.
    Bytes status(184, 0);
    status[158] = 0x34;
    status[159] = 0x12;
    link.responder = [&](const Bytes& req) {
        if (req[1] == 12) return std::vector<Bytes>{Frame(12, status)};
        // Extended status arrives with 21 bytes where 22 are expected; ReadExtStatus must fail and
        // leave the block all zero.
        if (req[1] == 18) return std::vector<Bytes>{Frame(18, Bytes(21, 9))};  // one byte short
        // Channel blocks answer 60 bytes all equal to the requested index, so the last byte shows
        // which channel was stored; channel 6 gets the same answer and must still fail.
        return std::vector<Bytes>{Frame(35, Bytes(60, req[3]))};
    };
    ASSERT_TRUE(plus.dsp1.ReadStatus());
    EXPECT_EQ(plus.dsp1.StatusWord(158), 0x1234);
    EXPECT_FALSE(plus.dsp1.ReadExtStatus());
    EXPECT_EQ(plus.dsp1.ExtStatusBlock[0], 0);
    ASSERT_TRUE(plus.dsp1.ReadChannelBlock(5));
    EXPECT_EQ(plus.dsp1.ChannelBlocks[5][59], 5);
    EXPECT_FALSE(plus.dsp1.ReadChannelBlock(6));
}

TEST(Codec, RegisterNameLines) {
    Tcodec codec("");
    const int before = codec.Count();
    ASSERT_EQ(before, 0);
    codec.ParseLine("0x01 0x1F 00 00 Left ADC Volume");
    codec.ParseLine("0 12 0 0 Name with  blanks");
    codec.ParseLine("0 12 0 0 Second name for the same register");
    // The count after these lines must grow by exactly two: the hex line at 230 and the first line
    // for 0/12. The duplicate does not add an entry or replace the name, and the remaining lines
    // are rejected.
    codec.ParseLine("0 13 0 0");  // three blanks: no name field
    codec.ParseLine("2 1 0 0 Page two");
    codec.ParseLine("1 256 0 0 Register too big");
    codec.ParseLine("1 0xZZ 0 0 Not a number");
    EXPECT_EQ(codec.Count(), before + 2);
    EXPECT_TRUE(codec.Entry(1, 31).defined);
    EXPECT_EQ(codec.Entry(1, 31).name, "Left ADC Volume");
    EXPECT_EQ(codec.Entry(0, 12).name, "Name with  blanks");
    EXPECT_FALSE(codec.Entry(0, 13).defined);
    EXPECT_FALSE(codec.Entry(2, 1).defined);
    // The last defined register is the second one accepted, (0, 12), though its page is lower than
    // that of (1, 31).
    EXPECT_EQ(codec.Defined().back(), std::make_pair(0, 12));
}

TEST(Codec, DeliveredRegisterFile) {
    Tcodec codec(PT_FIXTURES_DIR "/../../data/aic_regs.txt");
    EXPECT_GT(codec.Count(), 10);
    EXPECT_EQ(codec.Entry(0, 0).name, "Page Select");
    EXPECT_TRUE(codec.Entry(1, 1).defined);
    // A missing file gives an empty table, not an error.
    Tcodec missing("/nonexistent/aic_regs.txt");
    EXPECT_EQ(missing.Count(), 0) << "the file is optional";
}
