// The DSP state block decoder behind the level meter, the simulation and the
// status window: every field against raw blocks of every length, and the
// level texts and bars.
#include <gtest/gtest.h>

#include <numeric>

#include "audio/u_dsp_state.h"

namespace {

// A block whose byte i holds i + 1 (so no field reads as 0 by chance), with
// a simulation pair (0, 1) at 35/36 and (3, 0) at 37/38.
std::vector<uint8_t> Block() {
    // Filled with 1 to 47 by iota, so byte i holds i + 1 before the overrides below.
    std::vector<uint8_t> b(DSP_STATE_SIZE);
    std::iota(b.begin(), b.end(), uint8_t{1});
    b[34] = 1;
    b[35] = 0;
    b[36] = 1;
    b[37] = 3;
    b[38] = 0;
    // Bytes 39/40 hold 0x0271 = 625 little-endian, which ProcessTime turns into 1000.
    b[39] = 0x71;  // 625
    b[40] = 0x02;
    return b;
}

TEST(DspStateTest, EveryFieldIsReadOnlyWhenTheBlockCarriesIt) {
    const std::vector<uint8_t> full = Block();
    // Every length from 0 to a full block, so each field is seen both just missing and just
    // present.
    for (size_t len = 0; len <= DSP_STATE_SIZE; ++len) {
        SCOPED_TRACE(testing::Message() << "length " << len);
        // Bytes beyond the answer hold garbage that must never show.
        std::vector<uint8_t> raw = full;
        // Bytes past the answer are set to 0xEE, so a field that reads them would not match full.
        for (size_t i = len; i < raw.size(); ++i) raw[i] = 0xEE;
        const TdspState s(raw.data(), len);
        for (int row = 1; row <= DSP_STATE_ROWS; ++row) {
            // Row r reads master byte r - 1 and slave byte 16 + r; row 17's slave is byte 33,
            // which holds 34.
            const size_t m = static_cast<size_t>(row - 1), sl = static_cast<size_t>(16 + row);
            EXPECT_EQ(s.Master(row), m < len ? std::optional<int>(full[m]) : std::nullopt) << row;
            EXPECT_EQ(s.Slave(row), sl < len ? std::optional<int>(full[sl]) : std::nullopt) << row;
        }
        EXPECT_EQ(s.Regulated(), len > 34 ? std::optional<bool>(true) : std::nullopt);
        EXPECT_EQ(s.Running(0, 1), len > 36);
        EXPECT_EQ(s.Running(3, 0), len > 38);
        EXPECT_EQ(s.InputProcessTime(), len > 40 ? std::optional<int>(1000) : std::nullopt);
        // Bytes 41/42 hold 42 and 43: 11050 * 1000 / 625 = 17680.
        EXPECT_EQ(s.OutputProcessTime(), len > 42 ? std::optional<int>((42 | (43 << 8)) * 1000 / 625) : std::nullopt);
        EXPECT_EQ(s.OverflowCounter(), len > 44 ? std::optional<int>(44 | (45 << 8)) : std::nullopt);
        EXPECT_EQ(s.RetriggerErrors(), len > 46 ? std::optional<int>(46 | (47 << 8)) : std::nullopt);

        // Missing fields become "?" in the texts; slave[16] is row 17 and second[3] is the
        // retrigger count.
        const TstatusView v = StatusView(s, {});
        EXPECT_EQ(v.second[3], len > 46 ? std::to_string(46 | (47 << 8)) : "?");
        EXPECT_EQ(v.slave[16], len > 33 ? "34" : "?");
        EXPECT_EQ(v.master[0], len > 0 ? "1" : "?");
    }
}

TEST(DspStateTest, SimulationPairsLightOnlyTheirSquare) {
    std::vector<uint8_t> b = Block();
    // Both bytes of the second pair are set to NO_SIMULATION_PAIR, so across the 5 x 2 grid only
    // (0, 1) may be running.
    b[37] = b[38] = NO_SIMULATION_PAIR;
    const TdspState s(b.data(), b.size());
    for (int t = 0; t <= 4; ++t)
        for (int c = 0; c <= 1; ++c) EXPECT_EQ(s.Running(t, c), t == 0 && c == 1) << t << "/" << c;
    b[34] = 0;
    EXPECT_EQ(TdspState(b.data(), b.size()).Regulated(), false);
    b[34] = 2;  // only 1 means on
    EXPECT_EQ(TdspState(b.data(), b.size()).Regulated(), false);
}

TEST(DspStateTest, HeldBlockEndsWithTheCheckByte) {
    std::vector<uint8_t> held = Block();  // 47 payload bytes
    held.push_back(0x99);
    // A held block is the answer plus its check byte: 48 bytes give a 47-byte state.
    EXPECT_EQ(TdspState::FromHeldBlock(held).Length(), DSP_STATE_SIZE);
    held.resize(47);  // a 46-byte answer and its check byte
    // 47 held bytes leave 46, one short of the retrigger counter at 45/46.
    EXPECT_EQ(TdspState::FromHeldBlock(held).RetriggerErrors(), std::nullopt);
    EXPECT_EQ(TdspState::FromHeldBlock({}).Length(), 0u);
}

TEST(DspStateTest, LevelBarsClampTextsDoNot) {
    const struct {
        int tenths, bar;
        const char* text;
    } cases[] = {{250, 0, "25.0 dB"}, {300, 0, "30.0 dB"}, {301, 1, "30.1 dB"}, {552, 252, "55.2 dB"},
                 {900, 600, "90.0 dB"}, {950, 600, "95.0 dB"}, {0, 0, "0.0 dB"}, {65535, 600, "6553.5 dB"}};
    for (const auto& c : cases) {
        EXPECT_EQ(LevelBar(c.tenths), c.bar) << c.tenths;
        EXPECT_EQ(LevelText(c.tenths), c.text) << c.tenths;
    }
    EXPECT_EQ(ProcessTime(625), 1000);
    EXPECT_EQ(ProcessTime(1), 1);
    // ProcessTime multiplies by 1000/625 and truncates: 1 gives 1.6 -> 1, and 65535 gives 104856.
    EXPECT_EQ(ProcessTime(65535), 104856);
}

TEST(DspStateTest, LevelViewsOfBothGenerations) {
    std::array<uint16_t, LEVEL_VALUES> levels{};
    levels[0] = 700;  // L
    levels[1] = 650;  // A
    // Band i sits at index 5 + i; 310 + i gives bar 10 + i.
    for (int i = 0; i < SPECTRUM_BANDS; ++i) levels[static_cast<size_t>(5 + i)] = static_cast<uint16_t>(310 + i);
    levels[2] = levels[3] = levels[4] = 999;  // not shown
    const TlevelView g1 = LevelViewGen1(levels);
    EXPECT_EQ(g1.lBar, 400);
    EXPECT_EQ(g1.lText, "70.0 dB");
    EXPECT_EQ(g1.aBar, 350);
    EXPECT_EQ(g1.aText, "65.0 dB");
    for (int i = 0; i < SPECTRUM_BANDS; ++i) EXPECT_EQ(g1.spectrum[static_cast<size_t>(i)], 10 + i);

    std::array<uint8_t, 22> ext{};
    ext[16] = 0x28;  // 552
    ext[17] = 0x02;
    // The neighbours of the A level are 0xFF, so reading the wrong bytes would change 552.
    ext[15] = ext[18] = 0xFF;
    const TlevelView g2 = LevelViewPlus(ext);
    EXPECT_EQ(PlusALevel(ext), 552);
    EXPECT_EQ(g2.aBar, 252);
    EXPECT_EQ(g2.aText, "55.2 dB");
    EXPECT_EQ(g2.lBar, 0);
    EXPECT_EQ(g2.lText, "-");
    for (int bar : g2.spectrum) EXPECT_EQ(bar, 0);

    const TstatusView v = StatusView(TdspState(), levels);
    EXPECT_EQ(v.filters[0], "70.0 dB");
    // filters[25] is levels[25] = 310 + 20 = 330 tenths.
    EXPECT_EQ(v.filters[25], "33.0 dB");
}

}  // namespace
