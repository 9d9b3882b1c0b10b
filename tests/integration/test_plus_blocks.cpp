// The parameter image of the PX710-PLUS against the simulated unit over a
// pseudo-terminal: a write read back, the switched-output flags that never
// leave the program, an unchanged image that is not written again, a restart
// that keeps only the stored blocks, and the output lock of another master.
#include "signal_sim.h"

using nlohmann::json;

namespace {

const size_t LENGTHS[15] = {56, 56, 56, 56, 56, 56, 20, 18, 20, 20, 18, 62, 16, 36, 24};

size_t At(int block) { return static_cast<size_t>(block - 1) * PLUS_BLOCK_SIZE; }

// The data bytes of one block of a dumped store (0-based block index).
std::vector<uint8_t> Dumped(const json& dump, const char* which, size_t index) {
    return dump["dsp1"]["parameterBlocks"][which][index].get<std::vector<uint8_t>>();
}

std::vector<uint8_t> Pattern(size_t n, uint8_t seed) {
    std::vector<uint8_t> b(n);
    for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(seed + 11 * i);
    return b;
}

// A unit whose stored blocks 1..15 are patterns at the standard lengths.
json StoredBlocks(uint8_t seed) {
    json blocks = json::array();
    for (size_t n = 0; n < 15; ++n) blocks.push_back(Pattern(LENGTHS[n], static_cast<uint8_t>(seed + 29 * n)));
    return blocks;
}

// A block list as the simulator dumps it: all 50 blocks.
json Padded(json blocks) {
    while (blocks.size() < static_cast<size_t>(PLUS_BLOCKS)) blocks.push_back(json::array());
    return blocks;
}

json StoredUnit(uint8_t seed) {
    return {{"dsp1", {{"parameterBlocks", {{"stored", StoredBlocks(seed)}}}}}};
}

struct PlusBlocks : SignalSim {
    Tpara_plus& Para() { return plus->para; }

    // Defaults and an image with a value in every byte.
    void FillImage() {
        for (size_t i = 0; i < PLUS_IMAGE_SIZE; ++i) {
            Para().DefaultBlocks[i] = static_cast<uint8_t>(0x40 + i * 3);
            Para().Blocks[i] = static_cast<uint8_t>(0x90 + i * 7);
        }
        Para().SetValue(12, 22, 1);
        Para().SetValue(12, 23, 1);
    }

    // One raw command to DSP 1.
    bool Command(uint8_t cmd, const std::vector<uint8_t>& payload) {
        plus->dsp1.BeginCommand(cmd);
        plus->dsp1.AddBytes(payload.data(), static_cast<int>(payload.size()));
        int len = 0;
        return plus->dsp1.SendCommand(300, len);
    }
};

}  // namespace

TEST_F(PlusBlocks, WrittenImageReadsBackWithoutTheSwitchedOutputFlags) {
    Start(2, StoredUnit(3));
    FillImage();
    ASSERT_TRUE(Para().WriteBlocks());
    const Tplus_image written = Para().Blocks;
    EXPECT_EQ(Para().GetValue(12, 22), 1) << "the image keeps its flags";
    EXPECT_EQ(Para().GetValue(12, 23), 1);

    // Read into an image that holds other bytes everywhere.
    Para().Blocks.fill(0xEE);
    ASSERT_TRUE(Para().ReadBlocks());
    for (int b = 1; b <= 15; ++b) {
        SCOPED_TRACE(b);
        if (b >= 7 && b <= 11) {
            // The unit's blocks 7..11 never reach the image: they are the defaults.
            EXPECT_EQ(Para().Length(b), Para().DefaultBlocks[At(b)] | Para().DefaultBlocks[At(b) + 1] << 8);
            continue;
        }
        EXPECT_EQ(Para().Length(b), LENGTHS[b - 1]);
        for (size_t i = 0; i < LENGTHS[b - 1]; ++i) {
            const bool flag = b == 12 && i >= 42 && i < 46;
            ASSERT_EQ(Para().Blocks[At(b) + 2 + i], flag ? 0 : written[At(b) + 2 + i]) << "byte " << i;
        }
    }
    EXPECT_EQ(Para().GetValue(12, 22), 0) << "the unit never got the flags";
    EXPECT_EQ(Para().GetValue(11, 5), static_cast<int16_t>(written[At(11) + 10] | written[At(11) + 11] << 8));
    EXPECT_EQ(Para().Length(16), 0);

    const json dump = Stop();
    EXPECT_EQ(Received(dump, "bin:37"), 15u);
    EXPECT_EQ(Received(dump, "bin:39"), 1u);
    EXPECT_EQ(dump["dsp1"]["parameterBlocks"]["stores"], 1);
    const std::vector<uint8_t> outputs = Dumped(dump, "stored", 11);
    ASSERT_EQ(outputs.size(), 62u);
    EXPECT_EQ(std::vector<uint8_t>(outputs.begin() + 42, outputs.begin() + 46), std::vector<uint8_t>(4, 0));
    EXPECT_EQ(outputs[40], written[At(12) + 42]) << "word 21 went out as it is";
    EXPECT_EQ(outputs[46], written[At(12) + 48]) << "word 24 went out as it is";
    EXPECT_EQ(dump["dsp1"]["parameterBlocks"]["stored"], dump["dsp1"]["parameterBlocks"]["pending"]);
    EXPECT_TRUE(Dumped(dump, "stored", 15).empty()) << "block 16 is never sent";
}

TEST_F(PlusBlocks, ReadAndWrittenBackUnchangedSendsNothing) {
    Start(2, StoredUnit(5));
    FillImage();
    ASSERT_TRUE(Para().ReadBlocks());
    // The unit's blocks 7..11 differ from the defaults: the first write sends them.
    ASSERT_TRUE(Para().WriteBlocks());
    ASSERT_TRUE(Para().ReadBlocks());
    ASSERT_TRUE(Para().WriteBlocks());
    // The switched-output flags never reach the unit: still nothing to send.
    Para().SetValue(12, 22, 1);
    Para().SetValue(12, 23, 1);
    ASSERT_TRUE(Para().WriteBlocks());
    // A speaker code does.
    Para().SetValue(3, 15, 2);
    ASSERT_TRUE(Para().WriteBlocks());
    const json dump = Stop();
    EXPECT_EQ(Received(dump, "bin:37"), 30u) << "the first write and the changed code";
    EXPECT_EQ(Received(dump, "bin:39"), 2u);
    EXPECT_EQ(Received(dump, "bin:36"), 62u)
        << "two reads of 15 blocks and the empty 16th, and the unit asked again before each write left out";
    EXPECT_EQ(Dumped(dump, "stored", 2)[28], 2);
}

TEST_F(PlusBlocks, AnImageTheUnitNoLongerHoldsIsWrittenAgain) {
    Start(2, StoredUnit(6));
    ASSERT_TRUE(Para().ReadBlocks());
    ASSERT_TRUE(Para().WriteBlocks());
    // Someone else changes block 3 and stores it.
    std::vector<uint8_t> block3 = Pattern(56, 99);
    block3.insert(block3.begin(), 3);
    ASSERT_TRUE(Command(37, block3));
    ASSERT_TRUE(Command(39, {}));
    // The program's image is unchanged since its own write, yet it goes out.
    ASSERT_TRUE(Para().WriteBlocks());
    const json dump = Stop();
    EXPECT_EQ(Received(dump, "bin:37"), 31u);
    EXPECT_EQ(Dumped(dump, "stored", 2), std::vector<uint8_t>(Para().Blocks.begin() + At(3) + 2,
                                                              Para().Blocks.begin() + At(3) + 58));
}

TEST_F(PlusBlocks, OnlyTheStoredBlocksSurviveARestart) {
    Start(2, StoredUnit(7));
    ASSERT_TRUE(Para().ReadBlocks());
    const int16_t stored = Para().GetValue(1, 11);
    // Block 1 written, not stored: the unit works with it...
    std::vector<uint8_t> block1(56, 0);
    block1[20] = 0x52;  // word 11: 850
    block1[21] = 0x03;
    ASSERT_TRUE(Command(37, [&] {
        std::vector<uint8_t> p{1};
        p.insert(p.end(), block1.begin(), block1.end());
        return p;
    }()));
    ASSERT_TRUE(Para().ReadBlocks());
    EXPECT_EQ(Para().GetValue(1, 11), 850);
    // ...until it restarts.
    ASSERT_TRUE(Command(6, {}));
    ASSERT_TRUE(Para().ReadBlocks());
    EXPECT_EQ(Para().GetValue(1, 11), stored);
    // A write with its store command is kept.
    Para().SetValue(1, 11, 700);
    ASSERT_TRUE(Para().WriteBlocks());
    ASSERT_TRUE(Command(6, {}));
    ASSERT_TRUE(Para().ReadBlocks());
    EXPECT_EQ(Para().GetValue(1, 11), 700);
    const json dump = Stop();
    EXPECT_EQ(Dumped(dump, "stored", 0)[20], 700 & 0xFF);
    EXPECT_EQ(Dumped(dump, "pending", 0), Dumped(dump, "stored", 0));
}

TEST_F(PlusBlocks, AStateFileCarriesBothImagesAndTheDumpReadsBack) {
    json state = StoredUnit(9);
    state["dsp1"]["parameterBlocks"]["pending"] = json::array({Pattern(4, 1)});
    state["dsp1"]["foreignLock"] = {0, 0, 0, 0, 0, 0};
    Start(2, state);
    ASSERT_TRUE(Para().ReadBlocks());
    EXPECT_EQ(Para().Length(1), 4) << "the working set is what the unit reads";
    EXPECT_EQ(Para().Length(2), 0);
    const json dump = Stop();
    EXPECT_EQ(Dumped(dump, "pending", 0), Pattern(4, 1));
    EXPECT_EQ(dump["dsp1"]["parameterBlocks"]["stored"], Padded(StoredBlocks(9)));

    // A dumped unit starts again as it was.
    sim.reset();
    Start(2, dump);
    ASSERT_TRUE(Para().ReadBlocks());
    EXPECT_EQ(Para().Length(1), 4);
    EXPECT_EQ(Stop()["dsp1"]["parameterBlocks"], dump["dsp1"]["parameterBlocks"]);
}

TEST_F(PlusBlocks, StateFilesWithImpossibleBlocksAreRefused) {
    auto blocks = [](const char* which, const json& list) {
        json state;
        state["dsp1"]["parameterBlocks"][which] = list;
        return state;
    };
    json lock;
    lock["dsp1"]["foreignLock"] = json::array({1, 0, 0});
    json notAnObject;
    notAnObject["dsp1"]["parameterBlocks"] = json::array();
    const json bad[] = {
        blocks("stored", json::array({json(std::vector<int>(101, 0))})),
        blocks("pending", json::parse("[[1, 256]]")),
        blocks("pending", json::parse("[[1, -1]]")),
        blocks("stored", json(std::vector<json>(51, json::array()))),
        notAnObject,
        lock,
    };
    for (const json& state : bad) {
        SCOPED_TRACE(state.dump());
        const std::string path = home.Home() + "/bad.json";
        std::ofstream(path) << state.dump();
        SimProcess s({"--gen", "2", "--state", path}, COM, home.Home());
        EXPECT_FALSE(s.Started());
    }
}

TEST_F(PlusBlocks, AnotherMastersLockRefusesTheTransfer) {
    json state = StoredUnit(11);
    state["dsp1"]["foreignLock"] = {0, 0, 1, 0, 0, 0};
    Start(2, state);
    // Reading is no transfer into the unit.
    ASSERT_TRUE(Para().ReadBlocks());
    EXPECT_FALSE(Para().WriteBlocks()) << "the defaults of blocks 7..11 differ from the unit, so the write goes out and is refused";
    EXPECT_FALSE(plus->dsp1.seq.SetOutputLock(true));
    EXPECT_TRUE(plus->dsp1.seq.SetOutputLock(false)) << "releasing the own flags is answered";
    const json dump = Stop();
    EXPECT_EQ(dump["dsp1"]["parameterBlocks"]["writes"], 0);
    EXPECT_EQ(dump["dsp1"]["parameterBlocks"]["stores"], 0);
    EXPECT_GE(dump["dsp1"]["parameterBlocks"]["lockRefusals"].get<int>(), 2);
    EXPECT_EQ(dump["dsp1"]["parameterBlocks"]["stored"], Padded(StoredBlocks(11)));
    EXPECT_EQ(dump["dsp1"]["parameterBlocks"]["pending"], Padded(StoredBlocks(11)));
    EXPECT_EQ(dump["dsp1"]["outputLock"].get<std::vector<int>>(), std::vector<int>(6, 0));
    EXPECT_EQ(dump["dsp1"]["foreignLock"].get<std::vector<int>>(), (std::vector<int>{0, 0, 1, 0, 0, 0}));
}
