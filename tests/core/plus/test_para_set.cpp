// The record container of the ".px710p" files: the exact bytes it writes,
// what it finds in a stream, and every kind of input it must refuse.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <numeric>

#include "plus/u_para_set.h"
#include "shell/u_inifile.h"
#include "test_support.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A record as the file holds it, built by hand.
Bytes Rec(uint8_t type, uint16_t id, const Bytes& data) {
    // Tests Tpara_set, a container of records that each have a type byte, a little-endian 16-bit
    // id, a little-endian 32-bit length, and then that many data bytes, so every header is seven
    // bytes. The helpers here build such records by hand, so the tests can compare exact streams.
    // Writing takes BeginRecord followed by one WriteData, or a single WriteSamples call. ToBytes
    // and SaveToFile then append a type-5 trailer that carries the program version and a
    // voltage-editing flag, without keeping it in the container. Reading uses LoadFromBytes or
    // LoadFromFile, then FindRecord with ReadData, ReadRecord or ReadSamples. A refused load must
    // leave the earlier stream and trailer unchanged, which is why most failure cases start from
    // Loaded(kPrevious).
    Bytes r{type, static_cast<uint8_t>(id), static_cast<uint8_t>(id >> 8)};
    const auto n = static_cast<uint32_t>(data.size());
    // The length is written least significant byte first, as the container reads it.
    for (int i = 0; i < 4; ++i) r.push_back(static_cast<uint8_t>(n >> (8 * i)));
    r.insert(r.end(), data.begin(), data.end());
    return r;
}

Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    // The parts are joined in the order given, so a test controls exactly where each record lies.
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

Bytes Pattern(size_t n, uint8_t start) {
    Bytes v(n);
    // The uint8_t values wrap every 256, so long patterns repeat, but a misplaced or shifted copy
    // still differs from the expected bytes.
    std::iota(v.begin(), v.end(), start);
    return v;
}

// 1, major, minor, release, 0, voltage-editing flag.
Bytes TrailerData(uint16_t major, uint16_t minor, uint16_t release, uint8_t flag) {
    // Nine bytes. Version 4.21.54, for example, becomes 01 04 00 15 00 36 00 00 and then the flag,
    // as in the exact stream below.
    return {1,
            static_cast<uint8_t>(major),
            static_cast<uint8_t>(major >> 8),
            static_cast<uint8_t>(minor),
            static_cast<uint8_t>(minor >> 8),
            static_cast<uint8_t>(release),
            static_cast<uint8_t>(release >> 8),
            0,
            flag};
}

Bytes ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened reads as empty.
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const std::string& path, const Bytes& b) {
    // The file is truncated, so a shorter cut fully replaces an earlier, longer one.
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

// A loaded container whose content must survive a refused load.
Tpara_set Loaded(const Bytes& b) {
    Tpara_set s;
    std::string error;
    // EXPECT, because an ASSERT cannot return from a function that returns a value.
    EXPECT_TRUE(s.LoadFromBytes(b, &error)) << error;
    return s;
}

// A small valid stream with its own trailer, version 4.20.60 with flag 1, so a failed load that
// touched the state would show.
const Bytes kPrevious = Cat({Rec(3, 0, {1, 2, 3}), Rec(5, 0, TrailerData(4, 20, 60, 1))});

}  // namespace

TEST(ParaSet, ProgramVersion) {
    // Three or four dotted parts are accepted, and a fourth part is not part of the result. Each
    // part must fit in 16 bits, so 65536 is refused; a missing or empty part, or a leading letter,
    // is also refused.
    EXPECT_EQ(ProgramVersion(), (Tprogram_version{4, 21, 54}));
    struct Case {
        const char* text;
        bool ok;
        Tprogram_version v;
    } cases[] = {
        {"4.21.54.0", true, {4, 21, 54}},
        {"4.21.54", true, {4, 21, 54}},
        {"65535.0.99", true, {65535, 0, 99}},
        {"65536.0.0", false, {}},
        {"4.21", false, {}},
        {"4..54", false, {}},
        {"", false, {}},
        {"v4.21.54", false, {}},
    };
    for (const auto& c : cases) {
        Tprogram_version v;
        EXPECT_EQ(ParseProgramVersion(c.text, v), c.ok) << c.text;
        if (c.ok) {
            // The result is compared only on success, because a refused text makes no promise
            // about v.
            EXPECT_EQ(v, c.v) << c.text;
        }
    }
}

TEST(ParaSet, WritesTheExactStream) {
    TempHome home;
    Tpara_set s;
    ASSERT_TRUE(s.BeginRecord(PARA_REC_BLOCKS, 0));
    ASSERT_TRUE(s.WriteData(Bytes{0xAA, 0xBB}));
    // WriteSamples begins its own record without a BeginRecord call. Its samples are stored as
    // little-endian 16-bit values, so -2 becomes FE FF.
    ASSERT_TRUE(s.WriteSamples(0x0102, std::vector<int16_t>{1, -2}));
    const Bytes expected = {
        0x03, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0xAA, 0xBB,                          // blocks
        0x04, 0x02, 0x01, 0x04, 0x00, 0x00, 0x00, 0x01, 0x00, 0xFE, 0xFF,              // samples of id 0x102
        0x05, 0x00, 0x00, 0x09, 0x00, 0x00, 0x00, 0x01, 0x04, 0x00, 0x15, 0x00, 0x36,  // trailer: 4.21.54
        0x00, 0x00, 0x01,                                                              // 0, voltage editing
    };
    // The argument sets the last trailer byte, the voltage-editing flag.
    EXPECT_EQ(s.ToBytes(true), expected);
    Bytes without = expected;
    without.back() = 0;
    EXPECT_EQ(s.ToBytes(false), without);

    const std::string path = home.Home() + "/small.px710p";
    std::string error;
    ASSERT_TRUE(s.SaveToFile(path, true, &error)) << error;
    EXPECT_EQ(ReadFile(path), expected);
    // Saving does not add the trailer to the container: a second save is the same file.
    ASSERT_TRUE(s.SaveToFile(path, true, &error)) << error;
    EXPECT_EQ(ReadFile(path), expected);
}

TEST(ParaSet, FullSetRoundTripThroughBytesAndFile) {
    TempHome home;
    const Bytes blocks = Pattern(PARA_IMAGE_BYTES, 7);
    const Bytes table = Pattern(PARA_SEQ_TABLE_BYTES, 200);
    // 23438 and 777 are arbitrary sizes; both records are read back in full below.
    std::vector<int16_t> fs(23438), os(777);
    for (size_t i = 0; i < fs.size(); ++i) fs[i] = static_cast<int16_t>(i * 37 - 30000);
    for (size_t i = 0; i < os.size(); ++i) os[i] = static_cast<int16_t>(-static_cast<int>(i));

    Tpara_set s;
    ASSERT_TRUE(s.BeginRecord(PARA_REC_BLOCKS, 0) && s.WriteData(blocks));
    ASSERT_TRUE(s.BeginRecord(PARA_REC_SEQ_TABLE, 0) && s.WriteData(table));
    ASSERT_TRUE(s.WriteSamples(9, fs));
    ASSERT_TRUE(s.WriteSamples(29, os));
    const Tprogram_version beta{4, 99, 61};
    const Bytes bytes = s.ToBytes(false, beta);
    // Each record costs a 7-byte header plus its data: blocks, table, two bytes per sample, and
    // the 9-byte trailer.
    EXPECT_EQ(bytes.size(), 7 + 5100 + 7 + 1160 + 7 + 2 * fs.size() + 7 + 2 * os.size() + 7 + 9);

    const std::string path = home.Home() + "/full.px710p";
    std::string error;
    // The version passed here replaces the program's version in the trailer, which the trailer
    // check below reads back as 4.99.61.
    ASSERT_TRUE(s.SaveToFile(path, false, &error, beta)) << error;
    EXPECT_EQ(ReadFile(path), bytes);

    Tpara_set fromBytes = Loaded(bytes);
    Tpara_set fromFile;
    ASSERT_TRUE(fromFile.LoadFromFile(path, &error)) << error;
    for (Tpara_set* l : {&fromBytes, &fromFile}) {
        EXPECT_EQ(l->Stream(), bytes);
        EXPECT_TRUE(l->Validate());
        // The flag is 0 because the set was saved with false.
        EXPECT_EQ(l->Trailer(), (Tpara_trailer{true, 4, 99, 61, 0}));
        Bytes got;
        ASSERT_TRUE(l->ReadRecord(PARA_REC_BLOCKS, 0, PARA_IMAGE_BYTES, got));
        EXPECT_EQ(got, blocks);
        ASSERT_TRUE(l->ReadRecord(PARA_REC_SEQ_TABLE, 0, PARA_SEQ_TABLE_BYTES, got));
        EXPECT_EQ(got, table);
        std::vector<int16_t> samples;
        ASSERT_TRUE(l->ReadSamples(9, samples));
        EXPECT_EQ(samples, fs);
        ASSERT_TRUE(l->ReadSamples(29, samples));
        EXPECT_EQ(samples, os);
        EXPECT_FALSE(l->ReadSamples(19, samples));
        EXPECT_EQ(samples, os) << "a missing record leaves the destination alone";
        // The record of the wrong size is no parameter image.
        EXPECT_FALSE(l->ReadRecord(PARA_REC_SEQ_TABLE, 0, PARA_IMAGE_BYTES, got));
    }

    // Find, then read at the data, as the device object does.
    uint32_t length = 0;
    // FindRecord reports the length and leaves reading at the start of that record's data.
    // ReadData then takes exactly that many bytes.
    ASSERT_TRUE(fromFile.FindRecord(PARA_REC_TRAILER, 0, &length));
    EXPECT_EQ(length, PARA_TRAILER_BYTES);
    Bytes trailer(length);
    ASSERT_TRUE(fromFile.ReadData(trailer.data(), trailer.size()));
    EXPECT_EQ(trailer, TrailerData(4, 99, 61, 0));
    uint8_t more = 0;
    EXPECT_FALSE(fromFile.ReadData(&more, 1)) << "nothing lies after the trailer";
}

TEST(ParaSet, ParametersOnlyIsRecordsThreeAndFive) {
    Tpara_set s;
    ASSERT_TRUE(s.BeginRecord(PARA_REC_BLOCKS, 0) && s.WriteData(Bytes(PARA_IMAGE_BYTES, 0x5A)));
    // 7 + 5100 for the blocks plus 7 + 9 for the trailer gives 5123.
    EXPECT_EQ(s.ToBytes(false).size(), 5123u);
}

TEST(ParaSet, RecordsOutOfOrderAreFound) {
    const Bytes blocks = Pattern(PARA_IMAGE_BYTES, 1);
    // Records may come in any order. The trailer sits second here, and a second type-4 record with
    // id 40 follows at the end.
    const Bytes bytes = Cat({Rec(4, 40, {0x10, 0x00, 0x20, 0x00}), Rec(5, 0, TrailerData(4, 21, 54, 1)),
                             Rec(2, 0, Pattern(PARA_SEQ_TABLE_BYTES, 3)), Rec(4, 9, {0xFF, 0x7F}),
                             Rec(3, 0, blocks), Rec(4, 40, {0x01, 0x00})});
    Tpara_set s = Loaded(bytes);
    EXPECT_EQ(s.Trailer(), (Tpara_trailer{true, 4, 21, 54, 1}));
    Bytes got;
    ASSERT_TRUE(s.ReadRecord(PARA_REC_BLOCKS, 0, PARA_IMAGE_BYTES, got));
    EXPECT_EQ(got, blocks);
    std::vector<int16_t> samples;
    ASSERT_TRUE(s.ReadSamples(9, samples));
    EXPECT_EQ(samples, (std::vector<int16_t>{32767}));
    // The first record of a type and id counts; the later duplicate does not.
    ASSERT_TRUE(s.ReadSamples(40, samples));
    // 10 00 20 00 in the first id-40 record reads as 16 and 32.
    EXPECT_EQ(samples, (std::vector<int16_t>{16, 32}));
    // Same id, other type; same type, other id.
    EXPECT_FALSE(s.FindRecord(PARA_REC_SAMPLES, 0));
    EXPECT_FALSE(s.FindRecord(PARA_REC_FIRMWARE, 40));
}

TEST(ParaSet, RecordPastTheEndIsNotFoundAndTheFileIsRefused) {
    // The last record claims one byte more than the file holds.
    Bytes bytes = Cat({Rec(2, 0, Pattern(10, 0)), Rec(3, 0, Pattern(20, 0))});
    // The second record's header claims 20 bytes, but only 19 remain.
    bytes.pop_back();
    uint64_t at = 0;
    uint32_t n = 0;
    // The first record's data starts right after its 7-byte header, at byte 7. The search stops at
    // the second record because that record overruns the stream.
    EXPECT_TRUE(Tpara_set::FindIn(bytes, 2, 0, at, n));
    EXPECT_EQ(at, 7u);
    EXPECT_EQ(n, 10u);
    EXPECT_FALSE(Tpara_set::FindIn(bytes, 3, 0, at, n));
    EXPECT_FALSE(Tpara_set::ValidateBytes(bytes));

    Tpara_set s = Loaded(kPrevious);
    std::string error;
    // The refusal must name the overrun and keep kPrevious and its trailer.
    EXPECT_FALSE(s.LoadFromBytes(bytes, &error));
    EXPECT_NE(error.find("runs past the end"), std::string::npos) << error;
    EXPECT_EQ(s.Stream(), kPrevious);
    EXPECT_EQ(s.Trailer(), (Tpara_trailer{true, 4, 20, 60, 1}));

    // A length near 2^32 must not wrap around to a position inside the stream.
    Bytes huge = Rec(4, 1, {});
    // Length 0xFFFFFFFF: added to the 7-byte header in 32 bits it gives 6, a position inside the
    // appended records. FindIn must refuse instead of finding their type-3 record.
    huge[3] = huge[4] = huge[5] = huge[6] = 0xFF;
    huge.insert(huge.end(), kPrevious.begin(), kPrevious.end());
    EXPECT_FALSE(Tpara_set::FindIn(huge, 3, 0, at, n));
    EXPECT_FALSE(s.LoadFromBytes(huge, &error));
    EXPECT_EQ(s.Stream(), kPrevious);
}

TEST(ParaSet, MissingOrShortTrailerGivesTheDefaults) {
    // A trailer that is missing, under another id, or not exactly nine bytes long gives these
    // defaults. A nine-byte trailer whose first byte is not 1 still supplies its version and flag,
    // but is marked not valid.
    const Tpara_trailer defaults{false, 0, 0, 49, 0};
    const Bytes params = Rec(3, 0, Pattern(30, 0));
    Bytes trailer9 = TrailerData(4, 21, 70, 1);
    struct Case {
        const char* what;
        Bytes file;
        Tpara_trailer expected;
    } cases[] = {
        {"no trailer", params, defaults},
        {"trailer of 8 bytes", Cat({params, Rec(5, 0, Bytes(trailer9.begin(), trailer9.end() - 1))}), defaults},
        {"trailer of 0 bytes", Cat({params, Rec(5, 0, {})}), defaults},
        {"trailer of 10 bytes", Cat({params, Rec(5, 0, Cat({trailer9, Bytes{0}}))}), defaults},
        {"trailer with another id", Cat({params, Rec(5, 1, trailer9)}), defaults},
        {"whole trailer", Cat({params, Rec(5, 0, trailer9)}), {true, 4, 21, 70, 1}},
        {"valid byte not 1", Cat({params, Rec(5, 0, Cat({Bytes{0}, Bytes(trailer9.begin() + 1, trailer9.end())}))}),
         {false, 4, 21, 70, 1}},
    };
    for (const auto& c : cases) {
        Tpara_set s = Loaded(kPrevious);
        std::string error;
        // Each of these loads succeeds whatever the trailer is, and the 30-byte parameter record
        // stays readable.
        ASSERT_TRUE(s.LoadFromBytes(c.file, &error)) << c.what << ": " << error;
        EXPECT_EQ(s.Trailer(), c.expected) << c.what;
        Bytes got;
        EXPECT_TRUE(s.ReadRecord(PARA_REC_BLOCKS, 0, 30, got)) << c.what;
    }
    // A trailer cut by the end of the file is a truncated file.
    Bytes cut = Cat({params, Rec(5, 0, trailer9)});
    // Removing four bytes leaves the trailer's header claiming nine bytes that the stream does not
    // hold.
    cut.resize(cut.size() - 4);
    Tpara_set s = Loaded(kPrevious);
    std::string error;
    EXPECT_FALSE(s.LoadFromBytes(cut, &error));
    EXPECT_EQ(s.Trailer(), (Tpara_trailer{true, 4, 20, 60, 1}));
    // Clear forgets the loaded trailer with the records.
    s.Clear();
    EXPECT_TRUE(s.Empty());
    EXPECT_EQ(s.Trailer(), defaults);
}

TEST(ParaSet, EveryTruncationOfTheFirst64BytesIsRefused) {
    TempHome home;
    Tpara_set full;
    ASSERT_TRUE(full.BeginRecord(PARA_REC_BLOCKS, 0) && full.WriteData(Pattern(PARA_IMAGE_BYTES, 0)));
    const Bytes file = full.ToBytes(true);
    const std::string path = home.Home() + "/cut.px710p";
    // Every cut from 0 to 64 bytes ends before or inside the first record's header or data. Each
    // must be refused with a message and leave the earlier set, both from a file and from bytes.
    for (size_t len = 0; len <= 64; ++len) {
        const Bytes cut(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(len));
        WriteFile(path, cut);
        Tpara_set s = Loaded(kPrevious);
        std::string error;
        EXPECT_FALSE(s.LoadFromFile(path, &error)) << len;
        EXPECT_FALSE(error.empty()) << len;
        EXPECT_EQ(s.Stream(), kPrevious) << len;
        EXPECT_EQ(s.Trailer(), (Tpara_trailer{true, 4, 20, 60, 1})) << len;
        EXPECT_FALSE(s.LoadFromBytes(cut, &error)) << len;
        EXPECT_EQ(s.Stream(), kPrevious) << len;
    }
    // The whole file loads.
    WriteFile(path, file);
    Tpara_set s;
    std::string error;
    EXPECT_TRUE(s.LoadFromFile(path, &error)) << error;
}

TEST(ParaSet, InputOfAnotherKindIsRefusedWithAReason) {
    TempHome home;
    // A text file is read as records, so its first character '[' shows up as record type 91.
    const std::string text = "[Para]\r\n3\r\nFreigabe\r\n[END]\r\n";
    struct Case {
        const char* what;
        Bytes bytes;
        const char* reason;
    } cases[] = {
        {"empty", {}, "empty"},
        {"signal file text", Bytes(text.begin(), text.end()), "record type 91"},
        {"record type 0", Rec(0, 0, {1, 2}), "record type 0"},
        {"record type 6", Cat({Rec(3, 0, {1}), Rec(6, 0, {})}), "record type 6 at byte 8"},
        {"fewer bytes than a header", {3, 0, 0, 1}, "inside a record header at byte 0"},
        {"header bytes after the last record", Cat({Rec(3, 0, {1}), Bytes{5, 0}}), "inside a record header at byte 8"},
    };
    for (const auto& c : cases) {
        Tpara_set s = Loaded(kPrevious);
        std::string error;
        EXPECT_FALSE(s.LoadFromBytes(c.bytes, &error)) << c.what;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
        EXPECT_EQ(s.Stream(), kPrevious) << c.what;
    }

    Tpara_set s = Loaded(kPrevious);
    std::string error;
    EXPECT_FALSE(s.LoadFromFile(home.Home() + "/missing.px710p", &error));
    EXPECT_NE(error.find("missing.px710p"), std::string::npos) << error;
    EXPECT_FALSE(s.LoadFromFile(home.Home(), &error)) << "a folder";
    EXPECT_NE(error.find("not a regular file"), std::string::npos) << error;
    // Large files (sparse, so nothing is written): one past the largest set
    // there can be, and a foreign one that is named by its first byte.
    const std::string big = home.Home() + "/big.px710p";
    WriteFile(big, Rec(1, 0, {}));
    // One byte over PARA_SET_MAX_BYTES is refused for its size.
    std::filesystem::resize_file(big, PARA_SET_MAX_BYTES + 1);
    EXPECT_FALSE(s.LoadFromFile(big, &error));
    EXPECT_NE(error.find("larger than any parameter set"), std::string::npos) << error;
    WriteFile(big, {'R', 'I', 'F', 'F'});
    std::filesystem::resize_file(big, 256u << 20);
    EXPECT_FALSE(s.LoadFromFile(big, &error));
    // This refusal names the foreign first byte, 'R' or 82, as a record type.
    EXPECT_NE(error.find("record type 82 at byte 0"), std::string::npos) << error;
    EXPECT_EQ(s.Stream(), kPrevious);
}

TEST(ParaSet, SampleRecordsAreCappedAtTheSlotCapacity) {
    Tpara_set s;
    std::vector<int16_t> five{1, 2, 3, 4, 5};
    // Five samples make a 10-byte record with id 22.
    ASSERT_TRUE(s.WriteSamples(22, five));
    // An odd length: the last byte is no sample.
    ASSERT_TRUE(s.BeginRecord(PARA_REC_SAMPLES, 23) && s.WriteData(Bytes{0x34, 0x12, 0x99}));
    std::vector<int16_t> got;
    // The last argument caps how many samples are returned: 3 gives the first three, 0 gives none,
    // and without it all are returned.
    ASSERT_TRUE(s.ReadSamples(22, got, 3));
    EXPECT_EQ(got, (std::vector<int16_t>{1, 2, 3}));
    ASSERT_TRUE(s.ReadSamples(22, got, 0));
    EXPECT_TRUE(got.empty());
    ASSERT_TRUE(s.ReadSamples(22, got));
    EXPECT_EQ(got, five);
    ASSERT_TRUE(s.ReadSamples(23, got));
    // 34 12 becomes 0x1234, and the odd third byte is dropped.
    EXPECT_EQ(got, (std::vector<int16_t>{0x1234}));
}

TEST(ParaSet, ValidateTable) {
    Bytes huge = Rec(1, 0, {});
    // The header's length becomes 0xFFFFFFFF, and past keeps two of its three claimed bytes.
    huge[3] = huge[4] = huge[5] = huge[6] = 0xFF;
    Bytes past = Rec(2, 0, {1, 2, 3});
    past.pop_back();
    struct Case {
        const char* what;
        Bytes bytes;
        bool valid;
    } cases[] = {
        {"empty", {}, false},
        {"one record", Rec(3, 0, {1, 2, 3}), true},
        {"record of length 0 at the end", Cat({Rec(3, 0, {1}), Rec(4, 9, {})}), true},
        {"only a record of length 0", Rec(4, 9, {}), true},
        {"several records", Cat({Rec(1, 0, {1}), Rec(1, 1, {2}), Rec(5, 0, TrailerData(4, 21, 54, 0))}), true},
        {"record past the end", past, false},
        {"second record past the end", Cat({Rec(3, 0, {1}), past}), false},
        {"length 2^32 - 1", huge, false},
        {"one byte after the last record", Cat({Rec(3, 0, {1}), Bytes{5}}), false},
        {"six bytes after the last record", Cat({Rec(3, 0, {1}), Bytes(6, 0)}), false},
        {"a lone header byte", {3}, false},
    };
    for (const auto& c : cases) {
        // A valid stream has at least one record and ends exactly on a record boundary. A
        // zero-length record counts, but leftover bytes shorter than a header do not.
        EXPECT_EQ(Tpara_set::ValidateBytes(c.bytes), c.valid) << c.what;
        // A stream the container took holds whole records only: it validates.
        Tpara_set s;
        // No error pointer is given; Validate is checked only when the load was accepted.
        if (s.LoadFromBytes(c.bytes)) {
            EXPECT_TRUE(s.Validate()) << c.what;
        }
    }
    // An empty container is no file; one record built by hand is.
    Tpara_set s;
    // An empty container is not a valid file. A single record of length 0 is enough to make it
    // one.
    EXPECT_FALSE(s.Validate());
    ASSERT_TRUE(s.BeginRecord(PARA_REC_FIRMWARE, 1) && s.WriteData(Bytes{}));
    EXPECT_TRUE(s.Validate());
}

TEST(ParaSet, OnlyBegunRecordsOfTypesOneToFourAreWritten) {
    Tpara_set s;
    EXPECT_FALSE(s.WriteData(Bytes{1})) << "no record begun";
    // Only types 1 to 4 can be begun; the trailer type 5 cannot be written this way.
    for (uint8_t type : std::initializer_list<uint8_t>{0, 5, 6, 255}) EXPECT_FALSE(s.BeginRecord(type, 0)) << int(type);
    EXPECT_FALSE(s.WriteData(Bytes{1})) << "a refused type begins nothing";
    EXPECT_TRUE(s.Empty());
    ASSERT_TRUE(s.BeginRecord(PARA_REC_SEQ_TABLE, 0));
    ASSERT_TRUE(s.WriteData(Bytes{9}));
    // A begun record takes exactly one data block, because its length is fixed in the header when
    // it is written.
    EXPECT_FALSE(s.WriteData(Bytes{9})) << "one header, one data block";
    EXPECT_EQ(s.Stream(), Rec(2, 0, {9}));
    // A length past 32 bits (or past the largest set) is refused before any
    // data is looked at, and the begun record is gone with it.
    const uint8_t one = 1;
    ASSERT_TRUE(s.BeginRecord(PARA_REC_SAMPLES, 9));
    // The pointer covers one byte, so the size must be refused before any data is read. The begun
    // record is dropped too, so the next WriteData fails.
    EXPECT_FALSE(s.WriteData(&one, size_t{UINT32_MAX} + 1));
    EXPECT_FALSE(s.WriteData(&one, 1));
    ASSERT_TRUE(s.BeginRecord(PARA_REC_SAMPLES, 9));
    EXPECT_FALSE(s.WriteData(&one, PARA_SET_MAX_BYTES));
    // Neither refused record reached the stream.
    EXPECT_EQ(s.Stream(), Rec(2, 0, {9}));
}

TEST(ParaSet, FailedSaveLeavesThePreviousFile) {
    TempHome home;
    const std::string folder = home.Home() + "/sets";
    ASSERT_TRUE(MakeFolders(folder));
    const std::string path = folder + "/keep.px710p";
    WriteFile(path, kPrevious);
    Tpara_set s;
    ASSERT_TRUE(s.BeginRecord(PARA_REC_BLOCKS, 0) && s.WriteData(Pattern(PARA_IMAGE_BYTES, 0)));
    for (TwriteStep step : {TwriteStep::Create, TwriteStep::Write, TwriteStep::Sync, TwriteStep::Rename}) {
        // TwriteFault makes the given step of the save fail. Failures() confirms that the save
        // reached that step.
        TwriteFault fault(step);
        std::string error;
        EXPECT_FALSE(s.SaveToFile(path, false, &error)) << int(step);
        EXPECT_NE(error.find(path), std::string::npos) << error;
        EXPECT_EQ(fault.Failures(), 1) << int(step);
        EXPECT_EQ(ReadFile(path), kPrevious) << int(step);
        size_t entries = 0;
        for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(folder)) ++entries;
        // Only keep.px710p remains, so a failed save cleans up any temporary it made.
        EXPECT_EQ(entries, 1u) << "no temporary left behind, step " << int(step);
    }
    std::string error;
    // With no fault active, the save replaces the file with the container's bytes.
    ASSERT_TRUE(s.SaveToFile(path, false, &error)) << error;
    EXPECT_EQ(ReadFile(path), s.ToBytes(false));
}
