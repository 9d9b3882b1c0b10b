// ptconsole-cli firmware --check: a firmware file checked without a unit.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "cli_run.h"
#include "firmware/u_pic_flash.h"
#include "plus/u_para_set.h"
#include "sim_fixture.h"
#include "test_support.h"

namespace {
// Matches the text only when a newline follows it, so "hardware code: 2" would not match a printed
// "hardware code: 23".
bool Has(const std::string& out, const std::string& line) { return out.find(line + "\n") != std::string::npos; }
}  // namespace

TEST(CliFirmware, CheckNamesWhatTheFileHoldsOrItsBadLine) {
    TempHome home;
    const std::string bin = home.Home() + "/dsp.bin", part = home.Home() + "/dsp.hex", good = home.Home() + "/fw.hex";
    std::ofstream(bin, std::ios::binary) << std::string(4096, '\x5A');
    // objcopy turns the 4096 bytes into Intel HEX records that start at address 0x2000 instead of
    // 0; the test stops if the tool fails.
    ASSERT_EQ(std::system(("objcopy -I binary -O ihex --change-addresses 0x2000 '" + bin + "' '" + part + "'").c_str()), 0);
    {
        std::ifstream in(part);
        // The hardware code "23" as the record at 0x3820 carries it.
        std::ofstream(good) << "[dsp]\n" << in.rdbuf()
                            << "[main]\n:20382000414141414141414141414141414141413233414141414141414141414141414185\n";
    }
    CliResult r = RunCli(home.Home(), "firmware --check '" + good + "'", false);
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_TRUE(Has(r.out, "dsp image: 16 rows in 2 sectors to program")) << r.out;
    EXPECT_TRUE(Has(r.out, "main/co sections: present")) << r.out;
    EXPECT_TRUE(Has(r.out, "hardware code: 23")) << r.out;

    const std::string bad = home.Home() + "/bad.hex";
    // Both records carry the same bytes. For 04 00 00 00 01 02 03 04 the sum is 0x0E and the
    // checksum is 0x100 - 0x0E = 0xF2, so only the second line, ending in F3, is wrong.
    std::ofstream(bad) << ":0400000001020304F2\n:0400000001020304F3\n";
    r = RunCli(home.Home(), "firmware --check '" + bad + "'", false);
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.out.find("bad.hex line 2: checksum wrong"), std::string::npos) << r.out;

    // A missing .hex file ends with 1, like a failed check; a file that is not .hex and a call
    // without a file end with 2.
    EXPECT_EQ(RunCli(home.Home(), "firmware --check '" + home.Home() + "/none.hex'", false).code, 1);
    EXPECT_EQ(RunCli(home.Home(), "firmware --check '" + bin + "'", false).code, 2) << "not a .hex file";
    EXPECT_EQ(RunCli(home.Home(), "firmware", false).code, 2);
}

// The whole update from the command line: a PX710-PLUS file to a PX710-PLUS,
// progress on the terminal; a file for the other generation sends nothing.
TEST(CliFirmware, UpdatesAPlusAndRefusesAFileOfTheOtherGeneration) {
    TempHome home;
    Tpic_image img;
    // 256 words from word 4096 on: even ones hold their own index and odd ones its low byte.
    // Taking a row as 128 words, as the next loop does, 4096 / 128 = 32 and 4352 / 128 = 34, so
    // they fill rows 32 and 33.
    for (int w = 4096; w < 4096 + 256; ++w) PicSetWord(img, w, static_cast<uint16_t>(w % 2 ? w & 0xFF : w));
    for (int w = (PIC_PROGRAM_ROW_END - 1) * 128; w < PIC_PROGRAM_ROW_END * 128; ++w) PicSetWord(img, w, 0x0042);
    Tpara_set set;
    const std::vector<uint8_t> record = PicImageRecord(img);
    ASSERT_TRUE(set.BeginRecord(PARA_REC_FIRMWARE, 0) && set.WriteData(record));
    ASSERT_TRUE(set.BeginRecord(PARA_REC_FIRMWARE, 1) && set.WriteData(record));
    const std::string file = home.Home() + "/fw.px710p";
    ASSERT_TRUE(set.SaveToFile(file, false));

    CliResult r = RunCli(home.Home(), "firmware --check '" + file + "'", false);
    EXPECT_EQ(r.code, 0) << r.out;

    SimProcess sim({"--gen", "2"}, 3, home.Home());
    ASSERT_TRUE(sim.Started());
    // Port 3 is the simulator's. Without PTCONSOLE_PASSWORD the update ends with 1 and says it
    // needs a login.
    r = RunCli(home.Home(), "--port 3 firmware '" + file + "'", false);
    EXPECT_EQ(r.code, 1) << "no login: " << r.out;
    EXPECT_NE(r.out.find("needs a login"), std::string::npos) << r.out;
    r = RunCli(home.Home(), "--port 3 firmware '" + home.Home() + "/other.hex'", true);
    EXPECT_EQ(r.code, 2) << r.out;
    r = RunCli(home.Home(), "--port 3 firmware '" + file + "'", true);
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_NE(r.out.find("programming... 100 %"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Firmware-Update wurde erfolgreich durchgeführt!"), std::string::npos) << r.out;
    const auto dump = sim.StopAndDump();
    // Rows 32 and 33 are the ramp's rows, so finding them in the dump shows the image reached the
    // simulated flash.
    EXPECT_TRUE(dump["dsp1"]["flash"]["rows"].contains("32"));
    EXPECT_TRUE(dump["dsp2"]["flash"]["rows"].contains("33"));
}
