// The delivered default parameter set of the second generation: a whole image
// at the unit's lengths whose every edited value is one of its options, with
// the release and orientation signals; and the three ways the program takes
// it in (start-up blocks, offline parameters, offline signals), each refusing
// a missing or faulty file with its message and without changing anything.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>

#include "../shell/scoped_env.h"
#include "audio/u_default_signals.h"
#include "audio/u_descriptor.h"
#include "audio/u_seq.h"
#include "params/u_px710.h"
#include "plus/u_px710_plus.h"
#include "shell/u_misc.h"
#include "test_support.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

const std::string DELIVERED = PT_FIXTURES_DIR "/../../data/default_para.px710p";
const std::string MESSAGE = "Default-PX710P-Datei nicht gefunden oder fehlerhaft";

Bytes ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const std::string& path, const Bytes& b) {
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

// A parameter-set file with records of the given types and data sizes (and
// the trailer), each data byte a pattern.
Bytes SetFile(const std::vector<std::pair<uint8_t, size_t>>& records) {
    Tpara_set s;
    for (const auto& [type, size] : records) {
        Bytes data(size);
        for (size_t i = 0; i < size; ++i) data[i] = static_cast<uint8_t>(i * 7 + type);
        EXPECT_TRUE(s.BeginRecord(type, 0) && s.WriteData(data));
    }
    return s.ToBytes(false);
}

// The word (block, index) of a 5100-byte image.
uint16_t Word(const Bytes& image, int block, int index) {
    const size_t at = static_cast<size_t>(block - 1) * PLUS_BLOCK_SIZE + 2 * static_cast<size_t>(index);
    return static_cast<uint16_t>(image[at] | image[at + 1] << 8);
}

// The delivered file as the container reads it.
struct DeliveredSet : ::testing::Test {
    // The device objects some tests build read and write the settings of this home.
    TempHome home;
    Tpara_set set;
    Bytes image;
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(set.LoadFromFile(DELIVERED, &error)) << error;
        ASSERT_TRUE(set.ReadRecord(PARA_REC_BLOCKS, 0, PLUS_IMAGE_SIZE, image));
    }
};

}  // namespace

TEST(DefaultSetPath, TheBuildTreeFindsTheDeliveredFile) {
    const char* old = std::getenv("PTCONSOLE_DATA_DIR");
    const std::string saved = old ? old : "";
    unsetenv("PTCONSOLE_DATA_DIR");
    const std::string path = Tpx710_plus::DefaultSetPath();
    if (old) setenv("PTCONSOLE_DATA_DIR", saved.c_str(), 1);
    std::error_code ec;
    EXPECT_TRUE(fs::equivalent(path, DELIVERED, ec)) << path << ": " << ec.message();

    ScopedEnv data("PTCONSOLE_DATA_DIR", "/opt/units");
    EXPECT_EQ(Tpx710_plus::DefaultSetPath(), "/opt/units/default_para.px710p");
    TempHome home;
    EXPECT_EQ(Tpx710_plus::TempSetPath(), home.DataFolder() + "temp.px710p");
}

TEST_F(DeliveredSet, IsAParameterSetOfThisReleaseWithoutVoltageEditing) {
    EXPECT_TRUE(set.Validate());
    // Parameters first, as every saved set has them.
    ASSERT_FALSE(set.Stream().empty());
    EXPECT_EQ(set.Stream()[0], PARA_REC_BLOCKS);
    EXPECT_EQ(set.Trailer(), (Tpara_trailer{true, 4, 21, 54, 0}));
}

TEST_F(DeliveredSet, BlocksHaveTheStandardLengths) {
    Tpx710 px;
    Tpx710_plus plus{px.proto};
    std::copy(image.begin(), image.end(), plus.para.Blocks.begin());
    plus.para.SetStandardLengths();
    EXPECT_TRUE(std::equal(image.begin(), image.end(), plus.para.Blocks.begin()))
        << "the delivered lengths are not the ones every write and save sets";
    for (int b = 1; b <= PLUS_BLOCKS; ++b) {
        const int words = plus.para.Length(b) / 2;
        for (int i = words + 1; i <= PLUS_WORDS; ++i)
            EXPECT_EQ(Word(image, b, i), 0) << "block " << b << " word " << i << " lies past the block's length";
    }
}

TEST_F(DeliveredSet, EveryEditedValueIsOneOfItsOptions) {
    for (const Tplus_param& p : PlusCatalogue()) {
        const uint16_t w = Word(image, p.block, p.index);
        const auto v = static_cast<int16_t>(w);
        const std::string at = "block " + std::to_string(p.block) + " word " + std::to_string(p.index) + " (" +
                               p.meaning + ") = " + std::to_string(v);
        int hour = 0, minute = 0;
        switch (p.kind) {
        case Tplus_kind::Option:
            if (p.list == Tplus_list::Speaker) {
                EXPECT_LE(w, SPEAKER_CROSSING_SWITCHED) << at;
            } else {
                EXPECT_EQ(OptionValue(p.list, OptionPosition(p.list, v)), v) << at;
            }
            break;
        case Tplus_kind::Clock: EXPECT_TRUE(ClockOfWord(v, hour, minute)) << at; break;
        case Tplus_kind::Flag: EXPECT_EQ(w, 0) << at << ": settled per unit, never by the delivered set"; break;
        case Tplus_kind::Voltage1: EXPECT_LT(w, VOLTAGE_RANGES) << at; break;
        case Tplus_kind::Voltages:
            if (w != 0) {
                EXPECT_TRUE(w & VOLTAGE_PACKED) << at;
                for (int k = 0; k < VOLTAGE_INPUTS - 1; ++k) EXPECT_LT((w >> (3 * k)) & 7u, VOLTAGE_RANGES) << at;
            }
            break;
        }
    }
}

// What the configuration window would object to, or correct, in the set.
TEST_F(DeliveredSet, PassesTheRulesOfTheConfigurationWindow) {
    Tpx710 px;
    Tpx710_plus plus{px.proto};
    Tpara_plus& para = plus.para;
    std::copy(image.begin(), image.end(), para.Blocks.begin());

    // No signal uses the switched output, so flags 0 are what a read-back derives.
    EXPECT_FALSE(para.AnySignalOnSwitchedOutput());
    para.DeriveSwitchedOutputFlags(false);
    EXPECT_TRUE(std::equal(image.begin(), image.end(), para.Blocks.begin()));
    // The speaker choices fit one class (the set uses the crossing speaker).
    for (int b : PLUS_SIGNAL_BLOCKS) EXPECT_LE(para.SpeakerSelection(b), 1) << "block " << b;
    // The acknowledgement signal has no minimum level of its own.
    EXPECT_EQ(para.GetValue(PB_QS, PW_MIN_LEVEL), para.GetValue(PB_QS, PW_MAX_LEVEL));
    // Minimum below maximum; lowering within what the window would cut it to.
    for (int b : PLUS_SIGNAL_BLOCKS) {
        const int top = para.GetValue(b, PW_MAX_LEVEL);
        const int bottom = b == PB_QS ? 300 : para.GetValue(b, PW_MIN_LEVEL);
        EXPECT_LE(para.GetValue(b, PW_MIN_LEVEL), top) << "block " << b;
        EXPECT_LE(para.GetValue(b, 18), std::min(550, top - bottom)) << "block " << b;
    }
    // Optional inputs: none is used for lowering or (de)activation, so none twice.
    for (int b : PLUS_SIGNAL_BLOCKS)
        for (int index : {17, 22}) EXPECT_EQ(para.GetValue(b, index), 0) << "block " << b << " word " << index;
    // Vibrator with the release signal on green (DIN 32981), over the same run time.
    const int fs = para.GetValue(PB_GENERAL, 1), vib = para.GetValue(PB_GENERAL, 7);
    EXPECT_TRUE(vib == 0 || (vib == 1 && fs == 1)) << "vibrator " << vib << " with release activation " << fs;
    if (vib != 0) {
        EXPECT_EQ(para.GetValue(PB_VIBRATOR, PW_VIB_DURATION), para.GetValue(PB_FS, 14));
    }
    // A release signal is given; no dimming range (not allowed on these inputs).
    EXPECT_NE(fs, 0);
    EXPECT_FALSE(para.IndividualVoltageRanges());
    for (int r : para.VoltageRanges()) EXPECT_LT(r, 3);
}

TEST_F(DeliveredSet, CarriesTheReleaseAndOrientationSignals) {
    Bytes raw;
    ASSERT_TRUE(set.ReadRecord(PARA_REC_SEQ_TABLE, 0, PARA_SEQ_TABLE_BYTES, raw));
    std::set<int> types;
    for (size_t k = 0; k < DESC2_COUNT; ++k) {
        Tdesc2 d;
        std::copy_n(raw.begin() + static_cast<long>(k * DESC2_SIZE), DESC2_SIZE, d.begin());
        const Tdesc2_fields f = DecodeDesc2(d);
        if (f.type == 0) {
            EXPECT_EQ(d, Tdesc2{}) << "entry " << k << " is empty but not cleared";
            continue;
        }
        const std::string at = "entry " + std::to_string(k) + " (" + f.name + ")";
        types.insert(f.type);
        EXPECT_EQ(f.active, 1) << at;
        EXPECT_EQ(f.gain, 0) << at;
        uint16_t low = 0, high = 0;
        ASSERT_TRUE(SeqIdRange(f.type, low, high)) << at;
        EXPECT_GE(f.id, low) << at;
        EXPECT_LE(f.id, high) << at;
        // A default signal of the audio window for that slot, with its pause.
        const Tdefault_signal* entry = nullptr;
        for (const auto& e : DefaultSignals(true))
            if (f.name == e.file) entry = &e;
        ASSERT_NE(entry, nullptr) << at;
        EXPECT_EQ(entry->slot + 1, f.type) << at;
        EXPECT_EQ(f.pause, PauseMsToSamples2(static_cast<uint16_t>(entry->pause))) << at;
        // Its samples, as many as the descriptor says, and not silence.
        std::vector<int16_t> samples;
        ASSERT_TRUE(set.ReadSamples(f.id, samples)) << at;
        EXPECT_GT(f.samples, 0u) << at;
        EXPECT_EQ(samples.size(), f.samples) << at;
        EXPECT_TRUE(std::any_of(samples.begin(), samples.end(), [](int16_t s) { return s != 0; })) << at;
    }
    EXPECT_EQ(types, (std::set<int>{1, 3}));
}

namespace {

// The device object with its default set in a data folder of the test's own.
struct DefaultLoad : ::testing::Test {
    TempHome home;
    ScriptedDialog dialog;
    std::string folder = home.Home() + "/program";
    ScopedEnv data{"PTCONSOLE_DATA_DIR", folder};
    Tpx710 px;
    Tpx710_plus plus{px.proto};
    Taudio_data audio;
    Tplus_image before{};
    Bytes delivered = ReadFile(DELIVERED);

    DefaultLoad() {
        fs::create_directories(folder);
        plus.audio = &audio;
        for (size_t i = 0; i < PLUS_IMAGE_SIZE; ++i) before[i] = static_cast<uint8_t>(0x5A ^ (i * 11));
        plus.para.Blocks = before;
        plus.para.DefaultBlocks = before;
    }
    std::string Path() const { return folder + "/default_para.px710p"; }
    void Put(const Bytes& b) const { WriteFile(Path(), b); }
    int Messages() const {
        int n = 0;
        for (const RecordedMessage& m : dialog.Messages()) n += m.text == MESSAGE;
        return n;
    }
};

struct Faulty {
    const char* what;
    std::function<void(DefaultLoad&)> make;
};

// Files that are no parameter set at all.
std::vector<Faulty> NoSet() {
    return {
        {"missing", [](DefaultLoad&) {}},
        {"a folder of that name", [](DefaultLoad& t) { fs::create_directories(t.Path()); }},
        {"empty", [](DefaultLoad& t) { t.Put({}); }},
        {"garbage", [](DefaultLoad& t) { t.Put(Bytes(6000, 0xA7)); }},
        {"cut off inside the image",
         [](DefaultLoad& t) { t.Put(Bytes(t.delivered.begin(), t.delivered.begin() + 3000)); }},
        {"a firmware file", [](DefaultLoad& t) { t.Put(SetFile({{PARA_REC_FIRMWARE, 64}})); }},
    };
}

// Sets without a whole parameter record.
std::vector<Faulty> NoParameters() {
    std::vector<Faulty> c = NoSet();
    c.push_back({"signals but no parameter record",
                 [](DefaultLoad& t) { t.Put(SetFile({{PARA_REC_SEQ_TABLE, PARA_SEQ_TABLE_BYTES}})); }});
    c.push_back({"parameter record one byte short", [](DefaultLoad& t) { t.Put(SetFile({{PARA_REC_BLOCKS, 5099}})); }});
    c.push_back({"parameter record one byte long", [](DefaultLoad& t) { t.Put(SetFile({{PARA_REC_BLOCKS, 5101}})); }});
    return c;
}

// Sets without a whole sequence table.
std::vector<Faulty> NoSignals() {
    std::vector<Faulty> c = NoSet();
    c.push_back({"parameters but no signals", [](DefaultLoad& t) { t.Put(SetFile({{PARA_REC_BLOCKS, 5100}})); }});
    c.push_back({"sequence table one entry short", [](DefaultLoad& t) {
                     t.Put(SetFile({{PARA_REC_BLOCKS, 5100}, {PARA_REC_SEQ_TABLE, PARA_SEQ_TABLE_BYTES - DESC2_SIZE}}));
                 }});
    return c;
}

}  // namespace

TEST_F(DefaultLoad, BlocksOfTheDeliveredSetBecomeTheDefaultBlocks) {
    Put(delivered);
    ASSERT_TRUE(plus.LoadDefaultBlocks());
    Tpara_set set;
    ASSERT_TRUE(set.LoadFromFile(DELIVERED));
    Bytes image;
    ASSERT_TRUE(set.ReadRecord(PARA_REC_BLOCKS, 0, PLUS_IMAGE_SIZE, image));
    EXPECT_TRUE(std::equal(image.begin(), image.end(), plus.para.DefaultBlocks.begin()));
    EXPECT_EQ(plus.para.Blocks, before) << "the start-up changes only the defaults";
    EXPECT_TRUE(plus.container.Empty()) << "the start-up leaves the container of the file flows alone";
    EXPECT_TRUE(dialog.Messages().empty());
}

TEST_F(DefaultLoad, FaultyFileGivesTheMessageAndKeepsTheDefaultBlocks) {
    for (const Faulty& c : NoParameters()) {
        SCOPED_TRACE(c.what);
        std::error_code ec;
        fs::remove_all(Path(), ec);
        c.make(*this);
        const int shown = Messages();
        EXPECT_FALSE(plus.LoadDefaultBlocks());
        EXPECT_EQ(Messages(), shown + 1);
        EXPECT_EQ(plus.para.DefaultBlocks, before);
        EXPECT_EQ(plus.para.Blocks, before);
    }
}

TEST_F(DefaultLoad, ParametersOfTheDeliveredSetBecomeTheImage) {
    Put(delivered);
    ASSERT_TRUE(plus.LoadDefaultBlocks());
    ASSERT_TRUE(plus.LoadDefaultParameters());
    // Blocks 7..11 come from the defaults, which are the same file's: the
    // image is the file's image as it is.
    EXPECT_EQ(plus.para.Blocks, plus.para.DefaultBlocks);
    EXPECT_TRUE(dialog.Messages().empty());
}

// A faulty file must not let an earlier set's record in the container pass
// for the default one.
TEST_F(DefaultLoad, FaultyFileGivesTheMessageAndKeepsTheImage) {
    Put(delivered);
    ASSERT_TRUE(plus.LoadDefaultParameters());
    for (const Faulty& c : NoParameters()) {
        SCOPED_TRACE(c.what);
        plus.para.Blocks = before;
        std::error_code ec;
        fs::remove_all(Path(), ec);
        c.make(*this);
        const int shown = Messages();
        EXPECT_FALSE(plus.LoadDefaultParameters());
        EXPECT_EQ(Messages(), shown + 1);
        EXPECT_EQ(plus.para.Blocks, before);
    }
}

TEST_F(DefaultLoad, SignalsOfTheDeliveredSetFillReleaseAndOrientation) {
    Put(delivered);
    ASSERT_TRUE(plus.LoadDefaultSignals());
    EXPECT_TRUE(dialog.Messages().empty());
    for (int slot : {SIG_FS, SIG_OS}) {
        const Tsignal& s = audio.slot[static_cast<size_t>(slot)];
        EXPECT_TRUE(s.samples_loaded) << "slot " << slot;
        EXPECT_FALSE(s.wave.empty()) << "slot " << slot;
    }
    for (int slot : {SIG_FSB, SIG_SS, SIG_QT}) EXPECT_FALSE(audio.slot[static_cast<size_t>(slot)].samples_loaded);
}

TEST_F(DefaultLoad, SignalsOfAFaultyFileGiveTheMessageAndLeaveTheSlots) {
    for (const Faulty& c : NoSignals()) {
        SCOPED_TRACE(c.what);
        std::error_code ec;
        fs::remove_all(Path(), ec);
        c.make(*this);
        const int shown = Messages();
        EXPECT_FALSE(plus.LoadDefaultSignals());
        EXPECT_EQ(Messages(), shown + 1);
        for (const Tsignal& s : audio.slot) EXPECT_FALSE(s.samples_loaded);
    }
}
