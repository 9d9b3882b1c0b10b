// The second-generation parameter image: word access, standard lengths, the
// default blocks, the switched-output flags, and the block transfers against
// a scripted DSP 1 (answers the simulator cannot give: oversized blocks,
// truncated frames, a 51st block).
#include <gtest/gtest.h>

#include <map>

#include "script_link.h"
#include "test_support.h"
#include "link/u_frame.h"
#include "params/u_px710.h"
#include "plus/u_px710_plus.h"

namespace {
using Bytes = ScriptLink::Bytes;

// Builds a complete binary frame for one command, so the scripted unit answers in the format the
// link decodes.
Bytes Frame(uint8_t cmd, const Bytes& payload) { return frame::EncodeBinary(cmd, payload.data(), payload.size()); }

// A request as the unit sees it.
struct Request {
    uint8_t cmd = 0;
    Bytes payload;
};

// Unpacks a frame the code under test sent. The scan must call it valid. Byte 1 is then the
// command, and the bytes between byte 3 and the final byte are the payload, so byte 0, byte 2 and
// the last byte are framing only.
Request Decode(const Bytes& b) {
    size_t len = 0;
    EXPECT_EQ(frame::ScanBinary(b.data(), b.size(), len), frame::Tscan::Valid);
    return {b[1], Bytes(b.begin() + 3, b.end() - 1)};
}

// Fills n bytes with seed + 7·i modulo 256 (seed 1 gives 1, 8, 15, …), so neighbouring bytes
// differ and a copy shifted by one byte fails the comparison.
Bytes Pattern(size_t n, uint8_t seed) {
    Bytes b(n);
    for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(seed + 7 * i);
    return b;
}

// Byte offset of a 1-based block in the image: At(1) is 0 and At(7) is six block sizes in. Word w
// of a block then sits at At(block) + 2·w, low byte first.
size_t At(int block) { return static_cast<size_t>(block - 1) * PLUS_BLOCK_SIZE; }

// DSP 1 with a list of parameter blocks: command 36 answers block n from the
// list (empty beyond it), 37 replaces a block, 39 counts. silentFrom: blocks
// from this number on get no answer (0: all answered).
struct ScriptedUnit {
    // Element n-1 holds the data of block n, without the length word the image keeps in front of
    // it.
    std::vector<Bytes> blocks;
    int silentFrom = 0;
    int truncateBlock = 0;  // this block's answer frame loses its last byte
    int stores = 0;
    // Every decoded request, answered or not, in the order sent; Count and the write tests read
    // from it.
    std::vector<Request> requests;

    // Returns the frames handed back for one sent frame; an empty list means the unit stays
    // silent.
    std::vector<Bytes> Answer(const Bytes& wire) {
        const Request r = Decode(wire);
        requests.push_back(r);
        // The block number is the first payload byte; a request without payload counts as block 0.
        const int n = r.payload.empty() ? 0 : r.payload[0];
        // Silence covers only block reads and writes; command 39 is still answered.
        if ((r.cmd == 36 || r.cmd == 37) && silentFrom > 0 && n >= silentFrom) return {};
        if (r.cmd == 36) {
            // Block 0 and any number past the list answer with an empty frame, which the read
            // takes as the end of the series.
            const Bytes data = n >= 1 && static_cast<size_t>(n) <= blocks.size() ? blocks[static_cast<size_t>(n - 1)] : Bytes{};
            Bytes f = Frame(36, data);
            // Dropping the last byte leaves a frame shorter than its own header says.
            if (n == truncateBlock) f.pop_back();
            return {f};
        }
        if (r.cmd == 37) {
            // A write past the end of the list grows it, leaving any skipped blocks empty.
            if (blocks.size() < static_cast<size_t>(n)) blocks.resize(static_cast<size_t>(n));
            blocks[static_cast<size_t>(n - 1)] = Bytes(r.payload.begin() + 1, r.payload.end());
            return {Frame(37, {})};
        }
        if (r.cmd == 39) {
            ++stores;
            return {Frame(39, {})};
        }
        return {};
    }
    int Count(uint8_t cmd) const {
        int c = 0;
        for (const Request& r : requests) c += r.cmd == cmd;
        return c;
    }
};

struct ParaPlus : ::testing::Test {
    TempHome home;
    ScriptLink link;
    Tpx710 px;
    // Built on px.proto, so the link the constructor sets on px.proto carries this object's
    // traffic too.
    Tpx710_plus plus{px.proto};
    Tpara_plus& para = plus.para;
    ScriptedUnit unit;

    ParaPlus() {
        px.proto.SetLink(&link);
        // Every frame sent is answered by the scripted unit, so replacing unit in a test changes
        // what the next transfer sees.
        link.responder = [this](const Bytes& b) { return unit.Answer(b); };
        // Defaults and image that differ everywhere, so that every copied byte shows.
        for (size_t i = 0; i < PLUS_IMAGE_SIZE; ++i) {
            para.DefaultBlocks[i] = static_cast<uint8_t>(0xD0 ^ (i * 13));
            para.Blocks[i] = static_cast<uint8_t>(0x11 + i * 5);
        }
    }
    // Fifteen blocks at their standard lengths.
    static std::vector<Bytes> StandardUnit() {
        // The same table as in the standard-length and write tests, so a unit built from it
        // already holds what a write would send.
        const size_t lengths[15] = {56, 56, 56, 56, 56, 56, 20, 18, 20, 20, 18, 62, 16, 36, 24};
        std::vector<Bytes> b;
        for (size_t n = 0; n < 15; ++n) b.push_back(Pattern(lengths[n], static_cast<uint8_t>(n * 17)));
        return b;
    }
};
}  // namespace

TEST_F(ParaPlus, WordsOutsideTheImageReadZeroAndAreNotStored) {
    const Tplus_image before = para.Blocks;
    // Blocks run 1..50 and word indexes 0..50; each pair puts at least one of them outside, e.g.
    // {50, 51} is one word past the last word.
    const std::pair<int, int> outside[] = {{0, 1}, {51, 1}, {1, 51}, {1, -1}, {-3, 2}, {50, 51}, {51, 0}};
    for (const auto& [block, index] : outside) {
        EXPECT_EQ(para.GetValue(block, index), 0) << block << "/" << index;
        EXPECT_EQ(para.GetWord(block, index), 0) << block << "/" << index;
        EXPECT_FALSE(para.SetValue(block, index, 1234)) << block << "/" << index;
        EXPECT_FALSE(para.SetWord(block, index, 0xBEEF)) << block << "/" << index;
    }
    EXPECT_EQ(para.Blocks, before);
}

TEST_F(ParaPlus, WordsAreLittleEndianTwosComplementInTheirBlock) {
    // Word 50 of block 50 is the last word of the image, at block bytes 100 and 101, with low byte
    // 0x34 first.
    ASSERT_TRUE(para.SetValue(50, 50, 0x1234));
    EXPECT_EQ(para.Blocks[At(50) + 100], 0x34);
    EXPECT_EQ(para.Blocks[At(50) + 101], 0x12);
    // -200 is stored as 65536 - 200 = 65336 = 0xFF38: low byte 0x38 first, and GetWord returns the
    // same bits unsigned.
    ASSERT_TRUE(para.SetValue(1, 16, -200));
    EXPECT_EQ(para.Blocks[At(1) + 32], 0x38);
    EXPECT_EQ(para.Blocks[At(1) + 33], 0xFF);
    EXPECT_EQ(para.GetValue(1, 16), -200);
    EXPECT_EQ(para.GetWord(1, 16), 0xFF38);
    // Word 0 is the length.
    ASSERT_TRUE(para.SetWord(7, 0, 20));
    EXPECT_EQ(para.Blocks[At(7)], 20);
    EXPECT_EQ(para.Blocks[At(7) + 1], 0);
    EXPECT_EQ(para.Length(7), 20);
    // Word 18 of the general block is packed and read unsigned.
    ASSERT_TRUE(para.SetWord(14, 18, 0x8A52));
    EXPECT_EQ(para.GetWord(14, 18), 0x8A52);
    // 0x8A52 has bit 15 set, so the signed reading of the same word is negative.
    EXPECT_LT(para.GetValue(14, 18), 0);
}

TEST_F(ParaPlus, StandardLengthsOfBlocks1To16) {
    // Block 17 gets length 77 first, so the test can show that the standard lengths stop at block
    // 16.
    para.SetWord(17, 0, 77);
    para.SetStandardLengths();
    const uint16_t expected[16] = {56, 56, 56, 56, 56, 56, 20, 18, 20, 20, 18, 62, 16, 36, 24, 0};
    for (int b = 1; b <= 16; ++b) EXPECT_EQ(para.Length(b), expected[b - 1]) << b;
    EXPECT_EQ(para.Length(17), 77) << "other blocks keep their length";
}

TEST_F(ParaPlus, DefaultBlocksReplace7To11ExceptTheVibratorRunTime) {
    para.SetValue(11, 5, 42);
    const Tplus_image before = para.Blocks;
    para.RestoreDefaultBlocks();
    for (size_t i = 0; i < PLUS_IMAGE_SIZE; ++i) {
        const int block = static_cast<int>(i / PLUS_BLOCK_SIZE) + 1;
        // Word 5 lies at bytes 10 and 11 of block 11.
        const bool vibrator = i == At(11) + 10 || i == At(11) + 11;
        if (block >= 7 && block <= 11 && !vibrator)
            ASSERT_EQ(para.Blocks[i], para.DefaultBlocks[i]) << "byte " << i;
        else
            ASSERT_EQ(para.Blocks[i], before[i]) << "byte " << i;
    }
    EXPECT_EQ(para.GetValue(11, 5), 42);
}

TEST_F(ParaPlus, ReadTakesEveryBlockUpToTheEmptyAnswer) {
    // Block 3 is 100 bytes, far past its standard length of 20; the read takes it as it comes.
    unit.blocks = {Pattern(56, 1), Pattern(10, 2), Pattern(100, 3)};
    const Tplus_image before = para.Blocks;
    ASSERT_TRUE(para.ReadBlocks());
    EXPECT_EQ(para.ReadCount(), 1u);
    EXPECT_EQ(unit.Count(36), 4) << "blocks 1..3 and the empty answer for 4";
    const size_t lengths[3] = {56, 10, 100};
    for (int b = 1; b <= 3; ++b) {
        const Bytes& data = unit.blocks[static_cast<size_t>(b - 1)];
        EXPECT_EQ(para.Length(b), lengths[b - 1]);
        EXPECT_TRUE(std::equal(data.begin(), data.end(), para.Blocks.begin() + static_cast<long>(At(b) + 2))) << b;
        // A short block leaves no bytes of the old image behind it.
        for (size_t i = At(b) + 2 + data.size(); i < At(b) + PLUS_BLOCK_SIZE; ++i) ASSERT_EQ(para.Blocks[i], 0) << b;
    }
    EXPECT_EQ(para.Length(4), 0) << "the empty answer ends the series with an empty block";
    // Block 4 comes back empty, but blocks 5 and 6, never asked for, keep what they held.
    for (size_t i = At(5); i < At(7); ++i) ASSERT_EQ(para.Blocks[i], before[i]) << "later blocks keep their content";
    // Blocks 7 to 10 hold the defaults. Block 11 is left out here because of its vibrator word.
    for (size_t i = At(7); i < At(11); ++i) ASSERT_EQ(para.Blocks[i], para.DefaultBlocks[i]);
    for (size_t i = At(12); i < PLUS_IMAGE_SIZE; ++i) ASSERT_EQ(para.Blocks[i], before[i]);
}

TEST_F(ParaPlus, ReadOfAnEmptyUnitGivesAnEmptyBlock1AndTheDefaults) {
    // Taken before the read: with no block 11 from the unit, the run time has nothing to take
    // over.
    const int16_t vibrator = para.GetValue(11, 5);
    ASSERT_TRUE(para.ReadBlocks());
    EXPECT_EQ(para.Length(1), 0);
    for (size_t i = At(7); i < At(12); ++i) {
        if (i == At(11) + 10 || i == At(11) + 11) continue;
        ASSERT_EQ(para.Blocks[i], para.DefaultBlocks[i]);
    }
    EXPECT_EQ(para.GetValue(11, 5), vibrator);
}

TEST_F(ParaPlus, ReadKeepsTheUnitsVibratorRunTimeAndNothingElseOfBlock11) {
    unit.blocks = StandardUnit();
    Bytes vib(18, 0x55);
    // Payload byte 8 lands at block byte 2 + 8 = 10, the low byte of word 5.
    vib[8] = 7;  // word 5
    vib[9] = 0;
    unit.blocks[10] = vib;
    ASSERT_TRUE(para.ReadBlocks());
    EXPECT_EQ(para.GetValue(11, 5), 7);
    // Word 0 is checked too. The unit's 18-byte length does not survive; block 11's length comes
    // from the defaults.
    for (int w = 0; w <= 50; ++w) {
        if (w == 5) continue;
        const size_t at = At(11) + 2 * static_cast<size_t>(w);
        EXPECT_EQ(para.GetWord(11, w), static_cast<uint16_t>(para.DefaultBlocks[at] | para.DefaultBlocks[at + 1] << 8))
            << w;
    }
}

TEST_F(ParaPlus, ReadBoundaries) {
    struct Case {
        const char* what;
        std::vector<Bytes> blocks;
        int truncate;
        bool ok;
    };
    // Fifty blocks of 100 bytes each; the unit answers the 51st request empty.
    const std::vector<Bytes> fifty(50, Pattern(100, 9));
    std::vector<Bytes> fiftyOne = fifty;
    fiftyOne.push_back(Pattern(2, 4));
    std::vector<Bytes> oversized = StandardUnit();
    // Block 5 is one byte over 100 and sits behind four good blocks, so a refusal must drop blocks
    // already taken.
    oversized[4] = Pattern(101, 5);
    const Case cases[] = {
        {"100 bytes", {Pattern(100, 1)}, 0, true},
        {"101 bytes", {Pattern(56, 1), Pattern(101, 1)}, 0, false},
        {"101 bytes in block 5 of 15", oversized, 0, false},
        {"50 full blocks", fifty, 0, true},
        {"51 blocks", fiftyOne, 0, false},
        {"a frame shorter than it says", StandardUnit(), 3, false},
        {"a block shorter than its standard length", {Pattern(2, 1)}, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a fresh unit, while para carries over from the previous case; hence the
        // snapshot of the image just below.
        unit = ScriptedUnit{};
        unit.blocks = c.blocks;
        unit.truncateBlock = c.truncate;
        const Tplus_image before = para.Blocks;
        const uint32_t reads = para.ReadCount();
        EXPECT_EQ(para.ReadBlocks(), c.ok);
        EXPECT_EQ(para.ReadCount(), reads + (c.ok ? 1u : 0u));
        if (!c.ok) {
            EXPECT_EQ(para.Blocks, before) << "a refused read changes nothing";
            continue;
        }
        for (size_t b = 0; b < c.blocks.size(); ++b) {
            const int block = static_cast<int>(b) + 1;
            // After a read, blocks 7 to 11 come from the defaults, not the unit, so their lengths
            // are not compared.
            if (block >= 7 && block <= 11) continue;
            EXPECT_EQ(para.Length(block), c.blocks[b].size()) << block;
        }
    }
}

TEST_F(ParaPlus, ReadWithoutAnAnswerChangesNothing) {
    unit.blocks = StandardUnit();
    // Blocks 1 and 2 are answered and block 3 is not; even the two already received must not reach
    // the image.
    unit.silentFrom = 3;
    const Tplus_image before = para.Blocks;
    EXPECT_FALSE(para.ReadBlocks());
    EXPECT_EQ(para.Blocks, before);
    EXPECT_EQ(para.ReadCount(), 0u);
}

TEST_F(ParaPlus, WriteSendsBlocks1To15AtStandardLengthsThenStores) {
    // Words 22 and 23 of block 12 are the switched-output flags.
    para.SetValue(12, 22, 1);
    para.SetValue(12, 23, 1);
    ASSERT_TRUE(para.WriteBlocks());
    ASSERT_EQ(unit.requests.size(), 16u);
    const size_t lengths[15] = {56, 56, 56, 56, 56, 56, 20, 18, 20, 20, 18, 62, 16, 36, 24};
    for (int n = 1; n <= 15; ++n) {
        const Request& r = unit.requests[static_cast<size_t>(n - 1)];
        SCOPED_TRACE(n);
        ASSERT_EQ(r.cmd, 37);
        // One byte of block number, then the block's data at its standard length, whatever the
        // image's length word held before.
        ASSERT_EQ(r.payload.size(), 1 + lengths[n - 1]);
        EXPECT_EQ(r.payload[0], n);
        for (size_t i = 0; i < lengths[n - 1]; ++i) {
            // Data bytes 42 to 45 of block 12 are block bytes 44 to 47, words 22 and 23; they go
            // out as zero although the image holds 1.
            const bool flag = n == 12 && i >= 42 && i < 46;
            EXPECT_EQ(r.payload[1 + i], flag ? 0 : para.Blocks[At(n) + 2 + i]) << "byte " << i;
        }
    }
    EXPECT_EQ(unit.requests[15].cmd, 39);
    EXPECT_TRUE(unit.requests[15].payload.empty());
    EXPECT_EQ(para.GetValue(12, 22), 1) << "the image keeps the flags";
    EXPECT_EQ(para.GetValue(12, 23), 1);
    // The write put the standard lengths into the image, which zeroes block 16.
    EXPECT_EQ(para.Length(16), 0);
}

TEST_F(ParaPlus, FailedWriteStopsAtTheSilentBlockAndDoesNotStore) {
    unit.silentFrom = 5;
    EXPECT_FALSE(para.WriteBlocks());
    EXPECT_EQ(unit.Count(39), 0);
    // Requests stop at block 5, the one without an answer, and the store never goes out.
    for (const Request& r : unit.requests) EXPECT_LE(r.payload.at(0), 5) << "nothing after the silent block";
}

TEST_F(ParaPlus, WhatTheUnitHoldsAlreadyIsNotWrittenAgain) {
    unit.blocks = StandardUnit();
    ASSERT_TRUE(para.ReadBlocks());
    // The read replaced blocks 7..11 with the defaults; the first write sends them.
    ASSERT_TRUE(para.WriteBlocks());
    // All fifteen go out, not just blocks 7 to 11, followed by one store.
    EXPECT_EQ(unit.Count(37), 15);
    EXPECT_EQ(unit.stores, 1);
    // Read back and written unchanged: the unit is asked again, nothing goes out.
    ASSERT_TRUE(para.ReadBlocks());
    int reads = unit.Count(36);
    ASSERT_TRUE(para.WriteBlocks());
    EXPECT_EQ(unit.Count(37), 15);
    EXPECT_EQ(unit.stores, 1);
    // During the write the unit is asked for blocks 1 to 15; they equal what would be sent, so no
    // block and no store follow.
    EXPECT_EQ(unit.Count(36), reads + 15);
    // Changing the switched-output flags changes nothing the unit gets.
    para.SetValue(12, 22, 1);
    ASSERT_TRUE(para.WriteBlocks());
    EXPECT_EQ(unit.Count(37), 15);
    // The unit changed since (another master, another unit on the line): all goes out.
    unit.blocks[2][5] ^= 0xFF;
    ASSERT_TRUE(para.WriteBlocks());
    EXPECT_EQ(unit.Count(37), 30);
    EXPECT_EQ(unit.stores, 2);
    // After an own write the unit is known too.
    ASSERT_TRUE(para.WriteBlocks());
    EXPECT_EQ(unit.Count(37), 30);
    // A changed value is written without asking first.
    para.SetValue(14, 10, 1000);
    reads = unit.Count(36);
    ASSERT_TRUE(para.WriteBlocks());
    EXPECT_EQ(unit.Count(37), 45);
    EXPECT_EQ(unit.stores, 3);
    // The image now differs from what the unit is known to hold, so the write goes out without
    // reading back first.
    EXPECT_EQ(unit.Count(36), reads);
    // Forgotten: everything goes out again.
    para.ForgetUnitImage();
    ASSERT_TRUE(para.WriteBlocks());
    EXPECT_EQ(unit.Count(37), 60);
}

TEST_F(ParaPlus, AfterAWriteThatWasNotStoredAReadProvesNothing) {
    unit.blocks = StandardUnit();
    ASSERT_TRUE(para.ReadBlocks());
    ASSERT_TRUE(para.WriteBlocks());
    para.SetValue(1, 11, 850);
    unit.silentFrom = 3;
    // Blocks 1 and 2 reach the unit, block 3 gets no answer, so no store is sent.
    EXPECT_FALSE(para.WriteBlocks());
    // The unit answers again; its working set now holds new blocks 1 and 2.
    unit.silentFrom = 0;
    para.SetValue(1, 11, 850);
    ASSERT_TRUE(para.ReadBlocks());
    const int writes = unit.Count(37);
    ASSERT_TRUE(para.WriteBlocks());
    // The read matched the unit's working set, but blocks 1 and 2 were never stored, so all
    // fifteen go out and a store follows.
    EXPECT_EQ(unit.Count(37), writes + 15) << "the unit has not stored the new blocks yet";
    EXPECT_EQ(unit.stores, 2);
}

TEST_F(ParaPlus, SwitchedOutputFlagsFromTheSpeakerCodes) {
    struct Case {
        const char* what;
        std::array<int16_t, 4> codes;  // FS, OS, SS, QS
        bool keepLoaded;
        int16_t before22, before23;
        int16_t after22, after23;
    };
    const Case cases[] = {
        {"nothing on the switched output", {2, 2, 0, 2}, false, 1, 1, 0, 0},
        {"nothing on it, even when the loaded flags are kept", {2, 0, 0, 0}, true, 1, 1, 0, 0},
        {"code 1 in QS: internal speaker", {2, 2, 2, 1}, false, 0, 1, 1, 0},
        {"code 3 in FS: internal speaker", {3, 0, 0, 0}, false, 0, 0, 1, 0},
        {"kept as loaded", {3, 0, 0, 0}, true, 0, 1, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Word 15 of each of the four signal blocks holds that output's speaker code.
        for (size_t i = 0; i < 4; ++i) para.SetValue(PLUS_SIGNAL_BLOCKS[i], 15, c.codes[i]);
        para.SetValue(12, 22, c.before22);
        para.SetValue(12, 23, c.before23);
        // In these cases codes 1 and 3 count as the switched output and 0 and 2 do not. With none
        // present, both flags clear even when keeping. With one present, keeping leaves the loaded
        // flags, otherwise word 22 becomes 1 and word 23 becomes 0.
        para.DeriveSwitchedOutputFlags(c.keepLoaded);
        EXPECT_EQ(para.GetValue(12, 22), c.after22);
        EXPECT_EQ(para.GetValue(12, 23), c.after23);
    }
}

TEST_F(ParaPlus, SpeakerChoicesAccumulateTheSharedFlags) {
    // "intern" for FS and "Gehweg" for OS: both on the switched output, so
    // both now read as "Gehweg, intern".
    para.StoreSpeakerSelection({3, 2, 0, 1});
    EXPECT_EQ(para.GetValue(1, 15), 1);
    EXPECT_EQ(para.GetValue(3, 15), 1);
    EXPECT_EQ(para.GetValue(4, 15), 0);
    EXPECT_EQ(para.GetValue(5, 15), 2);
    EXPECT_EQ(para.GetValue(12, 22), 1);
    EXPECT_EQ(para.GetValue(12, 23), 1);
    EXPECT_EQ(para.SpeakerSelection(1), 6);
    EXPECT_EQ(para.SpeakerSelection(3), 6);
    EXPECT_EQ(para.SpeakerSelection(4), 0);
    EXPECT_EQ(para.SpeakerSelection(5), 1);
    // Choices without the switched output clear both flags.
    para.StoreSpeakerSelection({1, 1, 0, 0});
    EXPECT_EQ(para.GetValue(12, 22), 0);
    EXPECT_EQ(para.GetValue(12, 23), 0);
}

TEST_F(ParaPlus, VoltageRangesInTheGeneralBlock) {
    // Word 17's low bits hold 2 and its high byte holds 1. With word 18 clear, all six ranges read
    // that 2 and none counts as individual.
    para.SetWord(14, 17, 0x0102);
    para.SetWord(14, 18, 0);
    EXPECT_EQ(para.VoltageRanges(), (Tvoltage_ranges{2, 2, 2, 2, 2, 2}));
    EXPECT_FALSE(para.IndividualVoltageRanges());
    para.StoreVoltageRanges({0, 1, 2, 3, 4, 0});
    EXPECT_EQ(para.GetWord(14, 17), 0x0100) << "the other bits of word 17 stay";
    // Ranges two to five go into three-bit fields from bit 0, plus bit 15: 0x8000 + 1 + 16 + 192 +
    // 2048 = 0x88D1, after which IndividualVoltageRanges is true.
    EXPECT_EQ(para.GetWord(14, 18), 0x8000 | 1 | 2 << 3 | 3 << 6 | 4 << 9);
    EXPECT_TRUE(para.IndividualVoltageRanges());
    EXPECT_EQ(para.VoltageRanges(), (Tvoltage_ranges{0, 1, 2, 3, 4, 0}));
}
