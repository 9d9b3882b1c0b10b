// Parameter traffic with the unit: reading a side, writing items, writing a
// side, the transfer of both sides and the controller's own commands.
#include <gtest/gtest.h>

#include "para_test_unit.h"
#include "session/u_ablauf.h"
#include "plus/u_px710_plus.h"
#include "shell/u_setting.h"

using namespace para_test;

namespace {

// Fixture that is both a gtest test and a UnitFixture, so each TEST_F gets the unit, link, dialog
// and log helpers. The string constructor passes a main firmware version to UnitFixture, which
// ParaIoOldFirmware uses.
struct ParaIo : ::testing::Test, UnitFixture {
    ParaIo() : UnitFixture() {}
    explicit ParaIo(const std::string& main) : UnitFixture(main) {}
    // Counts items that are both valid and changed, over groups 1..group_count and items
    // 1..PARA_MAX_ITEMS. Each bool adds 0 or 1, so a changed item that is not valid adds nothing.
    int Changed(Tpara& p) {
        int n = 0;
        for (int s = 1; s <= p.group_count; ++s)
            for (int i = 1; i <= PARA_MAX_ITEMS; ++i) n += p.Item(s, i)->valid && p.Item(s, i)->IsChanged();
        return n;
    }
};

// Builds a zero-initialised Tvalue and copies the given bytes to its front. For example, V({6, 5})
// gives 6, 5 and then zeros, which lets whole values be compared with EXPECT_EQ.
Tvalue V(std::initializer_list<uint8_t> bytes) {
    Tvalue v{};
    std::copy(bytes.begin(), bytes.end(), v.begin());
    return v;
}

// ------------------------------------------------------------------ read

TEST_F(ParaIo, UnitWithoutItemsReadsNothingAndLeavesTheCatalogueCleared) {
    // Both items are filled before the read, yet the unit reports no items, so the read must clear
    // them: valid becomes false and rights becomes 0.
    Put(px->dsp.para, 1, 1, V({7}));
    Put(px->lic.para, 8, 1, V({1}));
    ASSERT_TRUE(px->ReadParameters());
    EXPECT_FALSE(Dsp(1, 1).valid);
    EXPECT_FALSE(Lic(8, 1).valid);
    EXPECT_EQ(Dsp(1, 1).rights, 0);
    // The order is checked: command 16 on the "bc" line first (the DSP side), then command 1 on
    // the "ac" line (the controller side).
    ASSERT_EQ(unit.requests.size(), 2u);
    EXPECT_EQ(unit.requests[0], (Request{"bc", 16, {}}));
    EXPECT_EQ(unit.requests[1], (Request{"ac", 1, {}}));
    ASSERT_EQ(dialog.starts.size(), 2u);
    // With nothing announced the progress range is 0. There is one start and one hide for each of
    // the two sides, and no message box.
    EXPECT_EQ(dialog.starts[0].max, 0);
    EXPECT_EQ(dialog.starts[0].caption, "Lese Parameter...");
    EXPECT_EQ(dialog.hides, 2);
    EXPECT_TRUE(dialog.Messages().empty());
}

// A frame holds the group code, the item, the rights byte and then the value bytes. Group code 101
// selects slot 1 and 108 selects slot 8. Only the low nibble of rights is kept: 0xF7 gives 7 and
// 0x3C gives 12.
TEST_F(ParaIo, ItemFramesTakeAtMostSixValueBytesAndTheLowRightsNibble) {
    // Bytes a value held before must not survive a read.
    Lic(1, 13).value.fill(0xEE);
    unit.licItems = {
        {101, 13, 0xF7, 6, 5},                            // 5 bytes: value bytes 0 and 1
        {108, 2, 15, 1, 2, 9, 13, 4, 59, 77, 88, 99},     // 12 bytes: 0..5 only
        {108, 3},                                         // too short: skipped
        {150, 1, 15, 9},                                  // no such group
        {108, 11, 0x3C, 1},
    };
    // Reads the controller side alone, so no DSP request takes part.
    ASSERT_TRUE(px->lic.para.read());
    EXPECT_EQ(Lic(1, 13).value, V({6, 5}));
    EXPECT_EQ(Lic(1, 13).rights, 7);
    EXPECT_FALSE(Lic(1, 13).IsChanged());
    EXPECT_EQ(Lic(8, 2).value, V({1, 2, 9, 13, 4, 59}));
    EXPECT_FALSE(Lic(8, 3).valid);
    EXPECT_EQ(Lic(8, 11).rights, 12);
    // After its items arrive, group 8 has read_flag set to 1.
    EXPECT_EQ(px->lic.para.Group(8)->read_flag, 1);
    EXPECT_TRUE(log.Contains("Tpara.read: item frame of 2 bytes skipped"));
    EXPECT_TRUE(log.Contains("Tpara.insert_para: gi=0!!!"));
    // Progress advances once for each of the five frames, including the short one and the one with
    // no group.
    EXPECT_EQ(dialog.positions, (std::vector<int>{1, 2, 3, 4, 5}));
}

TEST_F(ParaIo, ReadThatKeepsLackingAFrameFailsAfterTheRepeatsAndKeepsWhatCame) {
    // The unit announces 3 items but delivers 1. The read keeps waiting for the missing frames,
    // repeats, and then fails. The item that did arrive stays valid.
    unit.licCount = 3;
    unit.licItems = {{101, 1, 15, 1}};
    EXPECT_FALSE(px->ReadParameters());
    EXPECT_TRUE(Lic(1, 1).valid);
    EXPECT_TRUE(log.Contains("Tpara.read: ERROR!"));
    // Commands(1) collects the controller read requests, so exactly 1 + PROTO_RETRIES requests
    // were made.
    EXPECT_EQ(unit.Commands(1).size(), size_t(1 + PROTO_RETRIES)) << "the read and its repeats, no more";
    ASSERT_EQ(dialog.Messages().size(), 1u);
    EXPECT_EQ(dialog.Messages()[0].text, "Fehler beim Auslesen der Parameter.");
    EXPECT_EQ(dialog.Messages()[0].caption, "Hinweis");
}

TEST_F(ParaIo, ReadSpoiledOnTheLineIsRepeatedAndCompletedFromTheRepeats) {
    // Each entry is a group code, an item, rights 15 and one value byte. The checks map the code
    // back to a slot with FindGroup and expect V({it[3]}).
    const std::vector<Bytes> items = {{1, 1, 15, 11}, {1, 3, 15, 13}, {3, 4, 15, 34}, {4, 4, 15, 44}, {6, 4, 15, 64}};
    // Frame 0 of each round is the count, so the items sit at indices 1 to 5. The value requests
    // is the number of command-16 requests the read may make.
    struct Case {
        const char* what;
        // frames (0 = the count) spoiled in read round r; -1 drops the round's every frame
        std::vector<std::vector<int>> spoiled;
        size_t requests;
    };
    const Case cases[] = {
        // A blind repeat would take the next item frame for the count and stop early.
        {"count spoiled, the stream follows", {{0}}, 2},
        {"one item spoiled", {{3}}, 2},
        {"first and last item spoiled", {{1, 5}}, 2},
        {"a different item in every round: the rounds together are complete", {{1}, {2}}, 2},
        {"no answer at all in the first round", {{-1}}, 2},
        {"spoiled three rounds in a row", {{2}, {2}, {0}}, 4},
    };
    // The cases share one fixture, so the requests, the items, the round counter and the hook are
    // all set again for each case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        unit.requests.clear();
        unit.dspItems = items;
        int round = 0;
        // Alters each answer before it is delivered. The round counts read requests, and rounds
        // past the end of spoiled pass through untouched.
        unit.onRead = [&](const Request&, std::vector<Bytes>& frames) {
            const int r = round++;
            if (r >= int(c.spoiled.size())) return;
            for (int f : c.spoiled[size_t(r)]) {
                if (f < 0) frames.clear();
                else frames[size_t(f)] = FakeUnit::Spoiled(frames[size_t(f)]);
            }
        };
        dialog.starts.clear();
        ASSERT_TRUE(px->dsp.para.read());
        // One spoiled round costs one repeat, so the count is 2. Three spoiled rounds followed by
        // a clean one give 4.
        EXPECT_EQ(unit.Commands(16).size(), c.requests);
        for (const Bytes& it : items) {
            const Tpara_item& item = Dsp(px->dsp.para.FindGroup(it[0]), it[1]);
            EXPECT_TRUE(item.valid) << int(it[0]) << "/" << int(it[1]);
            EXPECT_EQ(item.value, V({it[3]}));
        }
        // Starts are cleared before the read, so this count covers this read only.
        EXPECT_EQ(dialog.starts.size(), 1u) << "one progress window for the whole read";
        // Nothing of a spoiled round is left for the next exchange.
        unit.onRead = nullptr;
        unit.dspItems.clear();
        // No hook and no items: the read must see only its own count frame and succeed.
        EXPECT_TRUE(px->dsp.para.read());
    }
    EXPECT_TRUE(dialog.Messages().empty());
}

TEST_F(ParaIo, CancelStopsTheReadAndDropsTheFramesStillComing) {
    unit.dspItems = {{1, 1, 15, 1}, {1, 3, 15, 2}, {3, 4, 15, 3}, {4, 4, 15, 4}};
    // The dialog reports a cancel after two progress steps. Items 1/1 and 1/3 are stored, 3/4 is
    // not, the read returns false, and the window is hidden once.
    dialog.cancelAfter = 2;
    EXPECT_FALSE(px->dsp.para.read());
    EXPECT_TRUE(Dsp(1, 1).valid);
    EXPECT_TRUE(Dsp(1, 3).valid);
    EXPECT_FALSE(Dsp(3, 4).valid);
    EXPECT_EQ(dialog.hides, 1);
    // The next exchange gets its own answer, not a left-over item frame.
    unit.dspItems.clear();
    // -1 switches cancelling off again.
    dialog.cancelAfter = -1;
    EXPECT_TRUE(px->dsp.para.read());
}

// ------------------------------------------------------------------ WriteItem

TEST_F(ParaIo, DspWritesCarryTwoValueBytes) {
    // Every DSP frame is 9 bytes: slot, item, rights and six value bytes. How many value bytes are
    // kept depends on the item's type. Type 0 and type 1 keep byte 0 only, so 77 and 0x55 are
    // dropped. Type 7 keeps 0x34 and 0x12. The third byte, 9, is never sent.
    struct Case {
        int slot, item;  // fixture types: (1,1) 0, (1,3) 1, (6,4) 7
        Tvalue value;
        Bytes sent;
    };
    const Case cases[] = {
        {1, 1, V({200, 77}), {1, 1, 15, 200, 0, 0, 0, 0, 0}},
        {6, 4, V({0x34, 0x12, 9}), {6, 4, 15, 0x34, 0x12, 0, 0, 0, 0}},
        {1, 3, V({0xFF, 0x55}), {1, 3, 15, 0xFF, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        unit.requests.clear();
        EXPECT_TRUE(px->dsp.para.WriteItem(c.slot, c.item, c.value, 15));
        ASSERT_EQ(unit.requests.size(), 1u);
        // DSP writes go out as command 17 on the "bc" line.
        EXPECT_EQ(unit.requests[0], (Request{"bc", 17, c.sent})) << c.slot << "/" << c.item;
    }
}

TEST_F(ParaIo, ControllerWritesCarryTheBytesOfTheType) {
    struct Case {
        int slot, item;
        size_t payload;  // group, item, rights, L value bytes, four zero bytes
    };
    const Case cases[] = {
        {8, 1, 3 + 1 + 4},   // enumeration
        {6, 3, 3 + 1 + 4},   // byte
        {1, 13, 3 + 4 + 4},  // time window
        {8, 3, 3 + 5 + 4},   // 40-bit code
        {8, 2, 3 + 6 + 4},   // date and time: 13 bytes
    };
    // Eleven distinct bytes show exactly how long a prefix of the value each type takes.
    const Tvalue v = V({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11});
    for (const Case& c : cases) {
        unit.requests.clear();
        EXPECT_TRUE(px->lic.para.WriteItem(c.slot, c.item, v, 12));
        ASSERT_EQ(unit.requests.size(), 1u);
        const Request& r = unit.requests[0];
        EXPECT_EQ(r.cmd, 2);
        ASSERT_EQ(r.payload.size(), c.payload) << c.slot << "/" << c.item;
        // The controller group code is 100 + slot, so slot 8 is sent as 108.
        EXPECT_EQ(r.payload[0], 100 + c.slot);
        EXPECT_EQ(r.payload[2], 12);
        const size_t l = c.payload - 7;
        EXPECT_EQ(Bytes(r.payload.begin() + 3, r.payload.begin() + 3 + long(l)), Bytes(v.begin(), v.begin() + long(l)));
        EXPECT_EQ(Bytes(r.payload.end() - 4, r.payload.end()), Bytes(4, 0));
    }
    // Both calls return false: slot 9 has no group, and item 101 is refused as well.
    EXPECT_FALSE(px->lic.para.WriteItem(9, 1, v, 15)) << "a slot without a group";
    EXPECT_FALSE(px->lic.para.WriteItem(1, 101, v, 15));
}

// ------------------------------------------------------------------ WriteAll

TEST_F(ParaIo, NothingChangedWritesNothing) {
    // Put leaves items unchanged, so WriteAll returns 0 and opens no progress window.
    Put(px->lic.para, 8, 1, V({1}));
    Put(px->lic.para, 1, 1, V({1}));
    EXPECT_EQ(px->lic.para.WriteAll(false, false), 0);
    EXPECT_TRUE(unit.requests.empty());
    EXPECT_TRUE(dialog.starts.empty());
}

// Status item 8/4 is counted in the return value and in the progress range, but it is filtered out
// of sending and stays changed. Item 1/1 is unchanged and is neither sent nor counted.
TEST_F(ParaIo, ChangedStatusItemIsCountedButNotSent) {
    Put(px->lic.para, 8, 1, V({0}));
    Put(px->lic.para, 8, 4, V({0}));
    Put(px->lic.para, 1, 1, V({0}));
    Lic(8, 1).value[0] = 1;
    Lic(8, 4).value[0] = 3;
    EXPECT_EQ(px->lic.para.WriteAll(false, false), 2);
    ASSERT_EQ(unit.requests.size(), 1u);
    // An enumeration item sends one value byte followed by four zero bytes.
    EXPECT_EQ(unit.requests[0], (Request{"ac", 2, {108, 1, 15, 1, 0, 0, 0, 0}}));
    EXPECT_TRUE(log.Contains("Tpara.WriteAll: item filtered: 108, 4"));
    EXPECT_FALSE(Lic(8, 1).IsChanged());
    EXPECT_TRUE(Lic(8, 4).IsChanged());
    ASSERT_EQ(dialog.starts.size(), 1u);
    EXPECT_EQ(dialog.starts[0].max, 2);
    EXPECT_EQ(dialog.starts[0].caption, "Schreibe Parameter...");
    // The only progress position reported is 2.
    EXPECT_EQ(dialog.positions, (std::vector<int>{2}));

    // All: every valid item, changed or not; invalid ones never.
    unit.requests.clear();
    // With the first argument true, all three valid items are counted. The status item is still
    // filtered, so only two command-2 writes go out.
    EXPECT_EQ(px->lic.para.WriteAll(true, false), 3);
    EXPECT_EQ(unit.Commands(2).size(), 2u);
}

TEST_F(ParaIo, WriteAllStopsAtTheFirstFailure) {
    // Three changed items. The garbled entry spoils the unit's answer to the write of 3/2.
    for (auto [slot, item] : {std::pair{1, 1}, {3, 2}, {7, 10}}) {
        Put(px->lic.para, slot, item, V({0}));
        Lic(slot, item).value[0] = 1;
    }
    unit.garbled = {{103, 2}};
    // The first failure returns -1. Item 1/1 was written before it and is no longer changed; the
    // failed 3/2 and the later 7/10 both stay changed.
    EXPECT_EQ(px->lic.para.WriteAll(false, false), -1);
    EXPECT_FALSE(Lic(1, 1).IsChanged());
    EXPECT_TRUE(Lic(3, 2).IsChanged());
    EXPECT_TRUE(Lic(7, 10).IsChanged());
    for (const Request& r : unit.Commands(2)) EXPECT_NE(r.payload[0], 107) << "nothing after the failed item";
    EXPECT_EQ(unit.Commands(2).back().payload[0], 103);
    EXPECT_EQ(dialog.hides, 1);
}

struct ParaIoOldFirmware : ParaIo {
    // Lowering information known (1.25), current volume not (third field 1).
    ParaIoOldFirmware() : ParaIo("01.25.01a") {}
};

TEST_F(ParaIoOldFirmware, LoweringRefusesDspWritesAndTheWindowReadsAgain) {
    // The DSP item is changed, and the lowering byte in 8/4 is 0x01.
    Put(px->dsp.para, 1, 1, V({5}));
    Dsp(1, 1).value[0] = 6;
    Put(px->lic.para, 8, 4, V({0}));
    Lic(8, 4).value[0] = 0x01;  // as the polling job stores it
    int rereads = 0;
    px->OnLoweringRefused = [&] { ++rereads; };
    // The transfer still succeeds, but it sends no DSP write (17) and no store (37). It shows one
    // message and calls OnLoweringRefused once, and the DSP item keeps its change.
    EXPECT_TRUE(px->TransmitParameters(false));
    EXPECT_EQ(rereads, 1);
    EXPECT_TRUE(unit.Commands(17).empty());
    EXPECT_TRUE(unit.Commands(37).empty());
    ASSERT_EQ(dialog.Messages().size(), 1u);
    EXPECT_EQ(dialog.Messages()[0].text, "Nachtabsenkung aktiv! DSP-Parameter können nicht geändert werden.");
    EXPECT_EQ(dialog.Messages()[0].caption, "Hinweis");
    EXPECT_TRUE(Dsp(1, 1).IsChanged());
    // With the second argument true, WriteAll reports a lowering refusal as -2.
    EXPECT_EQ(px->dsp.para.WriteAll(false, true), -2);

    // Without lowering the same item goes out.
    Lic(8, 4).value[0] = 0;
    // With the lowering byte back to 0, the same call writes the item and returns 1.
    EXPECT_EQ(px->dsp.para.WriteAll(false, true), 1);
    EXPECT_EQ(unit.Commands(17).size(), 1u);
}

TEST_F(ParaIo, LoweringDoesNotStopFirmwareThatKnowsTheCurrentVolume) {
    Put(px->dsp.para, 1, 1, V({5}));
    Dsp(1, 1).value[0] = 6;
    // With the default firmware, a lowering byte of 0xFF does not hold the DSP write back.
    Put(px->lic.para, 8, 4, V({0xFF}));
    EXPECT_EQ(px->dsp.para.WriteAll(false, true), 1);
    EXPECT_EQ(unit.Commands(17).size(), 1u);
}

// ------------------------------------------------------------------ TransmitParameters

TEST_F(ParaIo, TransmitWritesBothSidesStoresCommitsAndForcesValues) {
    Put(px->dsp.para, 1, 1, V({5}));
    Dsp(1, 1).value[0] = 6;
    Put(px->lic.para, 8, 1, V({0}), 3);   // maintenance on, rights 3: forced to 1 and 15
    Put(px->lic.para, 7, 10, V({2}), 15); // already as forced: unchanged
    Put(px->lic.para, 4, 1, V({1}));      // SS activation without firmware support: 0
    Put(px->lic.para, 5, 14, V({1}));     // IO board not told ("?"): left alone
    // The asserted order is: command 18 on "ac", the DSP write (17), the store (37), the
    // controller writes 4/1 and then 8/1, and finally the commit (99). Items 7/10 and 5/14 are not
    // sent.
    ASSERT_TRUE(px->TransmitParameters(false));
    const std::vector<Request> r = unit.requests;
    ASSERT_EQ(r.size(), 6u);
    EXPECT_EQ(r[0].cmd, 18);
    EXPECT_EQ(r[0].payload, (Bytes{'s', 'e', 'c', 'r', 'e', 't', 0, 0, 0, 3}));
    EXPECT_EQ(r[1], (Request{"bc", 17, {1, 1, 15, 6, 0, 0, 0, 0, 0}}));
    EXPECT_EQ(r[2], (Request{"bc", 37, {}}));
    EXPECT_EQ(r[3], (Request{"ac", 2, {104, 1, 15, 0, 0, 0, 0, 0}}));
    EXPECT_EQ(r[4], (Request{"ac", 2, {108, 1, 15, 1, 0, 0, 0, 0}}));
    // These four commit bytes are the same ones sent when the guard setting cannot be used, as
    // tested further down.
    EXPECT_EQ(r[5], (Request{"ac", 99, {0x5A, 0xA5, 0xC3, 0x3C}}));
    EXPECT_TRUE(log.Contains("Tpx710.TransmitParameters: dsp.connected: True"));
    EXPECT_TRUE(log.Contains("Tpx710.TransmitParameters: lic.connected: True"));
    EXPECT_EQ(Lic(5, 14).value[0], 1);
    // After the transfer no valid item on either side is still changed, the forced items included.
    EXPECT_EQ(Changed(px->lic.para) + Changed(px->dsp.para), 0);
    EXPECT_TRUE(dialog.Messages().empty());
}

TEST_F(ParaIo, IoBoardVariantDecidesTheRequestLogic) {
    struct Case {
        const char* third;  // hex pair of the IO board's third value
        uint8_t expected;
    };
    // Only "02" switches 5/14 to 0. "00", "FF" and the unreadable "ZZ" all leave it at 1.
    const Case cases[] = {{"02", 0}, {"00", 1}, {"FF", 1}, {"ZZ", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.third);
        link.responder = [&](const Bytes&) {
            const std::string line = std::string("nvmm read addr=10 len=10: 01 00 ") + c.third +
                                     " 01 01 00 02 03 00 01 04 00 01 00 01\r";
            return std::vector<Bytes>{ScriptLink::Text(line)};
        };
        // The payload is cleared and the command and timeout are set before a single ASCII
        // exchange with the NVMM header.
        px->proto.ClearPayload();
        px->proto.cmd = CMD_NVMM;
        px->proto.RxTimeout = 500ms;
        ASSERT_TRUE(px->proto.Transceive(MODE_ASCII, HEADER_NVMM));
        link.responder = [this](const Bytes& raw) { return unit.Respond(raw); };
        Put(px->lic.para, 5, 14, V({1}));
        ASSERT_TRUE(px->TransmitParameters(false));
        EXPECT_EQ(Lic(5, 14).value[0], c.expected);
        // The texts reset (as after a firmware update): the board's variant still counts.
        px->proto.ResetHardwareVersions();
        Put(px->lic.para, 5, 14, V({1}));
        ASSERT_TRUE(px->TransmitParameters(false));
        EXPECT_EQ(Lic(5, 14).value[0], c.expected) << "after the texts were reset";
    }
}

TEST_F(ParaIo, PermissionRefusalIsToldOncePerTransfer) {
    for (int item : {1, 11}) {
        Put(px->lic.para, 8, item, V({0}));
        Lic(8, item).value[0] = 1;
    }
    // Every controller write is answered with result 2. Both writes are still tried, the transfer
    // returns true, and the refusal is shown only once.
    unit.writeResult = 2;
    ASSERT_TRUE(px->TransmitParameters(false));
    EXPECT_EQ(unit.Commands(2).size(), 2u);
    ASSERT_EQ(dialog.Messages().size(), 1u);
    EXPECT_EQ(dialog.Messages()[0].text, "Fehler beim Schreiben der Parameter. Keine Berechtigung.");
    // This gives the next transfer something changed to send.
    Lic(8, 11).value[0] = 0;
    ASSERT_TRUE(px->TransmitParameters(false));
    EXPECT_EQ(dialog.Messages().size(), 2u) << "the next transfer tells it again";
}

TEST_F(ParaIo, FailedDspWriteDoesNotFailTheTransferFailedControllerWriteDoes) {
    Put(px->dsp.para, 1, 1, V({5}));
    Dsp(1, 1).value[0] = 6;
    Put(px->lic.para, 1, 1, V({0}));
    Lic(1, 1).value[0] = 1;
    // Spoiling the DSP write's answer fails that write only. The controller write and the commit
    // still follow, the transfer returns true, and no message appears.
    unit.garbled = {{1, 1}};
    EXPECT_TRUE(px->TransmitParameters(false));
    EXPECT_TRUE(unit.Commands(37).empty()) << "nothing to store after a failed DSP write";
    EXPECT_FALSE(Lic(1, 1).IsChanged());
    EXPECT_EQ(unit.Commands(99).size(), 1u);
    EXPECT_TRUE(dialog.Messages().empty());

    // Spoiling the controller write's answer (group code 101, item 1) makes the transfer return
    // false with a message and no commit.
    unit.garbled = {{101, 1}};
    unit.requests.clear();
    Lic(1, 1).value[0] = 0;
    EXPECT_FALSE(px->TransmitParameters(false));
    ASSERT_EQ(dialog.Messages().size(), 1u);
    EXPECT_EQ(dialog.Messages()[0].text, "Fehler beim Übertragen der Parameter");
    EXPECT_EQ(dialog.Messages()[0].caption, "Hinweis");
    EXPECT_TRUE(unit.Commands(99).empty()) << "no commit after a failed controller write";
}

TEST_F(ParaIo, TransmitParameterWritesAtOnceAndLeavesTheCatalogue) {
    Put(px->dsp.para, 1, 1, V({5}));
    // The arguments are the DSP flag, slot, value, rights and item. A DSP write is followed by a
    // store (37), and the catalogue value stays at 5.
    ASSERT_TRUE(px->TransmitParameter(true, 1, V({9}), 15, 1));
    ASSERT_EQ(unit.requests.size(), 2u);
    EXPECT_EQ(unit.requests[0], (Request{"bc", 17, {1, 1, 15, 9, 0, 0, 0, 0, 0}}));
    EXPECT_EQ(unit.requests[1].cmd, 37);
    EXPECT_EQ(Dsp(1, 1).value[0], 5);
    // A status item is not filtered here.
    unit.requests.clear();
    ASSERT_TRUE(px->TransmitParameter(false, 8, V({1}), 15, 4));
    EXPECT_EQ(unit.requests.size(), 1u);

    // With every answer spoiled the call fails and shows one message.
    unit.garbleAll = true;
    EXPECT_FALSE(px->TransmitParameter(false, 8, V({1}), 15, 1));
    ASSERT_EQ(dialog.Messages().size(), 1u);
    EXPECT_EQ(dialog.Messages()[0].text, "Parameter konnte nicht übertragen werden!");
}

TEST_F(ParaIo, TransferPausesThePollingJobAndContinuesIt) {
    // The polling job is attached through px->job. onRequest records its pause count at every
    // request the unit sees.
    Tpx710_plus plus(px->proto);
    Tablauf job(*px, plus);
    px->job = &job;
    Put(px->lic.para, 1, 1, V({0}));
    Lic(1, 1).value[0] = 1;
    std::vector<int> pauses;
    unit.onRequest = [&](const Request&) { pauses.push_back(job.PauseCount()); };
    ASSERT_TRUE(px->TransmitParameters(false));
    ASSERT_TRUE(px->ReadParameters());
    unit.garbleAll = true;
    EXPECT_FALSE(px->ReadParameters());
    EXPECT_EQ(pauses, std::vector<int>(pauses.size(), 1)) << "every exchange ran with the job paused";
    // The three calls together make at least five exchanges, each seen while the pause count was
    // 1.
    EXPECT_GE(pauses.size(), 5u);
    EXPECT_EQ(job.PauseCount(), 0) << "every way out continued the job";
    px->job = nullptr;
}

// ------------------------------------------------------------------ controller commands

TEST_F(ParaIo, MaintenanceTellsTheLevelWritesAndCommitsWithTheGuardSetting) {
    // The hex text in CommitGuard becomes the commit payload, as request 2 shows: 1, 2, 3, 4.
    Setting().CommitGuard = "01020304";
    Tpx710_plus plus(px->proto);
    Tablauf job(*px, plus);
    px->job = &job;
    std::vector<int> pauses;
    unit.onRequest = [&](const Request&) { pauses.push_back(job.PauseCount()); };
    // Switching maintenance on sends command 18, writes 0 to item 8/1, and then commits. The job
    // is paused for all three requests.
    ASSERT_TRUE(px->lic.SetMaintenance(true));
    ASSERT_EQ(unit.requests.size(), 3u);
    EXPECT_EQ(unit.requests[0].cmd, 18);
    EXPECT_EQ(unit.requests[1], (Request{"ac", 2, {108, 1, 15, 0, 0, 0, 0, 0}}));
    EXPECT_EQ(unit.requests[2], (Request{"ac", 99, {1, 2, 3, 4}}));
    EXPECT_EQ(pauses, (std::vector<int>{1, 1, 1}));
    EXPECT_EQ(job.PauseCount(), 0);

    unit.requests.clear();
    // With this main version only two requests go out and no commit follows. Switching maintenance
    // off writes 1 to 8/1.
    px->proto.m_sVersionMain = "01.35.04a";  // before the commit command
    ASSERT_TRUE(px->lic.SetMaintenance(false));
    ASSERT_EQ(unit.requests.size(), 2u);
    EXPECT_EQ(unit.requests[1], (Request{"ac", 2, {108, 1, 15, 1, 0, 0, 0, 0}}));

    unit.requests.clear();
    unit.levelAnswer = 0;  // the controller does not take the level: nothing is switched
    EXPECT_FALSE(px->lic.SetMaintenance(true));
    // Only the level request is sent, and the job is continued all the same.
    ASSERT_EQ(unit.requests.size(), 1u);
    EXPECT_EQ(job.PauseCount(), 0);
    px->job = nullptr;
}

TEST_F(ParaIo, CommitAndStoreFrames) {
    // Commit sends command 99 on "ac", and StoreParameters sends an empty command 37 on "bc".
    EXPECT_TRUE(px->lic.Commit());
    EXPECT_TRUE(px->dsp.StoreParameters());
    ASSERT_EQ(unit.requests.size(), 2u);
    EXPECT_EQ(unit.requests[0], (Request{"ac", 99, {0x5A, 0xA5, 0xC3, 0x3C}}));
    EXPECT_EQ(unit.requests[1], (Request{"bc", 37, {}}));
    // A guard setting that does not parse falls back to the same four commit bytes.
    Setting().CommitGuard = "garbage!";
    unit.requests.clear();
    EXPECT_TRUE(px->lic.Commit());
    EXPECT_EQ(unit.requests[0].payload, (Bytes{0x5A, 0xA5, 0xC3, 0x3C}));
}

TEST_F(ParaIo, StatusQueriesStoreTheirByteWithoutChangingTheComparisonValue) {
    Put(px->lic.para, 8, 4, V({0}));
    Put(px->lic.para, 8, 11, V({0}));
    // unit.status holds the byte the unit answers for each item of group 108.
    unit.status[4] = 0x05;
    unit.status[11] = 1;
    ASSERT_TRUE(px->lic.UpdateLoweringInfo());
    ASSERT_TRUE(px->lic.UpdateSummerTimeInfo());
    // Status queries are command 35 carrying the group code and the item.
    EXPECT_EQ(unit.requests[0], (Request{"ac", 35, {108, 4}}));
    EXPECT_EQ(unit.requests[1], (Request{"ac", 35, {108, 11}}));
    EXPECT_EQ(Lic(8, 4).value[0], 5);
    // Only value takes the answer; value_orig stays as it was, so the item now counts as changed.
    EXPECT_EQ(Lic(8, 4).value_orig[0], 0);
    EXPECT_EQ(Lic(8, 11).value[0], 1);
    // Byte 5 is binary 101, and LoweringState is asserted true for 0 and 2, the two set bits.
    EXPECT_TRUE(px->LoweringState(0));
    EXPECT_TRUE(px->LoweringState(2));

    // No answer: the byte stays (rec_buffer still holds the last answer).
    unit.silent = true;
    // No answer means false, and the stored byte stays 5.
    EXPECT_FALSE(px->lic.UpdateLoweringInfo());
    EXPECT_EQ(Lic(8, 4).value[0], 5);
    // Not connected: not even asked.
    px->lic.connected = false;
    unit.requests.clear();
    // While the side is not connected the call fails without sending anything.
    EXPECT_FALSE(px->lic.UpdateLoweringInfo());
    EXPECT_TRUE(unit.requests.empty());
}

TEST_F(ParaIo, PollingJobStoresTheLoweringByte) {
    // The DSP board's binary commands of a polling round, the controller's text ones from the fake unit.
    link.responder = [this](const Bytes& raw) -> std::vector<Bytes> {
        // Text frames go to the unit. Binary commands get canned answers: 1 gets {1, 43}, 8 gets
        // 47 zeros, 30 gets 52 ones, and any other command gets raw[3] followed by two zeros.
        if (raw.empty() || raw[0] != frame::BINARY_HEADER) return unit.Respond(raw);
        const uint8_t cmd = raw[1];
        Bytes payload = cmd == 1 ? Bytes{1, 43} : cmd == 8 ? Bytes(47, 0) : cmd == 30 ? Bytes(52, 1) : Bytes{raw[3], 0, 0};
        return {frame::EncodeBinary(cmd, payload.data(), payload.size())};
    };
    Put(px->lic.para, 8, 4, V({0}));
    unit.status[4] = 0x08;
    Tpx710_plus plus(px->proto);
    Tablauf job(*px, plus);
    // One polling round sends exactly one status query for 108/4 and stores 0x08. That byte has
    // bit 3 set, and LoweringState(3) is asserted true.
    job.PollOnce();
    ASSERT_EQ(unit.Commands(35).size(), 1u);
    EXPECT_EQ(unit.Commands(35)[0].payload, (Bytes{108, 4}));
    EXPECT_EQ(Lic(8, 4).value[0], 0x08);
    EXPECT_TRUE(px->LoweringState(3));
    EXPECT_EQ(Lic(8, 4).value_orig[0], 0) << "the comparison value stays";
}

}  // namespace
