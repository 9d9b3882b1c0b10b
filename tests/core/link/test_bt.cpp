// The radio link's state machine against a stack without a radio: which
// module it dials, when it searches, when it gives up on a silent connection,
// whom it hands the PIN, what it stores, and its receive ring.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <numeric>
#include <optional>
#include <thread>

#include "fake_bt_stack.h"
#include "test_support.h"
#include "link/u_bt.h"
#include "shell/u_dialog.h"
#include "shell/u_setting.h"

namespace fs = std::filesystem;
using S = TbtClientState;

namespace {
const TbtDevice kPhone{"11:11:11:11:11:11", "Phone", {"OBEX Object Push", "Headset"}};
const TbtDevice kUnitA{"00:A0:96:12:34:56", "beacon A", {"Audio Source", "general-spp"}};
const TbtDevice kUnitB{"00:A0:96:AB:CD:EF", "beacon B", {"SPP-FB155X"}};

// Reads the whole file in binary mode, so a CR LF ending stays part of what is compared.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Each test gets a fresh data folder from TempHome and one fake stack. bt is optional so a test
// can destroy and rebuild the link against the same stack and folder, which is how a second run of
// the program is played.
struct BtTest : ::testing::Test {
    TempHome home;
    FakeBtStack stack;
    std::optional<Tbt> bt;
    std::vector<std::string> asked;     // modules the user was asked about
    std::vector<bool> answers;          // answers to them, in order (yes when none left)

    // The data folder is joined to the file name without a separator, so DataFolder() is taken to
    // end with one.
    std::string BtDat() const { return home.DataFolder() + "bt.dat"; }
    // Writes the text exactly as given, with no line ending added, so rows can store malformed or
    // unterminated contents. The folder is created first because TempHome may not have made it
    // yet.
    void StoreAddress(const std::string& line) {
        fs::create_directories(home.DataFolder());
        std::ofstream(BtDat(), std::ios::binary) << line;
    }
    // Builds the link with "4711" as its PIN and swaps its question for a stub that records each
    // asked address and hands out the queued answers. Every test puts bt.dat in place before
    // calling this, so whatever the link reads at construction is already there.
    void Create() {
        bt.emplace(stack, home.DataFolder(), "4711");
        bt->Confirm = [this](const TbtDevice& d) {
            asked.push_back(d.address);
            // Once the queue is empty every module is accepted, so rows with no answers accept
            // whatever they are asked about.
            if (answers.empty()) return true;
            const bool a = answers.front();
            answers.erase(answers.begin());
            return a;
        };
    }
};

// One poll: what the world does first, then the calls the link makes in it.
struct Step {
    // world runs before Poll and sets what the stack reports during that poll. calls is the exact,
    // ordered list of requests the link must make during that single Poll; an empty list means it
    // must do nothing.
    std::function<void(FakeBtStack&, Tbt&)> world;
    std::vector<std::string> calls;
};
// One table row. btDat left empty means no file at all, which differs from a file holding a bad
// address. asked lists every address Confirm saw over all steps, in order. radio false makes the
// stack report no adapter.
struct Sequence {
    const char* name;
    std::optional<std::string> btDat;   // none: no file
    std::vector<bool> answers;
    std::vector<Step> steps;
    std::vector<std::string> asked;
    bool radio = true;
};

// Sets the client state the stack reports, as if a connect had succeeded or a link had dropped.
auto State(S s) { return [s](FakeBtStack& st, Tbt&) { st.state = s; }; }
// Ends the running inquiry with the given devices. Found({}) is a search that saw nothing.
auto Found(std::vector<TbtDevice> d) { return [d](FakeBtStack& st, Tbt&) { st.Complete(d); }; }
auto Nothing() { return [](FakeBtStack&, Tbt&) {}; }
// Sets the state and tells the link that a unit answered. The silent-connection rows show what
// this changes: after it, a silent connection is dialled again instead of searched anew.
auto Answered(S s) {
    return [s](FakeBtStack& st, Tbt& bt) {
        st.state = s;
        bt.UnitAnswered();
    };
}
}  // namespace

TEST_F(BtTest, PollSequences) {
    // In the first row the stored address is lower case but is dialled upper case.
    // Silent-connection worked example: Connected is seen at poll 2, polls 3 and 4 bring nothing,
    // and poll 4 closes. In the row where the unit answers at poll 4, the count starts again and
    // the close moves to poll 6.
    const std::vector<Sequence> table = {
        {"stored address first, a failed connect leads to an inquiry",
         "(00:a0:96:12:34:56)\r\n", {},
         {{Nothing(), {"connect 00:A0:96:12:34:56"}},
          {Nothing(), {}},  // connecting
          {State(S::Disconnected), {"inquiry"}},
          {Nothing(), {}},  // inquiry running
          {Found({kUnitA}), {"connect 00:A0:96:12:34:56"}}},
         {}},  // accepted in an earlier run: not asked again
        {"no file: the empty address is not dialled",
         std::nullopt, {},
         {{Nothing(), {"inquiry"}},
          {Found({kPhone, kUnitA}), {"connect 00:A0:96:12:34:56"}}},
         {"00:A0:96:12:34:56"}},
        {"a file that holds no address counts as none",
         "(00:A0:96:12:34)\r\n", {},
         {{Nothing(), {"inquiry"}}},
         {}},
        {"two matching modules: the first one accepted is taken",
         std::nullopt, {true},
         {{Nothing(), {"inquiry"}},
          {Found({kPhone, kUnitB, kUnitA}), {"connect 00:A0:96:AB:CD:EF"}}},
         {"00:A0:96:AB:CD:EF"}},
        {"a module the user declines is skipped and not asked about again",
         std::nullopt, {false, true},
         {{Nothing(), {"inquiry"}},
          {Found({kUnitB, kUnitA}), {"connect 00:A0:96:12:34:56"}},
          {State(S::Disconnected), {"inquiry"}},
          {Found({kUnitB}), {"inquiry"}}},
         {"00:A0:96:AB:CD:EF", "00:A0:96:12:34:56"}},
        {"no matching module: the next poll searches again",
         std::nullopt, {},
         {{Nothing(), {"inquiry"}},
          {Found({kPhone}), {"inquiry"}},
          {Found({}), {"inquiry"}}},
         {}},
        {"a connection that stays silent is closed after two more polls and searched anew",
         "(00:A0:96:12:34:56)", {},
         {{Nothing(), {"connect 00:A0:96:12:34:56"}},
          {State(S::Connected), {}},
          {Nothing(), {}},
          {Nothing(), {"close", "inquiry"}}},
         {}},
        {"once a unit answered, a silent connection is dialled again without a search",
         "(00:A0:96:12:34:56)", {},
         {{Nothing(), {"connect 00:A0:96:12:34:56"}},
          {Answered(S::Connected), {}},
          {Nothing(), {}},
          {Nothing(), {"close", "connect 00:A0:96:12:34:56"}},
          {State(S::Disconnected), {"connect 00:A0:96:12:34:56"}}},
         {}},
        {"a unit that answers starts the count of silent polls again",
         "(00:A0:96:12:34:56)", {},
         {{Nothing(), {"connect 00:A0:96:12:34:56"}},
          {State(S::Connected), {}},
          {Nothing(), {}},
          {Answered(S::Connected), {}},
          {Nothing(), {}},
          {Nothing(), {"close", "connect 00:A0:96:12:34:56"}}},
         {}},
        {"without a radio nothing is dialled or searched",
         "(00:A0:96:12:34:56)", {},
         {{Nothing(), {}}, {Nothing(), {}}},
         {}, false},
        {"a client closing down is left alone",
         "(00:A0:96:12:34:56)", {},
         {{State(S::Closing), {}}, {State(S::Disconnected), {"connect 00:A0:96:12:34:56"}}},
         {}},
    };
    // Each row resets the shared fixture: the address file, the stack's state and radio, the last
    // inquiry, the question log and the answers. Without this, one row's found devices or file
    // would leak into the next.
    for (const Sequence& seq : table) {
        SCOPED_TRACE(seq.name);
        fs::remove(BtDat());
        if (seq.btDat) StoreAddress(*seq.btDat);
        stack.state = S::Disconnected;
        stack.radio = seq.radio;
        // Ends any inquiry left running by the previous row and discards its results, so the new
        // link starts with no pending search.
        stack.Complete({});
        std::vector<TbtDevice> drop;
        stack.TakeInquiryResult(drop);
        asked.clear();
        answers = seq.answers;
        Create();
        // Drops whatever the constructor asked of the stack, so each step's expectations see only
        // the calls made by its own Poll.
        stack.TakeCalls();
        for (size_t i = 0; i < seq.steps.size(); ++i) {
            SCOPED_TRACE("poll " + std::to_string(i + 1));
            seq.steps[i].world(stack, *bt);
            bt->Poll();
            // TakeCalls also clears the log, so each comparison covers exactly one poll.
            EXPECT_EQ(stack.TakeCalls(), seq.steps[i].calls);
        }
        EXPECT_EQ(asked, seq.asked);
        // The link is destroyed before the next row rewrites bt.dat, so the new link reads the new
        // contents.
        bt.reset();
    }
}

// With no file, the first poll searches and the second connects unit B, which is accepted because
// no answers are queued. The address is stored only when UnitAnswered is called, upper case, in
// parentheses and with CR LF.
TEST_F(BtTest, AddressFileIsWrittenOnceWithTheModuleAUnitAnsweredThrough) {
    Create();
    bt->Poll();
    stack.Complete({kUnitB});
    bt->Poll();
    EXPECT_FALSE(fs::exists(BtDat())) << "nothing is stored before a unit answered";
    stack.state = S::Connected;
    bt->UnitAnswered();
    EXPECT_EQ(ReadFile(BtDat()), "(00:A0:96:AB:CD:EF)\r\n");
    // The file is overwritten with another address, so a second write by the link would be
    // visible.
    std::ofstream(BtDat(), std::ios::binary) << "(00:A0:96:00:00:01)\r\n";
    bt->UnitAnswered();
    EXPECT_EQ(ReadFile(BtDat()), "(00:A0:96:00:00:01)\r\n") << "only the first call in a run writes";

    // The next run starts with the stored module, and storing it again leaves the file alone.
    bt.reset();
    StoreAddress("(00:A0:96:AB:CD:EF)\r\n");
    // Backdating by an hour makes any rewrite show up as a changed timestamp, even on a filesystem
    // with coarse time resolution.
    fs::last_write_time(BtDat(), fs::last_write_time(BtDat()) - std::chrono::hours(1));
    const auto stamp = fs::last_write_time(BtDat());
    Create();
    stack.TakeCalls();
    bt->Poll();
    EXPECT_EQ(stack.TakeCalls(), std::vector<std::string>{"connect 00:A0:96:AB:CD:EF"});
    stack.state = S::Connected;
    bt->UnitAnswered();
    // The new run started from the stored module. Its first answer leaves the file alone because
    // the address has not changed.
    EXPECT_EQ(fs::last_write_time(BtDat()), stamp);
}

// Only a single pair of parentheses around six colon-separated two-digit hex groups is accepted,
// in either letter case. A missing bracket, dashes, a seventh or short group, a non-hex digit, an
// extra closing bracket or an empty string are all rejected.
TEST_F(BtTest, AddressValidation) {
    const std::pair<const char*, bool> cases[] = {
        {"(00:A0:96:12:34:56)", true},  {"(00:a0:96:12:34:5f)", true},  {"00:A0:96:12:34:56", false},
        {"(00:A0:96:12:34:5G)", false}, {"(00-A0-96-12-34-56)", false}, {"(00:A0:96:12:34:56:78)", false},
        {"(00:A0:96:12:34:5)", false},  {"", false},                    {"(00:A0:96:12:34:56))", false},
    };
    for (const auto& [text, valid] : cases) EXPECT_EQ(Tbt::ValidAddress(text), valid) << text;
}

// The PIN goes only to the address being dialled at that moment, compared without regard to case.
// Before the first Poll nothing is being dialled, so even the stored address is refused.
TEST_F(BtTest, PinOnlyForTheModuleBeingConnected) {
    StoreAddress("(00:A0:96:12:34:56)\r\n");
    Create();
    std::string pin;
    EXPECT_FALSE(bt->PinFor("00:A0:96:12:34:56", pin)) << "nothing is being connected yet";
    bt->Poll();
    EXPECT_TRUE(bt->PinFor("00:a0:96:12:34:56", pin));
    EXPECT_EQ(pin, "4711");
    pin.clear();
    EXPECT_FALSE(bt->PinFor("00:A0:96:AB:CD:EF", pin)) << "another module nearby";
    EXPECT_FALSE(bt->PinFor("", pin));
    // pin was cleared earlier, and the refusals after that leave it empty.
    EXPECT_EQ(pin, "");
    bt->Disconnect();
    // Disconnect ends the dialling, so the same address is now refused.
    EXPECT_FALSE(bt->PinFor("00:A0:96:12:34:56", pin)) << "the connection was closed";

    // A module found by an inquiry gets the PIN only after it was accepted.
    bt.reset();
    // Second run with no file and one "no" queued: the first poll searches, and the second finds
    // unit B and is declined.
    fs::remove(BtDat());
    answers = {false};
    Create();
    bt->Poll();
    stack.Complete({kUnitB});
    bt->Poll();
    EXPECT_FALSE(bt->PinFor(kUnitB.address, pin)) << "declined";
}

// Uses the link's own question through ScriptedDialog rather than Create's stub, so bt is emplaced
// directly and keeps its default Confirm. The dialog answers no to the only question.
TEST_F(BtTest, QuestionNamesTheModule) {
    ScriptedDialog dialog;
    dialog.Answer(IDNO);
    bt.emplace(stack, home.DataFolder(), "4711");  // the default question
    bt->Poll();
    stack.Complete({kUnitB});
    // Drops the first poll's inquiry call, so the last check sees only what the second poll did
    // after the refusal.
    stack.TakeCalls();
    bt->Poll();
    ASSERT_EQ(dialog.Messages().size(), 1u);
    // The question names the module by its name, followed by its address in parentheses.
    EXPECT_EQ(dialog.Messages()[0].text,
              "Bluetooth-Modul gefunden:\nbeacon B (00:A0:96:AB:CD:EF)\n\nMit diesem Modul verbinden?");
    EXPECT_EQ(dialog.Messages()[0].caption, "Frage");
    EXPECT_EQ(stack.TakeCalls(), std::vector<std::string>{"inquiry"}) << "declined: searched again";
}

// Read and Write only reach the stack while the client is Connected. While connecting, Gone is
// true, reads return 0 and writes send nothing.
TEST_F(BtTest, ReadAndWriteNeedAConnection) {
    StoreAddress("(00:A0:96:12:34:56)\r\n");
    Create();
    bt->Poll();
    uint8_t buf[8] = {};
    stack.Receive({1, 2, 3});
    EXPECT_EQ(bt->Read(buf, sizeof buf), 0) << "connecting";
    EXPECT_TRUE(bt->Gone());
    const uint8_t req[] = {0x55, 0x01};
    bt->Write(req, 2);
    EXPECT_TRUE(stack.sent.empty());

    stack.state = S::Connected;
    EXPECT_FALSE(bt->Gone());
    stack.Receive({1, 2, 3});
    bt->Write(req, 2);
    EXPECT_EQ(stack.sent, (std::vector<uint8_t>{0x55, 0x01}));
    // Bytes that arrived before a request are not kept. Only bytes received after the Write are
    // read.
    EXPECT_EQ(bt->Read(buf, sizeof buf), 0) << "bytes waiting before a request are dropped by it";
    stack.Receive({7, 8, 9, 10});
    // Worked example: four bytes arrive, a read capped at 3 returns 7, 8 and 9, and the next read
    // returns the one byte left.
    EXPECT_EQ(bt->Read(buf, 3), 3);
    EXPECT_EQ(std::vector<uint8_t>(buf, buf + 3), (std::vector<uint8_t>{7, 8, 9}));
    EXPECT_EQ(bt->Read(buf, sizeof buf), 1);
    EXPECT_EQ(buf[0], 10);

    stack.TakeCalls();
    bt->Disconnect();
    EXPECT_EQ(stack.TakeCalls(), std::vector<std::string>{"close"});
    // Panel 0 is the same code as the radio present, disconnected and not searching row of
    // PanelStates.
    EXPECT_EQ(bt->PanelState(), 0);
}

TEST_F(BtTest, PanelStates) {
    Create();
    // Panel codes as pinned here: 1 no radio, 2 connected, 3 connecting, 4 searching while
    // disconnected, 0 idle with a radio.
    const std::tuple<bool, S, bool, int> cases[] = {
        {false, S::Disconnected, false, 1}, {true, S::Connected, false, 2}, {true, S::Connecting, false, 3},
        {true, S::Disconnected, true, 4},   {true, S::Disconnected, false, 0},
    };
    for (const auto& [radio, state, searching, panel] : cases) {
        stack.radio = radio;
        stack.state = state;
        // Every row either starts an inquiry or ends one, so a search from an earlier row never
        // carries over into the next.
        if (searching) stack.StartInquiry(10);
        else stack.Complete({});
        EXPECT_EQ(bt->PanelState(), panel);
    }
}

// --- the receive ring

TEST(BtRing, OverrunWrapAndMaximum) {
    // iota on uint8_t wraps, so each value is its index modulo 256. A case is checked by where its
    // first byte sits in this vector.
    std::vector<uint8_t> bytes(2500);
    std::iota(bytes.begin(), bytes.end(), 0);
    struct Case {
        const char* name;
        std::vector<size_t> puts;   // block sizes put in order
        size_t readMax;
        size_t firstByte;           // index into bytes of the first byte read
        size_t count;
    };
    // The cases show a capacity of 1000 bytes. Exactly 1000 all stay. 1001 drops only the first
    // byte, so reading starts at index 1. Three blocks of 600 make 1800 bytes, and the newest 1000
    // remain, starting at index 800. readMax caps a single read.
    const Case cases[] = {
        {"within capacity", {10, 20}, 100, 0, 30},
        {"maximum honoured", {50}, 7, 0, 7},
        {"exactly full", {1000}, 2000, 0, 1000},
        {"one over drops the oldest byte only", {1001}, 2000, 1, 1000},
        {"overrun in many blocks keeps the newest", {600, 600, 600}, 2000, 800, 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new ring per case, so no case inherits another's contents.
        Tbt_ring ring;
        size_t at = 0;
        for (size_t n : c.puts) {
            ring.Put(bytes.data() + at, n);
            at += n;
        }
        std::vector<uint8_t> out(2500);
        // ASSERT stops the case before the byte loop if the count is wrong.
        ASSERT_EQ(ring.Read(out.data(), c.readMax), c.count);
        for (size_t i = 0; i < c.count; ++i) ASSERT_EQ(out[i], bytes[c.firstByte + i]) << i;
    }
}

TEST(BtRing, WrapsAroundItsEndManyTimes) {
    Tbt_ring ring;
    uint8_t next = 0, expect = 0;
    // 50 rounds of 77 bytes push 3850 bytes through a 1000-byte ring, so both positions pass the
    // end several times. next and expect wrap together as uint8_t.
    for (int round = 0; round < 50; ++round) {
        std::vector<uint8_t> block(77);
        for (uint8_t& b : block) b = next++;
        ring.Put(block.data(), block.size());
        uint8_t out[77];
        ASSERT_EQ(ring.Read(out, sizeof out), 77u);
        for (uint8_t b : out) ASSERT_EQ(b, expect++);
    }
    // After each block is read in full, nothing is left waiting.
    EXPECT_EQ(ring.Waiting(), 0u);
}

TEST(BtRing, WriterAndReaderOnTwoThreads) {
    Tbt_ring ring;
    constexpr int TOTAL = 20000;
    std::thread writer([&] {
        // The writer only puts a block when at most 800 bytes are waiting, so at most 900 are ever
        // queued. The ring never overruns, which is why every byte must arrive in order.
        for (int i = 0; i < TOTAL; i += 100) {
            uint8_t block[100];
            for (int k = 0; k < 100; ++k) block[k] = static_cast<uint8_t>(i + k);
            ring.Put(block, sizeof block);
            // Never more than the ring holds ahead of the reader.
            while (ring.Waiting() > 800) std::this_thread::yield();
        }
    });
    int got = 0;
    uint8_t buf[64];
    while (got < TOTAL) {
        // The 5-second limit turns a stalled writer into a failure instead of a hang.
        ASSERT_TRUE(ring.WaitReadable(std::chrono::seconds(5)));
        const size_t n = ring.Read(buf, sizeof buf);
        // The expected byte is the running total truncated to 8 bits, which matches the writer's i
        // + k.
        for (size_t k = 0; k < n; ++k) ASSERT_EQ(buf[k], static_cast<uint8_t>(got + static_cast<int>(k)));
        got += static_cast<int>(n);
    }
    writer.join();
    // With every byte consumed and the writer joined, waiting times out and returns false.
    EXPECT_FALSE(ring.WaitReadable(std::chrono::milliseconds(10)));
}

TEST(BtAddress, FromBluezDevicePath) {
    // The last path element must be dev_ followed by six underscore-separated hex pairs. The
    // result is in colon form and upper case. An adapter path, five pairs, a sub-object, colons or
    // a non-hex digit all give an empty string. Any adapter number is accepted.
    const std::pair<const char*, const char*> cases[] = {
        {"/org/bluez/hci0/dev_00_A0_96_12_34_56", "00:A0:96:12:34:56"},
        {"/org/bluez/hci1/dev_00_a0_96_12_34_5f", "00:A0:96:12:34:5F"},
        {"/org/bluez/hci0", ""},
        {"/org/bluez/hci0/dev_00_A0_96_12_34", ""},
        {"/org/bluez/hci0/dev_00_A0_96_12_34_56/sep1", ""},
        {"/org/bluez/hci0/dev_00:A0:96:12:34:56", ""},
        {"/org/bluez/hci0/dev_00_A0_96_12_34_5G", ""},
        {"", ""},
    };
    for (const auto& [path, address] : cases) EXPECT_EQ(BtAddressFromDevicePath(path), address) << path;
}

TEST(BtPin, FourDigitsFromTheSettingsFileNeverWrittenByTheProgram) {
    TempHome home;
    // The PIN must be exactly four decimal digits, leading zero kept. A missing, short, long,
    // non-digit or empty value falls back to 1234.
    const std::pair<const char*, const char*> cases[] = {
        {"", "1234"}, {"BluetoothPin=0815\r\n", "0815"}, {"BluetoothPin=081\r\n", "1234"},
        {"BluetoothPin=08155\r\n", "1234"}, {"BluetoothPin=08a5\r\n", "1234"}, {"BluetoothPin=\r\n", "1234"},
    };
    for (const auto& [line, pin] : cases) {
        SCOPED_TRACE(line);
        // Setting() is shared, so each case writes a complete settings file in its own place and
        // reloads it. The PIN line follows another section entry, so it is not the first key.
        fs::create_directories(fs::path(Setting().IniPath()).parent_path());
        std::ofstream(Setting().IniPath(), std::ios::binary) << "[Allgemein]\r\nCOM=3\r\n" << line;
        Setting().Load();
        EXPECT_EQ(Setting().BluetoothPin, pin);
    }
    // With the file removed the defaults are loaded, and saving them must not write a BluetoothPin
    // key.
    fs::remove(Setting().IniPath());
    Setting().Load();
    ASSERT_TRUE(Setting().Save());
    EXPECT_EQ(ReadFile(Setting().IniPath()).find("BluetoothPin"), std::string::npos) << "the PIN is not stored by the program";
}
