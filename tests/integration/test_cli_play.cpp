// signals play: what the command line plays reaches the sound output, captured
// through SDL's disk audio driver.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "test_support.h"
#include "audio/u_sigfile.h"
#include "shell/u_inifile.h"

namespace {
int RunCli(const TempHome& home, const std::string& args, const std::string& capture) {
    const std::string cmd = "XDG_DATA_HOME='" + home.Home() + "' SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE='" + capture +
                            "' '" PT_CLI "' " + args + " >/dev/null 2>&1";
    const int status = std::system(cmd.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string Sound(const char* name) { return std::string(PT_FIXTURES_DIR) + "/../../data/sound/" + name; }
}  // namespace

TEST(CliPlay, WaveFileIsPlayedAsIs) {
    TempHome home;
    const std::string capture = home.Home() + "/played.raw";
    ASSERT_EQ(RunCli(home, "signals play '" + Sound("1a_880Hz-1Hz.wav") + "'", capture), 0);
    std::string wav, played;
    ASSERT_TRUE(ReadWholeFile(Sound("1a_880Hz-1Hz.wav"), wav));
    ASSERT_TRUE(ReadWholeFile(capture, played));
    const std::string samples = wav.substr(44);  // the generator writes the canonical header
    // SDL's audio thread writes silence while the device is still paused, so
    // a slow start puts some silence before the signal.
    const size_t at = played.find(samples);
    ASSERT_NE(at, std::string::npos) << "the whole signal reaches the output";
    EXPECT_EQ(at % 2, 0u) << "on a sample boundary";
    EXPECT_GE(played.find_first_not_of('\0'), at) << "only silence before it";
    EXPECT_EQ(played.find_first_not_of('\0', at + samples.size()), std::string::npos) << "then silence";
}

TEST(CliPlay, ToneSlotLoopsForTheGivenTime) {
    TempHome home;
    const std::string capture = home.Home() + "/played.raw";
    ASSERT_EQ(RunCli(home, "signals play '" + Sound("1_OT_poly_900Hz.sig") + "' --loop --seconds 1", capture), 0);
    std::string played;
    ASSERT_TRUE(ReadWholeFile(capture, played));
    // About one second at 21930 samples per second, two bytes each.
    EXPECT_GT(played.size(), 21930u);
    EXPECT_NE(played.find_first_not_of('\0'), std::string::npos) << "something was heard";
    EXPECT_EQ(RunCli(home, "signals play nothing.txt", capture), 2);
    EXPECT_EQ(RunCli(home, "--offline signals play FS", capture), 2) << "a slot offline needs its .seq file";
    EXPECT_EQ(RunCli(home, "signals play FS", capture), 1) << "online without a unit";
}

TEST(CliPlay, OfflineSlotOfASeqFile) {
    TempHome home;
    const std::string seq = home.Home() + "/local.seq", capture = home.Home() + "/played.raw";
    ASSERT_EQ(RunCli(home, "--offline signals store QT '" + Sound("1a_880Hz-1Hz.wav") + "' --seq '" + seq + "'", capture), 0);
    ASSERT_EQ(RunCli(home, "--offline signals play QT --seq '" + seq + "'", capture), 0);
    std::string played;
    ASSERT_TRUE(ReadWholeFile(capture, played));
    EXPECT_GT(played.size(), 10000u);
    EXPECT_NE(played.find_first_not_of('\0'), std::string::npos);
}

// A slot plays as the audio window plays it: its samples and then its pause,
// brought from 21930 to 44100 per second, and with --loop both over again.
TEST(CliPlay, SlotPlaysWithItsPauseAt44100) {
    TempHome home;
    const std::string seq = home.Home() + "/slot.seq", capture = home.Home() + "/played.raw";
    // 100 ms of a constant level and 100 ms of pause.
    Taudio_data audio;
    Tsignal& s = audio.slot[SIG_SS];
    s.seq.name = "Block";
    s.seq.present = 1;
    s.seq.typ = TYP_WAVE;
    s.seq.pause = 100;
    s.seq.gain = GAIN_ZERO;
    s.seq.samples = 2193;
    s.wave.assign(2193, 12000);
    ASSERT_TRUE(SaveSeqFile(audio, seq));
    ASSERT_EQ(RunCli(home, "--offline signals play SS --seq '" + seq + "' --loop --seconds 1", capture), 0);
    std::string raw;
    ASSERT_TRUE(ReadWholeFile(capture, raw));
    std::vector<int16_t> played(raw.size() / 2);
    for (size_t i = 0; i < played.size(); ++i)
        played[i] = static_cast<int16_t>(static_cast<uint8_t>(raw[2 * i]) | (static_cast<uint8_t>(raw[2 * i + 1]) << 8));
    // Runs of sound and of silence, from the first sound on.
    std::vector<std::pair<bool, size_t>> runs;
    for (int16_t v : played) {
        const bool sound = v != 0;
        if (runs.empty() && !sound) continue;
        if (runs.empty() || runs.back().first != sound) runs.emplace_back(sound, 0);
        ++runs.back().second;
    }
    ASSERT_GE(runs.size(), 4u) << "sound, pause, sound again, ...";
    // 100 ms at 44100 each (the linear interpolation may shift an edge by a sample).
    for (size_t i = 0; i + 1 < runs.size() && i < 3; ++i) {
        EXPECT_EQ(runs[i].first, i % 2 == 0) << i;
        EXPECT_NEAR(static_cast<double>(runs[i].second), 4410.0, 2.0) << "run " << i;
    }
    const size_t first = static_cast<size_t>(std::find_if(played.begin(), played.end(), [](int16_t v) { return v != 0; }) -
                                             played.begin());
    EXPECT_EQ(played[first + 2000], 12000) << "the level as stored";

    // Without --loop: one pass of sound and pause, then the command ends.
    ASSERT_EQ(RunCli(home, "--offline signals play SS --seq '" + seq + "'", capture), 0);
    ASSERT_TRUE(ReadWholeFile(capture, raw));
    size_t sound = 0;
    for (size_t i = 0; i + 1 < raw.size(); i += 2) sound += raw[i] != 0 || raw[i + 1] != 0;
    EXPECT_NEAR(static_cast<double>(sound), 4410.0, 2.0) << "the signal once";
}
