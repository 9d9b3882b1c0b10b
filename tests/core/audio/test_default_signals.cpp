// The default-signal table and the delivered sound files it names.
#include <gtest/gtest.h>

#include <cstring>
#include <regex>

#include "audio/u_default_signals.h"
#include "shell/u_inifile.h"
#include "shell/u_misc.h"
#include "audio/u_sigfile.h"
#include "audio/u_synth.h"
#include "audio/u_wav_write.h"
#include "audio/u_resample.h"
#include "audio/u_wav_read.h"
#include "audio/u_wave.h"
#include "params/u_px710.h"
#include "plus/u_px710_plus.h"
#include "session/u_seq_manager.h"
#include "test_support.h"

namespace {

// Reads n bytes starting at offset at as a little-endian unsigned number, shifting the highest
// byte in first; at + n must stay within b.
uint32_t Le(const std::string& b, size_t at, int n) {
    uint32_t v = 0;
    for (int i = n - 1; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(b[at + i]);
    return v;
}

std::string SoundFolder() { return ProgramDataFolder() + "sound/"; }

}  // namespace

// The first generation offers 4 defaults and the second 12, in pairs a and b per digit; in the
// second, the first eight entries go to SIG_FS and the last four to SIG_OS.
TEST(DefaultSignals, TableOfBothGenerations) {
    const auto gen1 = DefaultSignals(false);
    ASSERT_EQ(gen1.size(), 4u);
    EXPECT_STREQ(gen1[0].file, "880Hz_2Hz.sig");
    EXPECT_STREQ(gen1[3].file, "Metall_bearbeitet.wav");
    EXPECT_EQ(gen1[3].pause, 770);
    EXPECT_STREQ(gen1[1].caption, "2");

    const auto gen2 = DefaultSignals(true);
    ASSERT_EQ(gen2.size(), 12u);
    const char* captions[] = {"1a", "1b", "2a", "2b", "3a", "3b", "4a", "4b", "1", "2", "3", "4"};
    const int pauses[] = {250, 250, 250, 250, 125, 125, 83, 83, -1, 844, 847, -1};
    for (size_t i = 0; i < gen2.size(); ++i) {
        EXPECT_STREQ(gen2[i].caption, captions[i]);
        EXPECT_EQ(gen2[i].pause, pauses[i]) << gen2[i].file;
        EXPECT_EQ(gen2[i].slot, i < 8 ? SIG_FS : SIG_OS);
    }

    // A button name missing from a generation's table gives nullptr, so callers must check it; the
    // same button can name different files in each generation.
    EXPECT_EQ(FindDefaultSignal(false, "btnDefaultFS3"), nullptr);  // hidden in the first generation
    EXPECT_EQ(FindDefaultSignal(false, "btnDefaultOS3"), nullptr);
    ASSERT_NE(FindDefaultSignal(true, "btnDefaultOS4"), nullptr);
    EXPECT_STREQ(FindDefaultSignal(true, "btnDefaultOS4")->file, "4_OT_poly_750Hz.sig");
    EXPECT_STREQ(FindDefaultSignal(false, "btnDefaultOS1")->file, "OT_900hz+5000hz.sig");
    // IsWaveEntry separates .wav entries from .sig tone files, and the tests below split on it.
    EXPECT_TRUE(IsWaveEntry(gen2[9]));
    EXPECT_FALSE(IsWaveEntry(gen2[8]));
}

TEST(DefaultSignals, WaveWriterHeaderIsCanonical) {
    // Two samples at 44100 per second: the output is compared byte for byte with a 44-byte header
    // followed by the samples 1 and -2 in little-endian order.
    const std::string b = WavBytes({1, -2}, 44100);
    const std::string expected = std::string("RIFF") + std::string("\x28\0\0\0", 4) + "WAVEfmt " +
                                 std::string("\x10\0\0\0\x01\0\x01\0\x44\xAC\0\0\x88\x58\x01\0\x02\0\x10\0", 20) +
                                 "data" + std::string("\x04\0\0\0\x01\0\xFE\xFF", 8);
    EXPECT_EQ(b, expected);
}

TEST(DefaultSignals, DeliveredWaveFilesMatchTheirNames) {
    // File names ending in -<digit>Hz.wav carry a pulse rate, and the captured digit sets the
    // expected period.
    const std::regex pulse(".*-([0-9])Hz\\.wav");
    for (bool plus : {false, true}) {
        for (const auto& e : DefaultSignals(plus)) {
            if (!IsWaveEntry(e)) continue;
            std::string b;
            ASSERT_TRUE(ReadWholeFile(SoundFolder() + e.file, b)) << e.file;
            ASSERT_GT(b.size(), 44u);
            EXPECT_EQ(b.substr(0, 4), "RIFF");
            // The RIFF size counts every byte after the first 8, and the data size every byte
            // after the 44-byte header, so a delivered file may hold no extra chunks.
            EXPECT_EQ(Le(b, 4, 4), b.size() - 8);
            EXPECT_EQ(b.substr(8, 8), "WAVEfmt ");
            EXPECT_EQ(Le(b, 20, 2), 1u) << "PCM";
            EXPECT_EQ(Le(b, 22, 2), 1u) << "mono";
            EXPECT_EQ(Le(b, 34, 2), 16u);
            EXPECT_EQ(b.substr(36, 4), "data");
            EXPECT_EQ(Le(b, 40, 4), b.size() - 44);
            const uint32_t rate = Le(b, 24, 4);
            // The sample count is data bytes / 2 for 16-bit mono: 44100 data bytes at 44100 per
            // second give 22050 samples, which is 500 ms.
            const double ms = (b.size() - 44) / 2 * 1000.0 / rate;
            std::cmatch m;
            // For a pulse file, tone plus pause must equal 1000/digit ms within half a
            // millisecond; a ...-2Hz.wav entry must make 500 ms.
            if (std::regex_match(e.file, m, pulse)) {
                // Tone and pause make up one period of the pulse.
                EXPECT_NEAR(ms + e.pause, 1000.0 / std::stoi(m[1]), 0.5) << e.file;
            } else {
                EXPECT_NEAR(ms + e.pause, 1000.0, 0.5) << e.file;  // locators: one second
            }
        }
    }
}

TEST(DefaultSignals, DeliveredToneFilesLoadIntoTheirSlot) {
    for (bool plus : {false, true}) {
        for (const auto& e : DefaultSignals(plus)) {
            if (IsWaveEntry(e)) continue;
            // The signal starts with the other slot type, so the seq_no check below proves that
            // LoadSigFile takes the slot from the file and does not keep the one passed in.
            Tsignal s(e.slot == SIG_FS ? SIG_OS : SIG_FS);
            std::string error;
            ASSERT_TRUE(LoadSigFile(s, SoundFolder() + e.file, &error)) << e.file << " " << error;
            EXPECT_EQ(s.seq_no, e.slot) << e.file;
            EXPECT_TRUE(s.Present());
            EXPECT_EQ(s.seq.typ, TYP_TONE);
            EXPECT_EQ(s.seq.gain, GAIN_ZERO);
            EXPECT_LE(s.seq.name.size(), 19u) << "reaches a first-generation device whole";
            // The stored sample count must be the length converted at the target generation's
            // rate: RATE_GEN2 for the second generation, RATE_GEN1 for the first.
            EXPECT_EQ(s.seq.samples, MsToSamples(s.seq.length, plus ? RATE_GEN2 : RATE_GEN1)) << e.file;
            ASSERT_TRUE(SynthesizeSignal(s)) << e.file;
            std::vector<int16_t> out;
            // clip starts true so the check below shows the synthesizer cleared it; whichever path
            // runs, the output has the length at RATE_LOCAL.
            bool clip = true;
            ASSERT_TRUE(plus ? SynthesizePlus(s.seq, out, clip) : SynthesizePreview(s.seq, out, clip));
            EXPECT_FALSE(clip) << e.file;
            EXPECT_EQ(out.size(), MsToSamples(s.seq.length, RATE_LOCAL)) << e.file;
        }
    }
}

// A default button fills its slot from the delivered file. A wave is taken
// with the reader and the resampling alone: the delivered files are made for
// the unit already, and the band-stop of the wave-import window would change
// them a second time.
TEST(DefaultSignals, ButtonImportsTheWaveUnfilteredTheImportWindowFilters) {
    // ScriptedDialog records the messages the manager raises, and the checks below read them
    // through dialog.Messages().
    TempHome home;
    ScriptedDialog dialog;
    Tpx710 px;
    Tpx710_plus plus(px.proto);
    Twave_plus work;
    Taudio_data audio;
    Tseq_manager m(px, plus, audio, work);
    // After Open(false) audio.plus is false, so the import works in the first generation and the
    // expected wave is resampled to RATE_GEN1.
    ASSERT_TRUE(m.Open(false));
    ASSERT_FALSE(audio.plus);
    const Tdefault_signal* metal = FindDefaultSignal(false, "btnDefaultOS2");
    ASSERT_NE(metal, nullptr);
    const std::string file = SoundFolder() + metal->file;

    // The expected samples come from the same reader and resampler the button uses, with no
    // filter, so the comparison below must match exactly.
    Twave expected;
    ASSERT_TRUE(ReadWav(expected, file));
    Resample(expected, RATE_GEN1);

    std::string why;
    ASSERT_TRUE(m.StoreDefaultSignal(*metal, &why)) << why;
    const Tsignal& s = audio.slot[SIG_OS];
    EXPECT_TRUE(s.Present());
    EXPECT_EQ(s.seq.name, "Metall_bearbeitet.wav");
    EXPECT_EQ(s.seq.typ, TYP_WAVE);
    EXPECT_EQ(s.seq.pause, 770);
    EXPECT_EQ(s.seq.gain, GAIN_ZERO);
    EXPECT_EQ(s.seq.samples, expected.samples.size());
    EXPECT_EQ(s.wave, expected.samples) << "read and resampled, nothing else";
    // The button path must raise no message; the text after << is evaluated only on failure, so
    // front() is never called on an empty list.
    EXPECT_TRUE(dialog.Messages().empty()) << dialog.Messages().front().text;
    const std::vector<int16_t> fromButton = s.wave;

    // The same file through the wave import of a Freigabe/Orientierung slot is filtered, and says so.
    Tstore_request r;
    // A request with only the file set goes through the slot's wave import, which filters: the
    // sample count stays equal to the button result and only the values differ.
    r.file = file;
    ASSERT_TRUE(m.StoreSlot(SIG_OS, r, &why)) << why;
    EXPECT_EQ(audio.slot[SIG_OS].wave.size(), fromButton.size());
    EXPECT_NE(audio.slot[SIG_OS].wave, fromButton);
    bool told = false;
    // The filtered import must report the frequency-response message, and the || stops comparing
    // once it has been found.
    for (const RecordedMessage& msg : dialog.Messages())
        told = told || msg.text == "Frequenzgang des Tonsignals wude für die Hardware optimiert.";
    EXPECT_TRUE(told);

    // A ".sig" entry brings its own pause and gain.
    const Tdefault_signal* tone = FindDefaultSignal(false, "btnDefaultOS1");
    // A .sig default takes its pause and gain from the file itself; they are checked against a
    // separate LoadSigFile of the same file, and the slot type switches back to TYP_TONE.
    Tsignal fromFile;
    ASSERT_TRUE(LoadSigFile(fromFile, SoundFolder() + tone->file));
    ASSERT_TRUE(m.StoreDefaultSignal(*tone, &why)) << why;
    EXPECT_EQ(audio.slot[SIG_OS].seq.typ, TYP_TONE);
    EXPECT_EQ(audio.slot[SIG_OS].seq.pause, fromFile.seq.pause);
    EXPECT_EQ(audio.slot[SIG_OS].seq.gain, fromFile.seq.gain);
}
