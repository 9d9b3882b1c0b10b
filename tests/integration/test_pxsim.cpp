// pxsim against raw bytes on its pseudo-terminal: what each generation
// answers, the fault switches, pacing, registration and the state file.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include "sim_fixture.h"
#include "test_support.h"
#include "link/u_frame.h"
#include "link/u_hwInfo.h"
#include "shell/u_inifile.h"

namespace {

using namespace std::chrono;
using Bytes = std::vector<uint8_t>;

// Generous: only a broken simulator reaches it, it decides nothing.
constexpr milliseconds LIMIT{10000};

// Drives the pxsim simulator through its pseudo-terminal the way the slave device would, sending
// binary and text frames and checking the raw answers byte by byte. Each test starts a SimProcess
// with command-line options and a temporary home, either through the Pxsim fixture or directly,
// opens its device with a Tline and exchanges frames. It then calls StopAndDump and checks the
// JSON the simulator reports: counters, per-command receive tallies, parameter stores and the
// write log. Every wait in Tline ends after LIMIT, so a silent simulator shows up as a short or
// empty result rather than a hang. Ask, ReadItems and ExpectNoAnswer build request/answer pairs on
// Tline and rely on answers coming back in request order.
struct Tframe {
    uint8_t cmd = 0;
    Bytes payload;
    // True only when the XOR of every byte of the frame, check byte included, is zero; stays false
    // for a frame that timed out or had the wrong header byte.
    bool checkOk = false;
};

// The program's end of the cable: the slave device, raw.
class Tline {
public:
    // Non-blocking, so Receive can poll against its own deadline instead of blocking in read;
    // cfmakeraw turns off echo and line editing so CR and binary bytes pass unchanged. Returns
    // false when open fails or raw mode cannot be set; the result of tcgetattr is not checked.
    bool Open(const std::string& path) {
        fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) return false;
        termios tio{};
        tcgetattr(fd, &tio);
        cfmakeraw(&tio);
        return tcsetattr(fd, TCSANOW, &tio) == 0;
    }
    // fd stays -1 until Open succeeds, so a Tline that never opened closes nothing.
    ~Tline() {
        if (fd >= 0) ::close(fd);
    }

    // ASSERT inside a void helper: a short write fails the test but only returns from Send, and
    // the caller carries on with its next step.
    void Send(const Bytes& b) { ASSERT_EQ(::write(fd, b.data(), b.size()), static_cast<ssize_t>(b.size())); }
    void Send(const std::string& s) { Send(Bytes(s.begin(), s.end())); }
    // With the default empty payload the encoder gets size 0, so it builds a frame with no payload
    // bytes.
    void SendBinary(uint8_t cmd, const Bytes& payload = {}) { Send(frame::EncodeBinary(cmd, payload.data(), payload.size())); }
    void SendAscii(const std::string& prefix, uint8_t cmd, const Bytes& payload = {}) {
        Send(frame::EncodeAscii(prefix, cmd, payload.data(), payload.size()));
    }

    // Exactly n bytes, or fewer when the limit passed.
    Bytes Receive(size_t n) {
        Bytes out;
        // One deadline covers the whole call, not each read, so n bytes arriving in many small
        // pieces still have LIMIT in total.
        const auto end = steady_clock::now() + LIMIT;
        while (out.size() < n) {
            uint8_t buf[4096];
            // Reads no more than the bytes still missing, so bytes of a following frame stay in
            // the line for the next call.
            const ssize_t r = ::read(fd, buf, std::min(sizeof buf, n - out.size()));
            if (r > 0) {
                out.insert(out.end(), buf, buf + r);
                continue;
            }
            // EAGAIN (nothing buffered yet) and EINTR fall through to the poll; any other error,
            // such as EIO once the far end has closed, ends the call with what has arrived so far.
            if (r < 0 && errno != EAGAIN && errno != EINTR) break;
            if (!Wait(POLLIN, end)) break;
        }
        return out;
    }

    // The header is three bytes: the header byte, the command and the payload length; then come
    // length + 1 bytes, the payload and the check byte. Example: length 2 reads 3 more bytes, the
    // frame is 6 bytes and the payload is bytes 3 and 4. On a timeout or wrong header the default
    // frame (cmd 0, checkOk false) comes back, and the three header bytes are already consumed.
    Tframe ReceiveBinary() {
        Tframe f;
        Bytes head = Receive(3);
        if (head.size() < 3 || head[0] != frame::BINARY_HEADER) return f;
        // head[2] + 1u is computed as unsigned, so a length of 255 asks for 256 bytes.
        const Bytes rest = Receive(head[2] + 1u);
        if (rest.size() != head[2] + 1u) return f;
        head.insert(head.end(), rest.begin(), rest.end());
        f.cmd = head[1];
        f.payload.assign(head.begin() + 3, head.end() - 1);
        // The check byte makes the XOR of the whole frame zero, so XOR-ing every byte, check byte
        // included, must give 0.
        f.checkOk = frame::Xor(head.data(), head.size()) == 0;
        return f;
    }

    // One line with its carriage return.
    std::string ReceiveLine() {
        std::string s;
        // Reads one byte at a time so nothing after the carriage return is consumed. On a timeout
        // it returns the bytes so far, or an empty string when nothing came.
        while (s.empty() || s.back() != '\r') {
            const Bytes b = Receive(1);
            if (b.empty()) break;
            s += static_cast<char>(b[0]);
        }
        return s;
    }

    // True once the far end is gone (hang-up or I/O error on the line).
    bool WaitHangup() {
        // Any data that still arrives is read and thrown away; only a read of 0, EIO, or a poll
        // reporting POLLHUP or POLLERR counts as the far end being gone. Returns false once LIMIT
        // has passed.
        const auto end = steady_clock::now() + LIMIT;
        for (;;) {
            uint8_t b;
            const ssize_t r = ::read(fd, &b, 1);
            if (r < 0 && errno == EIO) return true;
            if (r == 0) return true;
            pollfd p{fd, POLLIN, 0};
            const auto left = duration_cast<milliseconds>(end - steady_clock::now()).count();
            if (left <= 0) return false;
            // When poll reports plain POLLIN the loop goes back to read, which either swallows the
            // byte or sees the hang-up.
            if (poll(&p, 1, static_cast<int>(left)) > 0 && (p.revents & (POLLHUP | POLLERR))) return true;
        }
    }

private:
    // True on any event, hang-up included; the read that follows decides what happened. False once
    // the deadline has passed or poll times out.
    bool Wait(short events, steady_clock::time_point end) {
        const auto left = duration_cast<milliseconds>(end - steady_clock::now()).count();
        if (left <= 0) return false;
        pollfd p{fd, events, 0};
        return poll(&p, 1, static_cast<int>(left)) > 0;
    }
    int fd = -1;
};

// Little-endian 16-bit value at offset at; for example the bytes 0x90 0x01 give 400.
uint16_t Word(const Bytes& b, size_t at) { return static_cast<uint16_t>(b[at] | (b[at + 1] << 8)); }

// Tests either use the shared sim and line members through Start or build their own SimProcess and
// Tline when one test needs several simulator runs.
class Pxsim : public ::testing::Test {
protected:
    // Port number passed to every simulator; it shows up as the "COM17" section of the ports ini
    // file.
    static constexpr int COM = 17;

    // Both checks are ASSERTs inside a helper, so a failed start returns from Start only, and the
    // test goes on with sim or line unusable.
    void Start(std::vector<std::string> args) {
        sim = std::make_unique<SimProcess>(std::move(args), COM, home.Home());
        ASSERT_TRUE(sim->Started());
        ASSERT_TRUE(line.Open(sim->Device())) << sim->Device();
    }
    // Files land in the temporary home, which is removed with the fixture; a failed write is
    // recorded but does not stop the test.
    std::string WriteFile(const std::string& name, const std::string& text) {
        const std::string path = home.Home() + "/" + name;
        EXPECT_TRUE(WriteFileAtomic(path, text));
        return path;
    }

    // Members are destroyed in reverse order: line closes first, then sim stops, and only then the
    // temporary home goes away.
    TempHome home;
    std::unique_ptr<SimProcess> sim;
    Tline line;
};

// ------------------------------------------------------------ start and port

TEST_F(Pxsim, RegistersItsPortWhileRunning) {
    // The registered device must be a pseudo-terminal slave under /dev/pts/.
    Start({"--gen", "1"});
    EXPECT_EQ(sim->Device().rfind("/dev/pts/", 0), 0u) << sim->Device();
    Tinifile ini;
    ASSERT_TRUE(ini.Load(home.PortsIni()));
    EXPECT_EQ(ini.ReadString("COM17", "Device", ""), sim->Device());
    EXPECT_EQ(ini.ReadString("COM17", "Name", ""), "walkbeacon-Simulator");

    // Stopping the simulator has to remove its section again, so the later ini load must not find
    // COM17.
    const nlohmann::json dump = sim->StopAndDump();
    EXPECT_EQ(dump.value("generation", 0), 1);
    Tinifile after;
    after.Load(home.PortsIni());
    EXPECT_FALSE(after.HasSection("COM17"));
}

TEST_F(Pxsim, SurvivesTheProgramClosingAndReopeningThePort) {
    Start({});
    {
        // first is closed at the end of this block, before again opens the same device, so the
        // simulator has to keep serving after the slave end closes.
        Tline first;
        ASSERT_TRUE(first.Open(sim->Device()));
        first.SendBinary(1);
        EXPECT_EQ(first.ReceiveBinary().cmd, 1);
    }
    Tline again;
    ASSERT_TRUE(again.Open(sim->Device()));
    again.SendBinary(1);
    const Tframe f = again.ReceiveBinary();
    EXPECT_EQ(f.cmd, 1);
    EXPECT_TRUE(f.checkOk);
}

// ------------------------------------------------------------ identification

struct TidCase {
    std::vector<std::string> args;
    Bytes answer;
};

// Options are fixed when a simulator starts, so each case runs its own process; s and l are
// destroyed at the end of every iteration. Command 1 answers two bytes; the second is 43 by
// default and --dsp-version replaces it.
TEST_F(Pxsim, ShortIdentificationOfFirstGenerationAndBootloader) {
    const TidCase cases[] = {
        {{"--gen", "1"}, {1, 43}},
        {{"--gen", "1", "--dsp-version", "42"}, {1, 42}},
        {{"--gen", "1", "--boot"}, {0, 43}},
        {{"--boot"}, {11, 0}},  // a PLUS whose DSP 1 runs its bootloader
    };
    for (const TidCase& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        // The same COM number is reused for each case; this works because the previous SimProcess
        // was destroyed at the end of the last iteration.
        SimProcess s(c.args, COM, home.Home());
        ASSERT_TRUE(s.Started());
        Tline l;
        ASSERT_TRUE(l.Open(s.Device()));
        l.SendBinary(1);
        const Tframe f = l.ReceiveBinary();
        EXPECT_EQ(f.cmd, 1);
        EXPECT_TRUE(f.checkOk);
        EXPECT_EQ(f.payload, c.answer);
    }
}

TEST_F(Pxsim, LongIdentificationOfPlus) {
    // The 32-byte answer carries the DSP version at byte 0, the three parts of --fw as words at 2,
    // 4 and 6, the date text from byte 8, --hw-version at byte 29 and --min-build as the word at
    // 30.
    Start({"--dsp-version", "47", "--fw", "4.3.21", "--fw-date", "2025-11-02", "--hw-version", "21", "--min-build", "52"});
    line.SendBinary(1);
    const Tframe f = line.ReceiveBinary();
    ASSERT_EQ(f.payload.size(), 32u);
    EXPECT_EQ(f.payload[0], 47);
    EXPECT_EQ(f.payload[1], 1);
    EXPECT_EQ(Word(f.payload, 2), 4);
    EXPECT_EQ(Word(f.payload, 4), 3);
    EXPECT_EQ(Word(f.payload, 6), 21);
    // Building a std::string from a char pointer reads up to the first NUL, so this also checks
    // that the date text is NUL-terminated inside the payload.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&f.payload[8])), "2025-11-02");
    EXPECT_EQ(f.payload[29], 21);
    EXPECT_EQ(Word(f.payload, 30), 52);
}

// ------------------------------------------------------------ first generation

TEST_F(Pxsim, ControllerReadIdRoundTrip) {
    // --lic-id is nine bytes given as 18 hex digits, and they come back unchanged in the answer to
    // text command 14.
    Start({"--gen", "1", "--lic-id", "0a0b0c112233445566"});
    line.SendAscii("ac", 14);
    frame::TasciiFrame f;
    ASSERT_EQ(frame::DecodeAscii(line.ReceiveLine(), "ca", 14, f), frame::TasciiError::None);
    EXPECT_EQ(f.payload, (Bytes{0x0A, 0x0B, 0x0C, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66}));

    // A request with a wrong checksum is ignored; the next one is answered.
    std::string bad = frame::EncodeAscii("ac", 14, nullptr, 0);
    // Changes one character of the encoded frame to a different digit, so the frame no longer
    // matches its checksum.
    bad[3] = bad[3] == '0' ? '1' : '0';
    line.Send(bad);
    const Bytes query{108, 4};
    line.SendAscii("ac", 35, query);
    ASSERT_EQ(frame::DecodeAscii(line.ReceiveLine(), "ca", 35, f), frame::TasciiError::None);
    EXPECT_EQ(f.payload, (Bytes{108, 0, 0}));
    // Only the altered frame counts as rejected; the good request after it was answered.
    EXPECT_EQ(sim->StopAndDump()["counters"]["rejected"], 1);
}

// The program's reading of the text answers: the version 17 characters after
// "verm" (15 after "verc") once "_128" is removed, 8 characters 6 after "vam".
std::string VersionAt(std::string lineText, const std::string& keyword, size_t offset, size_t len) {
    // The tag is located before the erase, but the keyword position is used as it was found; when
    // "_128" sits between the keyword and the version, erasing it moves the version back by four,
    // so one offset serves both forms of the line. Returns "?" when the keyword is missing.
    const size_t tag = lineText.find("_128");
    const size_t at = lineText.find(keyword);
    if (at == std::string::npos) return "?";
    if (tag != std::string::npos) lineText.erase(tag, 4);
    return lineText.substr(at + offset, len);
}

TEST_F(Pxsim, TextCommandsPlaceTheConfiguredTextsWhereTheProgramReadsThem) {
    // The same texts must be found at the same places with and without --verm-128.
    for (bool suffix : {false, true}) {
        SCOPED_TRACE(suffix ? "with _128" : "without _128");
        // The trailing space in the co-version is deliberate: the nine characters read after
        // "verc" must keep it.
        std::vector<std::string> args{"--gen", "1", "--main-version", "02.07.31b", "--co-version", "01.23.04 ",
                                      "--boot-version", "BL-03.10", "--hw", "0a 00 02 01 01 00 02 03 00 01 04 00 FF 00 01",
                                      "--error-main", "00000100", "--error-co", "8000000A"};
        if (suffix) args.push_back("--verm-128");
        SimProcess s(args, COM, home.Home());
        ASSERT_TRUE(s.Started());
        Tline l;
        ASSERT_TRUE(l.Open(s.Device()));

        l.Send("verm\r");
        const std::string verm = l.ReceiveLine();
        EXPECT_EQ(VersionAt(verm, "verm", 17, 9), "02.07.31b") << verm;
        EXPECT_EQ(verm.find("_128") != std::string::npos, suffix);
        EXPECT_TRUE(IsValidFirmwareString(VersionAt(verm, "verm", 17, 9)));
        l.Send("verc\r");
        EXPECT_EQ(VersionAt(l.ReceiveLine(), "verc", 15, 9), "01.23.04 ");
        l.Send("vam\r");
        const std::string vam = l.ReceiveLine();
        // Reading eight characters six after "vam" needs at least 14 characters on the line.
        EXPECT_GE(vam.size(), 14u);
        EXPECT_EQ(VersionAt(vam, "vam", 6, 8), "BL-03.10");
        l.Send("nvmm read addr=10 len=10\r");
        const THwInfo hw(l.ReceiveLine());
        EXPECT_EQ(hw.Board(0), "10.0.2");
        EXPECT_EQ(hw.Board(4), "255.0.1");
        l.Send("stme\r");
        EXPECT_EQ(l.ReceiveLine(), "stme: 00000100\r");
        l.Send("stce\r");
        EXPECT_EQ(l.ReceiveLine(), "stce: 8000000A\r");
    }
}

TEST_F(Pxsim, FirstGenerationStatusAndSimulationCommands) {
    // The state file seeds the DSP masks and values and two controller items, 108/4 and 108/5,
    // whose values the text status query returns later.
    const std::string state = WriteFile("state.json", R"({"generation": 1,
        "dsp": {"activeMaskA": 5, "activeMaskB": 2, "shutdownMask": 33, "loweringMask": 4, "values": [1, 2, 3, 4, 5]},
        "params": {"lic": {"108/4": {"value": [7]}, "108/5": {"value": [9]}}}})");
    Start({"--state", state});
    line.SendBinary(8);
    Tframe f = line.ReceiveBinary();
    // Binary 8 answers a 47-byte block; byte 34 is regulation (1 = on) as seeded.
    ASSERT_EQ(f.payload.size(), 47u);
    EXPECT_EQ(f.payload[34], 1);  // regulation on
    EXPECT_EQ(f.payload[35], 0xFF);
    line.SendBinary(30);
    f = line.ReceiveBinary();
    ASSERT_EQ(f.payload.size(), 52u);
    for (size_t i = 0; i < 26; ++i) {
        // The 26 little-endian words of the 52-byte answer to 30 must each fall between 300 and
        // 900.
        EXPECT_GE(Word(f.payload, 2 * i), 300);
        EXPECT_LE(Word(f.payload, 2 * i), 900);
    }

    struct Tq {
        Bytes request, answer;
    };
    // Binary status 35 echoes the group byte first; {6, 10} gives the seeded activeMaskA 5 and
    // activeMaskB 2, and {6, 9} the shutdownMask 33 and loweringMask 4.
    for (const Tq& q : {Tq{{6, 10}, {6, 5, 2}}, Tq{{6, 9}, {6, 33, 4}}, Tq{{1, 2}, {1, 1, 0}}, Tq{{5, 3}, {5, 5, 0}}}) {
        line.SendBinary(35, q.request);
        EXPECT_EQ(line.ReceiveBinary().payload, q.answer);
    }
    line.SendAscii("ac", 35, {108, 4});
    frame::TasciiFrame a;
    ASSERT_EQ(frame::DecodeAscii(line.ReceiveLine(), "ca", 35, a), frame::TasciiError::None);
    // The text form of 35 for group 108 gives the values of 108/4 and 108/5 from the state file, 7
    // and 9.
    EXPECT_EQ(a.payload, (Bytes{108, 7, 9}));

    // FS on channel 2, regulation off: the state block shows both.
    line.SendBinary(34, {0, 1, 1});
    EXPECT_EQ(line.ReceiveBinary().cmd, 34);
    line.SendBinary(41, {0});
    EXPECT_EQ(line.ReceiveBinary().cmd, 41);
    line.SendBinary(8);
    f = line.ReceiveBinary();
    ASSERT_EQ(f.payload.size(), 47u);
    EXPECT_EQ(f.payload[34], 0);
    EXPECT_EQ(f.payload[35], 0);
    EXPECT_EQ(f.payload[36], 1);
    EXPECT_EQ(f.payload[37], 0xFF);
}

// ------------------------------------------------------------ first-generation parameters

// The answer of a text frame to the unit, decoded; empty when none came.
bool ReceiveAscii(Tline& l, const std::string& prefix, uint8_t cmd, Bytes& payload) {
    // Returns false and leaves payload unchanged when no line came or the line does not decode as
    // prefix and cmd.
    frame::TasciiFrame f;
    if (frame::DecodeAscii(l.ReceiveLine(), prefix, cmd, f) != frame::TasciiError::None) return false;
    payload = f.payload;
    return true;
}

// "ac" is answered with "ca"; every other prefix is answered with "cb".
std::string AnswerPrefix(const std::string& to) { return to == "ac" ? "ca" : "cb"; }

// A missing or undecodable answer is recorded as a failure, and an empty answer is returned so the
// test continues.
Bytes Ask(Tline& l, const std::string& to, uint8_t cmd, const Bytes& payload = {}) {
    l.SendAscii(to, cmd, payload);
    Bytes answer;
    EXPECT_TRUE(ReceiveAscii(l, AnswerPrefix(to), cmd, answer)) << to << " " << int(cmd);
    return answer;
}

// A whole read: the count frame, then that many item frames of the same command.
std::vector<Bytes> ReadItems(Tline& l, const std::string& to, uint8_t cmd) {
    // The first answer is a one-byte count of up to 255 items; the item frames follow without
    // further requests.
    const Bytes count = Ask(l, to, cmd);
    std::vector<Bytes> items;
    if (count.size() != 1) {
        ADD_FAILURE() << "count frame of " << count.size() << " bytes";
        return items;
    }
    for (int i = 0; i < count[0]; ++i) {
        Bytes item;
        // Stops at the first missing frame, so items can hold fewer than the count.
        if (!ReceiveAscii(l, AnswerPrefix(to), cmd, item)) {
            ADD_FAILURE() << "item frame " << i << " of " << int(count[0]) << " missing";
            break;
        }
        items.push_back(item);
    }
    return items;
}

// Group, item, rights, the value bytes, four reserved bytes.
Bytes WritePayload(uint8_t group, uint8_t item, uint8_t rights, const Bytes& value) {
    // Example: WritePayload(101, 7, 15, {31}) gives {101, 7, 15, 31, 0, 0, 0, 0}, eight bytes.
    Bytes p{group, item, rights};
    p.insert(p.end(), value.begin(), value.end());
    p.insert(p.end(), 4, 0);
    return p;
}

// Nine code bytes, then the level.
Bytes LevelPayload(uint8_t level) {
    // Ten bytes in all: the six letters, three zeros, then the level byte.
    Bytes p{'s', 'e', 'c', 'r', 'e', 't', 0, 0, 0};
    p.push_back(level);
    return p;
}

constexpr uint8_t READ = 1, WRITE = 2, LEVEL = 18, HOLD = 22, STATUS = 35, COMMIT = 99;
constexpr uint8_t DSP_READ = 16, DSP_WRITE = 17, DSP_STORE = 37;
// Writes and commits answer one byte: 1 when accepted, 2 when refused.
const Bytes ACCEPTED{1}, REFUSED{2};

// A request the unit must leave unanswered: the next answer on the line is
// that of the hold command sent behind it.
void ExpectNoAnswer(Tline& l, const std::string& to, uint8_t cmd, const Bytes& payload) {
    // If the request had been answered, Ask would decode that earlier frame against HOLD and fail;
    // the hold is always sent to "ac", whatever prefix the request used.
    l.SendAscii(to, cmd, payload);
    EXPECT_EQ(Ask(l, "ac", HOLD), ACCEPTED) << "answer to " << to << " " << int(cmd);
}

// Every item of the store in its own frame, group by group and item by item,
// with the value length of its type, exactly as the dump shows the store.
void ExpectReadMatchesStore(const std::vector<Bytes>& frames, const nlohmann::json& store) {
    // One frame per store entry, so the count of frames must equal the count of store keys.
    ASSERT_EQ(frames.size(), store.size());
    std::pair<int, int> last{-1, -1};
    for (const Bytes& f : frames) {
        ASSERT_GE(f.size(), 4u);
        const std::pair<int, int> at{f[0], f[1]};
        // std::pair compares the group first, then the item; requiring strictly increasing pairs
        // checks the order and rules out repeated items.
        EXPECT_LT(last, at) << "order";
        last = at;
        // Store keys are "group/item" in decimal, for example "101/13".
        const std::string key = std::to_string(f[0]) + "/" + std::to_string(f[1]);
        ASSERT_TRUE(store.contains(key)) << key;
        EXPECT_EQ(f[2], store[key]["rights"]) << key;
        // Everything after group, item and rights is the value, so its length must match the
        // stored value exactly.
        EXPECT_EQ(Bytes(f.begin() + 3, f.end()), store[key]["value"].get<Bytes>()) << key;
    }
}

TEST_F(Pxsim, ReadOfBothSidesSendsEverySeededItem) {
    Start({"--gen", "1"});
    const std::vector<Bytes> lic = ReadItems(line, "ac", READ);
    const std::vector<Bytes> dsp = ReadItems(line, "bc", DSP_READ);
    const nlohmann::json dump = sim->StopAndDump();
    EXPECT_GT(lic.size(), 50u);
    EXPECT_GT(dsp.size(), 20u);
    ExpectReadMatchesStore(lic, dump["params"]["lic"]);
    ExpectReadMatchesStore(dsp, dump["params"]["dsp"]);
    // Controller groups only on one side, DSP groups only on the other.
    for (const Bytes& f : lic) {
        EXPECT_GE(f[0], 100);
    }
    for (const Bytes& f : dsp) {
        EXPECT_LT(f[0], 100);
    }
    // Every frame counts as one answer, so answered is all item frames plus the two count frames
    // of the two reads.
    EXPECT_EQ(dump["counters"]["answered"], lic.size() + dsp.size() + 2);
}

TEST_F(Pxsim, SeedingFollowsTheDefinitionLines) {
    // The definition file in the test fixtures replaces the built-in seeding, so only the items it
    // defines may appear.
    Start({"--gen", "1", "--para", std::string(PT_FIXTURES_DIR) + "/pxsim/para.dat"});
    const nlohmann::json p = sim->StopAndDump()["params"];
    struct Tseed {
        const char* side;
        const char* key;
        Bytes value;
        int rights;
    };
    const Tseed expected[] = {
        {"dsp", "1/2", {30}, 15},                   // the minimum
        {"dsp", "1/3", {0xEC}, 15},                 // -20 as a signed byte
        {"dsp", "6/4", {0x90, 0x01}, 15},           // 400, low byte first
        {"dsp", "6/5", {0}, 15},                    // no limits given
        {"lic", "101/13", {0x22, 0, 0x06, 0}, 13},  // BCD 22:00-06:00, installer may only read
        {"lic", "104/1", {2}, 15},                  // the later definition wins; key 0 is below its minimum
        {"lic", "104/2", {5}, 15},                  // first key 1 below the minimum 5
        {"lic", "104/3", {0x22, 0, 0x06, 0}, 15},
        {"lic", "104/4", {0, 0, 0, 0, 0}, 15},
        {"lic", "104/5", {1, 3, 26, 8, 0, 0}, 15},
        {"lic", "104/7", {3}, 15},                  // 20 fields are still a line
        {"lic", "108/1", {1}, 15},                  // maintenance off
        {"lic", "108/4", {0}, 15},                  // no lowering
        {"lic", "108/11", {1}, 15},                 // automatic summer time
    };
    // Counts the expected entries per side; comparing them with the store sizes below shows that
    // nothing beyond the listed items was seeded.
    size_t dsp = 0, lic = 0;
    for (const Tseed& e : expected) {
        SCOPED_TRACE(std::string(e.side) + " " + e.key);
        // The conditional picks which counter, dsp or lic, this entry increments.
        ++(std::string(e.side) == "dsp" ? dsp : lic);
        ASSERT_TRUE(p[e.side].contains(e.key));
        EXPECT_EQ(p[e.side][e.key]["value"].get<Bytes>(), e.value);
        EXPECT_EQ(p[e.side][e.key]["rights"], e.rights);
    }
    // Short lines, comments, item 0 or above 100, type 8, group 300, 21 fields
    // and everything after #DISPLAY define nothing.
    EXPECT_EQ(p["dsp"].size(), dsp) << p["dsp"].dump();
    EXPECT_EQ(p["lic"].size(), lic) << p["lic"].dump();
}

struct TwriteCase {
    const char* what;
    // The remaining fields give the write request and the one-byte answer expected for it.
    uint8_t level;   // 255: no level transmitted yet
    uint8_t group, item, rights;
    Bytes value;
    Bytes answer;
};

TEST_F(Pxsim, ControllerWritesFollowTheAccessLevel) {
    Start({"--gen", "1"});
    // 101/7 and 101/9 start with rights 15, 101/13 with 0b1101, 106/1 with 0b0111.
    const TwriteCase cases[] = {
        {"no level yet", 255, 101, 7, 15, {30}, REFUSED},
        {"installer, full rights", 1, 101, 7, 15, {31}, ACCEPTED},
        {"installer, installer read only", 1, 101, 13, 13, {0x21, 0, 0x05, 0x30}, REFUSED},
        {"installer, clerk read only", 1, 106, 1, 7, {3}, REFUSED},
        {"installer changes the rights", 1, 101, 9, 12, {1}, REFUSED},
        {"clerk, installer read only", 2, 101, 13, 13, {0x21, 0, 0x05, 0x30}, ACCEPTED},
        {"clerk, clerk read only", 2, 106, 1, 7, {3}, REFUSED},
        {"clerk changes the rights", 2, 101, 9, 12, {1}, ACCEPTED},
        {"denied", 0, 101, 7, 15, {32}, REFUSED},
        {"administrator, clerk read only", 3, 106, 1, 15, {3}, ACCEPTED},
        {"unknown item", 3, 101, 99, 15, {1}, REFUSED},
        {"unknown group", 3, 109, 1, 15, {1}, REFUSED},
        {"DSP group over the controller", 3, 1, 1, 15, {1}, REFUSED},
    };
    // The access level persists between cases: each case sends its level unless it is 255, so only
    // the first case runs with no level, and later cases keep the last level sent.
    for (const TwriteCase& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.level != 255) {
            // A level request is answered with the level it set.
            EXPECT_EQ(Ask(line, "ac", LEVEL, LevelPayload(c.level)), Bytes{c.level});
        }
        EXPECT_EQ(Ask(line, "ac", WRITE, WritePayload(c.group, c.item, c.rights, c.value)), c.answer);
    }
    // A short level frame and a write whose length does not fit the type get no answer.
    ExpectNoAnswer(line, "ac", LEVEL, {});
    // Length 2 does not fit the byte item 101/7. Neither unanswered frame changes the level, which
    // stays 3 from the last case.
    ExpectNoAnswer(line, "ac", WRITE, WritePayload(101, 7, 15, {1, 2}));

    const nlohmann::json dump = sim->StopAndDump();
    const nlohmann::json& lic = dump["params"]["lic"];
    // 31 is the value of the one accepted write to 101/7; the later "denied" write of 32 was
    // refused.
    EXPECT_EQ(lic["101/7"]["value"], Bytes{31});
    EXPECT_EQ(lic["101/13"]["value"], (Bytes{0x21, 0, 0x05, 0x30}));
    EXPECT_EQ(lic["101/9"]["rights"], 12);
    EXPECT_EQ(lic["106/1"]["value"], Bytes{3});
    // The administrator write set the rights of 106/1 back to 15 along with its value.
    EXPECT_EQ(lic["106/1"]["rights"], 15);
    EXPECT_EQ(dump["accessLevel"], 3);
    const nlohmann::json& log = dump["writes"];
    // One log entry per case shows that refused writes are logged too, but the two unanswered
    // frames are not.
    ASSERT_EQ(log.size(), std::size(cases));
    for (size_t i = 0; i < log.size(); ++i) {
        SCOPED_TRACE(cases[i].what);
        EXPECT_EQ(log[i]["side"], "lic");
        EXPECT_EQ(log[i]["group"], cases[i].group);
        EXPECT_EQ(log[i]["item"], cases[i].item);
        EXPECT_EQ(log[i]["value"].get<Bytes>(), cases[i].value);
        EXPECT_EQ(log[i]["accepted"], cases[i].answer == ACCEPTED);
    }
    EXPECT_EQ(log[0]["refusal"], "access");
    // Entry 10 is the "unknown item" case.
    EXPECT_EQ(log[10]["refusal"], "unknown");
}

TEST_F(Pxsim, MaintenanceCommitAndHold) {
    // The guard is given as hex; the dump reports it in upper case.
    Start({"--gen", "1", "--commit-guard", "0102a0b0"});
    EXPECT_EQ(Ask(line, "ac", LEVEL, LevelPayload(1)), Bytes{1});
    // Five writes of 108/1 end with two on and two off in the dump, so writing the same value
    // twice in a row counts only once.
    for (uint8_t v : {0, 0, 1, 0, 1}) EXPECT_EQ(Ask(line, "ac", WRITE, WritePayload(108, 1, 15, {v})), ACCEPTED);
    EXPECT_EQ(Ask(line, "ac", COMMIT, {0x01, 0x02, 0xA0, 0xB0}), ACCEPTED);
    ExpectNoAnswer(line, "ac", COMMIT, {0x5A, 0xA5, 0xC3, 0x3C});  // the usual guard is not this unit's
    ExpectNoAnswer(line, "ac", COMMIT, {0x01, 0x02, 0xA0});
    const nlohmann::json dump = sim->StopAndDump();
    EXPECT_EQ(dump["maintenance"]["on"], 2);
    EXPECT_EQ(dump["maintenance"]["off"], 2);
    EXPECT_EQ(dump["commits"], 1);
    // All three commits were received, including the two left unanswered.
    EXPECT_EQ(dump["received"]["ac:99"], 3);
    EXPECT_EQ(dump["commitGuard"], "0102A0B0");
    EXPECT_EQ(dump["params"]["lic"]["108/1"]["value"], Bytes{1});
}

// Without --commit-guard the guard is 5A A5 C3 3C; a frame differing only in its last byte is left
// unanswered and does not commit.
TEST_F(Pxsim, DefaultCommitGuard) {
    Start({"--gen", "1"});
    EXPECT_EQ(Ask(line, "ac", COMMIT, {0x5A, 0xA5, 0xC3, 0x3C}), ACCEPTED);
    ExpectNoAnswer(line, "ac", COMMIT, {0x5A, 0xA5, 0xC3, 0x3D});
    EXPECT_EQ(sim->StopAndDump()["commits"], 1);
}

TEST_F(Pxsim, StatusItemsShowLoweringAndSummerTime) {
    for (bool lowering : {false, true}) {
        SCOPED_TRACE(lowering ? "--lowering" : "no lowering");
        std::vector<std::string> args{"--gen", "1"};
        if (lowering) args.push_back("--lowering");
        SimProcess s(args, COM, home.Home());
        ASSERT_TRUE(s.Started());
        Tline l;
        ASSERT_TRUE(l.Open(s.Device()));
        // The second byte of the 108/4 status follows --lowering; the third is 0 here.
        EXPECT_EQ(Ask(l, "ac", STATUS, {108, 4}), (Bytes{108, static_cast<uint8_t>(lowering ? 1 : 0), 0}));
        // Summer time shows as 1 in both runs.
        EXPECT_EQ(Ask(l, "ac", STATUS, {108, 11}), (Bytes{108, 1, 0}));
        EXPECT_EQ(s.StopAndDump()["lowering"], lowering);
    }
}

TEST_F(Pxsim, DspParametersWriteAndStore) {
    Start({"--gen", "1"});
    // 6/4 is a 16-bit item, 1/5 a byte: its second byte is not kept.
    EXPECT_EQ(Ask(line, "bc", DSP_WRITE, WritePayload(6, 4, 15, {0x34, 0x12})), ACCEPTED);
    // The write log below keeps both bytes {200, 99}, while the store keeps only 200.
    EXPECT_EQ(Ask(line, "bc", DSP_WRITE, WritePayload(1, 5, 13, {200, 99})), ACCEPTED);
    EXPECT_EQ(Ask(line, "bc", DSP_WRITE, WritePayload(1, 99, 15, {1, 0})), REFUSED);
    // Two value bytes are needed here; the short frame gets no answer, and the write log of three
    // entries shows it is not logged.
    ExpectNoAnswer(line, "bc", DSP_WRITE, WritePayload(1, 5, 15, {1}));  // one value byte only
    // The store command is answered with an empty payload.
    EXPECT_TRUE(Ask(line, "bc", DSP_STORE).empty());
    std::map<std::pair<int, int>, Bytes> read;
    // Items are keyed by group and item; operator[] on a missing key yields an empty vector, so an
    // absent item fails the comparison below.
    for (const Bytes& f : ReadItems(line, "bc", DSP_READ)) read[{f[0], f[1]}] = f;
    EXPECT_EQ(read[std::make_pair(6, 4)], (Bytes{6, 4, 15, 0x34, 0x12}));
    EXPECT_EQ(read[std::make_pair(1, 5)], (Bytes{1, 5, 13, 200}));

    const nlohmann::json dump = sim->StopAndDump();
    EXPECT_EQ(dump["dspStores"], 1);
    ASSERT_EQ(dump["writes"].size(), 3u);
    EXPECT_EQ(dump["writes"][1]["side"], "dsp");
    EXPECT_EQ(dump["writes"][1]["value"], (Bytes{200, 99}));
    EXPECT_EQ(dump["writes"][2]["refusal"], "unknown");
}

TEST_F(Pxsim, LoweringLocksTheDspOnOlderFirmware) {
    struct Tcase {
        std::vector<std::string> args;
        Bytes answer;
    };
    // Only --lowering together with main version 01.25.01a refuses the write; either alone, or
    // 01.25.02a with lowering, accepts it.
    const Tcase cases[] = {
        {{"--gen", "1", "--lowering", "--main-version", "01.25.01a"}, REFUSED},
        {{"--gen", "1", "--main-version", "01.25.01a"}, ACCEPTED},
        {{"--gen", "1", "--lowering", "--main-version", "01.25.02a"}, ACCEPTED},
    };
    for (const Tcase& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        SimProcess s(c.args, COM, home.Home());
        ASSERT_TRUE(s.Started());
        Tline l;
        ASSERT_TRUE(l.Open(s.Device()));
        EXPECT_EQ(Ask(l, "bc", DSP_WRITE, WritePayload(1, 4, 15, {40, 0})), c.answer);
        const nlohmann::json dump = s.StopAndDump();
        // 1/4 starts at 30, so a refused write leaves 30 and an accepted one stores 40.
        EXPECT_EQ(dump["params"]["dsp"]["1/4"]["value"], Bytes{static_cast<uint8_t>(c.answer == ACCEPTED ? 40 : 30)});
        // value with a default gives "" when an accepted write's log entry has no refusal.
        EXPECT_EQ(dump["writes"][0].value("refusal", ""), c.answer == REFUSED ? "lowering" : "");
    }
}

TEST_F(Pxsim, WrittenValuesSurviveTheStateFile) {
    Start({"--gen", "1"});
    EXPECT_EQ(Ask(line, "ac", LEVEL, LevelPayload(3)), Bytes{3});
    EXPECT_EQ(Ask(line, "ac", WRITE, WritePayload(108, 2, 14, {24, 12, 25, 17, 30, 5})), ACCEPTED);
    EXPECT_EQ(Ask(line, "bc", DSP_WRITE, WritePayload(6, 6, 15, {0xD0, 0x07})), ACCEPTED);
    // The dump of the first run becomes the state file of the second.
    const std::string state = WriteFile("unit.json", sim->StopAndDump().dump());

    // The stores of the file replace the seeded values; an option still wins.
    SimProcess again({"--state", state, "--lowering"}, COM, home.Home());
    ASSERT_TRUE(again.Started());
    Tline l;
    ASSERT_TRUE(l.Open(again.Device()));
    std::map<std::pair<int, int>, Bytes> lic, dsp;
    for (const Bytes& f : ReadItems(l, "ac", READ)) lic[{f[0], f[1]}] = f;
    for (const Bytes& f : ReadItems(l, "bc", DSP_READ)) dsp[{f[0], f[1]}] = f;
    EXPECT_EQ(lic[std::make_pair(108, 2)], (Bytes{108, 2, 14, 24, 12, 25, 17, 30, 5}));
    EXPECT_EQ(dsp[std::make_pair(6, 6)], (Bytes{6, 6, 15, 0xD0, 0x07}));
    // --lowering on the second run shows in the 108/4 status byte.
    EXPECT_EQ(Ask(l, "ac", STATUS, {108, 4}), (Bytes{108, 1, 0}));
    const nlohmann::json dump = again.StopAndDump();
    // The write log, like the access level, is carried over from the file, not started afresh.
    EXPECT_EQ(dump["writes"].size(), 2u);
    EXPECT_EQ(dump["accessLevel"], 3);
    EXPECT_TRUE(dump["lowering"].get<bool>());
}

TEST_F(Pxsim, StateFileGivesItemsBeyondTheDefinitions) {
    // 150/3 lies beyond the definition file, and 1/2 gets only its rights from the file.
    const std::string state = WriteFile("state.json", R"({"generation": 1, "lowering": true,
        "params": {"lic": {"108/5": {"value": [6]}, "150/3": {"value": [1, 2], "rights": 4}},
                   "dsp": {"1/2": {"rights": 5}}}})");
    Start({"--state", state, "--para", std::string(PT_FIXTURES_DIR) + "/pxsim/para.dat"});
    // The third byte of the 108/4 status is the value of 108/5, 6 from the file; the second shows
    // the lowering set in the file.
    EXPECT_EQ(Ask(line, "ac", STATUS, {108, 4}), (Bytes{108, 1, 6}));
    EXPECT_EQ(Ask(line, "ac", LEVEL, LevelPayload(3)), Bytes{3});
    // A two-byte value makes a 16-bit item.
    EXPECT_EQ(Ask(line, "ac", WRITE, WritePayload(150, 3, 4, {9, 8})), ACCEPTED);
    const nlohmann::json dump = sim->StopAndDump();
    EXPECT_EQ(dump["params"]["lic"]["150/3"]["value"], (Bytes{9, 8}));
    EXPECT_EQ(dump["params"]["dsp"]["1/2"]["rights"], 5);
    EXPECT_EQ(dump["params"]["dsp"]["1/2"]["value"], Bytes{30});  // only the rights were given
}

// ------------------------------------------------------------ second generation

TEST_F(Pxsim, TunnelCarriesDsp2Answers) {
    // Binary 100 carries a whole inner binary frame for DSP 2, and the answer payload is a status
    // byte followed by the inner answer's payload.
    Start({"--dsp2-fw", "4.1.9", "--dsp2-version", "45", "--temperature", "-20"});
    const Bytes inner = frame::EncodeBinary(1, nullptr, 0);
    line.SendBinary(100, inner);
    Tframe f = line.ReceiveBinary();
    EXPECT_EQ(f.cmd, 100);
    EXPECT_TRUE(f.checkOk);
    // 33 bytes are the status byte plus a 32-byte identification, so the fields sit one byte later
    // than in the direct answer: the DSP 2 version at 1 and the --dsp2-fw parts as words at 3, 5
    // and 7.
    ASSERT_EQ(f.payload.size(), 33u);
    EXPECT_EQ(f.payload[0], 1);  // tunnel status
    EXPECT_EQ(f.payload[1], 45);
    EXPECT_EQ(Word(f.payload, 3), 4);
    EXPECT_EQ(Word(f.payload, 5), 1);
    EXPECT_EQ(Word(f.payload, 7), 9);

    line.SendBinary(100, frame::EncodeBinary(12, nullptr, 0));
    f = line.ReceiveBinary();
    // 158 status bytes plus the tunnel status byte; status strips that first byte.
    ASSERT_EQ(f.payload.size(), 159u);
    const Bytes status(f.payload.begin() + 1, f.payload.end());
    EXPECT_EQ(status[111], 40);  // -20 degrees + 60
    EXPECT_EQ(status[112], 1);   // clock present
}

TEST_F(Pxsim, SetClockThroughTheTunnelMovesTheDeviceClock) {
    Start({});
    // Inner command 19 takes year within the century, month, day, hour, minute and second.
    const Bytes when{31, 7, 15, 10, 20, 30};  // 15 July 2031 10:20:30
    line.SendBinary(100, frame::EncodeBinary(19, when.data(), when.size()));
    const Tframe ack = line.ReceiveBinary();
    EXPECT_EQ(ack.cmd, 100);
    EXPECT_EQ(ack.payload, Bytes{1});

    line.SendBinary(100, frame::EncodeBinary(12, nullptr, 0));
    const Tframe f = line.ReceiveBinary();
    ASSERT_EQ(f.payload.size(), 159u);
    // Skips the tunnel status byte. In the status block the time is at 104 to 106 and the date at
    // 107 to 109.
    const uint8_t* s = f.payload.data() + 1;
    std::tm set{}, read{};
    // tm_year counts from 1900 and tm_mon from 0, so 2031-07-15 becomes 131 and 6.
    set.tm_year = 131, set.tm_mon = 6, set.tm_mday = 15, set.tm_hour = 10, set.tm_min = 20, set.tm_sec = 30;
    read.tm_year = s[107] + 100, read.tm_mon = s[108] - 1, read.tm_mday = s[109];
    read.tm_hour = s[104], read.tm_min = s[105], read.tm_sec = s[106];
    // With tm_isdst -1 mktime decides daylight saving for both times alike, so the difference is
    // plain running time.
    set.tm_isdst = read.tm_isdst = -1;
    const double ran = std::difftime(std::mktime(&read), std::mktime(&set));
    EXPECT_GE(ran, 0);
    // The read time must not be before the set time and less than an hour later.
    EXPECT_LT(ran, 3600);  // the clock runs on from the set time
    const nlohmann::json dump = sim->StopAndDump();
    EXPECT_EQ(dump["received"]["dsp2:19"], 1);
    EXPECT_EQ(dump["received"]["dsp2:12"], 1);
}

TEST_F(Pxsim, Dsp1StatusBlocks) {
    // Byte 0 of the 184-byte answer to 12 is --op-state, and the word at 16 of the 22-byte answer
    // to 18 is --a-level.
    Start({"--op-state", "2", "--a-level", "612"});
    line.SendBinary(12);
    Tframe f = line.ReceiveBinary();
    ASSERT_EQ(f.payload.size(), 184u);
    EXPECT_EQ(f.payload[0], 2);
    line.SendBinary(18);
    f = line.ReceiveBinary();
    ASSERT_EQ(f.payload.size(), 22u);
    EXPECT_EQ(Word(f.payload, 16), 612);
    for (uint8_t block = 0; block < 6; ++block) {
        // Block numbers 0 to 5 each answer 60 bytes.
        line.SendBinary(35, {block});
        EXPECT_EQ(line.ReceiveBinary().payload.size(), 60u);
    }
    line.SendBinary(40);
    f = line.ReceiveBinary();
    EXPECT_EQ(f.cmd, 40);
    EXPECT_TRUE(f.payload.empty());
}

TEST_F(Pxsim, SilentPartsGiveNoAnswer) {
    // A PLUS has no controller for text commands; without DSP 2 the tunnel stays quiet.
    Start({"--no-dsp2"});
    line.Send("verm\r");
    line.SendAscii("ac", 14);
    line.SendBinary(100, frame::EncodeBinary(1, nullptr, 0));
    line.SendBinary(12);
    // The three earlier requests get no answer, so the first frame on the line answers 12.
    const Tframe f = line.ReceiveBinary();
    EXPECT_EQ(f.cmd, 12);  // the first answer is that of the last request
    const nlohmann::json dump = sim->StopAndDump();
    EXPECT_EQ(dump["received"]["text:verm"], 1);
    EXPECT_EQ(dump["received"]["ac:14"], 1);
    EXPECT_EQ(dump["received"]["bin:100"], 1);
    // All four requests are tallied as received, but only one was answered.
    EXPECT_EQ(dump["counters"]["answered"], 1);
}

// ------------------------------------------------------------ diagnostic echo

TEST_F(Pxsim, EchoCommandReturnsThePayloadInEveryState) {
    // 0x7E belongs to neither generation: the simulator's own line test.
    Bytes payload(250);
    // i * 7 wraps modulo 256; i = 17 gives 0x77 and i = 75 gives 13, CR. 250 bytes still fit the
    // one-byte length field.
    for (size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<uint8_t>(i * 7);  // holds 0x77 and CR
    // The four runs are first generation, first generation in bootloader, the default unit and the
    // default unit in bootloader.
    for (const auto& args : std::vector<std::vector<std::string>>{{"--gen", "1"}, {"--gen", "1", "--boot"}, {}, {"--boot"}}) {
        SCOPED_TRACE(testing::PrintToString(args));
        SimProcess s(args, COM, home.Home());
        ASSERT_TRUE(s.Started());
        Tline l;
        ASSERT_TRUE(l.Open(s.Device()));
        l.SendBinary(0x7E, payload);
        Tframe f = l.ReceiveBinary();
        EXPECT_EQ(f.cmd, 0x7E);
        EXPECT_TRUE(f.checkOk);
        EXPECT_EQ(f.payload, payload);
        l.SendBinary(0x7E);
        f = l.ReceiveBinary();
        EXPECT_EQ(f.cmd, 0x7E);
        EXPECT_TRUE(f.payload.empty());
        // 126 is 0x7E; both echoes are tallied.
        EXPECT_EQ(s.StopAndDump()["received"]["bin:126"], 2);
    }
}

// ------------------------------------------------------------ faults

TEST_F(Pxsim, DropEverySecondRequest) {
    // With --drop-every 2 the second and fourth requests get no answer; the answers that do come
    // therefore belong to the first, third and fifth.
    Start({"--gen", "1", "--drop-every", "2"});
    line.SendBinary(1);
    EXPECT_EQ(line.ReceiveBinary().cmd, 1);
    line.SendBinary(30);  // dropped
    line.SendBinary(8);
    EXPECT_EQ(line.ReceiveBinary().cmd, 8);
    line.SendBinary(35, {6, 9});  // dropped
    line.SendBinary(1);
    EXPECT_EQ(line.ReceiveBinary().cmd, 1);
    const nlohmann::json dump = sim->StopAndDump();
    EXPECT_EQ(dump["counters"]["dropped"], 2);
    // Dropped requests are still tallied as received: bin:1 counts the first and fifth, bin:30 the
    // dropped one.
    EXPECT_EQ(dump["received"]["bin:1"], 2);
    EXPECT_EQ(dump["received"]["bin:30"], 1);
}

TEST_F(Pxsim, CorruptEveryNthAnswer) {
    Start({"--gen", "1", "--corrupt-every", "2"});
    // With --corrupt-every 2 the second answer has a bad check byte; the first and third are
    // intact.
    for (bool expectOk : {true, false, true}) {
        line.SendBinary(1);
        const Tframe f = line.ReceiveBinary();
        EXPECT_EQ(f.cmd, 1);
        EXPECT_EQ(f.checkOk, expectOk);
    }
    // The corruption count spans binary and text answers, so the fourth answer, a text frame, is
    // corrupted too.
    line.SendAscii("ac", 14);  // the fourth framed answer
    frame::TasciiFrame a;
    EXPECT_EQ(frame::DecodeAscii(line.ReceiveLine(), "ca", 14, a), frame::TasciiError::BadChecksum);
    EXPECT_EQ(sim->StopAndDump()["counters"]["corrupted"], 2);
}

TEST_F(Pxsim, GarbageAndBadCheckBytesAreSkipped) {
    Start({"--gen", "1"});
    Bytes bad = frame::EncodeBinary(30, nullptr, 0);
    // Flipping the low bit of the check byte makes the frame's XOR nonzero, so the whole frame is
    // rejected rather than tallied.
    bad.back() ^= 1;
    line.Send(bad);
    // These five bytes do not form a frame and are all counted as garbage.
    line.Send(Bytes{0x01, 0xFE, 'x', 'y', '\r'});
    line.SendBinary(8);
    EXPECT_EQ(line.ReceiveBinary().cmd, 8);
    const nlohmann::json dump = sim->StopAndDump();
    EXPECT_EQ(dump["counters"]["rejected"], 1);
    EXPECT_EQ(dump["counters"]["garbageBytes"], 5);
    // A rejected frame is not tallied as received.
    EXPECT_FALSE(dump["received"].contains("bin:30"));
}

TEST_F(Pxsim, DisconnectAfterNFramesRemovesTheDevice) {
    // The third frame is tallied but not answered; the simulator removes its device instead, and
    // WaitHangup sees the far end go.
    Start({"--gen", "1", "--disconnect-after", "3"});
    line.SendBinary(1);
    EXPECT_EQ(line.ReceiveBinary().cmd, 1);
    line.SendBinary(1);
    EXPECT_EQ(line.ReceiveBinary().cmd, 1);
    line.SendBinary(1);
    EXPECT_TRUE(line.WaitHangup());
    const nlohmann::json dump = sim->StopAndDump();
    EXPECT_EQ(dump["received"]["bin:1"], 3);
    Tinifile ini;
    ini.Load(home.PortsIni());
    // The port registration is removed along with the device.
    EXPECT_FALSE(ini.HasSection("COM17"));
}

// Lower bounds only: the stream can never be faster than the rate.
TEST_F(Pxsim, PacedOutputNeverOutrunsTheBaudRate) {
    Start({"--baud", "38400"});
    // Each answer to 12 is the 184-byte payload plus four framing bytes: header, command, length
    // and check.
    const int requests = 6;  // 6 status blocks of 188 bytes each
    const auto start = steady_clock::now();
    for (int i = 0; i < requests; ++i) line.SendBinary(12);
    const Bytes all = line.Receive(188 * requests);
    const double took = duration<double>(steady_clock::now() - start).count();
    ASSERT_EQ(all.size(), 188u * requests);
    // At 10 bits per byte the first byte may leave at once and each further byte takes 10 / 38400
    // s, with 2 ms slack: 1127 bytes give about 0.2935 s.
    EXPECT_GE(took, (all.size() - 1) * 10.0 / 38400 - 0.002);
}

// A parameter read is one answer of many frames: each frame leaves through
// the paced output and counts for the corruption switch; a dropped read sends none.
TEST_F(Pxsim, FaultsAndPacingActOnEveryFrameOfARead) {
    Start({"--gen", "1", "--baud", "38400", "--corrupt-every", "2", "--drop-every", "2"});
    const auto start = steady_clock::now();
    line.SendAscii("ac", 1);
    size_t bytes = 0, bad = 0, frames = 0;
    int count = -1;
    // The first frame carries the item count in its first payload byte; the loop ends after that
    // count of item frames plus the count frame.
    while (count < 0 || frames < static_cast<size_t>(count) + 1) {
        const std::string l = line.ReceiveLine();
        ASSERT_FALSE(l.empty()) << "after " << frames << " frames";
        bytes += l.size();
        frame::TasciiFrame f;
        const frame::TasciiError e = frame::DecodeAscii(l, "ca", 1, f);
        // Answers are counted per frame, so with --corrupt-every 2 frames 1, 3, 5 and so on arrive
        // corrupted.
        EXPECT_EQ(e, frames % 2 == 1 ? frame::TasciiError::BadChecksum : frame::TasciiError::None) << frames;
        if (e != frame::TasciiError::None) ++bad;
        // at(0) throws if the count frame has no payload, rather than reading past its end.
        if (frames++ == 0) count = f.payload.at(0);
    }
    const double took = duration<double>(steady_clock::now() - start).count();
    // The same lower bound as for binary answers, over every byte of every frame of the read.
    EXPECT_GE(took, (bytes - 1) * 10.0 / 38400 - 0.002);
    // The first read was the first request; this second one is dropped by --drop-every 2 and sends
    // none of its frames.
    line.SendAscii("ac", 1);  // dropped whole
    line.SendAscii("ac", 14);
    frame::TasciiFrame id;
    // The identification answer continues the count of framed answers: it is frame number frames,
    // so it is corrupted when frames is odd.
    const bool idBad = frames % 2 == 1;  // the count of framed answers goes on
    EXPECT_EQ(frame::DecodeAscii(line.ReceiveLine(), "ca", 14, id),
              idBad ? frame::TasciiError::BadChecksum : frame::TasciiError::None);
    const nlohmann::json dump = sim->StopAndDump();
    EXPECT_EQ(dump["counters"]["corrupted"], bad + (idBad ? 1 : 0));
    EXPECT_EQ(dump["counters"]["dropped"], 1);
    // Every frame of the read plus the identification answer.
    EXPECT_EQ(dump["counters"]["answered"], frames + 1);
}

TEST_F(Pxsim, DelayedAnswerNeverComesEarly) {
    // The answer must not arrive before 300 ms after the request was sent; only a lower bound is
    // checked.
    Start({"--delay-ms", "300"});
    const auto start = steady_clock::now();
    line.SendBinary(1);
    EXPECT_EQ(line.ReceiveBinary().cmd, 1);
    EXPECT_GE(steady_clock::now() - start, milliseconds(300));
}

// ------------------------------------------------------------ state file

TEST_F(Pxsim, StateAndDumpRoundTrip) {
    // The unknown top-level key must be ignored rather than rejected, and received tallies
    // continue from the file's values.
    const std::string state = WriteFile("state.json", R"({"generation": 1,
        "clock": {"offsetSeconds": 3600},
        "dsp": {"version": 42},
        "controller": {"mainVersion": "02.07.31b", "id": "0102030405060708AA"},
        "received": {"bin:1": 5},
        "someFutureKey": {"ignored": true}})");
    Start({"--state", state});
    line.SendBinary(1);
    EXPECT_EQ(line.ReceiveBinary().payload, (Bytes{1, 42}));
    line.Send("verm\r");
    EXPECT_EQ(VersionAt(line.ReceiveLine(), "verm", 17, 9), "02.07.31b");
    const nlohmann::json dump = sim->StopAndDump();
    ASSERT_TRUE(dump.is_object());
    EXPECT_EQ(dump["generation"], 1);
    EXPECT_EQ(dump["clock"]["offsetSeconds"], 3600);
    EXPECT_EQ(dump["controller"]["mainVersion"], "02.07.31b");
    EXPECT_EQ(dump["controller"]["id"], "0102030405060708AA");
    // The file's 5 plus this run's request gives 6.
    EXPECT_EQ(dump["received"]["bin:1"], 6);
    EXPECT_EQ(dump["received"]["text:verm"], 1);

    // The dump starts the next run; an option still wins over the file.
    const std::string again = WriteFile("again.json", dump.dump());
    // --dsp-version overrides the version in the file, while the other values come from the file.
    SimProcess second({"--state", again, "--dsp-version", "44"}, COM, home.Home());
    ASSERT_TRUE(second.Started());
    Tline l;
    ASSERT_TRUE(l.Open(second.Device()));
    l.SendBinary(1);
    EXPECT_EQ(l.ReceiveBinary().payload, (Bytes{1, 44}));
    const nlohmann::json dump2 = second.StopAndDump();
    // The tally keeps growing across runs: 6 from the file plus one more request.
    EXPECT_EQ(dump2["received"]["bin:1"], 7);
    EXPECT_EQ(dump2["controller"]["id"], "0102030405060708AA");
    EXPECT_EQ(dump2["dsp"]["version"], 44);
}

// ------------------------------------------------------------ usage

int RunPxsim(const std::vector<std::string>& args) {
    // PT_PXSIM is the simulator's path; it is passed as argv[0] and as the program to spawn.
    std::vector<std::string> all{PT_PXSIM};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (const std::string& a : all) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    // Both output streams go to /dev/null, so usage messages do not clutter the test output.
    posix_spawn_file_actions_addopen(&fa, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&fa, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, PT_PXSIM, &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    // Returns -1 when the spawn fails or the child did not exit normally, for example when it was
    // killed by a signal.
    if (rc != 0) return -1;
    int status = 0;
    // waitpid is retried only when a signal interrupts it.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(Pxsim, BadUsageEndsWithExitCode2) {
    // Each file breaks one rule of the state file: unparsable JSON, a wrong type, out-of-range
    // numbers, a DSP key on the controller side, a three-byte value, rights of 16, an incomplete
    // write entry, or a bad signal list.
    const std::string notJson = WriteFile("broken.json", "{\"generation\": ");
    const std::string wrongType = WriteFile("type.json", R"({"controller": {"mainVersion": 12}})");
    const std::string outOfRange = WriteFile("range.json", R"({"generation": 3})");
    const std::string wrongSide = WriteFile("side.json", R"({"params": {"dsp": {"101/1": {"value": [1]}}}})");
    const std::string threeBytes = WriteFile("three.json", R"({"params": {"lic": {"150/1": {"value": [1, 2, 3]}}}})");
    const std::string badRights = WriteFile("rights.json", R"({"params": {"lic": {"101/1": {"rights": 16}}}})");
    const std::string badWrites = WriteFile("writes.json", R"({"writes": [{"side": "lic", "group": 101}]})");
    const std::string fourSignals = WriteFile("four.json", R"({"dsp": {"signals": [{}, {}, {}, {}]}})");
    const std::string waveOutside =
        WriteFile("outside.json", R"({"dsp": {"signals": [{"address": 2097150, "wave": [1, 2]}, {}, {}, {}, {}]}})");
    const std::string placeTwenty = WriteFile("place.json", R"({"dsp1": {"signals": [{"index": 20, "type": 1}]}})");
    const std::string emptyType = WriteFile("empty.json", R"({"dsp1": {"signals": [{"index": 0, "type": 0}]}})");
    const std::string samePlace =
        WriteFile("same.json", R"({"dsp1": {"signals": [{"index": 3, "type": 1}, {"index": 3, "type": 2}]}})");
    const std::vector<std::vector<std::string>> cases = {
        {"--bogus"},
        {"--gen", "3"},
        {"--gen"},
        {"--boot=1"},
        {"--main-version", "1.35.05"},
        {"--hw", "01 02 03"},
        {"--lic-id", "0102"},
        {"--error-main", "0000000G"},
        {"--fw", "4.2"},
        {"--com", "0"},
        {"--baud", "fast"},
        {"--state", home.Home() + "/missing.json"},
        {"--state", notJson},
        {"--state", wrongType},
        {"--state", outOfRange},
        {"--state", wrongSide},
        {"--state", threeBytes},
        {"--state", badRights},
        {"--state", badWrites},
        {"--state", fourSignals},
        {"--state", waveOutside},
        {"--state", placeTwenty},
        {"--state", emptyType},
        {"--state", samePlace},
        {"--erase-polls", "-1"},
        {"--para", home.Home() + "/missing.dat"},
        {"--commit-guard", "5AA5C3"},
    };
    // Every bad option or state file must end with exit code 2, and --help with 0.
    for (const auto& c : cases) EXPECT_EQ(RunPxsim(c), 2) << testing::PrintToString(c);
    EXPECT_EQ(RunPxsim({"--help"}), 0);
}

}  // namespace
