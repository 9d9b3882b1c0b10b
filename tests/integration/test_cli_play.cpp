// signals play: what the command line plays reaches the sound output, captured
// through SDL's disk audio driver.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "test_support.h"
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
    ASSERT_GE(played.size(), samples.size()) << "the whole signal reaches the output";
    EXPECT_EQ(played.substr(0, samples.size()), samples);
    EXPECT_EQ(played.find_first_not_of('\0', samples.size()), std::string::npos) << "then silence";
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
