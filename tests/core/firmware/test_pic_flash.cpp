// Flash images of the PX710-PLUS processors: the record taken apart and
// checked before anything is sent, the boot loader sequence against a
// scripted boot loader (direct and through the tunnel), and firmware files
// made from the processors' HEX files.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>

#include "script_link.h"
#include "test_support.h"
#include "audio/u_dsp1.h"
#include "audio/u_dsp2.h"
#include "firmware/u_pic_flash.h"
#include "link/u_frame.h"
#include "link/u_proto.h"
#include "plus/u_para_set.h"

namespace {
using Bytes = ScriptLink::Bytes;

// Starts from a default image, so every word not listed stays unused, and sets each (word, value)
// pair through PicSetWord; the tests rely on that call also marking the word's row and sector as
// used.
Tpic_image ImageWith(std::initializer_list<std::pair<int, uint16_t>> words) {
    Tpic_image img;
    for (auto [w, v] : words) PicSetWord(img, w, v);
    return img;
}

// Writes v little-endian at byte offset at, so v = 2 becomes 02 00 00 00; b must already hold at +
// 4 bytes. The tests use it to restate the used-row count so that a spoiled record fails only on
// the point under test.
void PutLe32(Bytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
}
}  // namespace

TEST(PicImage, RecordRoundTripKeepsEveryWord) {
    // Boot-loader rows are carried (never programmed); the last programmable row is accepted.
    const Tpic_image in = ImageWith({{0, 0x1111}, {4096, 0xABCD}, {4097, 0x0012}, {2727 * 128 + 127, 0xBEEF}});
    // The record has the fixed size PIC_IMAGE_BYTES however few words are used.
    const Bytes rec = PicImageRecord(in);
    ASSERT_EQ(rec.size(), PIC_IMAGE_BYTES);
    // Each word takes four bytes from PIC_OFF_WORDS + word * 4: a used flag in byte 0, then the
    // value little-endian in bytes 2 and 3, so 0xABCD is stored as CD AB.
    EXPECT_EQ(rec[PIC_OFF_WORDS + 4096 * 4], 1);
    EXPECT_EQ(rec[PIC_OFF_WORDS + 4096 * 4 + 2], 0xCD);
    EXPECT_EQ(rec[PIC_OFF_WORDS + 4096 * 4 + 3], 0xAB);
    // Rows are 128 words and sectors 1024 words, so word 4096 sets row flag 32 and sector flag 4.
    EXPECT_EQ(rec[PIC_OFF_ROW_FLAGS + 32], 1);
    EXPECT_EQ(rec[PIC_OFF_SECTOR_FLAGS + 4], 1);
    Tpic_image out;
    std::string error;
    ASSERT_TRUE(ParsePicImage(rec, out, error)) << error;
    EXPECT_EQ(out.words, in.words);
    EXPECT_EQ(out.used, in.used);
    // Words 0, 4096/4097 and 2727 * 128 + 127 fall in rows 0, 32 and 2727: three used rows.
    EXPECT_EQ(out.usedRows, 3u);
    EXPECT_EQ(out.ProgramRows(), 2) << "row 0 belongs to the boot loader";
    // Word 5000 was never set, so parsing gives it the erased value 0xFFFF.
    EXPECT_EQ(out.words[5000], 0xFFFF) << "an unused word reads erased";
}

TEST(PicImage, RecordsThatAreNotWhatTheyClaimAreRefused) {
    struct Case {
        const char* what;
        std::function<void(Bytes&)> spoil;
        const char* reason;
    };
    // Each case spoils a copy of an accepted record in one way, and the error must contain the
    // given reason, mostly the row concerned; offset 40 * 128 * 4 is the used flag of word 5120,
    // the first word of row 40.
    const Case cases[] = {
        {"one byte short", [](Bytes& b) { b.pop_back(); }, "bytes"},
        {"one byte long", [](Bytes& b) { b.push_back(0); }, "bytes"},
        {"used flag 2", [](Bytes& b) { b[PIC_OFF_WORDS + 4096 * 4] = 2; }, "used flag"},
        {"row flag without words", [](Bytes& b) { b[PIC_OFF_ROW_FLAGS + 40] = 1; PutLe32(b, PIC_OFF_USED_ROWS, 2); }, "row 40"},
        {"word in a row not flagged", [](Bytes& b) { b[PIC_OFF_WORDS + 40 * 128 * 4] = 1; }, "row 40"},
        {"row flag 2", [](Bytes& b) { b[PIC_OFF_ROW_FLAGS + 32] = 2; }, "row 32"},
        {"stated row count", [](Bytes& b) { PutLe32(b, PIC_OFF_USED_ROWS, 7); }, "used rows"},
        {"sector flag 3", [](Bytes& b) { b[PIC_OFF_SECTOR_FLAGS + 9] = 3; }, "sector 9"},
        // Rows 2728..2736 cannot be programmed: such an image would end up incomplete.
        {"row 2728 used", [](Bytes& b) {
             // Word 2728 * 128 is the first word of row 2728; its row flag is set and the count
             // raised to 2 (rows 32 and 2728), so only the range check can refuse the record.
             b[PIC_OFF_WORDS + size_t{2728} * 128 * 4] = 1;
             b[PIC_OFF_ROW_FLAGS + 2728] = 1;
             PutLe32(b, PIC_OFF_USED_ROWS, 2);
         }, "row 2728"},
        {"last cell (row 2736) used", [](Bytes& b) {
             // The last word, PIC_WORDS - 1, lies in row 2736, the last row the record holds.
             b[PIC_OFF_WORDS + size_t{PIC_WORDS - 1} * 4] = 1;
             b[PIC_OFF_ROW_FLAGS + 2736] = 1;
             PutLe32(b, PIC_OFF_USED_ROWS, 2);
         }, "row 2736"},
    };
    // A single word at 4096 gives one used row (32) and one used sector (4).
    const Bytes good = PicImageRecord(ImageWith({{4096, 0x1234}}));
    Tpic_image img;
    std::string error;
    ASSERT_TRUE(ParsePicImage(good, img, error)) << error;
    // Each case starts again from good, so the spoilings never add up, and the error is cleared so
    // the reason found comes from this parse.
    for (const auto& c : cases) {
        Bytes b = good;
        c.spoil(b);
        error.clear();
        EXPECT_FALSE(ParsePicImage(b, img, error)) << c.what;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
    }
}

TEST(PicImage, RowItemsInTheOrderSent) {
    const Tpic_image img = ImageWith({{4096, 0xA1B2}, {4097, 0xC3D4}, {4098, 0x0102}});
    // Row 32 holds 128 words sent as 64 pairs of three bytes each, 192 in all.
    const Bytes items = PicRowItems(img, 32);
    ASSERT_EQ(items.size(), 192u);
    // A pair is sent as the odd word's low byte, then the even word's high and low bytes: 4096 =
    // 0xA1B2 and 4097 = 0xC3D4 give D4 A1 B2.
    EXPECT_EQ((Bytes{items[0], items[1], items[2]}), (Bytes{0xD4, 0xA1, 0xB2}));
    EXPECT_EQ((Bytes{items[3], items[4], items[5]}), (Bytes{0xFF, 0x01, 0x02})) << "a missing odd word goes erased";
    EXPECT_EQ((Bytes{items[189], items[190], items[191]}), (Bytes{0xFF, 0xFF, 0xFF}));
}

namespace {
// A scripted boot loader: answers identification as a boot loader (or an
// application), erase and program, records what arrives, and fails the
// commands named in `fail` as often as given.
struct BootScript {
    // When true, identification answers {11, 1} instead of {11, 0}.
    bool appRunning = false;
    bool silent = false;  // nothing answers at all
    // Each matching command uses up one failure and gets no answer at all.
    std::map<std::pair<uint8_t, uint32_t>, int> fail;  // (cmd, word) -> failures left
    // Every command in the order it arrived, including the ones that failed or went unanswered.
    std::vector<std::pair<uint8_t, uint32_t>> commands;
    // The 192 row bytes of each program command, keyed by the word the row starts at.
    std::map<uint32_t, Bytes> rows;  // word -> items

    // The word is read big-endian from the first three payload bytes, so 00 10 00 gives 4096; a
    // shorter payload counts as word 0. Erase (2) needs exactly those three bytes; program (3)
    // needs a fourth byte of 64 (the 64 three-byte pairs of a row) followed by 192 bytes. Any
    // other command gets no answer.
    std::optional<Bytes> Inner(uint8_t cmd, const Bytes& p) {
        const uint32_t word = p.size() >= 3 ? (uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2]) : 0;
        commands.push_back({cmd, word});
        if (silent) return std::nullopt;
        auto f = fail.find({cmd, word});
        if (f != fail.end() && f->second > 0) {
            --f->second;
            return std::nullopt;
        }
        switch (cmd) {
        case 1: return appRunning ? Bytes{11, 1} : Bytes{11, 0};
        case 6: return Bytes{};
        case 2: return p.size() == 3 ? std::optional<Bytes>(Bytes{}) : std::nullopt;
        case 3:
            if (p.size() != 4 + 192 || p[3] != 64) return std::nullopt;
            rows[word] = Bytes(p.begin() + 4, p.end());
            return Bytes{};
        default: return std::nullopt;
        }
    }

    // The command is byte 1 of the frame and the payload lies between a three-byte head and one
    // trailing byte; a frame shorter than four bytes gets no answer. In tunnel mode only
    // CMD_TUNNEL frames are answered, and the inner frame inside their payload is taken apart the
    // same way.
    std::vector<Bytes> Answer(const Bytes& frameIn, bool tunnel) {
        if (frameIn.size() < 4) return {};
        uint8_t cmd = frameIn[1];
        Bytes p(frameIn.begin() + 3, frameIn.end() - 1);
        if (tunnel) {
            if (cmd != CMD_TUNNEL) return {};
            cmd = p[1];
            p = Bytes(p.begin() + 3, p.end() - 1);
        }
        auto a = Inner(cmd, p);
        if (!a) return {};
        // A tunnelled answer gets a leading 1 and goes back framed with the outer command byte.
        if (tunnel) a->insert(a->begin(), 1);
        return {frame::EncodeBinary(frameIn[1], a->data(), a->size())};
    }

    size_t Count(uint8_t cmd) const {
        size_t n = 0;
        for (auto& c : commands) n += c.first == cmd;
        return n;
    }
};

// The parameter chooses the path: false drives DSP 1 directly, true drives DSP 2 through the
// tunnel.
struct PicFlash : ::testing::TestWithParam<bool> {
    TempHome home;
    ScriptLink link;
    Tproto proto;
    Tdsp1 dsp1{proto};
    Tdsp2 dsp2{proto};
    BootScript boot;
    Tpic_flash flash;
    std::vector<int> positions;
    int cancelAt = -1;

    PicFlash() {
        proto.SetLink(&link);
        link.responder = [this](const Bytes& b) { return boot.Answer(b, GetParam()); };
        // With no boot wait the tests run the whole sequence without sleeping.
        flash.bootWait = std::chrono::milliseconds(0);
        // Every reported position is recorded, and returning true cancels the run; the default
        // cancelAt of -1 never matches a position.
        flash.progress = [this](int pos) {
            positions.push_back(pos);
            return pos == cancelAt;
        };
    }
    Tproto_dsp& Dsp() { return GetParam() ? static_cast<Tproto_dsp&>(dsp2) : static_cast<Tproto_dsp&>(dsp1); }
};
}  // namespace

TEST_P(PicFlash, ProgramsEveryUsedRowAfterErasingTheWholeApplication) {
    // Word 100 lies in row 0, which belongs to the boot loader; words 4096/4097 lie in row 32 and
    // word 2727 * 128 + 1 in row 2727, the last programmable row.
    Tpic_image img = ImageWith({{100, 0x0101}, {4096, 0xA1B2}, {4097, 0xC3D4}, {2727 * 128 + 1, 0x5566}});
    const Bytes rec = PicImageRecord(img);
    ASSERT_TRUE(flash.Flash(Dsp(), rec)) << flash.ResultText();
    EXPECT_EQ(flash.ResultText(), "Programmierung war erfolgreich!");
    EXPECT_FALSE(flash.LeftInBootLoader());
    // Restart, identify, 337 erases of sectors 4..340, the two rows, restart.
    ASSERT_EQ(boot.commands.front(), (std::pair<uint8_t, uint32_t>{6, 0}));
    EXPECT_EQ(boot.commands[1].first, 1);
    std::vector<uint32_t> erased;
    for (auto& c : boot.commands)
        if (c.first == 2) erased.push_back(c.second);
    // Sectors 4 to 340 are 337 sectors, each addressed by its first word, sector * 1024.
    ASSERT_EQ(erased.size(), 337u);
    EXPECT_EQ(erased.front(), 4u * 1024);
    EXPECT_EQ(erased.back(), 340u * 1024);
    EXPECT_EQ(boot.rows.size(), 2u) << "row 0 belongs to the boot loader";
    // Rows are keyed by their first word: row 32 starts at 32 * 128 = 4096.
    EXPECT_EQ(boot.rows.at(4096), PicRowItems(img, 32));
    EXPECT_EQ(boot.rows.at(2727 * 128), PicRowItems(img, 2727));
    EXPECT_EQ(boot.commands.back().first, 6);
    EXPECT_EQ(positions.front(), 0);
    // With 0 reported first, the entry 337 places later is 50: the erase phase ends at half of the
    // scale.
    EXPECT_EQ(positions[337], 50) << "erasing fills the first half";
    EXPECT_EQ(positions.back(), 100);
    EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end()));
}

TEST_P(PicFlash, AnImageWithoutRowsStillErasesAndRestarts) {
    // Even an empty image erases all 337 application sectors, sends no program command and still
    // ends with a restart.
    ASSERT_TRUE(flash.Flash(Dsp(), PicImageRecord(Tpic_image{}))) << flash.ResultText();
    EXPECT_EQ(boot.Count(2), 337u);
    EXPECT_EQ(boot.Count(3), 0u);
    EXPECT_EQ(boot.commands.back().first, 6);
}

TEST_P(PicFlash, OneFailureIsRepeatedOnce) {
    // One failure each for the erase of sector 7 and the program command of row 32: a single
    // repetition gets past both, and rows.at would throw if row 32 had never arrived.
    boot.fail[{2, 7 * 1024}] = 1;
    boot.fail[{3, 4096}] = 1;
    const Tpic_image img = ImageWith({{4096, 0x1234}});
    ASSERT_TRUE(flash.Flash(Dsp(), PicImageRecord(img))) << flash.ResultText();
    EXPECT_EQ(boot.rows.at(4096), PicRowItems(img, 32));
}

TEST_P(PicFlash, FailuresEndTheRunWithTheirText) {
    struct Case {
        const char* what;
        std::function<void(BootScript&)> arrange;
        Tpic_result result;
        const char* text;
        bool inBoot;
    };
    const Case cases[] = {
        {"application still running", [](BootScript& b) { b.appRunning = true; }, Tpic_result::NoBootLoader,
         "Fehler beim Aktivieren des Boot-Modus aufgetreten", false},
        {"erase fails twice", [](BootScript& b) { b.fail[{2, 5 * 1024}] = 2; }, Tpic_result::EraseFailed,
         "Fehler beim löschen des Flash aufgetreten", true},
        {"program fails twice", [](BootScript& b) { b.fail[{3, 4096}] = 2; }, Tpic_result::Failed,
         "Übertragungsfehler aufgetreten!", true},
    };
    const Bytes rec = PicImageRecord(ImageWith({{4096, 0x1234}}));
    for (const auto& c : cases) {
        // The script is reset for each case, so failure counts and recorded commands start fresh
        // while the same flash object is reused.
        boot = BootScript{};
        c.arrange(boot);
        EXPECT_FALSE(flash.Flash(Dsp(), rec)) << c.what;
        EXPECT_EQ(flash.Result(), c.result) << c.what;
        EXPECT_EQ(flash.ResultText(), c.text) << c.what;
        EXPECT_EQ(flash.LeftInBootLoader(), c.inBoot) << c.what;
        // Only the restart into the boot loader is counted: a failed run sends no restart out of
        // it.
        EXPECT_EQ(boot.Count(6), 1u) << c.what << ": no restart out of the boot loader after a failure";
    }
}

TEST_P(PicFlash, CancelAtTheStartErasesNothing) {
    // The first progress report (0) cancels, after the restart into the boot loader but before any
    // erase, so the unit is left in the boot loader.
    cancelAt = 0;
    EXPECT_FALSE(flash.Flash(Dsp(), PicImageRecord(ImageWith({{4096, 1}}))));
    EXPECT_EQ(flash.ResultText(), "Programmierung wurden abgebrochen. Neuprogrammierung notwendig!");
    EXPECT_TRUE(flash.LeftInBootLoader());
    EXPECT_EQ(boot.Count(2), 0u);
    EXPECT_EQ(boot.Count(3), 0u);
    EXPECT_EQ(boot.Count(6), 1u);
}

TEST_P(PicFlash, ABrokenImageSendsNothing) {
    Bytes rec = PicImageRecord(ImageWith({{4096, 1}}));
    // A row flag at 2730 with a matching count of 2 lies past the programmable rows, so the record
    // is refused before anything is written to the link.
    rec[PIC_OFF_ROW_FLAGS + 2730] = 1;
    PutLe32(rec, PIC_OFF_USED_ROWS, 2);
    EXPECT_FALSE(flash.Flash(Dsp(), rec));
    EXPECT_EQ(flash.Result(), Tpic_result::BadImage);
    EXPECT_FALSE(flash.LeftInBootLoader());
    EXPECT_EQ(link.WriteCount(), 0u);
}

// The suffix names each instantiation after its path.
INSTANTIATE_TEST_SUITE_P(Dsp, PicFlash, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "Dsp2Tunnelled" : "Dsp1Direct"; });

namespace {
// A HEX file written by objcopy from bytes placed at a byte address.
std::string ObjcopyHex(const std::string& dir, const std::string& name, const std::vector<uint8_t>& bytes, uint32_t at) {
    // The bytes go to a .bin file that objcopy turns into Intel HEX with every address shifted by
    // at; the paths are quoted for the shell, and an empty string is returned when the command
    // fails.
    const std::string bin = dir + "/" + name + ".bin", hex = dir + "/" + name + ".hex";
    std::ofstream(bin, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    const std::string cmd = "objcopy -I binary -O ihex --change-addresses " + std::to_string(at) + " '" + bin + "' '" + hex + "'";
    return std::system(cmd.c_str()) == 0 ? hex : std::string();
}

std::vector<uint8_t> Program(size_t n, unsigned seed) {
    std::vector<uint8_t> b(n);
    // Every fourth byte is zero; the others follow a pattern from the index and the seed.
    for (size_t i = 0; i < n; ++i) b[i] = i % 4 == 3 ? 0 : static_cast<uint8_t>(i * seed ^ (i >> 7));  // a zero phantom byte
    return b;
}
}  // namespace

TEST(PicFirmwareFile, TwoHexFilesBecomeTheTwoImageRecords) {
    TempHome home;
    const std::string dir = home.Home();
    // DSP 1 from the first application word over 70 KB (a 64 KB boundary: a
    // linear address record); DSP 2 up to the last programmable byte.
    const auto p1 = Program(70000, 13), p2 = Program(2048, 7);
    // Byte addresses are twice word addresses: 0x2000 is word 0x1000, and p2 ends at byte 2728 *
    // 256, just after the last word of row 2727.
    const std::string h1 = ObjcopyHex(dir, "dsp1", p1, 0x2000), h2 = ObjcopyHex(dir, "dsp2", p2, 2728 * 256 - 2048);
    ASSERT_FALSE(h1.empty());
    ASSERT_FALSE(h2.empty());
    const std::string out = dir + "/fw.px710p";
    std::string error;
    ASSERT_TRUE(MakePlusFirmware(h1, h2, out, error)) << error;

    Tpara_set set;
    ASSERT_TRUE(set.LoadFromFile(out, &error)) << error;
    EXPECT_TRUE(set.Validate());
    for (uint16_t id : {0, 1}) {
        std::vector<uint8_t> rec;
        ASSERT_TRUE(set.ReadRecord(PARA_REC_FIRMWARE, id, PIC_IMAGE_BYTES, rec)) << id;
        Tpic_image img;
        ASSERT_TRUE(ParsePicImage(rec, img, error)) << error;
        const auto& bytes = id == 0 ? p1 : p2;
        const size_t first = id == 0 ? 0x1000 : 2728 * 128 - 1024;
        for (size_t w = 0; w < bytes.size() / 2; ++w)
            ASSERT_EQ(img.words[first + w], bytes[2 * w] | bytes[2 * w + 1] << 8) << "DSP " << id + 1 << " word " << first + w;
        // The words just before and just after each program stay unused.
        EXPECT_FALSE(img.used[first - 1]);
        EXPECT_FALSE(img.used[first + bytes.size() / 2]);
    }
    EXPECT_TRUE(CheckPlusFirmware(out, error)) << error;
    // Made again from the same files: the file is left as it is.
    const auto past = std::filesystem::file_time_type::clock::now() - std::chrono::hours(24);
    std::filesystem::last_write_time(out, past);
    ASSERT_TRUE(MakePlusFirmware(h1, h2, out, error)) << error;
    EXPECT_EQ(std::filesystem::last_write_time(out), past);
}

TEST(PicFirmwareFile, HexFilesThatAreNoProcessorImageWriteNothing) {
    TempHome home;
    const std::string dir = home.Home();
    const std::string good = ObjcopyHex(dir, "good", Program(256, 3), 0x2000);
    ASSERT_FALSE(good.empty());
    struct Case { const char* what; std::string text; const char* reason; };
    // In the first case the linear address record sets 0x000A0000, and the data at 0xA800 lands at
    // byte 0xAA800 = 2728 * 256, the first byte of row 2728; the checksum case differs from the
    // section-mark line only in its last digit.
    const Case cases[] = {
        {"past row 2727", ":02000004000AF0\n:02A80000010253\n:00000001FF\n", "line 2: data past the programmable area"},
        {"a section mark", "[dsp]\n:0400000001020304F2\n:00000001FF\n", "line 1: a section mark"},
        {"a bad checksum", ":0400000001020304F3\n:00000001FF\n", "line 1"},
    };
    for (const auto& c : cases) {
        const std::string bad = dir + "/bad.hex", out = dir + "/out.px710p";
        std::ofstream(bad) << c.text;
        std::string error;
        // The good file is the first and the bad one the second, so the error must name bad.hex,
        // and no output file may be left behind.
        EXPECT_FALSE(MakePlusFirmware(good, bad, out, error)) << c.what;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
        EXPECT_NE(error.find("bad.hex"), std::string::npos) << c.what << ": the file is named";
        EXPECT_FALSE(std::filesystem::exists(out)) << c.what;
    }
}

TEST(PicFirmwareFile, CheckRefusesFilesThatAreNoFirmwareFile) {
    TempHome home;
    const std::string path = home.Home() + "/fw.px710p";
    const std::vector<uint8_t> good = PicImageRecord(ImageWith({{4096, 0x1234}}));
    std::vector<uint8_t> spoiled = good;
    spoiled[PIC_OFF_ROW_FLAGS + 2731] = 1;  // a row flag without words
    const std::vector<uint8_t> shortRecord(good.begin(), good.end() - 1);
    using Records = std::vector<std::pair<uint16_t, const std::vector<uint8_t>*>>;
    // Writes each record through Tpara_set and, when cut is set, drops the last byte of the
    // stream; trunc makes each case replace the file of the one before.
    auto write = [&](const Records& records, bool cut) {
        Tpara_set set;
        for (auto [id, data] : records) {
            set.BeginRecord(PARA_REC_FIRMWARE, id);
            set.WriteData(*data);
        }
        std::vector<uint8_t> bytes = set.Stream();
        if (cut) bytes.pop_back();
        std::ofstream(path, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    };
    struct Case { const char* what; Records records; bool cut; const char* reason; };
    const Case cases[] = {
        {"both good", {{0, &good}, {1, &good}}, false, nullptr},
        {"DSP 2 missing", {{0, &good}}, false, "DSP 2: no flash image"},
        {"DSP 1 one byte short", {{0, &shortRecord}, {1, &good}}, false, "DSP 1: no flash image"},
        {"DSP 2 broken", {{0, &good}, {1, &spoiled}}, false, "DSP 2: row 2731"},
        {"the last byte cut off", {{0, &good}, {1, &good}}, true, ""},
    };
    for (const auto& c : cases) {
        write(c.records, c.cut);
        std::string error;
        // A null reason means the file must pass; an empty reason matches any error, so the cut
        // file only has to fail.
        EXPECT_EQ(CheckPlusFirmware(path, error), c.reason == nullptr) << c.what << ": " << error;
        if (c.reason) {
            EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
        }
    }
}
