// The controller update: version rules, the line codec, the images a file
// gives, and the handler's exchange against a scripted boot loader that
// answers every line unless the case says otherwise.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <optional>
#include <sstream>

#include "firmware/u_fw_line.h"
#include "firmware/u_fw_update.h"
#include "hex_text.h"
#include "test_support.h"

namespace {

// Each of the three fields has its own floor; the rows fit floors of 01, 25 and 01. So "02.10.05"
// is outdated although it would sort above "01.25.01". An empty version is never outdated, and
// text that is not a version always is.
TEST(FwVersion, OutdatedWhenAnyFieldIsBelowItsFloor) {
    const struct {
        const char* version;
        bool outdated;
    } cases[] = {
        {"02.10.05", true},  // the second field below 25
        {"00.30.01", true},  {"01.24.09", true}, {"01.30.00", true},
        {"01.25.01", false}, {"10.99.99", false}, {"01.40.02", false},
        {"", false},         // no such image: nothing to refuse
        {"garbage", true},   // not a version at all is never taken for a new one
    };
    for (const auto& c : cases) EXPECT_EQ(FirmwareOutdated(c.version), c.outdated) << c.version;
}

// FwLineEncode appends '*', the low byte of the character sum as two upper-case hex digits, and
// '\r'. For "ok 1": 0x6F + 0x6B + 0x20 + 0x31 = 0x12B, which gives "2B". Decoding accepts an
// ending of \r, \r\n or nothing. It refuses a lower-case check and any unprintable character:
// "o\x01" sums correctly to 0x70 and is still refused.
TEST(FwLine, EncodesAndChecksEveryLine) {
    EXPECT_EQ(FwLineEncode("ok 1"), "ok 1*2B\r");   // 'o'+'k'+' '+'1' = 0x12B
    const struct {
        std::string line;
        bool ok;
        std::string body;
    } cases[] = {
        {"ok 1*2B\r", true, "ok 1"},
        {"ok 1*2B\r\n", true, "ok 1"},
        {"ok 1*2B", true, "ok 1"},
        {"ok 2*2B\r", false, ""},     // a character changed on the way
        {"ok 1*2C\r", false, ""},     // the check changed
        {"ok 1*2b\r", false, ""},     // the check is upper-case hex
        {"ok 1\r", false, ""},        // no check at all
        {"*00\r", true, ""},
        {std::string("o\x01") + "*70\r", false, ""},   // not printable
        {"", false, ""},
    };
    for (const auto& c : cases) {
        // The body starts as "stale", so each row shows that decoding always overwrites it, and
        // leaves it empty when the line is refused.
        std::string body = "stale";
        EXPECT_EQ(FwLineDecode(c.line, body), c.ok) << c.line;
        EXPECT_EQ(body, c.body) << c.line;
    }
    for (const std::string body : {"fwd 17 0003FFE0 00FF7A", "er 3 1", "fwx 400"}) {
        std::string back;
        ASSERT_TRUE(FwLineDecode(FwLineEncode(body), back));
        EXPECT_EQ(back, body);
    }
    const std::string check = "123456789";
    // 0xCBF43926 is the well-known CRC-32 check value of "123456789". Passing an earlier result as
    // the third argument continues the sum, so two pieces give the same value as the whole.
    EXPECT_EQ(FwCrc32(reinterpret_cast<const uint8_t*>(check.data()), check.size()), 0xCBF43926u);
    EXPECT_EQ(FwCrc32(reinterpret_cast<const uint8_t*>(check.data()) + 4, 5,
                      FwCrc32(reinterpret_cast<const uint8_t*>(check.data()), 4)),
              0xCBF43926u)
        << "continued over two pieces";
}

// Section writes the mark line, the data records from address at, and the end record.
std::string Section(const char* mark, uint32_t at, const std::vector<uint8_t>& bytes) {
    return std::string(mark) + "\r\n" + HexLines(at, bytes) + HEX_END_LINE;
}

// Only [main] and [co] sections count, and their marks match in any letter case, while [dsp] is
// ignored. Each image gets its version text, its byte count and the CRC-32 of its bytes.
TEST(FwImages, TheSectionsOfAFileGiveTheImages) {
    const auto mainBytes = ControllerImage(0x200, "01.40.02b", 1), coBytes = ControllerImage(0x100, "01.30.07c", 2);
    const std::string both = Section("[dsp]", 0, ControllerImage(64, "99.99.99z", 3)) + Section("[MAIN]", 0, mainBytes) +
                             Section("[co]", 0, coBytes);
    Tfw_image main, co;
    std::string error;
    ASSERT_EQ(ReadControllerImages(both, main, co, error), FW_OK) << error;
    EXPECT_EQ(main.version, "01.40.02b");
    EXPECT_EQ(co.version, "01.30.07c");
    EXPECT_EQ(main.bytes, 0x200u);
    EXPECT_EQ(main.crc, FwCrc32(mainBytes.data(), mainBytes.size()));
    EXPECT_EQ(co.crc, FwCrc32(coBytes.data(), coBytes.size()));

    // A 40-byte record goes in two lines; a linear address record moves the data.
    const auto big = ControllerImage(0x90, "01.26.01a", 4);
    // A 40-byte record is split into chunks of 32 and 8, so the 144 bytes of co become 1 + 7
    // chunks. In main, 144 bytes in the default records give chunks 0 to 8. The linear address
    // record then places chunk 9 at 0x12340, and keeps the later record at 0x100 in 0x10100.
    ASSERT_EQ(ReadControllerImages("[co]\n" + HexLines(0x8000, {1, 2, 3}) + HexLines(0, big, 40) + HEX_END_LINE + "[main]\n" +
                                       HexLines(0, big) + HexLines(0x12340, ControllerImage(0x10, "", 5)) + HexLines(0x100, {9, 9}),
                                   main, co, error),
              FW_OK)
        << error;
    ASSERT_EQ(co.chunks.size(), 8u);
    EXPECT_EQ(co.chunks[1].address, 0u);
    EXPECT_EQ(co.chunks[1].data.size(), 32u);
    EXPECT_EQ(co.chunks[2].address, 32u);
    EXPECT_EQ(co.chunks[2].data.size(), 8u);
    ASSERT_EQ(main.chunks.size(), 11u);
    EXPECT_EQ(main.chunks[9].address, 0x12340u);
    EXPECT_EQ(main.chunks[10].address, 0x10100u) << "the address record stays in force until the section ends";
    EXPECT_EQ(main.version, "01.26.01a");

    // The rows are refused for different reasons. A damaged record gives FW_BAD_FILE. A file
    // without a [main] or [co] section gives FW_NO_IMAGE. A version not in two-digit fields, or
    // one cut short, gives FW_NO_VERSION. Data past the end of main (0x3FFF8 + 16) or of co
    // (0xFFF8 + 0x100), or data over bytes already set (0x1F0 within 0..0x200), gives FW_OUTSIDE.
    const struct {
        const char* name;
        std::string text;
        uint16_t status;
    } refused[] = {
        {"bad checksum", "[main]\n:0100000000FE\n", FW_BAD_FILE},
        {"only DSP data", Section("[dsp]", 0, mainBytes), FW_NO_IMAGE},
        {"no sections", HexLines(0, mainBytes) + HEX_END_LINE, FW_NO_IMAGE},
        {"no version", Section("[main]", 0, ControllerImage(0x100, "1.40.2", 6)), FW_NO_VERSION},
        {"version cut short", Section("[co]", 0, ControllerImage(0x84, "01.40.02b", 6)), FW_NO_VERSION},
        {"main beyond 256 KiB", Section("[main]", 0, mainBytes) + "[main]\n" + HexLines(0x3FFF8, std::vector<uint8_t>(16, 1)),
         FW_OUTSIDE},
        {"co beyond 64 KiB", Section("[co]", 0x10000 - 8, coBytes), FW_OUTSIDE},
        {"overlapping data", Section("[main]", 0, mainBytes) + "[main]\n" + HexLines(0x1F0, std::vector<uint8_t>(32, 1)),
         FW_OUTSIDE},
    };
    for (const auto& c : refused) EXPECT_EQ(ReadControllerImages(c.text, main, co, error), c.status) << c.name << ": " << error;
}

// The boot loader as the test scripts it: by default "ok" with the number of
// the line; script[k] replaces the answer to the k-th line sent (0-based),
// nullopt meaning that no answer comes.
struct Exchange {
    std::vector<std::string> sent;
    std::optional<uint16_t> error;
    bool final = false;
};

// Ok answers "ok" with the second word of the decoded line, its line number. A line it cannot
// decode gets a text the handler cannot accept.
std::string Ok(const std::string& command) {
    std::string body;
    if (!FwLineDecode(command, body)) return "not a line";
    std::istringstream in(body);
    std::string word, n;
    in >> word >> n;
    return FwLineEncode("ok " + n);
}

// The loop answers only the newest line sent. It runs until no line is waiting, an error or the
// final event arrives, or 1000 lines have gone out. A nullopt script entry hands PutAnswer an
// empty string.
Exchange RunExchange(TCFwUpdateHandler& h, const std::map<size_t, std::optional<std::string>>& script) {
    Exchange x;
    bool pending = false;
    h.OnUpdateCommandEvent = [&](const std::string& c) {
        x.sent.push_back(c);
        pending = true;
    };
    h.OnErrorEvent = [&](uint16_t code) { x.error = code; };
    h.OnFinalEvent = [&] { x.final = true; };
    h.Start();
    while (pending && !x.error && !x.final && x.sent.size() < 1000) {
        // PutAnswer may send the next line from inside the callback, so pending must be cleared
        // before the call; clearing it after would lose that line.
        pending = false;
        const size_t k = x.sent.size() - 1;
        auto it = script.find(k);
        h.PutAnswer(it == script.end() ? Ok(x.sent[k]) : it->second.value_or(""));
    }
    EXPECT_FALSE(pending && !x.error && !x.final) << "the exchange stopped with a line waiting";
    return x;
}

// Each test gets a fresh file: main has 0x40 bytes plus nine version bytes at 0x80, with a gap
// before them, and co has 0x90 bytes. SetUp opens the file before the test body runs.
class FwHandler : public ::testing::Test {
protected:
    void SetUp() override {
        file = home.Home() + "/fw.hex";
        // main: 0x40 bytes, then the version at 0x80; co: 0x60 bytes.
        std::ofstream(file) << "[main]\r\n" + HexLines(0, ControllerImage(0x40, "", 1)) +
                                   HexLines(0x80, {'0', '1', '.', '4', '0', '.', '0', '2', 'b'}) + HEX_END_LINE +
                                   Section("[co]", 0, ControllerImage(0x90, "01.30.07c", 2));
        ASSERT_EQ(h.OpenFile(file), FW_OK);
    }
    TempHome home;
    ScriptedDialog dialog;
    std::string file;
    TCFwUpdateHandler h;
};

TEST_F(FwHandler, ACleanRunSendsEveryLineOnceAndEnds) {
    // The version is cut to its first eight characters, without the letter, and an image number
    // other than 1 or 2 gives "".
    EXPECT_EQ(h.GetImageVersion(1), "01.40.02");
    EXPECT_EQ(h.GetImageVersion(2), "01.30.07");
    EXPECT_EQ(h.GetImageVersion(3), "");
    const Exchange x = RunExchange(h, {});
    EXPECT_TRUE(x.final);
    EXPECT_FALSE(x.error);
    // main: begin, 4 + 1 data lines, end; co: begin, 9 data lines, end; close.
    EXPECT_EQ(h.GetImageSteps(1), 7);
    // The closing fwx line counts with image 2: 1 + 9 + 1 + 1 = 12, and 7 + 12 matches the 19
    // lines sent.
    EXPECT_EQ(h.GetImageSteps(2), 12);
    ASSERT_EQ(x.sent.size(), 19u);
    std::string body;
    ASSERT_TRUE(FwLineDecode(x.sent.front(), body));
    // The begin line carries the running line number, M for main, and the byte count: 73 = 0x40 +
    // 9.
    EXPECT_EQ(body, "fwb 1 M 73");
    ASSERT_TRUE(FwLineDecode(x.sent[5], body));
    EXPECT_EQ(body, "fwd 6 00000080 30312E34302E303262");
    ASSERT_TRUE(FwLineDecode(x.sent[7], body));
    EXPECT_EQ(body, "fwb 8 C 144");
    ASSERT_TRUE(FwLineDecode(x.sent.back(), body));
    EXPECT_EQ(body, "fwx 19");
    for (const std::string& s : x.sent) EXPECT_EQ(s.back(), '\r');
}

// Silence, a damaged check, a wrong line number, an answer without a number, or "er" with code 1
// all make the same line go again, adding one to the 19. "er" with code 2 or 4 ends the run at
// once with FW_REFUSED. Retries are counted per line: with 2 retries, silence to the first try and
// both repeats gives FW_NO_ANSWER after 5 lines. With 1 retry, one silence on each of three lines
// gives 22.
TEST_F(FwHandler, AnswersDecideBetweenRepeatEndAndError) {
    const struct {
        const char* name;
        int retries;
        std::map<size_t, std::optional<std::string>> script;
        std::optional<uint16_t> error;   // nullopt: the run ends
        size_t sent;                     // lines sent in all
    } cases[] = {
        {"no answer once", 3, {{2, std::nullopt}}, {}, 20},
        {"damaged answer", 3, {{2, "ok 3*00"}}, {}, 20},
        {"line damaged on the way", 3, {{2, FwLineEncode("er 3 1")}}, {}, 20},
        {"answer to another line", 3, {{2, FwLineEncode("ok 9")}}, {}, 20},
        {"late answer to the line before", 3, {{2, FwLineEncode("ok 2")}}, {}, 20},
        {"not understood", 3, {{2, FwLineEncode("ok")}}, {}, 20},
        {"refused line", 3, {{2, FwLineEncode("er 3 2")}}, FW_REFUSED, 3},
        {"refused end of image", 3, {{6, FwLineEncode("er 7 4")}}, FW_REFUSED, 7},
        {"silent after every retry", 2, {{2, std::nullopt}, {3, std::nullopt}, {4, std::nullopt}}, FW_NO_ANSWER, 5},
        {"no retries at all", 0, {{0, std::nullopt}}, FW_NO_ANSWER, 1},
        {"retries count per line", 1, {{2, std::nullopt}, {4, std::nullopt}, {6, std::nullopt}}, {}, 22},
    };
    for (const auto& c : cases) {
        h.SetRetries(static_cast<uint16_t>(c.retries));
        const Exchange x = RunExchange(h, c.script);
        EXPECT_EQ(x.error, c.error) << c.name;
        EXPECT_EQ(x.final, !c.error) << c.name;
        EXPECT_EQ(x.sent.size(), c.sent) << c.name;
        // When a line went again, sent[2] and sent[3] must be the same text.
        if (x.sent.size() > 3 && !c.error) {
            EXPECT_EQ(x.sent[2], x.sent[3]) << c.name << ": the line went again";
        }
    }
}

// A record cut short, or a missing file, gives FW_BAD_FILE and also drops the images the fixture
// opened. Start then sends nothing and reports FW_NOT_OPEN.
TEST_F(FwHandler, NothingStartsWithoutAUsableFile) {
    const std::string bad = home.Home() + "/bad.hex";
    std::ofstream(bad) << "[main]\r\n:10000000\r\n";
    const struct {
        std::string file;
        uint16_t status;
    } cases[] = {{bad, FW_BAD_FILE}, {home.Home() + "/missing.hex", FW_BAD_FILE}};
    for (const auto& c : cases) {
        EXPECT_EQ(h.OpenFile(c.file), c.status) << c.file;
        EXPECT_EQ(h.GetImageVersion(1), "") << "nothing of the file opened before stays";
        EXPECT_EQ(h.GetImageSteps(1) + h.GetImageSteps(2), 0);
        const Exchange x = RunExchange(h, {});
        EXPECT_TRUE(x.sent.empty());
        EXPECT_EQ(x.error, FW_NOT_OPEN);
    }
    EXPECT_EQ(h.GetErrorText(FW_BAD_FILE, 0), "Die Datei ist keine gültige HEX-Datei.");
    // Any code without its own text gets this generic text.
    EXPECT_EQ(h.GetErrorText(999, 0), "Unbekannter Fehler.");
}

}  // namespace
