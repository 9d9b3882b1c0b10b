// The signal slots, their texts and the rounding used between milliseconds
// and samples.
#include <gtest/gtest.h>

#include "audio/u_audio_data.h"

// AudioData() must return the same object on every call, and each slot's seq_no equals its index,
// so slot i always holds signal type i.
TEST(Signal, SlotsKeepTheirTypeOrder) {
    Taudio_data& audio = AudioData();
    EXPECT_EQ(&audio, &AudioData());
    for (int i = 0; i < SIGNAL_SLOTS; ++i) EXPECT_EQ(audio.slot[i].seq_no, i);

    // Clear resets only presence and the loaded flag: the name and the wave samples set here must
    // survive it, as the checks after Clear show.
    Taudio_data local;
    for (auto& s : local.slot) {
        s.seq.present = 1;
        s.seq.name = "kept";
        s.samples_loaded = true;
        s.wave = {1, 2};
    }
    local.Clear();
    for (const auto& s : local.slot) {
        EXPECT_FALSE(s.Present());
        EXPECT_FALSE(s.samples_loaded);
        EXPECT_EQ(s.seq.name, "kept");
        EXPECT_EQ(s.wave.size(), 2u);
    }
    Tsignal fresh(3);
    EXPECT_EQ(fresh.seq_no, 3);
    EXPECT_FALSE(fresh.Present());
    EXPECT_FALSE(fresh.samples_loaded);
    EXPECT_TRUE(fresh.wave.empty());  // the capacity is a limit, not an allocation
}

TEST(Signal, TypeTexts) {
    const char* grid[] = {"Freigabe", "Freigabe Grün Blinken", "Orientierung", "Sondersignal", "Quittierung"};
    const char* editor[] = {"Freigabe", "Freigabe Grün/Blinken", "Orientierung", "Sondersignal", "Quittierung"};
    for (int i = 0; i < SIGNAL_SLOTS; ++i) {
        EXPECT_STREQ(SignalGridLabel(i), grid[i]);
        EXPECT_STREQ(SignalEditorLabel(i), editor[i]);
    }
    // Indices outside 0 to SIGNAL_SLOTS-1 give an empty label rather than failing, and type codes
    // 0 and 7 and negative codes are empty too.
    EXPECT_STREQ(SignalGridLabel(5), "");
    EXPECT_STREQ(SignalEditorLabel(-1), "");
    const char* codes[] = {"", "FS", "FSB", "OS", "SS", "QT", "USER", ""};
    for (int t = 0; t <= 7; ++t) EXPECT_STREQ(DescTypeCode(t), codes[t]) << t;
    EXPECT_STREQ(DescTypeCode(-1), "");

    // GainText counts whole dB from index 20: 0 gives -20, 17 gives 17-20 = -3, and 40 gives 20
    // with no plus sign; passing false drops the blank before dB.
    EXPECT_EQ(GainText(0), "-20 dB");
    EXPECT_EQ(GainText(17), "-3 dB");
    EXPECT_EQ(GainText(20), "0 dB");
    EXPECT_EQ(GainText(40), "20 dB");
    EXPECT_EQ(GainText(17, false), "-3dB");
}

// Each half-way case goes to the even neighbour: 150 ms is 3289.5 samples and goes up to 3290,
// while 50 ms is 1096.5 and stays at 1096.
TEST(Signal, RoundingTiesToEven) {
    EXPECT_EQ(MsToSamples(150, RATE_GEN1), 3290u);   // 3289.5
    EXPECT_EQ(MsToSamples(50, RATE_GEN1), 1096u);    // 1096.5
    EXPECT_EQ(MsToSamples(250, RATE_GEN1), 5482u);   // 5482.5
    EXPECT_EQ(MsToSamples(250, RATE_GEN2), 5860u);   // 5859.5
    EXPECT_EQ(MsToSamples(125, RATE_LOCAL), 5512u);  // 5512.5
    EXPECT_EQ(MsToSamples(1, RATE_GEN2), 23u);       // 23.438
    EXPECT_EQ(SamplesToMs(21930, RATE_GEN1), 1000u);
    EXPECT_EQ(SamplesToMs(11, RATE_GEN1), 1u);       // 0.50159
    EXPECT_EQ(SamplesToMs(0, RATE_GEN2), 0u);
    // RoundDiv follows the same rule: 5/2 = 2.5 goes down to 2, 7/2 = 3.5 goes up to 4, and 8/3 =
    // 2.67 rounds to 3.
    EXPECT_EQ(RoundDiv(5, 2), 2u);
    EXPECT_EQ(RoundDiv(7, 2), 4u);
    EXPECT_EQ(RoundDiv(8, 3), 3u);
}
