// Local playback through the real SDL2 output. The disk driver writes
// exactly what the player handed over to SDL_DISKAUDIOFILE: the device opens
// paused (silence), then the signal follows, so the capture is compared
// with the buffer from its first non-zero sample on (the test signals have
// no zero sample). Waits have a generous deadline and no timed assertions.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "../shell/scoped_env.h"
#include "test_support.h"
#include "audio/u_local_audio.h"
#include "audio/u_resample.h"
#include "u_sdl_audio_out.h"
#include "wav_bytes.h"

using namespace wavtest;

namespace {

// Fixed start of the German device error text; the tests compare it with the start of the shown
// message.
const std::string NO_DEVICE_PREFIX =
    "Fehler beim Initialisieren des Audio-Geräts.\r\nIst keine Soundkarte vorhanden? \r\nFehler-Code: ";

// Non-zero samples of both signs.
std::vector<int16_t> Pattern(size_t n) {
    std::vector<int16_t> s(n);
    // The magnitude is 1 + (i * 37) % 30000, never 0, so Played finds the start of the signal.
    for (size_t i = 0; i < n; ++i) s[i] = static_cast<int16_t>((i % 2 ? -1 : 1) * static_cast<int>(1 + (i * 37) % 30000));
    return s;
}

class Player : public ::testing::Test {
protected:
    // Stops the shared player so sound from one test does not reach the next one's capture.
    void TearDown() override { Audio().player.Stop(); }
    // What the disk driver received, from the first non-zero sample on.
    std::vector<int16_t> Played() const {
        const std::vector<int16_t> all = ToSamples(ReadFile(capture));
        // The device opens paused and writes silence first; everything before the first non-zero
        // sample is dropped.
        const auto first = std::find_if(all.begin(), all.end(), [](int16_t s) { return s != 0; });
        return {first, all.end()};
    }
    static std::vector<int16_t> Slice(const std::vector<int16_t>& s, size_t from, size_t n) {
        // A range past the end yields an empty vector, so the comparison fails without reading out
        // of bounds.
        if (from + n > s.size()) return {};
        return {s.begin() + static_cast<ptrdiff_t>(from), s.begin() + static_cast<ptrdiff_t>(from + n)};
    }

    TempHome home;
    ScriptedDialog dialog;
    std::string capture = home.Home() + "/played.raw";
};

class PlayerDisk : public Player {
protected:
    // Members are built in declaration order: the environment is set before the output is built
    // and installed, and SetUp starts audio after all of them.
    ScopedEnv driver{"SDL_AUDIODRIVER", "disk"};
    ScopedEnv file{"SDL_DISKAUDIOFILE", capture};
    Tsdl_audio_out out;
    ScopedAudioOut installed{out};
    void SetUp() override { ASSERT_TRUE(AudioStartUp()); }
};

}  // namespace

TEST_F(PlayerDisk, OnePassThenSilence) {
    std::vector<int16_t> buffer = Pattern(6000);
    const std::vector<int16_t> expected = buffer;
    Tplayer p;
    // The arguments are buffer, loop flag, rate, end index and start index; here the whole buffer
    // once.
    ASSERT_TRUE(p.Play(buffer, false, RATE_LOCAL, buffer.size(), 0));
    // The caller may refill or free its buffer at once: the player plays its own copy.
    buffer.assign(3, 0);
    buffer.shrink_to_fit();
    EXPECT_TRUE(p.Playing());
    // Waiting 4096 samples past the end makes sure that trailing silence is in the capture.
    ASSERT_TRUE(WaitFor([&] { return p.Finished() && p.Delivered() >= expected.size() + 4096; }, std::chrono::seconds(60)));
    EXPECT_EQ(p.Position(), 0u);  // back at the start index
    p.Stop();
    EXPECT_FALSE(p.Playing());

    const std::vector<int16_t> played = Played();
    ASSERT_GE(played.size(), expected.size() + 2048);
    EXPECT_EQ(Slice(played, 0, expected.size()), expected);
    // After one pass only zeros may follow.
    EXPECT_TRUE(std::all_of(played.begin() + static_cast<ptrdiff_t>(expected.size()), played.end(),
                            [](int16_t s) { return s == 0; }));
    EXPECT_TRUE(dialog.Messages().empty());
}

TEST_F(PlayerDisk, LoopRepeatsFromTheStartIndexToTheEndIndex) {
    const std::vector<int16_t> buffer = Pattern(5000);
    // 3700 samples per pass; three whole passes plus 2048 are awaited.
    const size_t start = 300, end = 4000, n = end - start;
    Tplayer p;
    ASSERT_TRUE(p.Play(buffer, true, RATE_LOCAL, end, start));
    ASSERT_TRUE(WaitFor([&] { return p.Delivered() >= 3 * n + 2048; }, std::chrono::seconds(60)));
    EXPECT_FALSE(p.Finished());
    p.Stop();

    const std::vector<int16_t> played = Played();
    const std::vector<int16_t> pass = Slice(buffer, start, n);
    for (size_t k = 0; k < 3; ++k) {
        SCOPED_TRACE("pass " + std::to_string(k + 1));
        EXPECT_EQ(Slice(played, k * n, n), pass);
    }
}

TEST_F(PlayerDisk, ASignalSlotPlaysWithItsPauseAt44100) {
    Tsignal slot(SIG_FS);
    slot.seq.typ = TYP_WAVE;
    slot.seq.present = 1;
    // 50 ms of pause at 21930 adds 1096 samples.
    slot.seq.samples = 2193;  // 100 ms at 21930
    slot.seq.pause = 50;
    slot.wave = Pattern(2193);
    ASSERT_TRUE(PlaySignalSlot(slot));
    EXPECT_TRUE(Audio().player.Playing());

    // Built as the player should build it: pause appended at the first-generation rate, then
    // resampled to 44100.
    Twave expected;
    expected.rate = RATE_GEN1;
    expected.samples = slot.wave;
    AppendPause(expected, 50);
    Resample(expected, RATE_LOCAL);
    const size_t n = expected.Count();
    ASSERT_EQ(n, 6614u);  // (2193 + 1096) * 44100 / 21930 = 6613.9
    ASSERT_TRUE(WaitFor([&] { return Audio().player.Delivered() >= 2 * n + 2048; }, std::chrono::seconds(60)));
    Audio().player.Stop();

    const std::vector<int16_t> played = Played();
    EXPECT_EQ(Slice(played, 0, n), expected.samples);
    // The second pass repeats the slot with its pause, so the slot loops.
    EXPECT_EQ(Slice(played, n, n), expected.samples);  // looped, pause included
}

TEST_F(Player, ToneSlotWithoutVoicesPlaysNothing) {
    // The dummy driver lists a device but writes no file.
    ScopedEnv driver("SDL_AUDIODRIVER", "dummy");
    Tsdl_audio_out out;
    ScopedAudioOut installed(out);
    ASSERT_TRUE(AudioStartUp());
    EXPECT_FALSE(Audio().player.devices.empty());
    Tsignal slot(SIG_OS);
    slot.seq.typ = TYP_TONE;
    slot.seq.samples = 1000;
    // A slot bit without a voice that has amplitude and frequency gives nothing to play, so
    // PlaySignalSlot fails.
    slot.seq.matrix[0] = 1;  // a slot bit, but no voice with amplitude and frequency
    EXPECT_FALSE(PlaySignalSlot(slot));
    EXPECT_FALSE(Audio().player.Playing());
}

TEST_F(Player, StartUpFailuresAreReported) {
    {
        SCOPED_TRACE("no output installed");
        ScriptedDialog d;
        EXPECT_FALSE(AudioStartUp());
        ASSERT_EQ(d.Messages().size(), 1u);
        // Without an installed output the code is a fixed text.
        EXPECT_EQ(d.Messages()[0].text, NO_DEVICE_PREFIX + "no audio output installed");
        EXPECT_EQ(d.Messages()[0].caption, "Fehler");
    }
    {
        SCOPED_TRACE("an audio driver that does not exist");
        ScriptedDialog d;
        ScopedEnv driver("SDL_AUDIODRIVER", "no-such-driver");
        Tsdl_audio_out out;
        ScopedAudioOut installed(out);
        EXPECT_FALSE(AudioStartUp());
        ASSERT_EQ(d.Messages().size(), 1u);
        const std::string text = d.Messages()[0].text;
        EXPECT_EQ(text.substr(0, NO_DEVICE_PREFIX.size()), NO_DEVICE_PREFIX);
        // With an unknown driver the text after the prefix is taken from SDL.
        EXPECT_GT(text.size(), NO_DEVICE_PREFIX.size());  // SDL's reason as the code
        EXPECT_TRUE(Audio().player.devices.empty());
    }
    {
        SCOPED_TRACE("a device that lists but does not open");
        ScriptedDialog d;
        ScopedEnv driver("SDL_AUDIODRIVER", "disk");
        // The disk driver lists its device, but opening fails because the folder does not exist;
        // this is reported with a different prefix.
        ScopedEnv file("SDL_DISKAUDIOFILE", home.Home() + "/no/such/folder/out.raw");
        Tsdl_audio_out out;
        ScopedAudioOut installed(out);
        EXPECT_FALSE(AudioStartUp());
        ASSERT_EQ(d.Messages().size(), 1u);
        const std::string prefix = "BASS-Initialisierungs-Fehler: ";
        EXPECT_EQ(d.Messages()[0].text.substr(0, prefix.size()), prefix);
        EXPECT_GT(d.Messages()[0].text.size(), prefix.size());
        EXPECT_EQ(d.Messages()[0].caption, "Fehler");
    }
}

TEST_F(Player, AStreamThatCannotStartIsReported) {
    Tplayer p;  // no output installed: no stream
    // With no output installed the stream cannot start; a notice is shown and nothing plays.
    EXPECT_FALSE(p.Play(Pattern(100), false, RATE_LOCAL, 100, 0));
    EXPECT_FALSE(p.Playing());
    ASSERT_EQ(dialog.Messages().size(), 1u);
    EXPECT_EQ(dialog.Messages()[0].text, "Konnte Stream nicht starten.");
    EXPECT_EQ(dialog.Messages()[0].caption, "Hinweis");
}
