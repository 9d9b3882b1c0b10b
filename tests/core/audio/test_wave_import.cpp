// A first-generation wave signal built from a WAV file: the record, the
// samples at 21930 per second, the band-stop for the types that need it, and
// a failed read that leaves everything as it was.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "test_support.h"
#include "shell/u_inifile.h"
#include "audio/u_wav_write.h"
#include "audio/u_wave_import.h"

namespace {

double Peak(const std::vector<int16_t>& s, size_t from) {
    int peak = 0;
    for (size_t i = from; i < s.size(); ++i) peak = std::max(peak, std::abs(static_cast<int>(s[i])));
    return peak;
}

class WavImport : public ::testing::Test {
protected:
    // One second of a sine at 44100 per second.
    std::string SineFile(double hz) {
        std::vector<int16_t> s(RATE_LOCAL);
        for (size_t i = 0; i < s.size(); ++i)
            s[i] = static_cast<int16_t>(std::lround(16000 * std::sin(2 * std::numbers::pi * hz * i / RATE_LOCAL)));
        const std::string path = home.Home() + "/sine.wav";
        EXPECT_TRUE(WriteWavFile(path, s, RATE_LOCAL));
        return path;
    }
    TempHome home;
    ScriptedDialog dialog;
};

}  // namespace

TEST_F(WavImport, BuildsAWaveRecordAtTheDeviceRate) {
    Tsequence seq;
    seq.typ = TYP_TONE;
    seq.matrix[3] = 5;
    seq.amplitude[0] = 50;
    seq.frequency[0] = 440;
    seq.version = "01.02.03";
    Twave wave;
    ASSERT_TRUE(BuildWaveSequence(wave, SineFile(2000), {"Ansage", 770, 23, false}, seq));
    EXPECT_EQ(seq.name, "Ansage");
    EXPECT_EQ(seq.typ, TYP_WAVE);
    EXPECT_EQ(seq.present, 1);
    EXPECT_EQ(seq.pause, 770);
    EXPECT_EQ(seq.gain, 23);
    EXPECT_EQ(seq.samples, 21930u);
    EXPECT_EQ(seq.length, 1000);
    EXPECT_EQ(seq.matrix[3], 0);
    EXPECT_EQ(seq.amplitude[0], 0);
    EXPECT_EQ(seq.frequency[0], 0);
    EXPECT_EQ(seq.version, "01.02.03");
    EXPECT_EQ(wave.rate, RATE_GEN1);
    EXPECT_EQ(wave.file_rate, RATE_LOCAL);
    EXPECT_EQ(wave.Count(), 21930u);
    EXPECT_GT(Peak(wave.samples, 0), 15000);
}

TEST_F(WavImport, TheFilterTakesOutTheLowBand) {
    // 141 Hz sits in the middle of the 20..1000 Hz stop band; 3000 Hz passes.
    for (const auto& [hz, filtered_peak] : {std::pair{141.0, 1000.0}, std::pair{3000.0, 15000.0}}) {
        SCOPED_TRACE(hz);
        Tsequence seq;
        Twave plain, filtered;
        ASSERT_TRUE(BuildWaveSequence(plain, SineFile(hz), {"x", 100, 20, false}, seq));
        ASSERT_TRUE(BuildWaveSequence(filtered, SineFile(hz), {"x", 100, 20, true}, seq));
        EXPECT_GT(Peak(plain.samples, RATE_GEN1 / 2), 15000);
        if (hz < 1000) EXPECT_LT(Peak(filtered.samples, RATE_GEN1 / 2), filtered_peak);
        else EXPECT_GT(Peak(filtered.samples, RATE_GEN1 / 2), filtered_peak);
    }
}

TEST_F(WavImport, AFailedReadChangesNothing) {
    const std::string path = home.Home() + "/broken.wav";
    WriteFileAtomic(path, std::string("RIFF\x10\0\0\0WAVEfmt ", 16));  // cut inside the format chunk
    Tsequence seq;
    seq.name = "alt";
    seq.samples = 77;
    Twave wave;
    wave.samples = {1, 2};
    EXPECT_FALSE(BuildWaveSequence(wave, path, {"neu", 100, 20, true}, seq));
    EXPECT_EQ(seq.name, "alt");
    EXPECT_EQ(seq.samples, 77u);
    EXPECT_EQ(wave.samples, (std::vector<int16_t>{1, 2}));
    EXPECT_EQ(dialog.Messages().size(), 1u);
}
