// Firmware files: every line checked before anything is sent (a bad file is
// refused naming its line), and the DSP image a file makes, including HEX
// files written by objcopy.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "firmware/u_flash.h"
#include "firmware/u_hex.h"
#include "hex_text.h"
#include "test_support.h"

namespace {
std::string Linear(uint16_t upper) { return HexRecord(HEX_LINEAR, 0, {static_cast<uint8_t>(upper >> 8), static_cast<uint8_t>(upper)}); }
const std::string END = ":00000001FF";

Tflash_image Load(const std::string& text) {
    Tflash_image img;
    std::string error;
    EXPECT_TRUE(LoadDspImage(ReadHexText(text), img, error)) << error;
    return img;
}
}  // namespace

TEST(HexLines, EachLineIsCheckedBeforeItIsTaken) {
    struct Case {
        std::string line;
        Thex_line kind;
        const char* error;
    };
    const Case cases[] = {
        {":0400100001020304E2", Thex_line::Record, ""},
        {":0400100001020304e2\r", Thex_line::Record, ""},
        {" :04 0010 00 01020304 E2 ", Thex_line::Record, ""},
        {END, Thex_line::Record, ""},
        {"", Thex_line::Blank, ""},
        {"  \r", Thex_line::Blank, ""},
        {"[DSP]", Thex_line::Section, ""},
        {"[main]\r", Thex_line::Section, ""},
        {":0400100001020304E3", Thex_line::Bad, "checksum wrong"},
        {":0400100001020304E", Thex_line::Bad, "odd number of hex digits"},
        {":0400100001020G04E2", Thex_line::Bad, "not a hex digit in column 15"},
        {":0500100001020304E1", Thex_line::Bad, "length byte 5 does not match the record"},
        {":0000000AF6", Thex_line::Bad, "unknown record type 10"},
        {":0100000400FB", Thex_line::Bad, "address record without its two bytes"},
        {":01000001FFFF", Thex_line::Bad, "end record with data"},
        {":00", Thex_line::Bad, "record too short"},
        {"0400100001020304E2", Thex_line::Bad, "not a record (no ':' at the start)"},
        {"garbage", Thex_line::Bad, "not a record (no ':' at the start)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        Thex_record rec;
        std::string error;
        EXPECT_EQ(ParseHexLine(c.line, rec, error), c.kind);
        EXPECT_EQ(error, c.error);
    }
    Thex_record rec;
    std::string error;
    ASSERT_EQ(ParseHexLine(":0400100001020304E2", rec, error), Thex_line::Record);
    EXPECT_EQ(rec.address, 0x0010);
    EXPECT_EQ(rec.type, HEX_DATA);
    EXPECT_EQ(rec.data, (std::vector<uint8_t>{1, 2, 3, 4}));
}

TEST(HexLines, ABadLineRefusesTheWholeFileNamingIt) {
    const std::string good = HexRecord(HEX_DATA, 0x2000, {1, 2});
    Thex_file f = ReadHexText("[dsp]\n" + good + "\n" + good + "\n:02200000010FFF\n" + END + "\n");
    EXPECT_FALSE(f.ok);
    EXPECT_EQ(f.badLine, 4);
    EXPECT_EQ(f.error, "checksum wrong");
    Tflash_image img;
    std::string error;
    EXPECT_FALSE(LoadDspImage(f, img, error));
    EXPECT_EQ(img.usedRows, 0) << "nothing of a refused file is kept";
    for (const std::string& text : {std::string(), std::string("\n\n"), std::string("[dsp]\n[main]\n"),
                                    std::string("\x7f" "ELF\x02\x01\x01", 7)}) {
        EXPECT_FALSE(ReadHexText(text).ok) << "not a firmware file";
    }
    EXPECT_FALSE(ReadHexFile("/nonexistent/x.hex").ok);
}

TEST(DspImage, SectionsAddressesAndTheLimit) {
    // Only the DSP section counts; without a mark, everything before [main]/[co].
    Tflash_image img = Load("[main]\n" + HexRecord(HEX_DATA, 0x2000, {1, 2}) + "\n" + END + "\n");
    EXPECT_FALSE(img.dspDataPresent);
    EXPECT_EQ(img.usedRows, 0);
    img = Load(HexRecord(HEX_DATA, 0x2000, {0x34, 0x12}) + "\n[co]\n" + HexRecord(HEX_DATA, 0x3000, {1}) + "\n");
    EXPECT_TRUE(img.dspDataPresent);
    EXPECT_EQ(img.words[0x1000], 0x1234);
    EXPECT_FALSE(img.used[0x1800]);
    img = Load("[main]\n" + HexRecord(HEX_DATA, 0x3000, {1}) + "\n[dsp]\n" + HexRecord(HEX_DATA, 0x2000, {0x34, 0x12}) +
               "\n[co]\n" + HexRecord(HEX_DATA, 0x4000, {1}) + "\n");
    EXPECT_EQ(img.words[0x1000], 0x1234);
    EXPECT_EQ(img.usedRows, 1);

    // The last two bytes below the limit fill the last word; what lies past it is cut byte by byte.
    img = Load(Linear(5) + "\n" + HexRecord(HEX_DATA, 0x57FE, {0xCD, 0xAB, 0x11, 0x22}) + "\n" + HexRecord(HEX_DATA, 0x5800, {7}) + "\n");
    EXPECT_EQ(img.words[0x2ABFF], 0xABCD);
    EXPECT_TRUE(img.used[0x2ABFF]);
    EXPECT_EQ(img.cutBytes, 3);
    // An address record that looks negative is far past the limit, not below 0.
    img = Load(Linear(0xFFFF) + "\n" + HexRecord(HEX_DATA, 0x0000, {1, 2}) + "\n");
    EXPECT_EQ(img.usedRows, 0);
    EXPECT_EQ(img.cutBytes, 2);

    // An odd start is a high byte; a later low byte of the same word keeps it.
    img = Load(HexRecord(HEX_DATA, 0x2001, {0xAB, 0x01}) + "\n" + HexRecord(HEX_DATA, 0x2000, {0xCD}) + "\n");
    EXPECT_EQ(img.words[0x1000], 0xABCD);
    EXPECT_EQ(img.words[0x1001], 0x0001) << "a word the file touches starts from 0";
    EXPECT_EQ(img.highBytes, 1);

    // A segment address moves the data 16 bytes per unit.
    img = Load(HexRecord(HEX_SEGMENT, 0, {0x10, 0x00}) + "\n" + HexRecord(HEX_DATA, 0x0002, {0xEF, 0xBE}) + "\n");
    EXPECT_EQ(img.words[0x8001], 0xBEEF);
    EXPECT_EQ(img.usedRows, 1);
}

TEST(DspImage, RowsSectorsItemsAndProgress) {
    // Boot loader words count as used but are never programmed; a partly
    // filled row goes whole, the missing words as 0xFFFF.
    const Tflash_image img = Load(HexRecord(HEX_DATA, 0x0000, {1, 2}) + "\n" + HexRecord(HEX_DATA, 0x2000, {0x11, 0x22, 0x33, 0x44}) +
                                  "\n" + HexRecord(HEX_DATA, 0x2804, {0x55, 0x66}) + "\n");
    EXPECT_EQ(img.usedRows, 3);
    EXPECT_EQ(img.usedSectors, 3);
    EXPECT_EQ(img.ProgramRows(), 2);
    EXPECT_EQ(img.EraseSectors(), 2);
    // Three bytes per instruction: the odd word's high byte is not sent.
    const std::vector<uint8_t> items = RowItems(img, 32);
    ASSERT_EQ(items.size(), 192u);
    EXPECT_EQ((std::vector<uint8_t>(items.begin(), items.begin() + 6)), (std::vector<uint8_t>{0x33, 0x22, 0x11, 0xFF, 0xFF, 0xFF}));
    const std::vector<uint8_t> row40 = RowItems(img, 40);
    EXPECT_EQ((std::vector<uint8_t>(row40.begin() + 3, row40.begin() + 6)), (std::vector<uint8_t>{0xFF, 0x66, 0x55}));
    EXPECT_TRUE(RowItems(img, DSP_FLASH_ROWS).empty());

    EXPECT_EQ(FlashProgress(0, 0), 100) << "a file that fills no row outside the boot loader";
    EXPECT_EQ(FlashProgress(1, 3), 33);
    EXPECT_EQ(FlashProgress(3, 3), 100);
    EXPECT_EQ(FlashProgress(7, 3), 100);
}

// A HEX file written by objcopy (data records of 16 bytes, segment address
// records past 64 KiB) makes the image its bytes say.
TEST(DspImage, AFileWrittenByObjcopy) {
    TempHome home;
    const std::string bin = home.Home() + "/dsp.bin", hex = home.Home() + "/dsp.hex";
    std::vector<uint8_t> bytes(70000);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 7 + (i >> 8));
    std::ofstream(bin, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    const std::string cmd = "objcopy -I binary -O ihex --change-addresses 0x8000 '" + bin + "' '" + hex + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    const Thex_file f = ReadHexFile(hex);
    ASSERT_TRUE(f.ok) << f.badLine << ": " << f.error;
    Tflash_image img;
    std::string error;
    ASSERT_TRUE(LoadDspImage(f, img, error)) << error;
    for (size_t i = 0; i < bytes.size(); i += 2) {
        const uint16_t want = static_cast<uint16_t>(bytes[i] | bytes[i + 1] << 8);
        ASSERT_EQ(img.words[0x4000 + i / 2], want) << "word " << 0x4000 + i / 2;
    }
    EXPECT_EQ(img.usedRows, (70000 / 2 + 127) / 128);
    EXPECT_EQ(img.words[0x4000 + 35000], 0xFFFF) << "after the file's last word";
}

// srec_cat writes 32-byte records with extended linear addresses; a file that
// runs past the flash end keeps what lies below it.
TEST(DspImage, AFileWrittenBySrecCatRunningPastTheFlashEnd) {
    TempHome home;
    const std::string bin = home.Home() + "/dsp.bin", hex = home.Home() + "/dsp.hex";
    std::vector<uint8_t> bytes(70000);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 31 + (i >> 7));
    std::ofstream(bin, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    const std::string cmd = "srec_cat '" + bin + "' -binary -offset 0x48000 -o '" + hex + "' -intel";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    const Thex_file f = ReadHexFile(hex);
    ASSERT_TRUE(f.ok) << f.badLine << ": " << f.error;
    Tflash_image img;
    std::string error;
    ASSERT_TRUE(LoadDspImage(f, img, error)) << error;
    const size_t below = DSP_FLASH_BYTE_LIMIT - 0x48000;
    for (size_t i = 0; i < below; i += 2)
        ASSERT_EQ(img.words[0x24000 + i / 2], static_cast<uint16_t>(bytes[i] | bytes[i + 1] << 8)) << "word " << 0x24000 + i / 2;
    EXPECT_EQ(img.cutBytes, static_cast<int>(bytes.size() - below));
    EXPECT_TRUE(img.used[DSP_FLASH_WORDS - 1]);
}
