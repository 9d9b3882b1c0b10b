// The bracket-section format of the signal files: the exact writer and the
// tolerant reader, including the quirks the device tools' files rely on.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <numeric>

#include "audio/u_container.h"
#include "shell/u_inifile.h"

namespace {

std::vector<uint8_t> Iota(size_t n) {
    std::vector<uint8_t> v(n);
    std::iota(v.begin(), v.end(), uint8_t{0});
    return v;
}

Tcontainer Parsed(const std::string& text) {
    Tcontainer c;
    std::string error;
    EXPECT_TRUE(c.Parse(text, &error)) << error;
    return c;
}

std::vector<uint8_t> BytesOf(const Tcontainer& c, const std::string& name) {
    std::vector<uint8_t> v;
    EXPECT_TRUE(c.GetBytes(name, v)) << name;
    return v;
}

struct TempDir {
    std::string path;
    TempDir() {
        char tmpl[] = "/tmp/pt_container_XXXXXX";
        path = mkdtemp(tmpl);
    }
    ~TempDir() { std::filesystem::remove_all(path); }
};

}  // namespace

TEST(Container, WriterIsExact) {
    Tcontainer c;
    c.AddByte("B", 255);
    c.AddWord("W", 65535);
    c.AddLong("L", 4294967295u);
    c.AddString("Länge in ms", "Grün");
    const auto one = std::vector<uint8_t>{7};
    c.AddBytes("One", 0, one.data(), one.size());
    const auto b21 = Iota(21);
    c.AddBytes("TwentyOne", 0, b21.data(), b21.size());
    const auto b22 = Iota(22);
    c.AddBytes("TwentyTwo", 0, b22.data(), b22.size());
    c.AddBytes("Empty", 0, nullptr, 0);

    const std::string twenty = "1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,\r\n";
    const std::string expected =
        "[B]\r\n0\r\n255\r\n"
        "[W]\r\n1\r\n65535\r\n"
        "[L]\r\n2\r\n4294967295\r\n"
        "[L\xE4nge in ms]\r\n3\r\nGr\xFCn\r\n"   // Windows-1252 on disk
        "[One]\r\n4\r\n7,\r\n\r\n"                 // a line break after index 0 and after the last byte
        "[TwentyOne]\r\n4\r\n0,\r\n" + twenty + "\r\n"
        "[TwentyTwo]\r\n4\r\n0,\r\n" + twenty + "21,\r\n"
        "[Empty]\r\n4\r\n\r\n"
        "[END]\r\n";
    EXPECT_EQ(c.Text(), expected);

    TempDir dir;
    const std::string file = dir.path + "/x.seq";
    ASSERT_TRUE(c.Save(file));
    std::string disk;
    ASSERT_TRUE(ReadWholeFile(file, disk));
    EXPECT_EQ(disk, expected);

    std::string error;
    EXPECT_FALSE(c.Save(dir.path + "/missing/x.seq", &error));
    EXPECT_FALSE(error.empty());
}

TEST(Container, ReaderTakesBackWhatTheWriterWrote) {
    Tcontainer c;
    c.AddByte("Seq-No", 3);
    c.AddWord("Länge in ms", 1500);
    c.AddLong("Samples", 26460000);
    c.AddString("Name", "Grün  Ä€");
    const auto one = std::vector<uint8_t>{200};
    c.AddBytes("One", 0, one.data(), one.size());
    const auto big = Iota(250);
    c.AddBytes("Wave", 0, big.data(), big.size());
    c.AddBytes("Empty", 0, nullptr, 0);

    const Tcontainer r = Parsed(c.Text());
    ASSERT_EQ(r.Count(), c.Count());  // "[END]" without a value adds no section
    for (size_t i = 0; i < c.Count(); ++i) {
        EXPECT_EQ(r.Item(i).name, c.Item(i).name);
        EXPECT_EQ(r.Item(i).kind, c.Item(i).kind);
        EXPECT_EQ(r.Item(i).value, c.Item(i).value);
        EXPECT_EQ(r.Item(i).text, c.Item(i).text);
        EXPECT_EQ(r.Item(i).data, c.Item(i).data) << c.Item(i).name;
    }
    EXPECT_EQ(r.Text(), c.Text());
}

TEST(Container, LineWithBothBracketsIsAHeader) {
    // A string value holding both brackets opens a section instead.
    Tcontainer c;
    c.AddString("Name", "Ton [A]");
    c.AddByte("Seq-No", 2);
    const Tcontainer r = Parsed(c.Text());
    EXPECT_EQ(r.Find("Name"), -1);
    EXPECT_EQ(r.Find("A"), -1);  // its next line is the next header: no value
    uint8_t seq = 0;
    EXPECT_TRUE(r.GetByte("Seq-No", seq));
    EXPECT_EQ(seq, 2);

    const Tcontainer t = Parsed("[Name]\r\n3\r\nTon [A]\r\n0\r\n9\r\n[x]y[z]\r\n3\r\nv\r\n]odd[\r\n0\r\n1\r\n");
    EXPECT_EQ(t.Find("Name"), -1);
    uint8_t a = 0, odd = 0;
    EXPECT_TRUE(t.GetByte("A", a));
    EXPECT_EQ(a, 9);
    std::string x;
    EXPECT_TRUE(t.GetString("x", x));  // between the first "[" and the first "]"
    EXPECT_EQ(x, "v");
    EXPECT_TRUE(t.GetByte("", odd));   // "]" before "[": empty name
    EXPECT_EQ(odd, 1);
}

TEST(Container, LinesAfterEndAreHarmless) {
    // The tail of a first-generation configuration file.
    const std::string text =
        "[Name0]\r\n3\r\nSignal\r\n[Samples0]\r\n2\r\n1000\r\n[END]\r\n"
        "SW_PTC=4.21.54.0\r\nSW_FW_MAIN=01.25.31\r\nSW_FW_CO=01.10.02\r\nSW_DSP=7\r\nHW_IO=1.0.2\r\n";
    const Tcontainer r = Parsed(text);
    ASSERT_EQ(r.Count(), 3u);
    EXPECT_EQ(r.Item(0).text, "Signal");
    EXPECT_EQ(r.Item(1).value, 1000u);
    EXPECT_EQ(r.Item(2).name, "END");  // the first trailer line was its kind, the second its value
    EXPECT_EQ(r.Item(2).value, 0u);

    // A trailer line with both brackets opens a section of its own.
    const Tcontainer s = Parsed("[END]\r\n[Late]\r\n1\r\n77\r\n");
    uint16_t late = 0;
    EXPECT_TRUE(s.GetWord("Late", late));
    EXPECT_EQ(late, 77);
}

TEST(Container, NumbersOnAValueLine) {
    struct Case {
        const char* line;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        {"12,34,", {12, 34}},
        {"12,,34", {12, 0, 34}},   // an empty number counts, a pending one at the end too
        {" 1 2 ,3", {12, 3}},      // blanks are skipped entirely
        {"300,256,", {44, 0}},     // low byte
        {"abc", {0, 0, 0}},
        {"7", {7}},
        {"", {}},
        {"   ", {}},
        {"1\t2", {1, 2}},
    };
    for (const auto& c : cases) {
        const Tcontainer r = Parsed(std::string("[A]\r\n4\r\n") + c.line + "\r\n");
        EXPECT_EQ(BytesOf(r, "A"), c.bytes) << '"' << c.line << '"';
    }

    struct Scalar {
        const char* text;
        uint32_t value;
    };
    const Scalar scalars[] = {
        {"[A]\r\n0\r\n  42 dB\r\n", 42},
        {"[A]\r\n0\r\n258\r\n", 2},
        {"[A]\r\n1\r\n70000\r\n", 70000 & 0xFFFF},
        {"[A]\r\n2\r\n4294967295,1\r\n", 4294967295u},
        {"[A]\r\n2\r\nx7\r\n", 0},           // "x" ends an empty first number
        {"[A]\r\n0\r\n\r\n5\r\n", 5},        // a line without a number gives no value
        {"[A]\r\n\r\n1\r\n300\r\n", 300},    // nor a kind
        {"[A]\n1\n300\n", 300},              // LF alone
        {"[A]\r\n1\r\n300", 300},            // last line without a line end
    };
    for (const auto& s : scalars) {
        const Tcontainer r = Parsed(s.text);
        ASSERT_EQ(r.Count(), 1u) << s.text;
        EXPECT_EQ(r.Item(0).value, s.value) << s.text;
    }
}

TEST(Container, ArraysGrowOverLinesAndRestartAtTheirHeader) {
    const Tcontainer r = Parsed(
        "[A]\r\n4\r\n1,\r\n2,3,\r\n\r\n4,5\r\n"
        "[B]\r\n9\r\n1,2,3\r\n"         // an unknown kind: its lines are skipped
        "[A]\r\n4\r\n9,\r\n");          // the same name again: written from offset 0
    EXPECT_EQ(BytesOf(r, "A"), (std::vector<uint8_t>{9, 2, 3, 4, 5}));
    EXPECT_EQ(r.Find("B"), -1);
    EXPECT_EQ(r.Count(), 1u);
}

TEST(Container, LookUpTakesTheLastSectionOfAName) {
    Tcontainer c;
    c.AddByte("X", 1);
    c.AddByte("X", 2);
    c.AddByte("x", 3);  // names are case-sensitive
    EXPECT_EQ(c.Find("X"), 1);
    uint8_t v = 0;
    EXPECT_TRUE(c.GetByte("X", v));
    EXPECT_EQ(v, 2);
    uint32_t untouched = 99;
    EXPECT_FALSE(c.GetLong("Y", untouched));
    EXPECT_EQ(untouched, 99u);

    // Adding bytes goes into the last section of that name.
    const auto a = std::vector<uint8_t>{1, 2, 3};
    const auto b = std::vector<uint8_t>{8, 9};
    c.AddBytes("Arr", 0, a.data(), a.size());
    c.AddBytes("Arr", 5, b.data(), b.size());
    EXPECT_EQ(c.Count(), 4u);
    EXPECT_EQ(BytesOf(c, "Arr"), (std::vector<uint8_t>{1, 2, 3, 0, 0, 8, 9}));
}

TEST(Container, LimitsAreEnforced) {
    Tcontainer c;
    for (size_t i = 0; i < Tsections::MAX_SECTIONS; ++i) ASSERT_TRUE(c.AddByte("S" + std::to_string(i), 1));
    EXPECT_FALSE(c.AddByte("one more", 1));
    EXPECT_FALSE(c.AddBytes("one more", 0, nullptr, 0));
    EXPECT_EQ(c.Count(), Tsections::MAX_SECTIONS);

    Tcontainer d;
    const uint8_t byte = 1;
    EXPECT_FALSE(d.AddBytes("Wave", Tsections::MAX_ARRAY_BYTES, &byte, 1));
    EXPECT_TRUE(d.AddBytes("Wave", Tsections::MAX_ARRAY_BYTES - 1, &byte, 1));

    // A file with one section too many is refused and changes nothing.
    std::string text;
    for (size_t i = 0; i <= Tsections::MAX_SECTIONS; ++i) text += "[S" + std::to_string(i) + "]\r\n0\r\n1\r\n";
    Tcontainer keep;
    keep.AddString("Name", "before");
    std::string error;
    EXPECT_FALSE(keep.Parse(text, &error));
    EXPECT_NE(error.find("sections"), std::string::npos) << error;
    ASSERT_EQ(keep.Count(), 1u);
    EXPECT_EQ(keep.Item(0).text, "before");

    // So is a line past the limit, with or without its line end.
    const std::string huge = "[A]\r\n3\r\n" + std::string(Tsections::MAX_LINE_BYTES + 1, 'x');
    EXPECT_FALSE(keep.Parse(huge, &error));
    EXPECT_FALSE(keep.Parse(huge + "\r\n", &error));
    EXPECT_EQ(keep.Count(), 1u);
}

TEST(Container, LoadReadsInBlocksAndIgnoresAMissingFile) {
    TempDir dir;
    Tcontainer keep;
    keep.AddByte("K", 1);
    std::string error = "x";
    EXPECT_FALSE(keep.Load(dir.path + "/none.seq", &error));
    EXPECT_TRUE(error.empty());
    EXPECT_EQ(keep.Count(), 1u);

    // The reader works on 1 MiB blocks: put a CR LF right across the first
    // block boundary and a long array over the next ones.
    const size_t block = 1 << 20;
    const std::string head = "[S]\r\n3\r\n";
    const std::string long_line(block - 1 - head.size(), 'x');
    Tcontainer c;
    c.AddString("S", long_line);
    std::vector<uint8_t> wave(700000);
    for (size_t i = 0; i < wave.size(); ++i) wave[i] = static_cast<uint8_t>(i * 7);
    c.AddBytes("Wave", 0, wave.data(), wave.size());
    const std::string text = c.Text();
    ASSERT_EQ(text[block - 1], '\r');
    ASSERT_EQ(text[block], '\n');
    const std::string file = dir.path + "/big.seq";
    ASSERT_TRUE(WriteFileAtomic(file, text));

    Tcontainer r;
    ASSERT_TRUE(r.Load(file, &error)) << error;
    std::string s;
    EXPECT_TRUE(r.GetString("S", s));
    EXPECT_EQ(s, long_line);
    EXPECT_EQ(BytesOf(r, "Wave"), wave);
}
