// The HEX writer of the program's test images and tools: what it writes reads
// back as the same bytes, and a test firmware file carries what it was asked
// to (DSP image, controller images with their versions, hardware code).
#include <gtest/gtest.h>

#include <fstream>

#include "firmware/u_flash.h"
#include "firmware/u_fw_update.h"
#include "firmware/u_hex.h"
#include "firmware/u_hex_hardware.h"
#include "firmware/u_hex_write.h"
#include "test_support.h"

TEST(HexWrite, LinesReadBackAsTheirBytesAcrossA64KiBBoundary) {
    std::vector<uint8_t> bytes(300);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 3);
    const std::string text = HexImageLines(0x2FFF0, bytes, 32);
    const Thex_file f = ReadHexText(text);
    ASSERT_TRUE(f.ok) << f.badLine << ": " << f.error;
    uint32_t base = 0;
    std::vector<uint8_t> back(bytes.size());
    for (const Thex_record& r : f.records) {
        if (r.type == HEX_LINEAR) base = static_cast<uint32_t>(r.data[0] << 8 | r.data[1]) << 16;
        if (r.type != HEX_DATA) continue;
        ASSERT_LE(r.address + r.data.size(), 0x10000u) << "a record stays inside its 64 KiB";
        for (size_t i = 0; i < r.data.size(); ++i) back.at(base + r.address + i - 0x2FFF0) = r.data[i];
    }
    EXPECT_EQ(back, bytes);
    EXPECT_NE(text.find(HexRecordLine(HEX_LINEAR, 0, {0x00, 0x03})), std::string::npos);
}

TEST(HexWrite, ATestFirmwareCarriesWhatItWasAskedFor) {
    TempHome home;
    Ttest_firmware t;
    t.dspBytes = 1000;
    t.mainVersion = "01.41.07c";
    t.hardwareCode = "23";
    const std::string path = home.Home() + "/test.hex";
    std::ofstream(path, std::ios::binary) << MakeTestFirmware(t);
    const Thex_file f = ReadHexFile(path);
    ASSERT_TRUE(f.ok) << f.badLine << ": " << f.error;
    Tflash_image img;
    std::string error;
    ASSERT_TRUE(LoadDspImage(f, img, error)) << error;
    EXPECT_EQ(img.ProgramRows(), 4);  // 500 words from word 0x1000
    const Thex_hardware hw = HexHardware(f.lines);
    EXPECT_TRUE(hw.found && hw.valid);
    EXPECT_EQ(hw.code, 23);
    TCFwUpdateHandler handler;
    EXPECT_EQ(handler.OpenFile(path), 1);
    EXPECT_EQ(handler.GetImageVersion(1), "01.41.07");
    EXPECT_EQ(handler.GetImageVersion(2), "01.25.04");
}
