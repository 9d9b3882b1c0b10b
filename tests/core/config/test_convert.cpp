// The conversion of a first-generation configuration file into a PLUS
// parameter set: every step of the parameter mapping against a table of
// source values and expected words (BCD times, signed levels, the order in
// which later rules overwrite earlier ones, items the file does not carry),
// the signals at the new rate with their descriptors, tone sequences saved
// without samples, and sources that must not cost the destination.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>

#include "test_support.h"
#include "audio/u_descriptor.h"
#include "audio/u_resample.h"
#include "audio/u_sigfile.h"
#include "config/u_convert.h"
#include "config/u_pxg.h"
#include "plus/u_para_set.h"
#include "shell/u_inifile.h"

namespace {

// Words the mapping does not set keep this value of the base image.
constexpr int16_t KEEP = 0x7777;

// One parameter line of the source file: the flag picks how the group number is formed, and at
// most six value bytes are written, the rest as zero.
struct Src {
    bool dsp;
    int slot;
    int item;
    std::vector<int> bytes;
};
// L items are written under group 100 plus the slot and D items under the slot number itself, as
// ParaLines shows.
Src L(int slot, int item, std::vector<int> bytes) { return {false, slot, item, std::move(bytes)}; }
Src D(int slot, int item, std::vector<int> bytes) { return {true, slot, item, std::move(bytes)}; }

// Each item becomes one CR LF line of nine numbers: group, item, the fixed 15, then exactly six
// bytes, each followed by a comma. For example, L(1, 7, {5}) gives "101,7,15,5,0,0,0,0,0," and
// D(1, 3, {0xFB}) gives "1,3,15,251,0,0,0,0,0,".
std::string ParaLines(const std::vector<Src>& items) {
    std::string text;
    for (const Src& s : items) {
        text += std::to_string(s.dsp ? s.slot : 100 + s.slot) + "," + std::to_string(s.item) + ",15,";
        for (size_t i = 0; i < 6; ++i) text += std::to_string(i < s.bytes.size() ? s.bytes[i] : 0) + ",";
        text += "\r\n";
    }
    return text;
}

// An empty item list passes no parameter part at all, not an empty one, so the file carries no
// parameter lines. That is how the tests get a file without a block record.
std::string PxgText(const std::vector<Src>& items, const std::string& fw = "01.25.60", const std::string* tones = nullptr) {
    const std::string params = ParaLines(items);
    Tpxg_trailer t;
    t.program = "4.21.54.0";
    t.fw_main = fw;
    std::string text = AssemblePxg(items.empty() ? nullptr : &params, tones, t);
    // With an empty version, erasing from SW_FW_MAIN= for the length of that bare line and its CR
    // LF drops the whole line, so the file names no main firmware.
    if (fw.empty()) text.erase(text.find("SW_FW_MAIN="), std::string("SW_FW_MAIN=\r\n").size());
    return text;
}

// Both bytes of every word are 0x77, so each word reads as KEEP whatever the byte order. Any word
// the conversion does not touch is recognisable.
Tplus_image Base() {
    Tplus_image image;
    for (size_t i = 0; i < image.size(); i += 2) image[i] = image[i + 1] = 0x77;
    return image;
}

// Blocks count from 1 and indexes from 0 within a block, and words are little-endian. For example,
// block 14, index 1 lies at 13 block sizes plus 2. The cast to int16_t makes 0xFFCE read as -50.
int16_t Word(const std::vector<uint8_t>& image, int block, int index) {
    const size_t at = static_cast<size_t>(block - 1) * PLUS_BLOCK_SIZE + 2 * static_cast<size_t>(index);
    return static_cast<int16_t>(image[at] | (image[at + 1] << 8));
}

struct Convert : ::testing::Test {
    TempHome home;
    ScriptedDialog dialog;
    std::string Path(const std::string& name) const { return home.Home() + "/" + name; }

    // Converts text; the set loaded from the destination.
    bool Run(const std::string& text, Tpara_set& set, std::string* why = nullptr) {
        EXPECT_TRUE(WriteFileAtomic(Path("in.pxg"), text));
        // A fresh base image for every run, so no earlier case can leak into the words a later
        // case checks. A failed conversion returns before the destination is loaded.
        if (!ConvertConfiguration(Path("in.pxg"), Path("out.px710p"), Base(), why)) return false;
        return set.LoadFromFile(Path("out.px710p"));
    }
    std::vector<uint8_t> Image(const std::string& text) {
        Tpara_set set;
        std::string why;
        std::vector<uint8_t> image;
        EXPECT_TRUE(Run(text, set, &why)) << why;
        // The block record is read whole from offset 0. The conversion's reason is printed if the
        // run fails.
        EXPECT_TRUE(set.ReadRecord(PARA_REC_BLOCKS, 0, PLUS_IMAGE_SIZE, image));
        return image;
    }
};

struct Expect {
    int block, index;
    int16_t value;
};

// fw defaults to a firmware version that knows every item; the last cases give an older version or
// none to reach the defaults.
struct MapCase {
    const char* what;
    std::vector<Src> items;
    std::vector<Expect> words;
    std::string fw = "01.25.60";
};

// Cases are named by mapping step, and within a case the items appear in file order, so later ones
// can overwrite earlier ones. KEEP in an expectation means the word must stay unwritten. In the
// worked values, 40 becomes 400 (times ten), and 0xFB is -5 as a signed byte, giving -50. BCD
// bytes 0x22 0x30 read as 2230 and 0x06 0x15 as 615. The two-byte values 0xB8 0x01 and 0x88 0x13
// are 440 and 5000; the 800 between them comes out as 0 because its preceding item is 0.
const std::vector<MapCase>& MapCases() {
    static const std::vector<MapCase> cases = {
        // 1: release signal activation and networking.
        {"1 networked, 35", {L(1, 2, {1}), L(6, 9, {35})}, {{14, 1, 2}, {1, 27, 2}}},
        {"1 networked, 33", {L(1, 2, {1}), L(6, 9, {33})}, {{14, 1, 2}, {1, 27, 1}}},
        {"1 networked, 34", {L(1, 2, {1}), L(6, 9, {34})}, {{1, 27, 0}}},
        {"1 networked, 0 overwrites the 2", {L(1, 2, {1}), L(6, 9, {0}), L(1, 1, {2})}, {{14, 1, 0}, {1, 27, KEEP}}},
        {"1 by input 2", {L(1, 2, {0}), L(1, 1, {2})}, {{14, 1, 3}}},
        {"1 by input 6", {L(1, 2, {0}), L(1, 1, {6})}, {{14, 1, 5}}},
        {"1 by input 4", {L(1, 2, {0}), L(1, 1, {4})}, {{14, 1, 4}}},
        {"1 input 3 has no counterpart", {L(1, 2, {0}), L(1, 1, {3})}, {{14, 1, KEEP}}},
        {"1 without the networking flag in the file", {L(1, 1, {2})}, {{14, 1, KEEP}}},
        {"2", {L(1, 7, {5})}, {{1, 14, 5}}},
        {"3", {L(1, 18, {7})}, {{11, 5, 7}}},
        {"4", {L(1, 19, {4})}, {{14, 7, 3}}},
        {"4 unknown value", {L(1, 19, {3})}, {{14, 7, KEEP}}},
        {"5", {L(2, 1, {1})}, {{14, 8, 1}}},
        {"6", {L(1, 17, {2})}, {{1, 15, 3}}},
        {"7 on, input 0", {L(3, 1, {1}), L(3, 2, {0})}, {{14, 3, 1}, {14, 9, 1}}},
        {"7 on, input 4", {L(3, 1, {1}), L(3, 2, {4})}, {{14, 3, 2}, {14, 9, 0}}},
        {"7 on, input 3", {L(3, 1, {1}), L(3, 2, {3})}, {{14, 3, 1}, {14, 9, 0}}},
        {"7 on, unknown input: both cleared first", {L(3, 1, {1}), L(3, 2, {9})}, {{14, 3, 0}, {14, 9, 0}}},
        {"7 off", {L(3, 1, {0}), L(3, 2, {4})}, {{14, 3, 0}, {14, 9, 0}}},
        {"8", {L(3, 7, {12})}, {{3, 14, 12}}},
        {"9", {L(3, 16, {0})}, {{3, 15, 1}}},
        {"10 off", {L(4, 1, {0}), L(4, 2, {8})}, {{14, 4, 0}}},
        {"10 on", {L(4, 1, {1}), L(4, 2, {8})}, {{14, 4, 3}}},
        {"10 on, unknown input", {L(4, 1, {1}), L(4, 2, {5})}, {{14, 4, KEEP}}},
        {"11", {L(4, 16, {1})}, {{4, 15, 2}}},
        {"12", {L(4, 7, {30})}, {{4, 14, 30}}},
        {"13 on", {L(5, 1, {1}), L(5, 2, {2})}, {{14, 5, 3}}},
        {"13 off", {L(5, 1, {0}), L(5, 2, {2})}, {{14, 5, 0}}},
        {"14 and 20: fixed values", {L(2, 1, {0})}, {{5, 15, 1}, {14, 17, 1}, {14, 18, 0}}},
        {"15", {D(1, 4, {40}), D(1, 5, {70}), D(1, 6, {5}), D(1, 7, {9})},
         {{1, 10, 400}, {1, 11, 700}, {1, 12, 50}, {1, 13, 90}}},
        {"16 signed", {D(1, 3, {0xFB})}, {{1, 16, -50}}},
        {"16 positive", {D(1, 3, {6})}, {{1, 16, 60}}},
        {"17", {D(3, 5, {80}), D(3, 3, {0xF6})}, {{3, 11, 800}, {3, 16, -100}}},
        {"18", {D(4, 6, {3}), D(4, 3, {2}), D(4, 4, {255})}, {{4, 12, 30}, {4, 16, 20}, {4, 10, 2550}}},
        {"19", {D(5, 2, {75})}, {{5, 10, 750}, {5, 11, 750}}},
        // 21: lowering and (de)activation of the four signal blocks.
        {"21 FS lowering by the clock", {L(1, 9, {2}), L(1, 13, {0x22, 0x30, 0x06, 0x15}), L(1, 11, {7})},
         {{1, 17, 4}, {1, 20, 2230}, {1, 21, 615}}},
        {"21 FS lowering off", {L(1, 9, {0}), L(1, 11, {7})}, {{1, 17, 0}, {1, 20, KEEP}}},
        {"21 FS lowering by input 2", {L(1, 9, {1}), L(1, 11, {7}), L(1, 13, {0x22, 0, 0, 0})},
         {{1, 17, 2}, {1, 20, KEEP}}},
        {"21 FS lowering by an unknown input", {L(1, 9, {1}), L(1, 11, {5})}, {{1, 17, KEEP}}},
        {"21 OS lowering by the clock", {L(3, 8, {2}), L(3, 12, {0x19, 0x45, 0x07, 0x00})},
         {{3, 17, 4}, {3, 20, 1945}, {3, 21, 700}}},
        {"21 SS lowering by input 3", {L(4, 9, {3}), L(4, 11, {8})}, {{4, 17, 3}}},
        {"21 QS lowering", {L(5, 7, {0}), L(5, 10, {0}), D(5, 1, {12})}, {{5, 17, 0}, {5, 19, 1}, {5, 18, 120}}},
        {"21 lowering logic", {L(3, 11, {1}), L(1, 12, {0}), D(1, 1, {25})}, {{3, 19, 0}, {1, 19, 1}, {1, 18, 250}}},
        {"21 OS deactivation by the clock", {L(3, 20, {2}), L(3, 21, {0x06, 0x00, 0x22, 0x00}), L(3, 23, {6})},
         {{3, 22, 4}, {3, 25, 600}, {3, 26, 2200}}},
        {"21 SS deactivation by input 2", {L(4, 20, {1}), L(4, 23, {7})}, {{4, 22, 2}, {4, 25, KEEP}}},
        {"21 FS deactivation off", {L(1, 20, {0}), L(1, 23, {7})}, {{1, 22, 0}}},
        {"21 deactivation mode and logic", {L(1, 22, {0}), L(5, 22, {1}), L(5, 24, {3}), L(4, 24, {0})},
         {{1, 23, 1}, {5, 23, 0}, {5, 24, 0}, {4, 24, 1}}},
        {"22", {L(6, 3, {5}), L(6, 7, {2}), L(6, 11, {50})}, {{12, 1, 500}, {12, 6, 200}, {12, 11, 5000}}},
        {"23", {L(6, 4, {1}), L(6, 8, {3}), L(6, 12, {0})}, {{12, 2, 100}, {12, 7, 300}, {12, 12, 0}}},
        {"24", {L(6, 2, {0}), L(6, 6, {1}), L(6, 10, {2})}, {{12, 5, 1}, {12, 10, 0}, {12, 15, 0}}},
        {"25", {L(6, 13, {1})}, {{12, 21, 1}}},
        {"26 inactive", {L(7, 1, {0})}, {{13, 1, 0}}},
        {"26 mode 1", {L(7, 1, {1})}, {{13, 1, 11}}},
        {"26 mode 2 takes item 4", {L(7, 1, {2}), L(7, 4, {7})}, {{13, 1, 7}}},
        {"26 mode 5", {L(7, 1, {5})}, {{13, 1, 12}}},
        {"26 unknown mode", {L(7, 1, {3}), L(7, 4, {7})}, {{13, 1, KEEP}}},
        {"27", {L(7, 2, {4})}, {{13, 2, 2}}},
        {"27 first", {L(7, 2, {1})}, {{13, 2, 0}}},
        {"28", {L(7, 3, {0})}, {{13, 4, 1}}},
        {"29", {L(7, 5, {30})}, {{13, 3, 30}}},
        {"30", {D(6, 3, {1}), D(6, 4, {0xB8, 0x01}), D(6, 5, {0}), D(6, 6, {0x20, 0x03}), D(6, 7, {1}),
                D(6, 8, {0x88, 0x13})},
         {{14, 10, 440}, {14, 11, 0}, {14, 12, 5000}}},
        {"30 switch not in the file", {D(6, 4, {0xB8, 0x01})}, {{14, 10, KEEP}}},
        // Defaults for what the file's firmware did not know yet.
        {"firmware x.x.05: the lowering mode of FS it lacks is a default", {L(6, 9, {35})},
         {{1, 17, 0}, {1, 20, KEEP}}, "01.25.05"},
        {"unknown firmware: a missing networking flag is a default", {L(1, 1, {2})}, {{14, 1, 3}}, ""},
        {"unknown firmware: what the file holds stays", {L(1, 2, {1}), L(6, 9, {35})}, {{14, 1, 2}, {1, 27, 2}}, ""},
    };
    // The table is built once on first call and shared by every test that asks for it.
    return cases;
}

}  // namespace

TEST_F(Convert, EveryMappingStepGivesItsWords) {
    for (const MapCase& c : MapCases()) {
        SCOPED_TRACE(c.what);
        const std::vector<uint8_t> image = Image(PxgText(c.items, c.fw));
        // The size is checked first because Word indexes the image without bounds.
        ASSERT_EQ(image.size(), PLUS_IMAGE_SIZE);
        for (const Expect& e : c.words)
            EXPECT_EQ(Word(image, e.block, e.index), e.value) << "B" << e.block << "/" << e.index;
    }
}

// The rule table must be sorted by step, since a later step may overwrite a word of an earlier
// one. Every target must lie in blocks 1 to 14 and indexes 1 to 27.
TEST_F(Convert, TheRulesRunStepByStepAndCoverEveryStep) {
    std::set<int> steps;
    int last = 0;
    for (const Tconv_rule& r : ConversionRules()) {
        EXPECT_GE(r.step, last) << "a rule out of order";
        last = r.step;
        steps.insert(r.step);
        EXPECT_TRUE(r.block >= 1 && r.block <= 14 && r.index >= 1 && r.index <= 27) << r.block << "/" << r.index;
    }
    // Thirty distinct integer steps with the smallest 1 and the largest 30 means each step from 1
    // to 30 has at least one rule.
    EXPECT_EQ(steps.size(), 30u);
    EXPECT_EQ(*steps.begin(), 1);
    EXPECT_EQ(*steps.rbegin(), 30);
}

// With one mapped item in the file, every word of every block that no rule names must still hold
// the base value. ASSERT stops at the first stray word instead of reporting hundreds.
TEST_F(Convert, WhatTheMappingDoesNotSetKeepsTheBaseImage) {
    const std::vector<uint8_t> image = Image(PxgText({L(1, 7, {5})}));
    for (int b = 1; b <= PLUS_BLOCKS; ++b)
        for (int k = 1; k <= PLUS_WORDS; ++k) {
            const bool mapped = std::any_of(ConversionRules().begin(), ConversionRules().end(),
                                            [&](const Tconv_rule& r) { return r.block == b && r.index == k; });
            if (!mapped) {
                ASSERT_EQ(Word(image, b, k), KEEP) << b << "/" << k;
            }
        }
    // Index 0 of a block lies outside every rule, yet blocks 1, 14 and 16 get fixed values there,
    // while block 17 keeps the base.
    EXPECT_EQ(Word(image, 1, 0), 56) << "standard lengths";
    EXPECT_EQ(Word(image, 14, 0), 36);
    EXPECT_EQ(Word(image, 16, 0), 0);
    EXPECT_EQ(Word(image, 17, 0), KEEP);
}

// ---- signals

namespace {

// A present wave signal whose sample count matches its data, as the writer would store it.
Tsignal Wave(int slot, const std::string& name, std::vector<int16_t> wave, uint16_t pause, uint8_t gain) {
    Tsignal s(static_cast<uint8_t>(slot));
    s.seq.present = 1;
    s.seq.name = name;
    s.seq.typ = TYP_WAVE;
    s.seq.samples = static_cast<uint32_t>(wave.size());
    s.seq.pause = pause;
    s.seq.gain = gain;
    s.wave = std::move(wave);
    return s;
}

// The signal part text exactly as the writer produces it for these slots.
std::string SeqOf(Taudio_data& audio) {
    Tcontainer c;
    EXPECT_TRUE(BuildSeqContainer(audio, c));
    return c.Text();
}

// The text without section name and all its lines up to the next section.
std::string WithoutSection(const std::string& text, const std::string& name) {
    const size_t at = text.find("[" + name + "]\r\n");
    // If the section is missing, the text comes back unchanged.
    if (at == std::string::npos) return text;
    const size_t next = text.find("\r\n[", at + 1);
    // The cut runs from the section header up to the CR LF before the next "[", so the following
    // section starts right where the removed one began.
    return text.substr(0, at) + text.substr(next + 2);
}

}  // namespace

// Slots 1 and 3 fill descriptors 0 and 1, with none for the empty slots. Type is slot plus one and
// id is ten times the slot plus nine. 21930 samples become 23438. 1000 samples become 1069. A 250
// ms pause becomes 5859, cut down from 5859.5. Gain 0 gives -200 and gain 20 gives 0, ten per
// step. The name keeps 20 bytes, and the 'e' at byte 19 shows the ü takes a single byte there.
TEST_F(Convert, SignalsBecomeDescriptorsAndSamplesAtTheNewRate) {
    Taudio_data audio;
    audio.slot[1] = Wave(1, "Freigabe Grün Blinken lang", std::vector<int16_t>(21930, 1000), 250, 0);
    audio.slot[3] = Wave(3, "Sondersignal", std::vector<int16_t>(1000, -700), 1000, 20);
    const std::string seq = SeqOf(audio);
    Tpara_set set;
    std::string why;
    ASSERT_TRUE(Run(PxgText({L(1, 7, {5})}, "01.25.60", &seq), set, &why)) << why;
    std::vector<uint8_t> raw;
    ASSERT_TRUE(set.ReadRecord(PARA_REC_SEQ_TABLE, 0, PARA_SEQ_TABLE_BYTES, raw));
    Tdesc2 d[DESC2_COUNT];
    // Each descriptor is its own DESC2_SIZE slice of the table, in order.
    for (size_t i = 0; i < DESC2_COUNT; ++i) std::copy_n(raw.begin() + static_cast<long>(i * DESC2_SIZE), DESC2_SIZE, d[i].begin());
    const Tdesc2_fields f0 = DecodeDesc2(d[0]), f1 = DecodeDesc2(d[1]);
    EXPECT_EQ(f0.type, 2);
    EXPECT_EQ(f0.id, 19);
    EXPECT_EQ(f0.active, 1);
    EXPECT_EQ(f0.samples, 23438u) << "21930 samples at 21930 per second are one second";
    EXPECT_EQ(f0.pause, 5859u) << "250 ms truncated";
    EXPECT_EQ(f0.gain, -200);
    EXPECT_EQ(f0.name, "Freigabe Grün Blinke") << "20 bytes of the name";
    EXPECT_EQ(d[0][DESC2_NAME + 19], static_cast<uint8_t>('e'));
    EXPECT_EQ(f1.type, 4);
    EXPECT_EQ(f1.id, 39);
    EXPECT_EQ(f1.samples, 1069u);
    EXPECT_EQ(f1.pause, 23438u);
    EXPECT_EQ(f1.gain, 0);
    // Descriptors past the signals present must be entirely zero.
    for (size_t i = 2; i < DESC2_COUNT; ++i) EXPECT_EQ(d[i], Tdesc2{}) << i;
    std::vector<int16_t> samples;
    ASSERT_TRUE(set.ReadSamples(19, samples));
    ASSERT_EQ(samples.size(), 23438u);
    // A constant input must stay the same constant after the rate change, at the start and near
    // the end.
    EXPECT_EQ(samples[0], 1000);
    EXPECT_EQ(samples[23000], 1000);
    ASSERT_TRUE(set.ReadSamples(39, samples));
    ASSERT_EQ(samples.size(), 1069u);
    EXPECT_EQ(samples[500], -700);
    EXPECT_TRUE(set.FindRecord(PARA_REC_BLOCKS, 0)) << "parameters and signals";
}

// The container claims 5000 samples but carries 2000 bytes, that is 1000 samples. Only those are
// converted, giving 1069 at the new rate, read back under id 9 for slot 0.
TEST_F(Convert, SampleCountsAreBoundedByTheWaveData) {
    // An older writer: the count claims more than the file carries.
    Tcontainer c;
    c.AddString("Name0", "Freigabe");
    c.AddLong("Samples0", 5000);
    c.AddByte("Typ0", TYP_WAVE);
    const std::vector<uint8_t> bytes(2000, 0x10);
    c.AddBytes("Wave0", 0, bytes.data(), bytes.size());
    const std::string seq = c.Text();
    Tpara_set set;
    std::string why;
    ASSERT_TRUE(Run(PxgText({}, "01.25.60", &seq), set, &why)) << why;
    std::vector<int16_t> samples;
    ASSERT_TRUE(set.ReadSamples(9, samples));
    EXPECT_EQ(samples.size(), 1069u) << "1000 samples of data, not 5000";
    // A source with a signal part but no parameter lines writes only the signal record.
    EXPECT_FALSE(set.FindRecord(PARA_REC_BLOCKS, 0)) << "a file without parameters gives no parameter record";
}

// 2193 samples are 100 ms at 21930 per second, and 2344 is the same time at the new rate. The same
// text with and without its Wave0 section must convert to identical samples, so the samples are
// rebuilt from the tone description that Matrix0 and the rest still carry.
TEST_F(Convert, AToneSequenceWithoutItsSamplesIsSynthesized) {
    Taudio_data audio;
    Tsignal& s = audio.slot[0];
    s.seq.present = 1;
    s.seq.name = "Ton";
    s.seq.typ = TYP_TONE;
    s.seq.samples = 2193;  // 100 ms
    s.seq.matrix[0] = s.seq.matrix[1] = 1;
    s.seq.amplitude[0] = 50;
    s.seq.frequency[0] = 440;
    s.seq.gain = 25;
    const std::string withWave = SeqOf(audio);
    const std::string withoutWave = WithoutSection(withWave, "Wave0");
    // The guards prove the wave section really went and the tone description stayed, or the
    // comparison below would prove nothing.
    ASSERT_EQ(withoutWave.find("[Wave0]"), std::string::npos);
    ASSERT_NE(withoutWave.find("[Matrix0]"), std::string::npos);

    std::vector<int16_t> expected, got;
    Tpara_set set;
    ASSERT_TRUE(Run(PxgText({}, "01.25.60", &withWave), set));
    ASSERT_TRUE(set.ReadSamples(9, expected));
    ASSERT_TRUE(Run(PxgText({}, "01.25.60", &withoutWave), set));
    ASSERT_TRUE(set.ReadSamples(9, got));
    EXPECT_EQ(got.size(), 2344u);
    EXPECT_EQ(got, expected) << "the same samples as a file that carried them";
    // A sine of amplitude 50 must reach above 8000, so an all-zero result cannot pass as equal.
    EXPECT_TRUE(std::any_of(got.begin(), got.end(), [](int16_t v) { return v > 8000; })) << "a tone, not silence";
}

// Each part the source carries gives its record and each part it lacks gives none. A signal part
// holding only the end line still writes a table, all zeros.
TEST_F(Convert, APartTheFileDoesNotCarryGivesNoRecord) {
    Tpara_set set;
    ASSERT_TRUE(Run(PxgText({L(1, 7, {5})}), set));
    EXPECT_TRUE(set.FindRecord(PARA_REC_BLOCKS, 0));
    EXPECT_FALSE(set.FindRecord(PARA_REC_SEQ_TABLE, 0)) << "no signal part: the unit's signals stay";
    const std::string empty = "[END]\r\n";
    ASSERT_TRUE(Run(PxgText({}, "01.25.60", &empty), set));
    EXPECT_FALSE(set.FindRecord(PARA_REC_BLOCKS, 0));
    std::vector<uint8_t> raw;
    ASSERT_TRUE(set.ReadRecord(PARA_REC_SEQ_TABLE, 0, PARA_SEQ_TABLE_BYTES, raw)) << "an empty signal part: an empty table";
    EXPECT_TRUE(std::all_of(raw.begin(), raw.end(), [](uint8_t b) { return b == 0; }));
    EXPECT_TRUE(set.Trailer().valid);
}

// Before each bad source the destination holds a known text. The conversion must fail with a
// reason and leave that text byte for byte. The binary case is a parameter set, not a
// configuration file.
TEST_F(Convert, ASourceThatIsNoConfigurationFileLeavesTheDestination) {
    const std::string out = Path("out.px710p");
    struct Case {
        const char* what;
        std::string text;
    } const cases[] = {
        {"garbage", "kein Inhalt\r\n"},
        {"empty", ""},
        {"damaged signal part", "###SEQUENCE###\r\n[Name0]\r\n3\r\nTon\r\n"},
        {"a parameter set", std::string("\x05\x00\x00\x09\x00\x00\x00\x01\x04\x00\x15\x00\x36\x00\x00\x00", 16)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(WriteFileAtomic(out, "previous set"));
        ASSERT_TRUE(WriteFileAtomic(Path("in.pxg"), c.text));
        std::string why;
        EXPECT_FALSE(ConvertConfiguration(Path("in.pxg"), out, Base(), &why));
        EXPECT_FALSE(why.empty());
        std::string kept;
        ASSERT_TRUE(ReadWholeFile(out, kept));
        EXPECT_EQ(kept, "previous set");
    }
    EXPECT_FALSE(ConvertConfiguration(Path("missing.pxg"), out, Base()));
    // The source named as the destination is not removed.
    const std::string text = PxgText({L(1, 7, {5})});
    ASSERT_TRUE(WriteFileAtomic(Path("in.pxg"), text));
    // Naming the source as the destination is refused, and the source must still hold its text.
    EXPECT_FALSE(ConvertConfiguration(Path("in.pxg"), Path("in.pxg"), Base()));
    std::string kept;
    ASSERT_TRUE(ReadWholeFile(Path("in.pxg"), kept));
    EXPECT_EQ(kept, text);
}

TEST_F(Convert, AnUnwritableDestinationIsAFailure) {
    ASSERT_TRUE(WriteFileAtomic(Path("in.pxg"), PxgText({L(1, 7, {5})})));
    std::string why;
    // The missing parent folder makes the write fail, and a reason is required.
    EXPECT_FALSE(ConvertConfiguration(Path("in.pxg"), Path("no/such/folder/out.px710p"), Base(), &why));
    EXPECT_FALSE(why.empty());
    // A destination that cannot be removed (a folder with content) is not written either.
    std::filesystem::create_directories(Path("busy.px710p/inside"));
    // A folder with content at the destination path cannot be replaced, so the conversion must
    // fail.
    EXPECT_FALSE(ConvertConfiguration(Path("in.pxg"), Path("busy.px710p"), Base(), &why));
}
