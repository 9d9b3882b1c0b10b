// The WAV reader: 8-bit conversion, first channel of multi-channel files,
// the duration rule, files with the extra chunks real writers produce
// (including files made by sox), damaged files that must change nothing,
// and the capacity limits.
#include <gtest/gtest.h>

#include "test_support.h"
#include "audio/u_wav_read.h"
#include "wav_bytes.h"

using namespace wavtest;
using namespace std::string_literals;

namespace {

// Line separator inside the texts of error messages.
const std::string CR = "\r";

// Each test gets its own temporary home and a scripted dialog; the messages shown during the test
// are read back through dialog.Messages().
class WavRead : public ::testing::Test {
protected:
    std::string Path(const std::string& name) const { return home.Home() + "/" + name; }
    // Returns the full path so it can go straight into ReadWav.
    std::string Write(const std::string& name, const std::string& bytes) const {
        WriteFile(Path(name), bytes);
        return Path(name);
    }
    TempHome home;
    ScriptedDialog dialog;
};

// The expected refusal text for a format or resolution the reader does not take: lines joined by
// CR, with no CR at the end.
std::string UnsupportedText(int format, int bits) {
    return "Ungültige Wave-Datei!" + CR + "Format: " + std::to_string(format) + CR + "Auflösung: " +
           std::to_string(bits) + CR + "Es werden nur unkomprimierte PCM-Waves (d.h. Format=1)" + CR +
           "mit einer Auflösung von 8 oder 16 Bit unterstützt.";
}

}  // namespace

TEST_F(WavRead, EightBitSamplesBecomeSigned16Bit) {
    Tfmt f;
    f.rate = 8000;
    f.bits = 8;
    const std::string data = {char(128), char(0), char(255), char(1), char(129)};
    Twave w;
    ASSERT_TRUE(ReadWav(w, Write("u8.wav", Riff(FmtChunk(f) + Chunk("data", data)))));
    // Unsigned 8-bit values become (b - 128) * 256: 128 gives 0, 0 gives -32768, 255 gives 32512,
    // 1 gives -32512 and 129 gives 256.
    EXPECT_EQ(w.samples, (std::vector<int16_t>{0, -32768, 32512, -32512, 256}));
    EXPECT_EQ(w.bits, 8);  // of the file, as the info grid shows it
    EXPECT_EQ(w.rate, 8000);
    EXPECT_EQ(w.file_rate, 8000);
    // The header copy describes what the buffer now holds.
    EXPECT_EQ(w.header.bits, 16);
    EXPECT_EQ(w.header.block_align, 2);
    // Five samples at two bytes each after conversion, not the five bytes in the file.
    EXPECT_EQ(w.header.data_size, 10u);
    EXPECT_TRUE(dialog.Messages().empty());
}

TEST_F(WavRead, OnlyTheFirstChannelSurvives) {
    struct Tcase {
        const char* name;
        uint16_t channels, bits;
        std::string data;
        std::vector<int16_t> expected;
    };
    // Only frame starts are kept: the 8-bit stereo frames (255, 0), (0, 255), (128, 7) give 255, 0
    // and 128, and six samples over three channels give two frames, 1 and 4.
    const Tcase cases[] = {
        {"16-bit mono unchanged", 1, 16, Samples16({-32768, 32767, 0, -1, 1234}), {-32768, 32767, 0, -1, 1234}},
        {"16-bit stereo", 2, 16, Samples16({100, -5, 200, -6, -300, -7}), {100, 200, -300}},
        {"8-bit stereo", 2, 8, {char(255), char(0), char(0), char(255), char(128), char(7)}, {32512, -32768, 0}},
        {"16-bit, three channels", 3, 16, Samples16({1, 2, 3, 4, 5, 6}), {1, 4}},
    };
    for (const Tcase& c : cases) {
        SCOPED_TRACE(c.name);
        Tfmt f;
        f.channels = c.channels;
        f.bits = c.bits;
        Twave_plus w;
        ASSERT_TRUE(ReadWav(w, Write("c.wav", Riff(FmtChunk(f) + Chunk("data", c.data)))));
        EXPECT_EQ(w.samples, c.expected);
        // channels reports the count in the file, even though the buffer holds one channel only.
        EXPECT_EQ(w.channels, c.channels);
        EXPECT_EQ(w.file_name, Path("c.wav"));
    }
}

// The duration is the RIFF size divided by the byte rate, with ties rounded to even.
TEST_F(WavRead, DurationCountsTheRiffSize) {
    struct Tcase {
        const char* name;
        Tfmt fmt;
        uint32_t data_bytes;
        int ms;
    };
    const Tcase cases[] = {
        // RIFF size 88 244 at 88 200 bytes per second: 1000.499 ms.
        {"44100, 16-bit mono", {1, 1, 44100, 16, 0}, 88208, 1000},
        // RIFF size 8036 at 8000 bytes per second: 1004.5 rounds to the even 1004.
        {"8000, 8-bit mono", {1, 1, 8000, 8, 0}, 8000, 1004},
        {"44100, 16-bit stereo", {1, 2, 44100, 16, 0}, 176400, 1000},
    };
    for (const Tcase& c : cases) {
        SCOPED_TRACE(c.name);
        // A LIST chunk in front must not lengthen the signal.
        const std::string list = Chunk("LIST", "INFOISFT\x0a\0\0\0Lavf58.76\0"s, false);
        Twave w;
        ASSERT_TRUE(ReadWav(w, Write("d.wav", Riff(FmtChunk(c.fmt) + list + Chunk("data", std::string(c.data_bytes, '\x80'))))));
        EXPECT_EQ(w.duration_ms, c.ms);
        // The header copy holds 36 plus the data size, so the LIST chunk is not counted there
        // either.
        EXPECT_EQ(w.header.riff_size, 36 + c.data_bytes);
    }
}

TEST_F(WavRead, ChunksOtherWritersAddAreSkipped) {
    const std::vector<int16_t> s = {11, -22, 33, -44, 55};
    Tfmt f;
    f.rate = 22050;
    Tfmt f18 = f;
    f18.extra = 2;
    const std::string data = Chunk("data", Samples16(s));
    const std::string list = Chunk("LIST", "INFOICMT\x05\0\0\0odd!\0"s);  // odd size, padded
    const std::string fact = Chunk("fact", "\x05\0\0\0"s);
    struct Tcase {
        const char* name;
        std::string chunks;
    };
    // The reader finds the format and data chunks by their tags wherever they lie and steps over
    // any other chunk, including the padding byte after an odd size.
    const Tcase cases[] = {
        {"18-byte format chunk, fact", FmtChunk(f18) + fact + data},
        {"LIST with odd size before the data", FmtChunk(f) + list + data},
        {"LIST before the format chunk", list + FmtChunk(f) + fact + data},
        {"data before the format chunk", data + FmtChunk(f)},
        {"chunks after the data", FmtChunk(f) + data + list + Chunk("id3 ", "TAG")},
    };
    for (const Tcase& c : cases) {
        SCOPED_TRACE(c.name);
        Twave w;
        ASSERT_TRUE(ReadWav(w, Write("x.wav", Riff(c.chunks))));
        EXPECT_EQ(w.samples, s);
        EXPECT_EQ(w.rate, 22050);
        // Five 16-bit samples make 10 bytes of data.
        EXPECT_EQ(w.header.data_size, 10u);
    }
    EXPECT_TRUE(dialog.Messages().empty());
}

TEST_F(WavRead, FilesMadeBySoxReadAsSoxReadsThem) {
    // Without sox there is no reference reading, so the test is skipped rather than failed.
    if (!HaveSox()) GTEST_SKIP() << "sox is not installed; these cases compare with sox's own reading";
    struct Tcase {
        const char* name;
        std::string make;  // sox arguments after the output file's options
    };
    const Tcase cases[] = {
        {"8-bit mono", "-r 8000 -c 1 -b 8"},
        {"8-bit stereo", "-r 11025 -c 2 -b 8"},
        {"16-bit stereo", "-r 22050 -c 2 -b 16"},
        {"16-bit, three channels, plain PCM header", "-r 44100 -c 3 -b 16 -t wavpcm"},
    };
    for (const Tcase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string wav = Path("sox.wav"), raw = Path("left.raw");
        // 0.3 s of three mixed sines written in the format of the case.
        ASSERT_TRUE(Sox("-n " + c.make + " " + wav + " synth 0.3 sine 440 sine 1000 sine 1500"));
        // sox's own view of the first channel, as signed 16-bit.
        ASSERT_TRUE(Sox(wav + " -t raw -e signed -b 16 -c 1 " + raw + " remix 1"));
        const std::vector<int16_t> left = ToSamples(ReadFile(raw));
        ASSERT_FALSE(left.empty());

        Twave_plus w;
        ASSERT_TRUE(ReadWav(w, wav));
        EXPECT_EQ(w.samples, left);

        // The same file as another tool would write it: a LIST chunk and a
        // fact chunk between the format and the data chunk.
        std::string bytes = ReadFile(wav);
        // The first data tag marks where the data chunk starts; the new chunks go in right in
        // front of it.
        const size_t data_at = bytes.find("data");
        ASSERT_NE(data_at, std::string::npos);
        bytes.insert(data_at, Chunk("LIST", "INFOISFT\x0e\0\0\0Lavf58.76.100\0"s, false) +
                                  Chunk("fact", "\x10\0\0\0"s));
        Twave_plus w2;
        ASSERT_TRUE(ReadWav(w2, Write("spliced.wav", bytes)));
        EXPECT_EQ(w2.samples, left);
    }
    EXPECT_TRUE(dialog.Messages().empty());
}

// sox writes these files with extra format bytes and a fact chunk; the reader has to refuse them
// by their format code alone.
TEST_F(WavRead, NonPcmFilesFromSoxGetTheFormatMessage) {
    if (!HaveSox()) GTEST_SKIP() << "sox is not installed; these cases need files that sox writes";
    struct Tcase {
        const char* name;
        std::string make;
        int format, bits;
    };
    const Tcase cases[] = {
        // 40-byte extensible format chunk and a fact chunk before the data.
        {"extensible, three channels", "-r 44100 -c 3 -b 16", 65534, 16},
        // 18-byte format chunk and a fact chunk.
        {"32-bit float", "-r 22050 -c 1 -e floating-point -b 32", 3, 32},
    };
    for (const Tcase& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedDialog d;
        const std::string wav = Path("nonpcm.wav");
        ASSERT_TRUE(Sox("-n " + c.make + " " + wav + " synth 0.1 sine 440"));
        Twave w;
        w.samples = {7, 7};
        EXPECT_FALSE(ReadWav(w, wav));
        // A refusal keeps the old samples, and exactly one error message shows the file's format
        // and bits.
        EXPECT_EQ(w.samples, (std::vector<int16_t>{7, 7}));
        ASSERT_EQ(d.Messages().size(), 1u);
        EXPECT_EQ(d.Messages()[0].text, UnsupportedText(c.format, c.bits));
        EXPECT_EQ(d.Messages()[0].caption, "Fehler");
    }
}

// Every field of the buffer is preset to a value no read would give, so any change by a failed
// read shows up.
TEST_F(WavRead, DamagedFilesAreReportedAndChangeNothing) {
    const std::string invalid = "Ungültige Wave-Datei!" + CR;
    const std::string good_fmt = FmtChunk(Tfmt{});
    const std::string data = Chunk("data", Samples16({1, 2, 3, 4}));
    // A 16-byte PCM format chunk with chosen channels, rate and block align; the byte rate is
    // twice the rate and bits stay 16.
    auto fmt_with = [](uint16_t channels, uint32_t rate, uint16_t align) {
        std::string b;
        Put(b, 1, 2);
        Put(b, channels, 2);
        Put(b, rate, 4);
        Put(b, rate * 2, 4);
        Put(b, align, 2);
        Put(b, 16, 2);
        return Chunk("fmt ", b);
    };
    std::string cut_data = Riff(good_fmt + data);
    // The data chunk now declares three bytes more than the file holds.
    cut_data.resize(cut_data.size() - 3);
    // 30 bytes: the 12-byte RIFF header, the 8-byte format chunk header and 10 of its 16 bytes, so
    // the cut lies inside the format chunk.
    std::string cut_header = Riff(good_fmt + data).substr(0, 30);
    struct Tcase {
        const char* name;
        std::string bytes;
        std::string text;
    };
    // Five message kinds: no RIFF WAVE at all, a file that ends early, a missing or too short
    // format or data chunk, contradictory format values, and an unsupported format.
    const std::vector<Tcase> cases = {
        {"a text file", "Hallo Welt, keine Wave-Datei\r\n", invalid + "Die Datei ist keine RIFF-WAVE-Datei."},
        {"an empty file", "", invalid + "Die Datei ist keine RIFF-WAVE-Datei."},
        {"RIFF of another form", "RIFF\x04\0\0\0AVI "s, invalid + "Die Datei ist keine RIFF-WAVE-Datei."},
        {"only the RIFF tag", "RIFF\x24\0"s, invalid + "Die Datei ist unvollständig."},
        {"cut inside the format chunk", cut_header, invalid + "Die Datei ist unvollständig."},
        {"cut inside the data", cut_data, invalid + "Die Datei ist unvollständig."},
        {"no data chunk", Riff(good_fmt), invalid + "Der Format- oder der Datenabschnitt fehlt."},
        {"no format chunk", Riff(data), invalid + "Der Format- oder der Datenabschnitt fehlt."},
        {"format chunk of 14 bytes", Riff(Chunk("fmt ", std::string(14, '\1')) + data),
         invalid + "Der Format- oder der Datenabschnitt fehlt."},
        {"block align 0", Riff(fmt_with(1, 44100, 0) + data), invalid + "Die Formatangaben der Datei sind widersprüchlich."},
        {"no channels", Riff(fmt_with(0, 44100, 2) + data), invalid + "Die Formatangaben der Datei sind widersprüchlich."},
        {"rate 0", Riff(fmt_with(1, 0, 2) + data), invalid + "Die Formatangaben der Datei sind widersprüchlich."},
        {"24-bit PCM", Riff(FmtChunk(Tfmt{1, 1, 44100, 24, 0}) + data), UnsupportedText(1, 24)},
        {"IEEE float", Riff(FmtChunk(Tfmt{3, 1, 44100, 32, 2}) + data), UnsupportedText(3, 32)},
    };
    for (const Tcase& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedDialog d;
        Twave w;
        w.samples = {7, 7, 7};
        w.rate = 12345;
        w.file_rate = 12345;
        w.bits = 99;
        w.duration_ms = 4321;
        EXPECT_FALSE(ReadWav(w, Write("bad.wav", c.bytes)));
        EXPECT_EQ(w.samples, (std::vector<int16_t>{7, 7, 7}));
        EXPECT_EQ(w.rate, 12345);
        EXPECT_EQ(w.file_rate, 12345);
        EXPECT_EQ(w.bits, 99);
        EXPECT_EQ(w.duration_ms, 4321);
        ASSERT_EQ(d.Messages().size(), 1u);
        EXPECT_EQ(d.Messages()[0].text, c.text);
        EXPECT_EQ(d.Messages()[0].caption, "Fehler");
    }
}

// A missing file fails without any message and keeps the buffer.
TEST_F(WavRead, MissingFileIsSilentlyIgnored) {
    Twave w;
    w.samples = {5};
    EXPECT_FALSE(ReadWav(w, Path("nowhere.wav")));
    EXPECT_EQ(w.samples, (std::vector<int16_t>{5}));
    EXPECT_TRUE(dialog.Messages().empty());
}

// Each 8-bit byte is one sample, so the data holds three samples more than the capacity.
TEST_F(WavRead, DataBeyondTheCapacityIsDropped) {
    Tfmt f;
    f.bits = 8;
    {
        Twave w;
        std::string data(WAVE_CAPACITY + 3, '\x80');
        data[WAVE_CAPACITY - 1] = '\x81';  // the last sample kept
        data[WAVE_CAPACITY] = '\xFF';      // the first one dropped
        ASSERT_TRUE(ReadWav(w, Write("long1.wav", Riff(FmtChunk(f) + Chunk("data", data)))));
        ASSERT_EQ(w.Count(), WAVE_CAPACITY);
        // The last kept byte 0x81 converts to 256, which shows that the cut lies exactly at the
        // capacity.
        EXPECT_EQ(w.samples.back(), 256);
        // The duration still describes the whole file: 441 003 bytes + 36 at 44 100 per second.
        EXPECT_EQ(w.duration_ms, 10001);
    }
    {
        // The larger buffer has its own capacity and cuts the same way.
        Twave_plus w;
        const std::string data(WAVE_PLUS_CAPACITY + 2, '\x81');
        ASSERT_TRUE(ReadWav(w, Write("long2.wav", Riff(FmtChunk(f) + Chunk("data", data)))));
        EXPECT_EQ(w.Count(), WAVE_PLUS_CAPACITY);
        EXPECT_EQ(w.samples.back(), 256);
    }
}

TEST(WavBuffer, SilenceAndPauseCountRoundedSamples) {
    Twave w;
    w.samples = {9, 9};
    // Replaces the whole contents and sets the buffer's rate to the one given.
    MakeSilence(w, RATE_GEN1, 50);  // 1096.5 samples: the even 1096
    EXPECT_EQ(w.rate, RATE_GEN1);
    EXPECT_EQ(w.samples, std::vector<int16_t>(1096, 0));

    w.samples = {1, 2, 3};
    // Appended at the buffer's rate; the three old samples stay in front.
    AppendPause(w, 150);  // 3289.5: the even 3290
    ASSERT_EQ(w.Count(), 3u + 3290u);
    EXPECT_EQ(w.samples[2], 3);
    EXPECT_EQ(w.samples.back(), 0);

    // A negative pause adds nothing.
    AppendPause(w, -5);
    EXPECT_EQ(w.Count(), 3u + 3290u);

    // Both stop at the capacity.
    MakeSilence(w, RATE_LOCAL, 20000);
    EXPECT_EQ(w.Count(), WAVE_CAPACITY);
    w.samples.resize(WAVE_CAPACITY - 10);
    // Ten places are left, and the pause fills only those.
    AppendPause(w, 1000);
    EXPECT_EQ(w.Count(), WAVE_CAPACITY);
}
