// Command 18: the access level told to the controller, frame bytes and result.
#include <gtest/gtest.h>

#include "script_link.h"
#include "test_support.h"
#include "shell/u_access.h"
#include "link/u_frame.h"
#include "params/u_lic.h"
#include "link/u_proto.h"

namespace {

// Wires Tlic through Tproto to a scripted link. Every frame written is decoded by the responder,
// and the link answers with a frame built from the answer field. The fields requests, answer and
// silent are shared between the test body and that responder.
struct AccessLevelFrame : ::testing::Test {
    TempHome home;
    ScriptLink link;
    Tproto proto;
    Tlic lic{proto};
    // Access() is process-wide, so it is saved here and restored in the destructor to keep each
    // case's level from leaking into other tests.
    Taccess saved = Access();
    std::vector<std::vector<uint8_t>> requests;  // payloads of the command-18 frames sent
    std::vector<uint8_t> answer;                 // payload the controller answers with
    bool silent = false;

    AccessLevelFrame() {
        proto.SetLink(&link);
        // Only writes that decode as ASCII frames for address "ac" and command 18 are recorded.
        // The reply always goes to "ca" with command 18 and carries the current answer bytes, or
        // nothing at all while silent is set.
        link.responder = [this](const ScriptLink::Bytes& w) {
            frame::TasciiFrame f;
            const std::string text(w.begin(), w.end());
            if (frame::DecodeAscii(text, "ac", 18, f) == frame::TasciiError::None) requests.push_back(f.payload);
            if (silent) return std::vector<ScriptLink::Bytes>{};
            return std::vector<ScriptLink::Bytes>{ScriptLink::Text(frame::EncodeAscii("ca", 18, answer.data(), answer.size()))};
        };
    }
    ~AccessLevelFrame() override { Access() = saved; }
};

// Builds the expected payload: the code's bytes filled with zeros up to nine, then the level byte.
// For example, "mont" with level 1 gives m,o,n,t, five zeros, then 1, which is ten bytes.
std::vector<uint8_t> Payload(const std::string& nine, uint8_t level) {
    std::vector<uint8_t> p(nine.begin(), nine.end());
    p.resize(9, 0);
    p.push_back(level);
    return p;
}

TEST_F(AccessLevelFrame, NineCodeBytesThenTheLevelAndTheEcho) {
    struct Case {
        const char* code;
        uint8_t level;
        std::vector<uint8_t> answer;
        std::vector<uint8_t> payload;
        bool result;
    };
    // The cases show a true result exactly when the first answer byte equals the sent level. {2,0}
    // for level 2 passes, since extra bytes do not matter, and {2} for level 3 fails. Codes longer
    // than nine bytes are cut to nine.
    const Case cases[] = {
        {"administrator", 3, {3}, Payload("administr", 3), true},
        {"sachbearbeiterV", 2, {2, 0}, Payload("sachbearb", 2), true},
        {"mont", 1, {1}, Payload("mont", 1), true},              // zero bytes fill a short code
        {"123456789", 1, {1}, Payload("123456789", 1), true},
        {"administrator", 3, {2}, Payload("administr", 3), false},  // the controller refuses
        {"monteur", 1, {0}, Payload("monteur", 1), false},
        {"", 0, {0}, Payload("", 0), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        Access().Set(c.code, c.level);
        answer = c.answer;
        requests.clear();
        LogCapture log;
        EXPECT_EQ(lic.TransmitAccessLevel(), c.result);
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0], c.payload);
        EXPECT_TRUE(log.Contains("Tlic.TransmitAccessLevel(): access.level, result: " + std::to_string(c.level) + ", " +
                                 (c.result ? "True" : "False")));
        // The code bytes never reach the log, neither as text nor as hex.
        const std::string hex = frame::HexByte(c.payload[0]) + frame::HexByte(c.payload[1]);
        for (const auto& line : log.Lines()) {
            // For the empty code, find("") would match at position 0 on every line, so the leak
            // checks are skipped.
            if (c.code[0] == 0) break;
            EXPECT_EQ(line.find(c.code), std::string::npos) << line;
            EXPECT_EQ(line.find("0A" + hex), std::string::npos) << line;
        }
    }
}

TEST_F(AccessLevelFrame, NoAnswerOrAnEmptyOneIsFalse) {
    Access().Set("administrator", 3);
    answer = {3};
    ASSERT_TRUE(lic.TransmitAccessLevel());
    // rec_buffer[0] still holds 3 from that answer: an empty answer must not reuse it.
    answer.clear();
    EXPECT_FALSE(lic.TransmitAccessLevel());
    // While silent, the request is still recorded but no reply arrives. The log line still shows
    // the level that was sent.
    silent = true;
    LogCapture log;
    EXPECT_FALSE(lic.TransmitAccessLevel());
    EXPECT_TRUE(log.Contains("Tlic.TransmitAccessLevel(): access.level, result: 3, False"));
}

}  // namespace
