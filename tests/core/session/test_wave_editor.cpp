// The wave-import rules of both generations on WAV files made by sox: the
// info grid, the questions before a signal goes into its slot and their
// order, the filter rule, and the slot that is filled.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../audio/wav_bytes.h"
#include "session/u_wave_editor.h"
#include "shell/u_setting.h"
#include "test_support.h"

namespace {

// Texts must match the editor's strings exactly, including their spelling.
const std::string FILTERED = "Frequenzgang des Tonsignals wude für die Hardware optimiert.";
const std::string SHORT_PAUSE =
    "Pause sollte für korrekte Lautstärken-Regelung mindestens 100ms lang sein, trotzdem fortfahren?";
// s is the longest time the acknowledgement will play; "\r" separates the two parts of the
// message.
std::string AckTooLong(int s) {
    return "Quittierungston zu lang, maximal abgespielt werden: " + std::to_string(s) + "s\rUpload trotzdem fortsetzen?";
}

// Each test gets its own home folder, and all WAV files come from sox.
struct WaveEditor : ::testing::Test {
    TempHome home;
    // Writes a file under the test home holding two sines, at 440 Hz and 3000 Hz, in the given sox
    // format and length. A failed sox call fails the test.
    std::string Make(const std::string& name, const std::string& format, double seconds) {
        const std::string path = home.Home() + "/" + name;
        EXPECT_TRUE(wavtest::Sox("-n " + format + " " + path + " synth " + std::to_string(seconds) + " sine 440 sine 3000"));
        return path;
    }
    void SetUp() override {
        // Without sox no test file can be made, so every test in this fixture is skipped.
        if (!wavtest::HaveSox()) GTEST_SKIP() << "sox is not installed";
    }
};

// Collects message texts in the order they were shown, so a case can check which questions were
// asked and in what order.
std::vector<std::string> Texts(const ScriptedDialog& d) {
    std::vector<std::string> out;
    for (const RecordedMessage& m : d.Messages()) out.push_back(m.text);
    return out;
}

}  // namespace

// WaveDataMs is data_size*1000/byte_rate in whole ms, halved for 8 bits; a byte rate of 0 gives
// -1.
TEST(WaveDataMs, FromDataSizeAndByteRate) {
    struct Case {
        uint32_t data, byteRate;
        int bits;
        int64_t ms;
    };
    // 1*1000/3 is cut down to 333. 16000*1000/8000 is 2000, and halving it for 8 bits gives 1000.
    const std::vector<Case> cases = {
        {88200, 88200, 16, 1000},   // 1 s, 16-bit mono at 44100
        {16000, 8000, 8, 1000},     // 8-bit: the header counts the 16-bit samples it became
        {264600, 88200, 16, 3000},
        {1, 3, 16, 333},
        {1000, 0, 16, -1},
    };
    for (const Case& c : cases) {
        Twav_header h;
        h.data_size = c.data;
        h.byte_rate = c.byteRate;
        EXPECT_EQ(WaveDataMs(h, c.bits), c.ms) << c.data << "/" << c.byteRate;
    }
}

// Info lists name, rate, bits, channels and length, in that order.
TEST_F(WaveEditor, InfoGridOfTheFile) {
    ScriptedDialog dialog;
    Taudio_data audio;
    Twave_editor e(audio);
    // Row 4 opens the editor as Sondersignal with a pause of "100".
    ASSERT_TRUE(e.Open(Make("stereo8.wav", "-r 11025 -c 2 -b 8", 1.5), false, 4));
    const Twave_info info = e.Info();
    EXPECT_EQ(info.rows[0].first, "Dateiname");
    EXPECT_EQ(info.rows[0].second, "stereo8.wav");
    EXPECT_EQ(info.rows[1].second, "11025");
    EXPECT_EQ(info.rows[2].second, "8");
    EXPECT_EQ(info.rows[3].second, "2");
    EXPECT_EQ(info.rows[4].first, "Länge in ms");
    EXPECT_EQ(info.rows[4].second, "1500 ms");
    EXPECT_EQ(e.type, SIG_SS);
    EXPECT_EQ(e.pause, "100");
    EXPECT_FALSE(audio.slot[SIG_SS].Present());  // opening fills no slot

    Twave_plus work;
    Twave_plus_editor p(audio, work);
    ASSERT_TRUE(p.Open(Make("mono16.wav", "-r 44100 -c 1 -b 16", 0.25), 3));
    EXPECT_EQ(p.Info().rows[1].second, "44100");
    // The plus grid shows the length without the " ms" suffix.
    EXPECT_EQ(p.Info().rows[4].second, "250");
}

// The questions of the first-generation transmit, their order, and the slot
// taking the signal only once they were all answered yes.
TEST_F(WaveEditor, QuestionsBeforeTheSlotIsFilled) {
    // Three seconds is long enough to exceed the 2 s acknowledgement limit for old firmware.
    const std::string three = Make("three.wav", "-r 22050 -c 1 -b 16", 3);
    struct Case {
        const char* what;
        int type;  // 0..4
        bool extended;
        std::string pause;
        std::vector<int> answers;
        std::vector<std::string> said;
        bool committed;
    };
    // Questions come before the filter notice. A "no" ends the transmit with nothing else said and
    // the slot left empty. SIG_FSB is never asked about its pause, and SIG_SS is neither asked nor
    // filtered.
    const std::vector<Case> cases = {
        {"acknowledgement too long for old firmware, no", SIG_QT, false, "100", {IDNO}, {AckTooLong(2)}, false},
        {"acknowledgement too long, yes", SIG_QT, false, "100", {IDYES}, {AckTooLong(2)}, true},
        {"acknowledgement fits 5 s", SIG_QT, true, "100", {}, {}, true},
        {"Freigabe short pause, no", SIG_FS, true, "50", {IDNO}, {SHORT_PAUSE}, false},
        {"Freigabe short pause, yes", SIG_FS, true, "50", {IDYES}, {SHORT_PAUSE, FILTERED}, true},
        {"Orientierung", SIG_OS, true, "100", {}, {FILTERED}, true},
        {"Freigabe Grün Blinken: filtered, never asked", SIG_FSB, true, "0", {}, {FILTERED}, true},
        {"Sondersignal", SIG_SS, true, "0", {}, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedDialog dialog;
        // Answers are queued in the order the questions will come.
        for (int a : c.answers) dialog.Answer(a);
        Taudio_data audio;
        Twave_editor e(audio);
        ASSERT_TRUE(e.Open(three, false, 1));
        // The user picks the type in the window: filter and checks follow it.
        e.type = c.type;
        e.pause = c.pause;
        e.name = "Datei";
        // The second argument selects the newer firmware, where 5 s fit and the acknowledgement
        // question disappears.
        EXPECT_EQ(e.Transmit(Ttone_device{}, c.extended), c.committed);
        EXPECT_EQ(Texts(dialog), c.said);
        const Tsignal& slot = audio.slot[static_cast<size_t>(c.type)];
        EXPECT_EQ(slot.Present(), c.committed);
        if (!c.committed) continue;
        EXPECT_EQ(slot.seq.name, "Datei");
        // The same file gives the same sample count whatever the type.
        EXPECT_EQ(slot.seq.samples, 65790u);
        EXPECT_EQ(slot.wave.size(), 65790u);
        EXPECT_TRUE(slot.samples_loaded);
    }
}

// The filter depends on the type chosen at transmit time, not on the row the window was opened
// from.
TEST_F(WaveEditor, FilterFollowsTheChosenType) {
    ScriptedDialog dialog;
    const std::string file = Make("low.wav", "-r 44100 -c 1 -b 16", 0.5);
    Taudio_data audio;
    Twave_editor e(audio);
    ASSERT_TRUE(e.Open(file, false, 4));  // opened from the Sondersignal row
    // Sondersignal is not filtered and has no pause check, so it goes in unchanged.
    ASSERT_TRUE(e.Transmit(Ttone_device{}, true));
    e.type = SIG_FS;  // the same file chosen as Freigabe
    e.pause = "100";
    ASSERT_TRUE(e.Transmit(Ttone_device{}, true));
    ASSERT_EQ(audio.slot[SIG_SS].wave.size(), audio.slot[SIG_FS].wave.size());
    // Same length, different samples: only the Freigabe copy was filtered.
    EXPECT_NE(audio.slot[SIG_SS].wave, audio.slot[SIG_FS].wave);
}

// Opening proposes a pause from the row: 250 for rows 0..2, 780 for row 3, and rows 4 and 5 keep
// the text already there. The type index follows the row.
TEST_F(WaveEditor, PlusPauseProposalAndBound) {
    ScriptedDialog dialog;
    const std::string file = Make("p.wav", "-r 44100 -c 1 -b 16", 0.2);
    struct Case {
        int type;
        std::string before, after;
        int typeIndex;
    };
    // Rows 0 and 1 both map to type index 0; from row 2 on, the index is one below the row.
    const std::vector<Case> cases = {
        {0, "42", "250", 0}, {1, "42", "250", 0}, {2, "42", "250", 1},
        {3, "42", "780", 2}, {4, "42", "42", 3},  {5, "42", "42", 4},
    };
    for (const Case& c : cases) {
        Taudio_data audio;
        Twave_plus work;
        Twave_plus_editor p(audio, work);
        p.pause = c.before;
        ASSERT_TRUE(p.Open(file, c.type));
        EXPECT_EQ(p.pause, c.after) << c.type;
        EXPECT_EQ(p.type, c.typeIndex) << c.type;
    }
    // PauseMs accepts 0..9999; empty, non-numeric, negative or larger text gives 100.
    const std::vector<std::pair<std::string, int>> pauses = {
        {"", 100}, {"abc", 100}, {"12345", 100}, {"9999", 9999}, {"0", 0}, {"-5", 100}};
    for (const auto& [text, ms] : pauses) {
        Taudio_data audio;
        Twave_plus work;
        Twave_plus_editor p(audio, work);
        p.pause = text;
        EXPECT_EQ(p.PauseMs(), ms) << text;
    }
}

// Offline nothing is transferred and nothing said; the slot of the chosen
// type (not the row the window was opened from) takes the signal.
TEST_F(WaveEditor, PlusOfflineFillsTheChosenSlotSilently) {
    // The editor opened from row 1 has its type changed to SIG_OS, so the storing follows the type
    // and not the row.
    ScriptedDialog dialog;
    Taudio_data audio;
    Twave_plus work;
    Twave_plus_editor p(audio, work);
    ASSERT_TRUE(p.Open(Make("o.wav", "-r 44100 -c 1 -b 16", 1), 1));
    p.type = SIG_OS;
    p.name = "Orient";
    p.pause = "780";
    bool called = false;
    Twave_plus_device device;
    // Records whether the device was asked to store; offline it must not be.
    device.StoreWaveFile = [&](const std::string&, const std::string&, uint8_t, int, uint16_t) {
        called = true;
        return true;
    };
    // The second argument false means offline: only the local slot is written.
    ASSERT_TRUE(p.Store(device, false));
    EXPECT_FALSE(called);
    EXPECT_TRUE(dialog.Messages().empty());
    EXPECT_FALSE(audio.slot[SIG_FS].Present());
    const Tsignal& s = audio.slot[SIG_OS];
    ASSERT_TRUE(s.Present());
    EXPECT_EQ(s.seq.name, "Orient");
    EXPECT_EQ(s.seq.pause, 780);
    // One second of audio gives 21930 samples and a length of 1000 ms.
    EXPECT_EQ(s.seq.samples, 21930u);
    EXPECT_EQ(s.seq.length, 1000);
    EXPECT_EQ(s.wave.size(), 21930u);
}
