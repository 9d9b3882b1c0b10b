// Frame bytes, answer assembly and the retry rule of the protocol object.
#include <gtest/gtest.h>

#include "script_link.h"
#include "test_support.h"
#include "link/u_frame.h"
#include "link/u_proto.h"

namespace {
using Bytes = ScriptLink::Bytes;

// Each test gets a scripted link. The two lambdas read the fixture's own fields, so a test can
// change the connected and boot-loader answers between calls.
struct ProtoFixture : ::testing::Test {
    TempHome home;
    ScriptLink link;
    Tproto proto;
    bool connected = true;
    bool boot = false;
    ProtoFixture() {
        proto.SetLink(&link);
        proto.DeviceConnected = [this] { return connected; };
        proto.DspBootMode = [this] { return boot; };
    }
    // Builds a well-formed binary answer for a command, so cases can split or corrupt a frame that
    // is known to be valid.
    static Bytes Binary(uint8_t cmd, Bytes payload) { return frame::EncodeBinary(cmd, payload.data(), payload.size()); }
};
}  // namespace

TEST_F(ProtoFixture, BinaryRequestBytes) {
    proto.ClearPayload();
    // With a zero receive timeout Transceive sends and returns at once, so only the written
    // request bytes are checked.
    proto.RxTimeout = 0ms;
    proto.cmd = 1;
    ASSERT_TRUE(proto.Transceive(MODE_BINARY, HEADER_PC_LIC));  // the header byte is always 0x77
    proto.ClearPayload();
    proto.cmd = 0x0D;
    proto.AddByte(0xAA);
    proto.AddWord(0x1234);
    proto.AddLong(0x89ABCDEF);
    ASSERT_TRUE(proto.Transceive(MODE_BINARY, HEADER_PC_DSP));
    auto w = link.Writes();
    ASSERT_EQ(w.size(), 2u);
    // A binary frame is header, command, payload length, payload, then the XOR of all earlier
    // bytes; here 0x77 ^ 0x01 ^ 0x00 = 0x76.
    EXPECT_EQ(w[0], (Bytes{0x77, 0x01, 0x00, 0x76}));
    // Length 7 is one byte plus a word plus a long. Words and longs go out low byte first, so
    // 0x1234 becomes 34 12 and 0x89ABCDEF becomes EF CD AB 89.
    const Bytes body{0x77, 0x0D, 0x07, 0xAA, 0x34, 0x12, 0xEF, 0xCD, 0xAB, 0x89};
    uint8_t x = 0;
    for (uint8_t b : body) x ^= b;
    Bytes expected = body;
    expected.push_back(x);
    EXPECT_EQ(w[1], expected);
}

TEST_F(ProtoFixture, AsciiRequestBytes) {
    proto.ClearPayload();
    proto.RxTimeout = 0ms;
    proto.cmd = 14;
    // An ASCII request is two header letters, a two-digit hex checksum, the command and length in
    // hex, the payload in hex and a carriage return.
    ASSERT_TRUE(proto.Transceive(MODE_ASCII, HEADER_PC_LIC));
    proto.ClearPayload();
    proto.cmd = 0x10;
    proto.AddByte(0x65);
    proto.AddByte(0x0A);
    ASSERT_TRUE(proto.Transceive(MODE_ASCII, HEADER_PC_DSP));
    proto.cmd = CMD_VERM;
    // The version query with its own header goes out as the plain word and a carriage return, with
    // no checksum or length fields.
    ASSERT_TRUE(proto.Transceive(MODE_ASCII, HEADER_VERM));
    auto w = link.Writes();
    ASSERT_EQ(w.size(), 3u);
    // 'a'+'c'+'0'+'E'+'0'+'0' = 409 = 0x199
    EXPECT_EQ(w[0], ScriptLink::Text("ac990E00\r"));
    // 'b'+'c'+"10"+"02"+"65"+"0A" = 98+99+49+48+48+50+54+53+48+65 = 612 = 0x264
    EXPECT_EQ(w[1], ScriptLink::Text("bc64100265" "0A\r"));
    EXPECT_EQ(w[2], ScriptLink::Text("verm\r"));
}

TEST_F(ProtoFixture, ZeroTimeoutReturnsAtOnceAndKeepsAnswer) {
    // Marker values are seeded into the buffer to prove that a zero-timeout exchange never reads
    // the queued answer into it.
    proto.rec_buffer[0] = 0x42;
    proto.rec_count = 7;
    link.responder = [](const Bytes&) { return std::vector<Bytes>{Binary(5, {1, 2})}; };
    proto.ClearPayload();
    proto.RxTimeout = 0ms;
    proto.cmd = 5;
    EXPECT_TRUE(proto.Transceive(MODE_BINARY, HEADER_PC_DSP));
    EXPECT_EQ(proto.rec_buffer[0], 0x42);
    EXPECT_EQ(proto.rec_count, 7);
}

TEST_F(ProtoFixture, BinaryAnswerAssembledFromChunks) {
    // The frame is 0x77, 8, 4, four payload bytes and a check byte, eight bytes in all. The cases
    // split it at byte 2, so the length arrives late, and also at bytes 1 and 5.
    const Bytes answer = Binary(8, {10, 20, 30, 40});
    struct Case { std::vector<Bytes> chunks; bool ok; const char* what; };
    // The stray-bytes case appends the start of a second frame after a complete answer, and the
    // exchange must refuse it rather than ignore the extra bytes.
    const std::vector<Case> cases = {
        {{answer}, true, "one chunk"},
        {{Bytes(answer.begin(), answer.begin() + 2), Bytes(answer.begin() + 2, answer.end())}, true, "length in second chunk"},
        {{Bytes(answer.begin(), answer.begin() + 1), Bytes(answer.begin() + 1, answer.begin() + 5), Bytes(answer.begin() + 5, answer.end())}, true, "three chunks"},
        {{[&] { Bytes b = answer; b.push_back(0x77); b.push_back(0x08); return b; }()}, false, "stray bytes after the answer"},
        {{[&] { Bytes b = answer; b.back() ^= 1; return b; }()}, false, "bad check byte"},
        {{Binary(9, {10, 20, 30, 40})}, false, "other command"},
    };
    for (const auto& c : cases) {
        link.responder = [&](const Bytes&) { return c.chunks; };
        // -1 cannot be a real payload length, so it shows whether a failed answer touched the
        // receive state.
        proto.rec_count = -1;
        proto.ClearPayload();
        proto.RxTimeout = 50ms;
        proto.cmd = 8;
        EXPECT_EQ(proto.Transceive(MODE_BINARY, HEADER_PC_DSP), c.ok) << c.what;
        if (c.ok) {
            EXPECT_EQ(proto.rec_count, 4) << c.what;
            EXPECT_EQ(proto.GetByte(3), 40) << c.what;
            // The payload starts at index 0, so after four payload bytes index 4 holds the check
            // byte that was carried along.
            EXPECT_EQ(proto.GetByte(4), answer.back()) << "check byte follows the payload";
        } else {
            EXPECT_EQ(proto.rec_count, -1) << c.what << ": a failed answer leaves the buffer alone";
        }
    }
}

TEST_F(ProtoFixture, AnswerGetters) {
    link.responder = [](const Bytes&) { return std::vector<Bytes>{Binary(3, {0x12, 0x34, 0x56, 0x78, 0xAB})}; };
    proto.ClearPayload();
    proto.RxTimeout = 50ms;
    proto.cmd = 3;
    ASSERT_TRUE(proto.Transceive(MODE_BINARY, HEADER_PC_DSP));
    // Getters read the payload little-endian: bytes 12 34 give 0x3412, and 12 34 56 78 give
    // 0x78563412.
    EXPECT_EQ(proto.GetWord(0), 0x3412);
    EXPECT_EQ(proto.GetLong(0), 0x78563412u);
    // With 0xAB at index 4, true keeps the high nibble in place as 0xA0 and false gives the low
    // nibble as 0x0B.
    EXPECT_EQ(proto.GetNibble(4, true), 0xA0);
    EXPECT_EQ(proto.GetNibble(4, false), 0x0B);
}

TEST_F(ProtoFixture, RetryRule) {
    struct Case { uint8_t cmd; int mode; int header; bool connected; bool boot; size_t attempts; };
    // Eleven attempts means the first send plus ten retries. As the rows show, whether retries
    // happen depends on command, mode and header together, and on the unit being connected or in
    // its boot loader.
    const std::vector<Case> cases = {
        {12, MODE_BINARY, HEADER_PC_DSP, true, false, 11},
        {16, MODE_ASCII, HEADER_PC_DSP, true, false, 11},
        {12, MODE_BINARY, HEADER_PC_DSP, false, true, 11},   // a unit in its boot loader is retried
        {12, MODE_BINARY, HEADER_PC_DSP, false, false, 1},   // nobody there: no retries
        {14, MODE_ASCII, HEADER_PC_LIC, true, false, 1},
        {14, MODE_ASCII, HEADER_PC_DSP, true, false, 11},
        {1, MODE_BINARY, HEADER_PC_DSP, true, false, 1},
        {1, MODE_ASCII, HEADER_PC_LIC, true, false, 11},
        {8, MODE_BINARY, HEADER_PC_DSP, true, false, 1},
        {30, MODE_BINARY, HEADER_PC_DSP, true, false, 1},
        {35, MODE_ASCII, HEADER_PC_LIC, true, false, 1},
        {25, MODE_ASCII, HEADER_PC_LIC, true, false, 1},
        {27, MODE_ASCII, HEADER_PC_LIC, true, false, 1},
        {6, MODE_BINARY, HEADER_PC_DSP, true, false, 1},
        {99, MODE_ASCII, HEADER_PC_LIC, true, false, 1},
        {100, MODE_BINARY, HEADER_PC_DSP, true, false, 1},
        {CMD_VERM, MODE_ASCII, HEADER_VERM, true, false, 1},
    };
    for (const auto& c : cases) {
        LogCapture log;
        // A link with no responder never answers, so every attempt times out and the write count
        // equals the number of attempts.
        ScriptLink silent;
        proto.SetLink(&silent);
        connected = c.connected;
        boot = c.boot;
        proto.ClearPayload();
        proto.RxTimeout = 2ms;
        proto.cmd = c.cmd;
        EXPECT_FALSE(proto.Transceive(c.mode, c.header));
        EXPECT_EQ(silent.WriteCount(), c.attempts) << "cmd " << int(c.cmd) << " header " << c.header;
        // Only retries are logged, one line each; numbering starts at 0, so the tenth retry is
        // logged as 9.
        EXPECT_EQ(log.CountPrefix("Tproto.transceive: no answer received for CMD=" + std::to_string(c.cmd) + ", retry nr.: "),
                  static_cast<int>(c.attempts - 1));
        if (c.attempts == 11) { EXPECT_TRUE(log.Contains("Tproto.transceive: no answer received for CMD=" + std::to_string(c.cmd) + ", retry nr.: 9")); }
        // Restoring the fixture's link lets later cases and tests keep their responder.
        proto.SetLink(&link);
    }
}

TEST_F(ProtoFixture, RetryStopsAtFirstSuccess) {
    int calls = 0;
    link.responder = [&](const Bytes&) {
        // The first two requests get no answer and the third gets a valid frame, so retrying must
        // stop there rather than use all ten retries.
        return ++calls < 3 ? std::vector<Bytes>{} : std::vector<Bytes>{Binary(12, {1})};
    };
    proto.ClearPayload();
    proto.RxTimeout = 5ms;
    proto.cmd = 12;
    EXPECT_TRUE(proto.Transceive(MODE_BINARY, HEADER_PC_DSP));
    EXPECT_EQ(calls, 3);
}

TEST_F(ProtoFixture, TimeoutLogLimit) {
    LogCapture log;
    // Without a connection each call makes a single attempt, so each call produces exactly one
    // timeout.
    connected = false;
    for (int kind = 0; kind < 2; ++kind) {
        const bool binary = kind == 0;
        // Binary and ASCII receive keep separate limits and separate log lines, and both go
        // through the same sequence.
        const std::string line = binary ? "Tproto.receive_binary: timeout! (cmd=12)" : "Tproto.receive_ascii: timeout!";
        const std::string limit = binary ? "Tproto.receive_binary: timeout log limit reached" : "Tproto.receive_ascii: timeout log limit reached";
        auto once = [&] {
            proto.ClearPayload();
            proto.RxTimeout = 1ms;
            proto.cmd = 12;
            return proto.Transceive(binary ? MODE_BINARY : MODE_ASCII, HEADER_PC_LIC);
        };
        for (int i = 0; i < 10; ++i) once();
        EXPECT_EQ(log.Count(line), 10);
        EXPECT_EQ(log.Count(limit), 0);
        // After ten logged timeouts, the eleventh logs the limit line once instead, and later
        // timeouts log nothing.
        once();  // the eleventh
        EXPECT_EQ(log.Count(limit), 1);
        once();
        once();
        EXPECT_EQ(log.Count(line), 10);
        EXPECT_EQ(log.Count(limit), 1);
        // One answered exchange starts the count afresh.
        link.responder = [&](const Bytes&) {
            // An empty binary frame, or an empty ASCII line for command 12, answers the request.
            // This must reset the count so the next timeout is logged again.
            return std::vector<Bytes>{binary ? Binary(12, {}) : ScriptLink::Text(frame::EncodeAscii("ca", 12, nullptr, 0))};
        };
        EXPECT_TRUE(once());
        link.responder = nullptr;
        once();
        EXPECT_EQ(log.Count(line), 11);
        log.Clear();
    }
}

TEST_F(ProtoFixture, AsciiAnswerChecksAndQuietCommands) {
    const Bytes payload{0x01, 0x02, 0x03};
    const std::string good14 = frame::EncodeAscii("ca", 14, payload.data(), payload.size());
    struct Case { uint8_t cmd; std::string answer; bool ok; std::string logLine; };
    std::string badSum = frame::EncodeAscii("ca", 13, payload.data(), payload.size());
    // Index 3 is the second checksum digit; toggling it between '0' and '1' breaks only the
    // checksum.
    badSum[3] = badSum[3] == '0' ? '1' : '0';
    // Each failing row breaks exactly one property and must log that reason's own line; the good
    // row also checks the three payload bytes.
    const std::vector<Case> cases = {
        {13, frame::EncodeAscii("ca", 13, payload.data(), payload.size()), true, ""},
        {13, "ca12\r", false, "Tproto.receive_ascii: received string: too short (< 9)!"},
        {13, frame::EncodeAscii("cb", 13, payload.data(), payload.size()), false, "Tproto.receive_ascii: received string: header not found!"},
        {13, frame::EncodeAscii("ca", 12, payload.data(), payload.size()), false, "Tproto.receive_ascii: received string: wrong command found!"},
        {13, badSum, false, "Tproto.receive_ascii: received string: wrong checksum!"},
    };
    for (const auto& c : cases) {
        LogCapture log;
        link.responder = [&](const Bytes&) { return std::vector<Bytes>{ScriptLink::Text(c.answer)}; };
        proto.ClearPayload();
        proto.RxTimeout = 20ms;
        proto.cmd = c.cmd;
        connected = false;  // one attempt
        EXPECT_EQ(proto.Transceive(MODE_ASCII, HEADER_PC_LIC), c.ok) << c.answer;
        if (c.ok) {
            EXPECT_EQ(proto.rec_count, 3);
            EXPECT_EQ(proto.GetByte(2), 3);
            std::string shown = c.answer.substr(0, c.answer.size() - 1);
            // The received line appears in the log without its carriage return.
            EXPECT_TRUE(log.Contains("Tproto.receive_ascii: rec_str: " + shown + ", rec_header_index: 4"));
        } else {
            EXPECT_TRUE(log.Contains(c.logLine)) << c.answer;
        }
    }
    // Command 14 is answered without any transmit or receive trace lines in the log, unlike
    // command 13 above.
    LogCapture quiet;
    link.responder = [&](const Bytes&) { return std::vector<Bytes>{ScriptLink::Text(good14)}; };
    proto.ClearPayload();
    proto.RxTimeout = 20ms;
    proto.cmd = 14;
    EXPECT_TRUE(proto.Transceive(MODE_ASCII, HEADER_PC_LIC));
    EXPECT_EQ(quiet.CountPrefix("Tproto.receive_ascii: rec_str"), 0);
    EXPECT_EQ(quiet.CountPrefix("Tproto.transmit_ascii"), 0);
}

TEST_F(ProtoFixture, AsciiAnswerShorterThanItsLengthFieldIsRefused) {
    // A line with a valid checksum whose length field promises more than the
    // line carries: the rest would be stale bytes. A lone last digit must not
    // be paired with the carriage return.
    auto withSum = [](std::string line) {
        // The checksum is computed from the line as written and placed at positions 2 and 3, so
        // every case passes the checksum test and only the length rule decides.
        const std::string sum = frame::HexByte(frame::AsciiChecksum(line));
        line[2] = sum[0];
        line[3] = sum[1];
        return line;
    };
    struct Case { std::string line; frame::TasciiError e; };
    // A length of 5 with two pairs fails. An odd digit count fails as a short payload instead of
    // pairing the last digit with the carriage return. Digits beyond the length are accepted and
    // left out of the payload.
    const std::vector<Case> cases = {
        {withSum("ca000D050102\r"), frame::TasciiError::ShortPayload},     // two pairs of five
        {withSum("ca000D03010203\r"), frame::TasciiError::None},           // exactly three
        {withSum("ca000D0301020\r"), frame::TasciiError::ShortPayload},    // odd digits: 2.5 pairs
        {withSum("ca000D0201020\r"), frame::TasciiError::None},            // a spare digit beyond the length
        {withSum("ca000D0101"), frame::TasciiError::None},                  // no carriage return at all
        {withSum("ca000D020102030405060708090A0B0C\r"), frame::TasciiError::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        frame::TasciiFrame f;
        ASSERT_EQ(frame::DecodeAscii(c.line, "ca", 13, f), c.e);
        if (c.e == frame::TasciiError::None) {
            // On success the payload holds exactly length bytes, valued 1, 2, 3 and so on.
            EXPECT_EQ(f.payload.size(), f.length);
            for (size_t i = 0; i < f.payload.size(); ++i) EXPECT_EQ(f.payload[i], uint8_t(i + 1));
        }
        LogCapture log;
        link.responder = [&](const Bytes&) { return std::vector<Bytes>{ScriptLink::Text(c.line)}; };
        connected = false;
        proto.ClearPayload();
        proto.RxTimeout = 20ms;
        proto.cmd = 13;
        // The decoder accepts a line without a carriage return, but Transceive needs one to end
        // the line, so that case fails there.
        const bool complete = c.line.back() == '\r';
        EXPECT_EQ(proto.Transceive(MODE_ASCII, HEADER_PC_LIC), c.e == frame::TasciiError::None && complete);
        if (c.e == frame::TasciiError::ShortPayload) {
            EXPECT_TRUE(log.Contains("Tproto.receive_ascii: received string: payload shorter than its length field!"));
            // The short-payload reason is logged in place of the generic too-short message.
            EXPECT_FALSE(log.Contains("Tproto.receive_ascii: received string: too short (< 9)!"));
        }
    }
}

TEST_F(ProtoFixture, AsciiLinesStayInRingForNextCall) {
    const std::string a = frame::EncodeAscii("ca", 1, nullptr, 0);
    const uint8_t one = 7;
    const std::string b = frame::EncodeAscii("ca", 1, &one, 1);
    // The answer arrives split after three characters. The second chunk carries the rest of it
    // plus a whole second line with the single payload byte 7.
    link.responder = [&](const Bytes&) { return std::vector<Bytes>{ScriptLink::Text(a.substr(0, 3)), ScriptLink::Text(a.substr(3) + b)}; };
    proto.ClearPayload();
    proto.RxTimeout = 50ms;
    proto.cmd = 1;
    ASSERT_TRUE(proto.Transceive(MODE_ASCII, HEADER_PC_LIC));
    EXPECT_EQ(proto.rec_count, 0);
    // The second line is read by a further receive without a new request.
    ASSERT_TRUE(proto.receive_ascii(HEADER_LIC_PC, 50ms));
    EXPECT_EQ(proto.rec_count, 1);
    EXPECT_EQ(proto.GetByte(0), 7);
    // FlushReceiver drops whatever is still buffered, so the next receive finds nothing and times
    // out.
    proto.FlushReceiver();
    EXPECT_FALSE(proto.receive_ascii(HEADER_LIC_PC, 5ms));
}

TEST_F(ProtoFixture, AccessLevelFrameIsMaskedInTheLog) {
    LogCapture log;
    proto.ClearPayload();
    proto.RxTimeout = 0ms;
    proto.cmd = 18;
    // Command 18 carries the six letters as payload, and the trace must not show them in hex.
    for (char c : std::string("geheim")) proto.AddByte(static_cast<uint8_t>(c));
    ASSERT_TRUE(proto.Transceive(MODE_ASCII, HEADER_PC_LIC));
    const auto lines = log.Lines();
    // The zero timeout means no answer is read, so the transmit trace is the only log line.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind("Tproto.transmit_ascii: trans_str: ac", 0), 0u);
    EXPECT_EQ(lines[0].find("6765"), std::string::npos) << lines[0];  // "ge" in hex
    // Twelve asterisks match six payload bytes at two hex digits each.
    EXPECT_NE(lines[0].find("************"), std::string::npos) << lines[0];
}

TEST_F(ProtoFixture, NoPermissionMessageOncePerTransfer) {
    ScriptedDialog dialog;
    const uint8_t refused = 2;
    const std::string answer = frame::EncodeAscii("ca", 2, &refused, 1);
    // The last hex digit before the carriage return is the refusal byte 2.
    ASSERT_EQ(answer[answer.size() - 2], '2');
    link.responder = [&](const Bytes&) { return std::vector<Bytes>{ScriptLink::Text(answer)}; };
    auto write = [&] {
        proto.ClearPayload();
        proto.RxTimeout = 20ms;
        proto.cmd = 2;
        proto.AddByte(1);
        proto.Transceive(MODE_ASCII, HEADER_PC_LIC);
    };
    write();
    // A second refusal within the same transfer shows no further message.
    write();
    auto m = dialog.Messages();
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0].caption, "Hinweis");
    EXPECT_EQ(m[0].text, "Fehler beim Schreiben der Parameter. Keine Berechtigung.");
    // Clearing the flag marks a new transfer, so the next refusal shows the message again.
    proto.NoPermissionShown = false;  // a new transfer
    write();
    EXPECT_EQ(dialog.Messages().size(), 2u);
}
