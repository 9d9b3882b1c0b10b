// Programming a PX710's DSP from a firmware file against the simulated boot
// loader over a pseudo-terminal: the image arrives word for word and the
// application starts again; a refused file sends nothing; a cancel and a cut
// line leave the DSP in its boot loader, from which a second run succeeds.
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "firmware/u_dsp_flash.h"
#include "hex_text.h"
#include "signal_sim.h"

using nlohmann::json;

namespace {
// 48 KiB of DSP program from byte 0x1F00 (the last 128 words in the boot
// loader's area) in a "[dsp]" section written by objcopy, then a "[main]"
// section that is not the DSP's.
std::string MakeFirmware(const std::string& dir) {
    const std::string bin = dir + "/dsp.bin", part = dir + "/dsp.hex", file = dir + "/fw.hex";
    std::vector<uint8_t> bytes(48 * 1024 + 0x100);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>((i * 13) ^ (i >> 9));
    std::ofstream(bin, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    const std::string cmd = "objcopy -I binary -O ihex --change-addresses 0x1F00 '" + bin + "' '" + part + "'";
    if (std::system(cmd.c_str()) != 0) return {};
    std::ifstream in(part);
    std::ofstream out(file);
    out << "[dsp]\r\n" << in.rdbuf() << "[main]\r\n:0400000001020304F2\r\n:00000001FF\r\n";
    return file;
}

struct DspFlash : SignalSim {
    // Every row the file fills outside the boot loader is in the unit as its items.
    void ExpectImageIn(const json& dump, const Tflash_image& image) {
        const json& rows = dump["dsp"]["flash"]["rows"];
        int checked = 0;
        for (int row = DSP_FLASH_BOOT_ROWS; row < DSP_FLASH_ROWS; ++row) {
            if (!image.rowUsed[static_cast<size_t>(row)]) continue;
            ASSERT_TRUE(rows.contains(std::to_string(row))) << "row " << row;
            ASSERT_EQ(rows[std::to_string(row)].get<std::string>(), HexText(RowItems(image, row))) << "row " << row;
            ++checked;
        }
        EXPECT_EQ(checked, image.ProgramRows());
        EXPECT_FALSE(rows.contains("31")) << "the boot loader's rows are never programmed";
    }
};
}  // namespace

TEST_F(DspFlash, TheImageArrivesWordForWordAndTheApplicationRunsAgain) {
    const std::string file = MakeFirmware(home.Home());
    ASSERT_FALSE(file.empty());
    Start(1);
    Tflash flash(*px);
    ASSERT_EQ(flash.Program(file), Tflash_result::Done);
    const Tflash_image& image = flash.Image();
    EXPECT_TRUE(image.rowUsed[31]) << "the file reaches into the boot loader's area";
    EXPECT_EQ(image.ProgramRows(), 192);
    EXPECT_EQ(image.EraseSectors(), 24);
    EXPECT_EQ(dialog.captions.front(), "Starte Programmierung");
    EXPECT_NE(std::find(dialog.captions.begin(), dialog.captions.end(), "DSP-Modul wird programmiert"), dialog.captions.end());
    EXPECT_EQ(dialog.lastPosition, 100);
    ASSERT_TRUE(px->dsp.Identify());
    EXPECT_FALSE(px->dsp.BootMode) << "the marked application started";
    const json dump = Stop();
    ExpectImageIn(dump, image);
    EXPECT_TRUE(dump["dsp"]["flash"]["applicationValid"].get<bool>());
    EXPECT_EQ(dump["dsp"]["flash"]["erases"], 24);
    EXPECT_EQ(Received(dump, "bin:7"), 1u) << "the running application was stopped once";
    EXPECT_EQ(Received(dump, "bin:6"), 2u) << "restart into the boot loader and into the application";
    EXPECT_EQ(Received(dump, "ac:22"), 2u) << "the controller's flashing switch on and off";
    EXPECT_TRUE(dialog.Messages().empty());
}

TEST_F(DspFlash, ARefusedFileOrOneWithoutDspDataSendsNothing) {
    const std::string bad = home.Home() + "/bad.hex", main = home.Home() + "/main.hex";
    std::ofstream(bad) << "[dsp]\n:0400000001020304F2\n:04000400010203\n";
    std::ofstream(main) << "[main]\n:0400000001020304F2\n:00000001FF\n";
    Start(1);
    Tflash flash(*px);
    EXPECT_EQ(flash.Program(bad), Tflash_result::BadFile);
    EXPECT_TRUE(dialog.Said("Die Datei ist keine gültige Firmware-Datei:\nline 3: length byte 4 does not match the record", "Hinweis"))
        << (dialog.Messages().empty() ? "" : dialog.Messages().back().text);
    EXPECT_EQ(flash.Program(main), Tflash_result::Done);
    EXPECT_FALSE(flash.Image().dspDataPresent);
    const json dump = Stop();
    for (const char* key : {"bin:2", "bin:3", "bin:6", "bin:7", "ac:22"}) EXPECT_EQ(Received(dump, key), 0u) << key;
    EXPECT_FALSE(dump["dsp"]["boot"].get<bool>());
}

TEST_F(DspFlash, ACancelLeavesTheBootLoaderWaitingWithoutARestart) {
    const std::string file = MakeFirmware(home.Home());
    Start(1);
    dialog.cancelAfter = 3;  // during the erase
    Tflash flash(*px);
    EXPECT_EQ(flash.Program(file), Tflash_result::Cancelled);
    EXPECT_TRUE(dialog.Said("Programmierung abgebrochen, Neuprogrammierung erforderlich!", "Hinweis"));
    const json dump = Stop();
    EXPECT_EQ(Received(dump, "bin:6"), 1u) << "no restart after the cancel";
    EXPECT_EQ(Received(dump, "bin:3"), 0u);
    EXPECT_TRUE(dump["dsp"]["boot"].get<bool>());
}

// The cable is pulled while rows are programmed: the DSP stays in its boot
// loader (also after a restart), and a second run from there succeeds.
TEST_F(DspFlash, ACutLineThenASecondRunFromTheBootLoader) {
    const std::string file = MakeFirmware(home.Home());
    const std::string state = home.Home() + "/unit.json";
    Start(1, json::object(), {"--disconnect-after", "60"});
    Tflash flash(*px);
    EXPECT_EQ(flash.Program(file), Tflash_result::Failed);
    EXPECT_TRUE(dialog.Said("Übertragungsfehler!", "Hinweis"));
    px->Disconnect();
    const json cut = sim->StopAndDump();
    ASSERT_TRUE(cut.contains("dsp"));
    std::ofstream(state) << cut.dump();
    EXPECT_TRUE(cut["dsp"]["boot"].get<bool>());
    EXPECT_TRUE(cut["dsp"]["flash"]["stopped"].get<bool>()) << "no marker was written: a restart stays in the boot loader";

    sim = std::make_unique<SimProcess>(std::vector<std::string>{"--gen", "1", "--state", state}, COM, home.Home());
    ASSERT_TRUE(sim->Started());
    ASSERT_TRUE(px->Connect(COM, 0, true));
    ASSERT_TRUE(px->dsp.Identify());
    EXPECT_TRUE(px->dsp.BootMode) << "a restart did not start a half-programmed application";
    ASSERT_TRUE(px->lic.ReadId());
    Tflash again(*px);
    ASSERT_EQ(again.Program(file), Tflash_result::Done);
    ASSERT_TRUE(px->dsp.Identify());
    EXPECT_FALSE(px->dsp.BootMode);
    const json dump = Stop();
    ExpectImageIn(dump, again.Image());
    EXPECT_EQ(Received(dump, "bin:7"), Received(cut, "bin:7")) << "nothing to stop in the boot loader";
    EXPECT_FALSE(dump["dsp"]["flash"]["stopped"].get<bool>());
}
