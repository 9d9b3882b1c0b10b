// Updating a PX710's controller against the simulated boot loader over a
// pseudo-terminal: both images arrive byte for byte and the unit reports the
// new versions; an outdated or broken file sends nothing; a cancel and a cut
// line leave the controller in its boot loader, from which a second run succeeds.
#include <cstdlib>
#include <fstream>

#include "firmware/u_fw_update.h"
#include "hex_text.h"
#include "signal_sim.h"

using nlohmann::json;

namespace {

const std::string CAPTION = "walkbeacon wird programmiert, bitte warten...";

std::string Hex(const std::vector<uint8_t>& bytes) {
    std::string s;
    char b[3];
    for (uint8_t x : bytes) {
        std::snprintf(b, sizeof b, "%02X", x);
        s += b;
    }
    return s;
}

struct Firmware {
    std::string file;
    std::vector<uint8_t> main, co;
};

// A "[dsp]" section (not the controller's), the main image as objcopy writes
// it and the co-processor image from our own writer, after an address record.
Firmware MakeFirmware(const std::string& dir, const std::string& mainVersion, const std::string& coVersion) {
    Firmware fw;
    fw.main = ControllerImage(0x2345, mainVersion, 1);
    fw.co = ControllerImage(0x700, coVersion, 2);
    const std::string bin = dir + "/main.bin", part = dir + "/main.hex";
    fw.file = dir + "/fw-" + mainVersion + "-" + coVersion + ".hex";
    std::ofstream(bin, std::ios::binary).write(reinterpret_cast<const char*>(fw.main.data()), static_cast<std::streamsize>(fw.main.size()));
    const std::string cmd = "objcopy -I binary -O ihex '" + bin + "' '" + part + "'";
    if (std::system(cmd.c_str()) != 0) return {};
    std::ifstream in(part);
    std::ofstream out(fw.file, std::ios::binary);
    out << "[dsp]\r\n:0400000001020304F2\r\n" << HEX_END_LINE << "[main]\r\n" << in.rdbuf() << "[co]\r\n"
        << HexRecord(4, 0, {0, 0}) << "\r\n" << HexLines(0, fw.co) << HEX_END_LINE;
    return fw;
}

struct FwUpdate : SignalSim {
    static json Runs(const std::vector<uint8_t>& bytes) { return json::array({{{"at", "00000000"}, {"hex", Hex(bytes)}}}); }

    void ExpectInstalled(const json& dump, const Firmware& fw, const std::string& mainVersion, const std::string& coVersion) {
        const json& c = dump["controller"];
        EXPECT_FALSE(c["update"]["bootLoader"].get<bool>());
        EXPECT_EQ(c["update"]["main"]["data"], Runs(fw.main));
        EXPECT_EQ(c["update"]["co"]["data"], Runs(fw.co));
        EXPECT_EQ(c["mainVersion"], mainVersion);
        EXPECT_EQ(c["coVersion"], coVersion);
    }

    static uint64_t UpdateLines(const json& dump) {
        uint64_t n = 0;
        for (const char* k : {"text:fwb", "text:fwd", "text:fwe", "text:fwx"}) n += Received(dump, k);
        return n;
    }
};

}  // namespace

TEST_F(FwUpdate, BothImagesArriveAsInTheFileAndTheNewVersionsRun) {
    const Firmware fw = MakeFirmware(home.Home(), "01.40.02b", "01.30.07c");
    ASSERT_FALSE(fw.file.empty());
    Start(1);
    Tpx710_update update(*px);
    ASSERT_TRUE(update.Update(fw.file)) << (dialog.Messages().empty() ? "" : dialog.Messages().back().text);
    EXPECT_TRUE(dialog.Messages().empty());
    ASSERT_FALSE(dialog.captions.empty());
    EXPECT_EQ(dialog.captions.back(), CAPTION);
    const int steps = update.update.GetImageSteps(1) + update.update.GetImageSteps(2);
    EXPECT_EQ(dialog.lastMax, steps);
    EXPECT_EQ(dialog.lastPosition, steps) << "one step per answer line";
    const json dump = Stop();
    ExpectInstalled(dump, fw, "01.40.02b", "01.30.07c");
    EXPECT_EQ(UpdateLines(dump), static_cast<uint64_t>(steps)) << "no line went twice on a clean line";
    EXPECT_EQ(Received(dump, "text:fwx"), 1u);
}

TEST_F(FwUpdate, AnOutdatedOrBrokenFileSendsNothing) {
    const std::string broken = home.Home() + "/broken.hex", dspOnly = home.Home() + "/dsp.hex";
    std::ofstream(broken) << "[main]\r\n" << HexLines(0, ControllerImage(0x100, "01.40.02b", 1)) << ":10010000000102030405060708090A0B0C0D0E0F00\r\n";
    std::ofstream(dspOnly) << "[dsp]\r\n" << HexLines(0, ControllerImage(0x100, "01.40.02b", 1)) << HEX_END_LINE;
    const struct {
        std::string file;
        std::string message;
    } cases[] = {
        {MakeFirmware(home.Home(), "02.10.05a", "01.30.07c").file,
         "Ausgewählte Firmware ist veraltet und kann nicht in das Gerät geschrieben werden."},
        {MakeFirmware(home.Home(), "01.40.02b", "01.24.07c").file,
         "Ausgewählte Firmware ist veraltet und kann nicht in das Gerät geschrieben werden."},
        {broken, "OCX-Fehler :2 Die Datei ist keine gültige HEX-Datei."},
        {dspOnly, "OCX-Fehler :3 Die Datei enthält keine Firmware für den Controller."},
        {home.Home() + "/missing.hex", "OCX-Fehler :2 Die Datei ist keine gültige HEX-Datei."},
    };
    Start(1);
    for (const auto& c : cases) {
        Tpx710_update update(*px);
        const size_t before = dialog.Messages().size();
        EXPECT_FALSE(update.Update(c.file)) << c.file;
        ASSERT_EQ(dialog.Messages().size(), before + 1) << c.file;
        EXPECT_EQ(dialog.Messages().back().text, c.message) << c.file;
        EXPECT_EQ(dialog.Messages().back().caption, "Hinweis");
    }
    EXPECT_TRUE(dialog.captions.empty()) << "no progress window for a refused file";
    const json dump = Stop();
    EXPECT_EQ(UpdateLines(dump), 0u);
    EXPECT_EQ(dump["controller"]["mainVersion"], "01.35.05a");
    EXPECT_FALSE(dump["controller"]["update"]["bootLoader"].get<bool>());
}

TEST_F(FwUpdate, ACancelStopsWithTheControllerInItsBootLoader) {
    const Firmware fw = MakeFirmware(home.Home(), "01.40.02b", "01.30.07c");
    Start(1);
    dialog.cancelAfter = 10;
    Tpx710_update update(*px);
    EXPECT_FALSE(update.Update(fw.file));
    EXPECT_TRUE(dialog.Said("Programmierung wurde abgebrochen.", "Hinweis"));
    const json dump = Stop();
    EXPECT_EQ(Received(dump, "text:fwx"), 0u);
    EXPECT_LE(UpdateLines(dump), 11u) << "nothing more went after the cancel";
    EXPECT_TRUE(dump["controller"]["update"]["bootLoader"].get<bool>());
    EXPECT_FALSE(dump["controller"]["update"]["main"]["complete"].get<bool>());
    EXPECT_EQ(dump["controller"]["mainVersion"], "01.35.05a");
}

// The cable is pulled while the main image goes over: the update fails after
// its retries, the controller stays in its boot loader, and a second run from
// that state installs both images.
TEST_F(FwUpdate, ACutLineThenASecondRunFromTheBootLoader) {
    const Firmware fw = MakeFirmware(home.Home(), "01.40.02b", "01.30.07c");
    const std::string state = home.Home() + "/unit.json";
    Start(1, json::object(), {"--disconnect-after", "120"});
    {
        Tpx710_update update(*px);
        EXPECT_FALSE(update.Update(fw.file));
    }
    EXPECT_TRUE(dialog.Said("OCX-Fehler :10 Keine gültige Antwort vom Bootloader.", "Hinweis"))
        << (dialog.Messages().empty() ? "" : dialog.Messages().back().text);
    px->Disconnect();
    const json cut = sim->StopAndDump();
    ASSERT_TRUE(cut.contains("controller"));
    EXPECT_TRUE(cut["controller"]["update"]["bootLoader"].get<bool>());
    EXPECT_GT(Received(cut, "text:fwd"), 0u);
    EXPECT_EQ(cut["controller"]["mainVersion"], "01.35.05a");
    std::ofstream(state) << cut.dump();

    sim = std::make_unique<SimProcess>(std::vector<std::string>{"--gen", "1", "--state", state}, COM, home.Home());
    ASSERT_TRUE(sim->Started());
    ASSERT_TRUE(px->Connect(COM, 0, true));
    Tpx710_update again(*px);
    ASSERT_TRUE(again.Update(fw.file)) << (dialog.Messages().empty() ? "" : dialog.Messages().back().text);
    ExpectInstalled(Stop(), fw, "01.40.02b", "01.30.07c");
}

// Answers lost on the way: each lost one costs a time-out and the line goes
// again; the boot loader takes a repeated line once, so the images still
// arrive byte for byte.
TEST_F(FwUpdate, LostAnswersAreRepeatedWithoutWritingTwice) {
    const Firmware fw = MakeFirmware(home.Home(), "01.40.02b", "01.30.07c");
    Setting().FlashTimeout = 150;
    Start(1, json::object(), {"--drop-every", "97"});
    Tpx710_update update(*px);
    ASSERT_TRUE(update.Update(fw.file)) << (dialog.Messages().empty() ? "" : dialog.Messages().back().text);
    const int steps = update.update.GetImageSteps(1) + update.update.GetImageSteps(2);
    const json dump = Stop();
    ExpectInstalled(dump, fw, "01.40.02b", "01.30.07c");
    EXPECT_GT(UpdateLines(dump), static_cast<uint64_t>(steps)) << "lines went again";
    EXPECT_EQ(dialog.lastPosition, steps);
}

// A run cut off in the co-processor's image leaves that image erased: a file
// with only a main image cannot close the run, the controller stays in its
// boot loader, and the full file then succeeds.
TEST_F(FwUpdate, AnImageLeftErasedKeepsTheBootLoaderUntilItIsWrittenAgain) {
    const Firmware fw = MakeFirmware(home.Home(), "01.40.02b", "01.30.07c");
    const std::string mainOnly = home.Home() + "/main-only.hex", state = home.Home() + "/unit.json";
    std::ofstream(mainOnly) << "[main]\r\n" << HexLines(0, fw.main) << HEX_END_LINE;
    json cut;
    {
        // The main image takes about 570 lines; the line is cut in the co-processor's.
        Start(1, json::object(), {"--disconnect-after", "640"});
        Tpx710_update update(*px);
        EXPECT_FALSE(update.Update(fw.file));
        px->Disconnect();
        cut = sim->StopAndDump();
        ASSERT_TRUE(cut.contains("controller"));
        ASSERT_TRUE(cut["controller"]["update"]["main"]["complete"].get<bool>());
        ASSERT_FALSE(cut["controller"]["update"]["co"]["complete"].get<bool>());
        std::ofstream(state) << cut.dump();
    }
    sim = std::make_unique<SimProcess>(std::vector<std::string>{"--gen", "1", "--state", state}, COM, home.Home());
    ASSERT_TRUE(sim->Started());
    ASSERT_TRUE(px->Connect(COM, 0, true));
    Tpx710_update update(*px);
    EXPECT_FALSE(update.Update(mainOnly));
    EXPECT_TRUE(dialog.Said("OCX-Fehler :11 Der Bootloader hat die Daten abgewiesen.", "Hinweis"))
        << (dialog.Messages().empty() ? "" : dialog.Messages().back().text);
    EXPECT_TRUE(update.Update(fw.file)) << (dialog.Messages().empty() ? "" : dialog.Messages().back().text);
    ExpectInstalled(Stop(), fw, "01.40.02b", "01.30.07c");
}
