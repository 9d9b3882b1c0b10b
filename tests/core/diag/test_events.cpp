/*
 * Covers the event log: DecodeEventAnswer turns a command-42 answer into a Tevent_record, which
 * EventText, EventDate and EventTime then render. The text of an error event comes from the
 * highest set bit of its mask, through ErrorNumber and ErrorText. The tests also check how short,
 * cut and overlong answers are bounded, where the event count sits in the status block, when
 * reading and deleting are allowed, and how Tevent_ring wraps.
 */
#include <gtest/gtest.h>

#include <vector>

#include "diag/u_events.h"

namespace {

// A command-42 answer: "event follows", type, n, time stamp, data.
std::vector<uint8_t> Answer(uint8_t type, std::vector<uint8_t> time, std::vector<uint8_t> data, int n = -1) {
    // Byte 0 is 1, byte 1 the type and byte 2 the data length n. Then come the six time bytes and
    // the data. n is the real size unless given, so a test can announce more or fewer bytes than
    // follow.
    std::vector<uint8_t> a{1, type, static_cast<uint8_t>(n >= 0 ? n : static_cast<int>(data.size()))};
    a.insert(a.end(), time.begin(), time.end());
    a.insert(a.end(), data.begin(), data.end());
    return a;
}

// Meant only for well-formed answers: it expects the Event result before handing the record on.
Tevent_record Decoded(const std::vector<uint8_t>& a) {
    Tevent_record rec;
    EXPECT_EQ(DecodeEventAnswer(a.data(), static_cast<int>(a.size()), rec), Tevent_answer::Event);
    return rec;
}

// The decoder reads these as hour, minute, second, year minus 2000, month and day, which is why
// every case expects 05:03:2024 and 14:05:09.
const std::vector<uint8_t> kTime = {14, 5, 9, 24, 3, 5};

}  // namespace

// The four error bytes form a little-endian mask, and the number is its highest set bit counted
// from 1. For example {0x04, 0x01} is 0x0104, bits 3 and 9, so F  9. Numbers are padded to two
// places. For type 4, the first data byte chooses updated (1) or deleted (0) and the second is the
// version.
TEST(EventDecode, EveryKindAsTextDateAndTime) {
    struct Case {
        const char* what;
        std::vector<uint8_t> answer;
        std::string text, date, time;
    };
    const Case cases[] = {
        {"reset", Answer(1, kTime, {}), "Geräte-Reset", "05:03:2024", "14:05:09"},
        {"error bits 2 and 8 -> 9", Answer(2, kTime, {0x04, 0x01, 0, 0}), "F  9 :DSP1-Signal-Überlappung RG",
         "05:03:2024", "14:05:09"},
        {"error 1 keeps its blank", Answer(2, kTime, {0x01, 0, 0, 0}), "F  1 :DSP1-RTOS ", "05:03:2024", "14:05:09"},
        {"error 7 keeps its blank", Answer(2, kTime, {0x40, 0, 0, 0}), "F  7 :DSP1-Zugriff Ereignis-Speicher ",
         "05:03:2024", "14:05:09"},
        {"error 14", Answer(2, kTime, {0x00, 0x20, 0, 0}), "F 14 :DSP1-Software-Version", "05:03:2024", "14:05:09"},
        {"error 17", Answer(2, kTime, {0, 0, 0x01, 0}), "F 17 :DSP2-RTOS", "05:03:2024", "14:05:09"},
        {"error 23 under lower bits", Answer(2, kTime, {0xFF, 0xFF, 0x7F, 0}), "F 23 :DSP2-ungültige Hardwareversion",
         "05:03:2024", "14:05:09"},
        {"no bit set", Answer(2, kTime, {0, 0, 0, 0}), "F  0 :?", "05:03:2024", "14:05:09"},
        {"unused error 15", Answer(2, kTime, {0x00, 0x40, 0, 0}), "F 15 :?", "05:03:2024", "14:05:09"},
        {"unused error 16", Answer(2, kTime, {0x00, 0x80, 0, 0}), "F 16 :?", "05:03:2024", "14:05:09"},
        {"error 24", Answer(2, kTime, {0, 0, 0x80, 0}), "F 24 :?", "05:03:2024", "14:05:09"},
        {"error 32", Answer(2, kTime, {0, 0, 0, 0x80}), "F 32 :?", "05:03:2024", "14:05:09"},
        {"firmware updated", Answer(4, kTime, {1, 37}), "Firmware V37 wurde aktualisiert", "05:03:2024", "14:05:09"},
        {"firmware deleted", Answer(4, kTime, {0, 5}), "Firmware V5 wurde gelöscht", "05:03:2024", "14:05:09"},
        {"firmware 255", Answer(4, kTime, {1, 255}), "Firmware V255 wurde aktualisiert", "05:03:2024", "14:05:09"},
        {"unknown type 3", Answer(3, kTime, {1, 2, 3, 4}), "?", "05:03:2024", "14:05:09"},
        {"type 0", Answer(0, kTime, {}), "?", "05:03:2024", "14:05:09"},
        {"earliest time", Answer(1, {0, 0, 0, 0, 1, 1}, {}), "Geräte-Reset", "01:01:2000", "00:00:00"},
        {"latest time", Answer(1, {23, 59, 59, 99, 12, 31}, {}), "Geräte-Reset", "31:12:2099", "23:59:59"},
        {"year byte 255", Answer(1, {12, 0, 0, 255, 6, 15}, {}), "Geräte-Reset", "15:06:2255", "12:00:00"},
    };
    for (const Case& c : cases) {
        const Tevent_record rec = Decoded(c.answer);
        EXPECT_EQ(EventText(rec), c.text) << c.what;
        EXPECT_EQ(EventDate(rec), c.date) << c.what;
        EXPECT_EQ(EventTime(rec), c.time) << c.what;
    }
}

TEST(EventDecode, ErrorTableHasItsTwentyThreeEntries) {
    const std::pair<int, const char*> table[] = {
        {1, "DSP1-RTOS "}, {2, "DSP1-DSP-COM "}, {3, "DSP1-CODEC-COM"}, {4, "DSP1-FLASH-COM"},
        {5, "DSP1-Zugriff-Parameter"}, {6, "DSP1-Zugriff-Kalibrierdaten"}, {7, "DSP1-Zugriff Ereignis-Speicher "},
        {8, "DSP1-Zugriff Sequenz-Speicher"}, {9, "DSP1-Signal-Überlappung RG"}, {10, "DSP1-VD-Modul"},
        {11, "DSP1-Prüfsumme Sequenz"}, {12, "DSP1-Codec-Funktion"}, {13, "DSP1-Prüfsumme CPU-Flash"},
        {14, "DSP1-Software-Version"}, {17, "DSP2-RTOS"}, {18, "DSP2-DSP-COM"}, {19, "DSP2-VD-Modul"},
        {20, "DSP2-Prüfsumme CPU-Flash"}, {21, "DSP2-Vibrator-Ansteuerung"}, {22, "DSP2-880Hz-Erkennung bei Rot"},
        {23, "DSP2-ungültige Hardwareversion"},
    };
    // Entries 15 and 16 are gaps in the table, and anything outside 1 to 23 gives the same ? as a
    // gap. The trailing blanks of entries 1, 2 and 7 belong to the text.
    for (auto [n, text] : table) EXPECT_EQ(ErrorText(n), text) << n;
    for (int n : {-1, 0, 15, 16, 24, 32, 1000}) EXPECT_EQ(ErrorText(n), "?") << n;
}

TEST(EventDecode, ErrorNumberIsTheHighestSetBit) {
    const std::pair<uint32_t, int> cases[] = {
        {0, 0}, {1, 1}, {0x104, 9}, {0x80000000u, 32}, {0xFFFFFFFFu, 32}, {0x00400000, 23}, {0x6, 3},
    };
    // 0x6 has bits 2 and 3 set, so it gives 3. An empty mask gives 0 and a full one gives 32.
    for (auto [mask, n] : cases) EXPECT_EQ(ErrorNumber(mask), n) << std::hex << mask;
}

TEST(EventDecode, DamagedAndShortAnswersStayInsideTheirBounds) {
    struct Case {
        const char* what;
        std::vector<uint8_t> answer;
        Tevent_answer how;
        int kept;
        std::string text;
    };
    std::vector<uint8_t> longData(200);
    // Byte i holds i + 1, so the kept bytes show where the copy stopped. Of 200 announced bytes
    // only 101 are kept, and the mask from the first four, 0x04030201, has its top bit at 27.
    for (size_t i = 0; i < longData.size(); ++i) longData[i] = static_cast<uint8_t>(i + 1);
    const Case cases[] = {
        {"empty answer", {}, Tevent_answer::NoEvent, 0, "?"},
        {"first byte 0", {0, 2, 4, 1, 2, 3, 4, 5, 6, 0xFF, 0xFF, 0xFF, 0xFF}, Tevent_answer::NoEvent, 0, "?"},
        {"cut inside the time stamp", {1, 2, 4, 14, 5}, Tevent_answer::Cut, 0, "F  0 :?"},
        {"header only", {1, 1, 0, 14, 5, 9, 24, 3, 5}, Tevent_answer::Event, 0, "Geräte-Reset"},
        // The mask announces 4 bytes but 2 came: the missing ones count 0.
        {"data cut short", Answer(2, kTime, {0x00, 0x01}, 4), Tevent_answer::Event, 2, "F  9 :DSP1-Signal-Überlappung RG"},
        // Mask bytes 1, 2, 3, 4: 0x04030201, highest bit 26.
        {"n beyond the room of 101", Answer(2, kTime, longData, 200), Tevent_answer::Event, 101, "F 27 :?"},
        {"n 255 with four bytes", Answer(2, kTime, {0, 0, 0x10, 0}, 255), Tevent_answer::Event, 4, "F 21 :DSP2-Vibrator-Ansteuerung"},
        {"more bytes than n", Answer(4, kTime, {1, 40, 7, 7, 7}, 2), Tevent_answer::Event, 2, "Firmware V40 wurde aktualisiert"},
        {"firmware event without data", Answer(4, kTime, {}), Tevent_answer::Event, 0, "Firmware V0 wurde gelöscht"},
    };
    for (const Case& c : cases) {
        Tevent_record rec;
        // A record left over from before must not shine through.
        rec.type = 2;
        rec.data.fill(0xEE);
        rec.kept = 101;
        EXPECT_EQ(DecodeEventAnswer(c.answer.data(), static_cast<int>(c.answer.size()), rec), c.how) << c.what;
        EXPECT_EQ(rec.kept, c.kept) << c.what;
        // Every byte beyond those kept must be zero, so the 0xEE filler proves that the decoder
        // clears the tail instead of keeping old data.
        for (size_t i = static_cast<size_t>(rec.kept); i < rec.data.size(); ++i)
            ASSERT_EQ(rec.data[i], 0) << c.what << " byte " << i;
        EXPECT_EQ(EventText(rec), c.text) << c.what;
    }
    // The bytes kept of an overlong record are its first 101.
    Tevent_record rec;
    const std::vector<uint8_t> a = Answer(2, kTime, longData, 200);
    ASSERT_EQ(DecodeEventAnswer(a.data(), static_cast<int>(a.size()), rec), Tevent_answer::Event);
    EXPECT_EQ(rec.data[0], 1);
    EXPECT_EQ(rec.data[100], 101);
    // A null answer counts as no event, whatever length comes with it.
    EXPECT_EQ(DecodeEventAnswer(nullptr, 5, rec), Tevent_answer::NoEvent);
}

TEST(EventDecode, CountFromStatusWord132) {
    // The count is the little-endian word at bytes 132 and 133: 0x34 then 0x12 gives 0x1234. The
    // 0xFF neighbours must not leak into it.
    std::array<uint8_t, 184> status{};
    EXPECT_EQ(EventCountOf(status), 0);
    status[132] = 0x34;
    status[133] = 0x12;
    status[131] = status[134] = 0xFF;
    EXPECT_EQ(EventCountOf(status), 0x1234);
}

TEST(EventDecode, ButtonsFollowPresenceApplicationAndCount) {
    struct Case {
        bool present, running;
        int count;
        bool read, remove;
    };
    const Case cases[] = {
        {true, true, 5, true, true}, {true, true, 0, true, false}, {true, false, 5, false, false},
        {false, true, 5, false, false}, {false, false, 0, false, false},
    };
    // Reading needs the device present and its application running. Deleting needs both of these
    // and at least one stored event.
    for (const Case& c : cases) {
        EXPECT_EQ(EventsCanRead(c.present, c.running), c.read) << c.present << c.running << c.count;
        EXPECT_EQ(EventsCanDelete(c.present, c.running, c.count), c.remove) << c.present << c.running << c.count;
    }
}

TEST(EventRing, WrapsFromNinetyNineToZero) {
    Tevent_ring ring;
    // Ninety-nine adds leave the write position at 99, and the hundredth wraps it to 0. The next
    // add overwrites slot 0 while slot 99 keeps the word 99. added counts every add and does not
    // wrap, hence 101.
    for (int i = 0; i < 99; ++i) ring.Add({static_cast<uint16_t>(i), 1, 2, 3});
    EXPECT_EQ(ring.position, 99);
    ring.Add({99, 0, 0, 0});
    EXPECT_EQ(ring.position, 0);
    ring.Add({1000, 9, 8, 7});
    EXPECT_EQ(ring.position, 1);
    EXPECT_EQ(ring.entries[0], (Tevent_ring_entry{1000, 9, 8, 7}));
    EXPECT_EQ(ring.entries[99].word, 99);
    EXPECT_EQ(ring.added, 101u);
}
