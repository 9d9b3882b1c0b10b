// The configuration file of the first generation: assembled from its parts
// and taken apart again, files made by hand (LF lines, missing parts), the
// firmware version text, input that is no configuration file, and the
// writer that passes its parts through the part files.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "test_support.h"
#include "audio/u_sigfile.h"
#include "config/u_convert.h"
#include "config/u_pxg.h"
#include "params/u_px710.h"
#include "plus/u_para_set.h"
#include "shell/u_inifile.h"
#include "shell/u_misc.h"

namespace {

// Two parameter lines in the nine-number form, one of group 1 and one of group 101, each ending in
// CR LF.
const std::string kParams = "1,5,15,40,0,0,0,0,0,\r\n101,3,15,2,0,0,0,0,0,\r\n";

// A five-signal text as the writer makes it: one wave signal in slot 2.
std::string SeqText(const std::string& name = "Orientierung Ä") {
    Taudio_data audio;
    Tsignal& s = audio.slot[2];
    s.seq.present = 1;
    s.seq.name = name;
    s.seq.typ = TYP_WAVE;
    s.seq.samples = 25;
    s.seq.pause = 250;
    s.seq.gain = 22;
    // The values run from -12000 to 12000 in steps of 1000, so sample 24 is 12000.
    for (int i = 0; i < 25; ++i) s.wave.push_back(static_cast<int16_t>(i * 1000 - 12000));
    Tcontainer c;
    EXPECT_TRUE(BuildSeqContainer(audio, c));
    return c.Text();
}

// The firmware texts end in CR, which the assembler must drop; kTrailerLines holds them without
// it.
Tpxg_trailer Trailer() {
    Tpxg_trailer t;
    t.program = "4.21.54.0";
    t.fw_main = "01.25.31\r";
    t.fw_co = "01.10.02\r";
    t.dsp = 7;
    t.hw_io = "1.0.2";
    t.hw_psu = "1.0.0";
    t.hw_dsp = "1.1.0";
    t.hw_mb = "1.0.3";
    t.hw_s = "1.0.0";
    return t;
}

// The trailer lines expected after the end line, in this order, without line endings.
const std::vector<std::string> kTrailerLines = {"SW_PTC=4.21.54.0", "SW_FW_MAIN=01.25.31", "SW_FW_CO=01.10.02",
                                                "SW_DSP=7",         "HW_IO=1.0.2",         "HW_PSU=1.0.0",
                                                "HW_DSP=1.1.0",     "HW_MB=1.0.3",         "HW_S=1.0.0"};

// Removing every CR turns a CR LF file into the LF form hand-made files use.
std::string Lf(std::string text) {
    std::string out;
    for (char c : text)
        if (c != '\r') out += c;
    return out;
}

// A line counts whether it ends in LF or CR LF, so the count works on both forms.
int CountLines(const std::string& text, const std::string& line) {
    int n = 0;
    for (std::string l : SplitText(text, '\n', false, false)) {
        if (!l.empty() && l.back() == '\r') l.pop_back();
        n += l == line;
    }
    return n;
}

}  // namespace

// Each combination of parts present or absent is assembled and split again, in the CR LF form and
// in the LF form. Both must give back the same parts, trailer and version.
TEST(Pxg, AssembledPartsComeBackWhenSplit) {
    const std::string seq = SeqText();
    struct Case {
        const char* name;
        const std::string* params;
        const std::string* tones;
        const char* begins;
    } const cases[] = {
        {"all", &kParams, &seq, "1,5,15,40,0,0,0,0,0,\r\n101,3,15,2,0,0,0,0,0,\r\n###SEQUENCE###\r\n[Name2]\r\n"},
        {"parameters only", &kParams, nullptr, "1,5,15,40,0,0,0,0,0,\r\n101,3,15,2,0,0,0,0,0,\r\n[END]\r\nSW_PTC="},
        {"tones only", nullptr, &seq, "###SEQUENCE###\r\n[Name2]\r\n"},
        {"parameters without a valid item", nullptr, nullptr, "[END]\r\nSW_PTC=4.21.54.0\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string text = AssemblePxg(c.params, c.tones, Trailer());
        // rfind with position 0 only matches at the start, so this is a starts-with test.
        EXPECT_EQ(text.rfind(c.begins, 0), 0u) << text.substr(0, 200);
        EXPECT_EQ(CountLines(text, "[END]"), 1) << "one end line, before the trailer";
        // The assembler may not leave an empty line between the parts.
        EXPECT_EQ(text.find("\n\n"), std::string::npos);
        for (size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '\n') {
                ASSERT_TRUE(i > 0 && text[i - 1] == '\r') << "every line ends with CR LF";
            }
        }
        std::string tail;
        for (const std::string& l : kTrailerLines) tail += l + "\r\n";
        // The file must end with the one end line followed directly by the trailer.
        EXPECT_TRUE(text.ends_with("[END]\r\n" + tail)) << "the CR of the firmware texts is dropped";

        for (const std::string& form : {text, Lf(text)}) {
            Tpxg p;
            std::string why;
            ASSERT_TRUE(SplitPxg(form, p, &why)) << why;
            // The parameter part comes back with CR LF endings even from the LF form.
            EXPECT_EQ(p.params, c.params ? *c.params : "");
            EXPECT_EQ(p.HasParams(), c.params != nullptr);
            EXPECT_EQ(p.has_tones, c.tones != nullptr);
            EXPECT_EQ(p.tones, c.tones ? *c.tones : "");
            EXPECT_EQ(p.trailer, kTrailerLines);
            // The version text is given without the CR the trailer field carried.
            EXPECT_EQ(p.fw_version, "01.25.31");
        }
    }
}

TEST(Pxg, TheSignalPartReadsBackIntoTheSlots) {
    Tpxg p;
    const std::string seq = SeqText();
    // The round trip goes through the LF form to show the signal part still parses after the CR
    // are gone.
    ASSERT_TRUE(SplitPxg(Lf(AssemblePxg(nullptr, &seq, Trailer())), p));
    Tcontainer c;
    ASSERT_TRUE(c.Parse(p.tones));
    Taudio_data audio;
    ApplySeqContainer(c, audio);
    const Tsignal& s = audio.slot[2];
    EXPECT_TRUE(s.Present());
    EXPECT_EQ(s.seq.name, "Orientierung Ä") << "Windows-1252 in the file, UTF-8 here";
    EXPECT_EQ(s.seq.pause, 250);
    ASSERT_EQ(s.wave.size(), 25u);
    // The last sample survives the round trip with its sign and value, 24 * 1000 - 12000.
    EXPECT_EQ(s.wave[24], 12000);
    EXPECT_FALSE(audio.slot[0].Present());
}

// The version is the first word after SW_FW_MAIN=, and the last such line counts. Without that
// line the version is "-1", and "?" is kept as it is.
TEST(Pxg, FirmwareVersionTextFromTheMainFirmwareLine) {
    struct Case {
        std::string trailer;
        std::string version;
    } const cases[] = {
        {"SW_FW_MAIN=01.25.31\n", "01.25.31"},
        {"SW_FW_MAIN=01.25.31 extra\n", "01.25.31"},
        {"SW_FW_MAIN=?\n", "?"},
        {"SW_PTC=4.21.54.0\n", "-1"},
        {"SW_FW_MAIN=01.09.05\nSW_FW_MAIN=01.25.40\n", "01.25.40"},
        {"", "-1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.trailer);
        Tpxg p;
        // A minimal valid body precedes each trailer, so only the version line differs between
        // cases.
        ASSERT_TRUE(SplitPxg("1,5,15,40,0,0,0,0,0,\n[END]\n" + c.trailer, p));
        EXPECT_EQ(p.fw_version, c.version);
    }
}

// LF lines are accepted and blank lines dropped. The parameter part comes back in CR LF. A line
// after the signal mark counts as signals, and an empty signal part still counts as present.
TEST(Pxg, HandMadeFilesWithLfLinesAndMissingParts) {
    struct Case {
        const char* name;
        std::string text;
        std::string params;
        bool tones;
    } const cases[] = {
        {"parameters only", "1,5,15,40,0,0,0,0,0,\n\n101,3,15,2,0,0,0,0,0,\n[END]\nSW_FW_MAIN=01.25.31\n",
         "1,5,15,40,0,0,0,0,0,\r\n101,3,15,2,0,0,0,0,0,\r\n", false},
        {"tones only", "###SEQUENCE###\n[Name0]\n3\nTon\n[END]\nSW_FW_MAIN=01.25.31\n", "", true},
        {"no trailer", "101,3,15,2,0,0,0,0,0,\n[END]\n", "101,3,15,2,0,0,0,0,0,\r\n", false},
        {"a parameter line after the mark belongs to the signals",
         "###SEQUENCE###\n1,5,15,40,0,0,0,0,0,\n[END]\n", "", true},
        {"an empty signal part", "###SEQUENCE###\r\n[END]\r\nSW_DSP=7\r\n", "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Tpxg p;
        std::string why;
        ASSERT_TRUE(SplitPxg(c.text, p, &why)) << why;
        EXPECT_EQ(p.params, c.params);
        EXPECT_EQ(p.has_tones, c.tones);
    }
}

// Each bad input must fail with a reason and leave the target as it was, so p.params is preset.
// The binary case is a real second-generation set with one block record.
TEST(Pxg, InputThatIsNoConfigurationFileIsRefusedAndChangesNothing) {
    Tpara_set set;
    ASSERT_TRUE(set.BeginRecord(PARA_REC_BLOCKS, 0));
    const std::vector<uint8_t> image(5100, 1);
    ASSERT_TRUE(set.WriteData(image));
    const std::vector<uint8_t> bytes = set.ToBytes(false);
    struct Case {
        const char* name;
        std::string text;
    } const cases[] = {
        {"empty", ""},
        {"garbage", "Das ist keine Konfiguration.\r\n"},
        {"a parameter set of the second generation", std::string(bytes.begin(), bytes.end())},
        {"a parameter file without end line", "1,5,15,40,0,0,0,0,0,\r\n"},
        {"a signal part without end line", "###SEQUENCE###\r\n[Name0]\r\n3\r\nTon\r\n"},
        {"a signal part with a foreign section", "###SEQUENCE###\r\n[Fremd]\r\n0\r\n1\r\n[END]\r\n"},
        {"a line after the end line that is no version line", "[END]\r\nSW_DSP=7\r\nnoch etwas\r\n"},
        {"a line of too few numbers", "1,5,15,40,\r\n[END]\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Tpxg p;
        p.params = "kept";
        std::string why;
        EXPECT_FALSE(SplitPxg(c.text, p, &why));
        EXPECT_FALSE(why.empty());
        EXPECT_EQ(p.params, "kept");
    }
    TempHome home;
    Tpxg p;
    std::string why;
    EXPECT_FALSE(ReadPxgFile(home.Home() + "/missing.pxg", p, &why));
    // A missing file fails, with a reason that names it as missing.
    EXPECT_NE(why.find("no such file"), std::string::npos) << why;
}

// Part files with earlier contents are rewritten from a file with parameters only. The parameter
// file must hold just the new lines and the signal file must end up empty, not keep the earlier
// signals.
TEST(Pxg, PartFilesAreReplacedWholeSoNoEarlierPartRemains) {
    TempHome home;
    const std::string para = home.Home() + "/TEMP_PARA.px", seq = home.Home() + "/TEMP_SEQ.seq";
    ASSERT_TRUE(WriteFileAtomic(para, "99,1,15,1,0,0,0,0,0,\r\n"));
    ASSERT_TRUE(WriteFileAtomic(seq, SeqText("Fremdes Gerät")));
    Tpxg p;
    ASSERT_TRUE(SplitPxg("1,5,15,40,0,0,0,0,0,\n[END]\n", p));
    ASSERT_TRUE(WritePxgParts(p, para, seq));
    std::string text;
    ASSERT_TRUE(ReadWholeFile(para, text));
    EXPECT_EQ(text, "1,5,15,40,0,0,0,0,0,\r\n");
    ASSERT_TRUE(ReadWholeFile(seq, text));
    EXPECT_EQ(text, "") << "a file without signal part leaves the signal part file empty";

    // With the rename step made to fail, the write must fail with a reason naming the parameter
    // part file.
    TwriteFault fault(TwriteStep::Rename);
    std::string why;
    EXPECT_FALSE(WritePxgParts(p, para, seq, &why));
    EXPECT_NE(why.find("TEMP_PARA.px"), std::string::npos) << why;
}

struct PxgSave : ::testing::Test {
    TempHome home;
    ScriptedDialog dialog;
    Tpx710 px;
    Taudio_data audio;
    std::string Folder() const { return home.DataFolder(); }
    std::string Target() const { return home.Home() + "/set.pxg"; }
    std::string Read(const std::string& path) const {
        std::string t;
        EXPECT_TRUE(ReadWholeFile(path, t));
        return t;
    }
    // SetUp puts item 5 with value 40 in group 1 and item 3 with value 2 in group 101, plus a
    // three-sample signal in slot 0.
    void SetUp() override {
        Tvalue v{};
        v[0] = 40;
        px.dsp.para.insert_para(px.dsp.para.FindGroup(1), 5, v, 15);
        v[0] = 2;
        px.lic.para.insert_para(px.lic.para.FindGroup(101), 3, v, 15);
        Tsignal& s = audio.slot[0];
        s.seq.present = 1;
        s.seq.name = "Freigabe";
        s.seq.samples = 3;
        s.wave = {1, -2, 3};
    }
};

// The saved file must equal the assembly of the part files the writer left in the folder. A save
// without audio leaves the signal part file empty and out of the file.
TEST_F(PxgSave, TheFileIsTheWritersPartsWithTheTrailer) {
    ASSERT_TRUE(SavePxgFile(Target(), &px, &audio, Trailer(), Folder()));
    const std::string file = Read(Target());
    const std::string para = Read(Folder() + "TEMP_PARA.px"), seq = Read(Folder() + "TEMP_SEQ.seq");
    EXPECT_NE(para.find("1,5,15,40,0,0,0,0,0,\r\n"), std::string::npos);
    EXPECT_EQ(file, AssemblePxg(&para, &seq, Trailer()));

    ASSERT_TRUE(SavePxgFile(Target(), &px, nullptr, Trailer(), Folder()));
    EXPECT_EQ(Read(Target()), AssemblePxg(&para, nullptr, Trailer()));
    EXPECT_EQ(Read(Folder() + "TEMP_SEQ.seq"), "") << "the part not included is emptied";
}

// Saved again from the same data (as "Auslesen" of an unchanged unit), and
// converted again from the same file: the destination is left as it is.
TEST_F(PxgSave, TheSameSetUpSavedOrConvertedAgainLeavesTheFileAlone) {
    // This moves a file's time back an hour and returns the new time. An unchanged time after
    // saving or converting again shows the file was not rewritten.
    auto age = [](const std::string& path) {
        const auto t = std::filesystem::last_write_time(path) - std::chrono::hours(1);
        std::filesystem::last_write_time(path, t);
        return t;
    };
    ASSERT_TRUE(SavePxgFile(Target(), &px, &audio, Trailer(), Folder()));
    const std::string first = Read(Target());
    const auto aged = age(Target());
    ASSERT_TRUE(SavePxgFile(Target(), &px, &audio, Trailer(), Folder()));
    EXPECT_EQ(std::filesystem::last_write_time(Target()), aged);
    EXPECT_EQ(Read(Target()), first);

    const std::string out = home.Home() + "/set.px710p";
    // An all-zero base image suffices here, since only the sameness of two runs is checked.
    const Tplus_image base{};
    std::string why;
    ASSERT_TRUE(ConvertConfiguration(Target(), out, base, &why)) << why;
    const std::string converted = Read(out);
    const auto convertedAge = age(out);
    ASSERT_TRUE(ConvertConfiguration(Target(), out, base, &why)) << why;
    EXPECT_EQ(std::filesystem::last_write_time(out), convertedAge);
    EXPECT_EQ(Read(out), converted);

    // A change is saved.
    px.dsp.para.Item(px.dsp.para.FindGroup(1), 5)->value[0] = 41;
    ASSERT_TRUE(SavePxgFile(Target(), &px, &audio, Trailer(), Folder()));
    EXPECT_NE(Read(Target()), first);
    EXPECT_NE(std::filesystem::last_write_time(Target()), aged);
}

// The target holds "previous", and the folder holds another unit's signal part. A failing signal
// writer must leave the target untouched and empty that stale part.
TEST_F(PxgSave, AFailedPartOrWriteLeavesTheTargetAndNoStalePart) {
    ASSERT_TRUE(WriteFileAtomic(Target(), "previous"));
    MakeFolders(Folder());
    ASSERT_TRUE(WriteFileAtomic(Folder() + "TEMP_SEQ.seq", SeqText("Anderes Gerät")));
    // A tone sequence without any voice gives no samples: its writer fails.
    Tsignal& s = audio.slot[1];
    s.seq.present = 1;
    s.seq.typ = TYP_TONE;
    s.seq.samples = 100;
    std::string why;
    EXPECT_FALSE(SavePxgFile(Target(), &px, &audio, Trailer(), Folder(), &why));
    EXPECT_NE(why.find("signal part"), std::string::npos) << why;
    EXPECT_EQ(Read(Target()), "previous");
    EXPECT_EQ(Read(Folder() + "TEMP_SEQ.seq"), "") << "the other unit's part is gone";

    // With the bad signal gone, a failure at the sync step must still leave the target as it was.
    s.seq.present = 0;
    TwriteFault fault(TwriteStep::Sync);
    EXPECT_FALSE(SavePxgFile(Target(), &px, &audio, Trailer(), Folder(), &why));
    EXPECT_EQ(Read(Target()), "previous");
}
