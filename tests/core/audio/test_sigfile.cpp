// The ".sig" (one slot) and ".seq" (five slots) files.
#include <gtest/gtest.h>

#include <filesystem>

#include "test_support.h"
#include "shell/u_inifile.h"
#include "audio/u_sigfile.h"
#include "audio/u_synth.h"

namespace {

// A tone slot with its matrix bits 0x83 in slots 1 to 5, so voices 1, 2 and 8 sound there. Its
// wave stays empty and samples_loaded is not set, so every save has to synthesize the samples
// itself.
Tsignal ToneSlot(uint8_t seq_no) {
    Tsignal s(seq_no);
    Tsequence& q = s.seq;
    q.name = "Ton Grün";
    q.typ = TYP_TONE;
    q.present = 1;
    q.gain = 23;
    q.pause = 250;
    q.address = 51200;
    q.frequency = {880, 1760, 0, 0, 0, 0, 0, 5000};
    q.amplitude = {60, 30, 0, 0, 0, 0, 0, 10};
    for (int k = 0; k < 5; ++k) q.matrix[k] = 0x83;
    q.length = 250;
    q.samples = 5482;
    return s;
}

// A wave slot whose count samples come from a multiplicative hash, with the first and last forced
// to the int16 limits so a round trip also checks both extremes; its length is derived from the
// count at RATE_GEN1.
Tsignal WaveSlot(uint8_t seq_no, uint32_t count) {
    Tsignal s(seq_no);
    s.seq.name = "Welle " + std::to_string(seq_no);
    s.seq.typ = TYP_WAVE;
    s.seq.present = 1;
    s.seq.gain = 20;
    s.seq.pause = 770;
    s.seq.samples = count;
    s.seq.length = static_cast<uint16_t>(SamplesToMs(count, RATE_GEN1));
    s.wave.resize(count);
    for (uint32_t i = 0; i < count; ++i) s.wave[i] = static_cast<int16_t>(i * 2654435761u >> 16);
    s.wave[0] = -32768;
    s.wave[count - 1] = 32767;
    s.samples_loaded = true;
    return s;
}

// A read failure is only a non-fatal expectation, and the caller then gets an empty string.
std::string Read(const std::string& path) {
    std::string s;
    EXPECT_TRUE(ReadWholeFile(path, s)) << path;
    return s;
}

// Compares every sequence field the files carry; version, seq_no and the samples are checked
// separately where they matter.
void ExpectSameSequence(const Tsequence& a, const Tsequence& b) {
    EXPECT_EQ(a.name, b.name);
    EXPECT_EQ(a.length, b.length);
    EXPECT_EQ(a.samples, b.samples);
    EXPECT_EQ(a.address, b.address);
    EXPECT_EQ(a.pause, b.pause);
    EXPECT_EQ(a.gain, b.gain);
    EXPECT_EQ(a.typ, b.typ);
    EXPECT_EQ(a.present, b.present);
    EXPECT_EQ(a.matrix, b.matrix);
    EXPECT_EQ(a.amplitude, b.amplitude);
    EXPECT_EQ(a.frequency, b.frequency);
}

}  // namespace

TEST(SigFile, SigHoldsTheSlotInItsOrder) {
    TempHome home;
    const std::string file = home.Home() + "/ton.sig";
    Tsignal s = ToneSlot(2);
    ASSERT_TRUE(SaveSigFile(s, file, "01.25.31\r"));

    Tcontainer c;
    ASSERT_TRUE(c.Load(file));
    const std::vector<std::pair<std::string, int>> expected = {
        {"Name", 3},      {"Seq-No", 0},   {"Länge in ms", 1}, {"Samples", 2}, {"Adresse", 2},
        {"Anhebung", 0},  {"Pause", 1},    {"Typ", 0},         {"Amplitude", 4}, {"Frequenz", 4},
        {"Matrix", 4},    {"Wave", 4},     {"VersionMainFW", 3}};
    // Thirteen items in this exact order; the kind numbers are the ones the container gives each
    // item.
    ASSERT_EQ(c.Count(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(c.Item(i).name, expected[i].first);
        EXPECT_EQ(c.Item(i).kind, expected[i].second) << expected[i].first;
    }
    EXPECT_EQ(c.Item(1).value, 2u);
    EXPECT_EQ(c.Item(12).text, "01.25.31");  // CR removed
    // Item 9 is the frequency array as little-endian 16-bit values: 880 = 0x0370 gives 0x70, 3;
    // 1760 = 0x06E0 gives 0xE0, 6; and 5000 = 0x1388 in the last voice gives 0x88, 0x13.
    EXPECT_EQ(c.Item(9).data, (std::vector<uint8_t>{0x70, 3, 0xE0, 6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x88, 0x13}));

    // The tone was synthesized into the slot first; the file carries those samples.
    Tsignal fresh = ToneSlot(2);
    ASSERT_TRUE(SynthesizeSignal(fresh));
    // s was synthesized in place by SaveSigFile, so its wave equals a separate synthesis of the
    // same tone.
    EXPECT_EQ(s.wave, fresh.wave);
    const auto& wave = c.Item(11).data;
    // Two bytes per sample, little endian: 5482 samples give 10964 bytes.
    ASSERT_EQ(wave.size(), 2u * 5482);
    for (size_t i = 0; i < 5482; ++i)
        ASSERT_EQ(static_cast<int16_t>(wave[2 * i] | (wave[2 * i + 1] << 8)), fresh.wave[i]) << i;

    // The raw text holds the section name as a single Latin-1 byte, then the kind line and the
    // value, each ended by CR LF.
    EXPECT_NE(Read(file).find("[L\xE4nge in ms]\r\n1\r\n250\r\n"), std::string::npos);
}

TEST(SigFile, ToneWithoutSamplesIsNotSaved) {
    TempHome home;
    const std::string file = home.Home() + "/ton.sig";
    ASSERT_TRUE(WriteFileAtomic(file, "before"));
    Tsignal s = ToneSlot(0);
    s.seq.amplitude.fill(0);
    std::string error = "x";
    // All amplitudes are 0, so nothing can be synthesized; the save reports false without an error
    // text and the existing file keeps its content.
    EXPECT_FALSE(SaveSigFile(s, file, "01.25.31", TIME_SLOTS, &error));
    EXPECT_TRUE(error.empty());
    EXPECT_EQ(Read(file), "before");

    Tsignal t = ToneSlot(0);
    // A slot count of 0 refuses the save and creates no file.
    EXPECT_FALSE(SaveSigFile(t, home.Home() + "/other.sig", "v", 0));  // editor not ready
    EXPECT_FALSE(std::filesystem::exists(home.Home() + "/other.sig"));
}

TEST(SigFile, SigLoadTakesWhatTheFileHas) {
    TempHome home;
    const std::string file = home.Home() + "/a.sig";
    Tsignal src = ToneSlot(3);
    ASSERT_TRUE(SaveSigFile(src, file, "02.00.04"));
    Tsignal dst(0);
    dst.wave = {1, 2, 3};
    // Loading fills the sequence fields and the slot number but keeps the samples already in dst.
    ASSERT_TRUE(LoadSigFile(dst, file));
    ExpectSameSequence(dst.seq, src.seq);
    EXPECT_EQ(dst.seq.version, "02.00.04");
    EXPECT_EQ(dst.seq_no, 3);
    EXPECT_EQ(dst.wave, (std::vector<int16_t>{1, 2, 3}));  // samples are not restored
    EXPECT_FALSE(dst.samples_loaded);

    // A file with a name only: the matrix is cleared, present set, the rest stays.
    const std::string bare = home.Home() + "/bare.sig";
    // Only Name and Seq-No are present; every other field keeps the value of the previous load.
    ASSERT_TRUE(WriteFileAtomic(bare, "[Name]\r\n3\r\nNur Name\r\n[Seq-No]\r\n0\r\n7\r\n[END]\r\n"));
    ASSERT_TRUE(LoadSigFile(dst, bare));
    EXPECT_EQ(dst.seq.name, "Nur Name");
    EXPECT_EQ(dst.seq.matrix, (std::array<uint8_t, TIME_SLOTS>{}));
    EXPECT_EQ(dst.seq.present, 1);
    EXPECT_EQ(dst.seq.pause, 250);
    EXPECT_EQ(dst.seq.frequency[0], 880);
    EXPECT_EQ(dst.seq_no, 3);  // 7 names no slot

    // A missing file changes nothing and is no error.
    Tsignal none(1);
    std::string error = "x";
    // A missing file returns false, clears the error text and leaves the slot as it was.
    EXPECT_FALSE(LoadSigFile(none, home.Home() + "/missing.sig", &error));
    EXPECT_TRUE(error.empty());
    EXPECT_FALSE(none.Present());
    EXPECT_EQ(none.seq.matrix, (std::array<uint8_t, TIME_SLOTS>{}));

    // Nor does a file that holds no signal, such as a wave file picked by mistake.
    const std::string wav = home.Home() + "/picked.sig";
    // The length is given explicitly because the literal holds NUL bytes; the file has a bracket
    // section but no signal item.
    ASSERT_TRUE(WriteFileAtomic(wav, std::string("RIFF\x24\0\0\0WAVEfmt [x]\r\n9\r\n", 24)));
    EXPECT_FALSE(LoadSigFile(none, wav, &error));
    EXPECT_NE(error.find("no signal"), std::string::npos) << error;
    EXPECT_FALSE(none.Present());
}

TEST(SigFile, SeqRoundTripWithWaves) {
    TempHome home;
    const std::string file = home.Home() + "/alle.seq";
    Taudio_data src;
    // Three slots filled: a long wave, a tone without samples, and a short wave whose 42 bytes
    // split over several lines.
    src.slot[0] = WaveSlot(0, 20000);
    src.slot[2] = ToneSlot(2);
    src.slot[4] = WaveSlot(4, 21);  // 42 bytes: lines of 1, 20, 20 and 1 byte
    ASSERT_TRUE(SaveSeqFile(src, file));

    const std::string text = Read(file);
    // Keys of a .seq file carry the slot index as a suffix; absent slots write no sections and the
    // set has no firmware version.
    EXPECT_NE(text.find("[L\xE4nge in ms2]\r\n"), std::string::npos);
    EXPECT_EQ(text.find("Name1"), std::string::npos);
    EXPECT_EQ(text.find("VersionMainFW"), std::string::npos);
    EXPECT_EQ(text.substr(text.size() - 7), "[END]\r\n");

    Taudio_data dst;
    // Slot 1 is present before the load but absent from the file, which shows what a load changes
    // in such a slot.
    dst.slot[1].seq.present = 1;
    dst.slot[1].seq.name = "alt";
    ASSERT_TRUE(LoadSeqFile(dst, file));
    for (int i = 0; i < SIGNAL_SLOTS; ++i) {
        // After a load every slot counts as loaded, absent ones too, and each keeps its index as
        // its slot number.
        EXPECT_TRUE(dst.slot[i].samples_loaded) << i;
        EXPECT_EQ(dst.slot[i].Present(), src.slot[i].Present()) << i;
        EXPECT_EQ(dst.slot[i].seq_no, i);
    }
    ExpectSameSequence(dst.slot[0].seq, src.slot[0].seq);
    EXPECT_EQ(dst.slot[0].wave, src.slot[0].wave);
    ExpectSameSequence(dst.slot[2].seq, src.slot[2].seq);
    EXPECT_EQ(dst.slot[2].wave, src.slot[2].wave);  // synthesized while saving
    EXPECT_EQ(dst.slot[2].wave.size(), 5482u);
    ExpectSameSequence(dst.slot[4].seq, src.slot[4].seq);
    EXPECT_EQ(dst.slot[4].wave, src.slot[4].wave);
    EXPECT_EQ(dst.slot[1].seq.name, "alt");  // absent in the file: only present changes
}

TEST(SigFile, SeqIsNotWrittenWhenAToneFails) {
    TempHome home;
    const std::string file = home.Home() + "/alle.seq";
    ASSERT_TRUE(WriteFileAtomic(file, "previous"));
    Taudio_data audio;
    audio.slot[0] = WaveSlot(0, 100);
    audio.slot[3] = ToneSlot(3);
    audio.slot[3].seq.frequency.fill(0);
    // Slot 3 has no frequency and cannot be synthesized, so the whole save fails and the old file
    // survives even though slot 0 was fine.
    EXPECT_FALSE(SaveSeqFile(audio, file));
    EXPECT_EQ(Read(file), "previous");
}

TEST(SigFile, SeqInsideAConfigurationFileAndDamagedFiles) {
    TempHome home;
    Taudio_data src;
    src.slot[1] = WaveSlot(1, 300);
    Tcontainer c;
    ASSERT_TRUE(BuildSeqContainer(src, c));
    // The sequence part of a configuration file is followed by its trailer.
    const std::string part = home.Home() + "/TEMP_SEQ.seq";
    // Key lines after the END marker are appended the way a configuration file follows its
    // sequence part; the load still succeeds.
    ASSERT_TRUE(WriteFileAtomic(part, c.Text() + "SW_PTC=4.21.54.0\r\nSW_FW_MAIN=01.25.31\r\nHW_S=?\r\n"));
    Taudio_data dst;
    ASSERT_TRUE(LoadSeqFile(dst, part));
    EXPECT_TRUE(dst.slot[1].Present());
    EXPECT_EQ(dst.slot[1].wave, src.slot[1].wave);

    // A present slot needs its name; other values are taken anyway.
    const std::string noname = home.Home() + "/noname.seq";
    // LF-only line ends; slot 3 has samples but no name, so it stays absent while its sample count
    // is still taken, and slot 1, missing here, becomes absent.
    ASSERT_TRUE(WriteFileAtomic(noname, "[Samples3]\n2\n1234\n[END]\n"));
    ASSERT_TRUE(LoadSeqFile(dst, noname));
    EXPECT_FALSE(dst.slot[3].Present());
    EXPECT_EQ(dst.slot[3].seq.samples, 1234u);
    EXPECT_FALSE(dst.slot[1].Present());

    // A file the reader refuses changes no slot.
    std::string many;
    // 101 name sections cycling over the five slot indexes, a file the reader refuses.
    for (int i = 0; i < 101; ++i) many += "[Name" + std::to_string(i % 5) + "]\r\n3\r\nx\r\n";
    const std::string bad = home.Home() + "/bad.seq";
    ASSERT_TRUE(WriteFileAtomic(bad, many));
    std::string error;
    Taudio_data keep;
    keep.slot[0] = WaveSlot(0, 10);
    EXPECT_FALSE(LoadSeqFile(keep, bad, &error));
    EXPECT_FALSE(error.empty());
    // The refusal leaves slot 0 with its name, its present flag and its loaded samples.
    EXPECT_TRUE(keep.slot[0].Present());
    EXPECT_EQ(keep.slot[0].seq.name, "Welle 0");
    EXPECT_TRUE(keep.slot[0].samples_loaded);
    EXPECT_FALSE(keep.slot[2].samples_loaded);
}

// Only a signal set is read as one: garbage, an empty file, some other text or
// a single ".sig" would otherwise read as five empty slots, and an upload of
// that erases every signal of the unit. The writer's own empty set is one.
TEST(SigFile, SeqThatIsNoSignalSetIsRefused) {
    TempHome home;
    Tsignal single = ToneSlot(2);
    const std::string sig = home.Home() + "/single.sig";
    ASSERT_TRUE(SaveSigFile(single, sig, "01.35.05"));
    std::string sigText;
    ASSERT_TRUE(ReadWholeFile(sig, sigText));
    std::string noise;
    // 3000 bytes, each between 1 and 251, so the noise never holds a NUL byte.
    for (int i = 0; i < 3000; ++i) noise += static_cast<char>((i * 131 + 17) % 251 + 1);
    struct Case {
        const char* what;
        std::string text;
        bool set;
    };
    Taudio_data none;
    // The set written for five absent slots, built the same way SaveSeqFile would build it.
    const std::string emptySet = [&] {
        Tcontainer c;
        EXPECT_TRUE(BuildSeqContainer(none, c));
        return c.Text();
    }();
    const Case cases[] = {
        {"an empty file", "", false},
        {"binary noise", noise, false},
        {"a text", "Ampel Nord: Taster tauschen\r\nTon zu leise\r\n", false},
        {"other bracket sections", "[Kunde]\r\n3\r\nStadt\r\n[END]\r\n", false},
        {"a single .sig", sigText, false},
        {"the empty set as written", emptySet, true},
        {"the empty set of a configuration file", emptySet + "SW_PTC=4.21.54.0\r\nSW_FW_MAIN=01.25.31\r\n", true},
    };
    // The empty set is only the END marker, so that marker is what separates it from an empty
    // file.
    ASSERT_EQ(emptySet, "[END]\r\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = home.Home() + "/file.seq";
        ASSERT_TRUE(WriteFileAtomic(path, c.text));
        Taudio_data audio;
        audio.slot[0] = WaveSlot(0, 10);
        std::string error;
        EXPECT_EQ(LoadSeqFile(audio, path, &error), c.set) << error;
        // Slot 0 is present beforehand: a refused file keeps it, while an accepted empty set makes
        // it absent.
        EXPECT_EQ(audio.slot[0].Present(), !c.set) << "a refused file changes no slot";
        if (!c.set) {
            EXPECT_NE(error.find("not a signal set"), std::string::npos) << error;
        }
    }
}
