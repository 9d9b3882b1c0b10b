// The firmware update of the connected unit against the simulator over a
// pseudo-terminal, as the menu entry runs it inside one device conversation.
// PX710-PLUS: both images arrive word for word and the applications run again;
// a file that is not a firmware file sends nothing; a line cut while DSP 1 is
// flashed leaves it in its boot loader, and a second run from there succeeds.
// PX710: a file that is not a HEX file or does not fit the hardware sends
// nothing; the set-up is saved first, the DSP programmed, the controller's
// update called with the file, and the saved set-up written back.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>

#include "audio/u_audio_data.h"
#include "audio/u_default_signals.h"
#include "firmware/u_pic_flash.h"
#include "hex_text.h"
#include "link/u_rs232.h"
#include "params/u_px710.h"
#include "plus/u_para_set.h"
#include "plus/u_px710_plus.h"
#include "session/u_clock_watch.h"
#include "session/u_device_session.h"
#include "session/u_firmware_update.h"
#include "session/u_seq_manager.h"
#include "params/u_para_addresses.h"
#include "shell/u_access.h"
#include "shell/u_setting.h"
#include "sim_fixture.h"
#include "test_support.h"

using nlohmann::json;
using namespace std::chrono_literals;

namespace {
constexpr int COM = 5;

// An application: its first rows and its last row (in the page a processor
// looks at before it starts its application).
Tpic_image Image(uint16_t seed) {
    Tpic_image img;
    auto put = [&](int first, int count) {
        for (int w = first; w < first + count; ++w) {
            const uint16_t v = static_cast<uint16_t>(seed + w * 5);
            PicSetWord(img, w, w % 2 ? static_cast<uint16_t>(v & 0xFF) : v);
        }
    };
    put(4096, 12 * 128);
    put((PIC_PROGRAM_ROW_END - 1) * 128, 128);
    return img;
}

void ExpectImageIn(const json& dsp, const Tpic_image& image) {
    const json& rows = dsp["flash"]["rows"];
    for (int row = PIC_BOOT_ROWS; row < PIC_PROGRAM_ROW_END; ++row) {
        if (!image.rowUsed[static_cast<size_t>(row)]) continue;
        ASSERT_TRUE(rows.contains(std::to_string(row))) << "row " << row;
        ASSERT_EQ(rows[std::to_string(row)].get<std::string>(), HexText(PicRowItems(image, row))) << "row " << row;
    }
}

uint64_t Received(const json& dump, const std::string& key) {
    return dump.contains("received") && dump["received"].contains(key) ? dump["received"][key].get<uint64_t>() : 0;
}

// Answers every question with `answer` and remembers the texts.
struct Answering : ScriptedDialog {
    int MessageBox(const std::string& text, const std::string& caption, int flags) override {
        ScriptedDialog::MessageBox(text, caption, flags);
        texts.push_back(text);
        return (flags & 0x0F) == MB_OK ? IDOK : answer;
    }
    bool Said(const std::string& start) const {
        for (const std::string& t : texts)
            if (t.rfind(start, 0) == 0) return true;
        return false;
    }
    int answer = IDYES;
    std::vector<std::string> texts;
};

struct FirmwareUpdate : ::testing::Test {
    TempHome home;
    Answering dialog;
    std::unique_ptr<SimProcess> sim;
    std::optional<Tdevice_session> session;

    void Start(std::vector<std::string> args) {
        sim = std::make_unique<SimProcess>(args, COM, home.Home());
        ASSERT_TRUE(sim->Started());
        session.emplace();
        const auto flow = session->Begin("test");
        ASSERT_TRUE(session->FindUnit(flow, COM).Found());
        session->ReadVersions(flow);
    }
    json Stop() {
        session.reset();
        Rs232().Close();
        return sim->StopAndDump();
    }
    Tfirmware_update Update() {
        Tfirmware_update u(*session);
        u.settle = 0ms;  // the PLUS processors keep their start-up time
        return u;
    }
    std::string PlusFile(const Tpic_image& one, const Tpic_image& two, size_t cut = 0) {
        Tpara_set set;
        std::vector<uint8_t> a = PicImageRecord(one), b = PicImageRecord(two);
        b.resize(b.size() - cut);
        EXPECT_TRUE(set.BeginRecord(PARA_REC_FIRMWARE, 0) && set.WriteData(a));
        EXPECT_TRUE(set.BeginRecord(PARA_REC_FIRMWARE, 1) && set.WriteData(b));
        const std::string path = home.Home() + "/fw" + std::to_string(cut) + ".px710p";
        EXPECT_TRUE(set.SaveToFile(path, false));
        return path;
    }
    ~FirmwareUpdate() override {
        session.reset();
        Rs232().Close();
    }
};
}  // namespace

TEST_F(FirmwareUpdate, PlusBothImagesArriveAndTheApplicationsRunAgain) {
    Start({"--gen", "2"});
    const Tpic_image one = Image(0x1111), two = Image(0x2222);
    const std::string file = PlusFile(one, two);
    std::string text;
    LogCapture log;
    {
        const auto flow = session->Begin("update");
        Tfirmware_update u = Update();
        const bool ok = u.UpdatePlus(file, text);
        std::string lines;
        for (const std::string& l : log.Lines()) lines += l + "\n";
        ASSERT_TRUE(ok) << text << "\n" << lines;
    }
    EXPECT_EQ(text, "Firmware-Update wurde erfolgreich durchgeführt!");
    EXPECT_TRUE(session->ClockWatch().TimerOn()) << "the clock check runs again";
    Tpx710_plus& plus = session->Plus();
    ASSERT_TRUE(plus.dsp1.Identify() && plus.dsp1.AppRunning);
    ASSERT_TRUE(plus.dsp2.Identify() && plus.dsp2.AppRunning);
    const json dump = Stop();
    ExpectImageIn(dump["dsp1"], one);
    ExpectImageIn(dump["dsp2"], two);
    EXPECT_EQ(dump["dsp1"]["updateState"], 1);
}

TEST_F(FirmwareUpdate, PlusAFileThatIsNoFirmwareFileSendsNothing) {
    Start({"--gen", "2"});
    const std::string garbage = home.Home() + "/garbage.px710p";
    std::ofstream(garbage) << "not a firmware file";
    const std::string shortImage = PlusFile(Image(1), Image(2), 100);
    for (const std::string& file : {garbage, shortImage, home.Home() + "/missing.px710p"}) {
        SCOPED_TRACE(file);
        std::string text;
        const auto flow = session->Begin("update");
        Tfirmware_update u = Update();
        EXPECT_FALSE(u.UpdatePlus(file, text));
        EXPECT_EQ(text, "Die Dateiinformationen sind ungültig");
    }
    const json dump = Stop();
    for (const char* key : {"dsp1:59", "dsp1:2", "dsp1:3", "dsp1:6", "dsp2:2", "dsp2:3"}) EXPECT_EQ(Received(dump, key), 0u) << key;
}

// The line is cut while DSP 1 is programmed: it waits in its boot loader, the
// flow says so, and a second run from the unit as it was left succeeds.
TEST_F(FirmwareUpdate, PlusACutLineThenASecondRunFromTheBootLoader) {
    const Tpic_image one = Image(0x3333), two = Image(0x4444);
    Start({"--gen", "2", "--disconnect-after", "40"});
    const std::string file = PlusFile(one, two);
    std::string text;
    {
        const auto flow = session->Begin("update");
        Tfirmware_update u = Update();
        EXPECT_FALSE(u.UpdatePlus(file, text));
    }
    EXPECT_NE(text.find(PicFlashAgainText()), std::string::npos) << text;
    const json cut = Stop();
    const std::string state = home.Home() + "/cut.json";
    std::ofstream(state) << cut.dump();

    Start({"--gen", "2", "--state", state});
    EXPECT_FALSE(session->Plus().dsp1.Identify() && session->Plus().dsp1.AppRunning) << "DSP 1 waits in its boot loader";
    {
        const auto flow = session->Begin("update");
        Tfirmware_update u = Update();
        ASSERT_TRUE(u.UpdatePlus(file, text)) << text;
    }
    ASSERT_TRUE(session->Plus().dsp2.Identify() && session->Plus().dsp2.AppRunning);
    const json dump = Stop();
    ExpectImageIn(dump["dsp1"], one);
    ExpectImageIn(dump["dsp2"], two);
}

namespace {
// A PX710 firmware file: 4 KiB of DSP program written by objcopy in its
// "[dsp]" section, then a "[main]" section with the hardware record whose
// code is a and b.
std::string Px710File(const std::string& dir, char a, char b) {
    const std::string bin = dir + "/dsp.bin", part = dir + "/dsp.hex", file = dir + "/fw" + a + b + ".hex";
    std::ofstream(bin, std::ios::binary) << std::string(4096, '\x3C');
    if (std::system(("objcopy -I binary -O ihex --change-addresses 0x2000 '" + bin + "' '" + part + "'").c_str()) != 0)
        return {};
    std::vector<uint8_t> data(32, 0x41);
    data[16] = static_cast<uint8_t>(a);
    data[17] = static_cast<uint8_t>(b);
    const std::string line = HexRecord(0, 0x3820, data);
    std::ifstream in(part);
    std::ofstream(file) << "[dsp]\r\n" << in.rdbuf() << "[main]\r\n" << line << "\r\n:00000001FF\r\n";
    return file;
}
}  // namespace

TEST_F(FirmwareUpdate, Px710AFileThatIsNoFirmwareOrDoesNotFitSendsNothing) {
    Start({"--gen", "1"});  // main board 1.4.0
    const std::string bad = home.Home() + "/bad.hex";
    std::ofstream(bad) << "[dsp]\n:0400000001020304F2\n:0400000001020304F3\n";
    const std::string other = Px710File(home.Home(), '0', '3');
    ASSERT_FALSE(other.empty());
    dialog.answer = IDNO;
    bool called = false;
    {
        const auto flow = session->Begin("update");
        Tfirmware_update u = Update();
        u.UpdateController = [&](const std::string&) { return called = true; };
        EXPECT_FALSE(u.UpdateFirst(bad));
        EXPECT_TRUE(dialog.Said("Die Datei ist keine gültige Firmware-Datei:\nline 3: checksum wrong"));
        EXPECT_FALSE(u.UpdateFirst(other));
        EXPECT_TRUE(dialog.Said("Firmware und Hardware nicht kompatibel.\nTrotzdem fortsetzen?"));
    }
    EXPECT_FALSE(called);
    EXPECT_FALSE(std::filesystem::exists(Tfirmware_update::SafetyCopyPath()));
    const json dump = Stop();
    for (const char* key : {"bin:2", "bin:3", "bin:6", "bin:7", "ac:22", "ac:1"}) EXPECT_EQ(Received(dump, key), 0u) << key;
}

// The new firmware changed a setting and lost a signal (the controller update
// does it here): the set-up saved before the update comes back, after the
// new versions.
TEST_F(FirmwareUpdate, Px710SavesProgramsUpdatesTheControllerAndWritesTheSetUpBack) {
    const uint8_t savedLevel = Access().Level;
    Access().Level = 3;
    struct Restore {
        uint8_t level;
        ~Restore() {
            Access().Level = level;
            AudioData().online = false;
        }
    } restore{savedLevel};
    Start({"--gen", "1"});
    const std::string file = Px710File(home.Home(), '0', '0');
    std::string updated;
    LogCapture log;
    {
        const auto flow = session->Begin("update");
        // A signal in the first slot of the unit that the update must not lose.
        AudioData().online = true;
        AudioData().plus = false;
        ASSERT_TRUE(session->Seq().StoreDefaultSignal(DefaultSignals(false)[0]));
        Tfirmware_update u = Update();
        u.UpdateController = [&](const std::string& f) {
            updated = f;
            Tpx710& px = session->Px();
            Tpara_item* it = px.lic.para.Item(LIC_SUMMER_TIME.slot, LIC_SUMMER_TIME.item);
            it->value[0] = it->value[0] ? 0 : 1;
            return px.TransmitControllerStatusItem(LIC_SUMMER_TIME.slot, LIC_SUMMER_TIME.item) &&
                   session->Seq().DeleteSlot(0);
        };
        const bool ok = u.UpdateFirst(file);
        std::string lines;
        for (const std::string& l : log.Lines())
            if (l.find("rec_str") == std::string::npos && l.find("trans_str") == std::string::npos) lines += l + "\n";
        ASSERT_TRUE(ok) << lines;
        EXPECT_NE(lines.find("Tconfig_form.write: uploading signal 0"), std::string::npos) << lines;
    }
    EXPECT_EQ(updated, file);
    EXPECT_TRUE(dialog.Said("Neue Firmware erfordert Update des Parametersatzes."));
    EXPECT_TRUE(dialog.Said("Programmierung erfolgreich beendet."));
    EXPECT_TRUE(std::filesystem::exists(Tfirmware_update::SafetyCopyPath()));
    EXPECT_TRUE(log.Contains("Tmain_form.firmware_menu: update ok"));
    EXPECT_EQ(Setting().LastFirmwareFile, file);
    const json dump = Stop();
    EXPECT_EQ(dump["params"]["lic"]["108/11"]["value"][0], 1) << "the saved setting is back";
    const json& first = dump["dsp"]["signals"][0];
    EXPECT_FALSE(first["wave"].empty()) << "the saved signal is back: " << first["name"];
    EXPECT_GE(Received(dump, "text:verm"), 2u) << "the new version was read before the write-back";
    EXPECT_TRUE(dump["dsp"]["flash"]["rows"].contains("32")) << "the DSP image was programmed";
}

// A DSP in its boot loader: no set-up is saved or written back, and a copy
// left by an earlier run is never written to this unit.
TEST_F(FirmwareUpdate, Px710InTheBootLoaderSavesNothingAndWritesNothingBack) {
    Start({"--gen", "1", "--boot"});
    std::filesystem::create_directories(Setting().DataFolder);
    std::ofstream(Tfirmware_update::SafetyCopyPath()) << "an earlier run's copy";
    const std::string file = Px710File(home.Home(), '0', '0');
    LogCapture log;
    {
        const auto flow = session->Begin("update");
        Tfirmware_update u = Update();
        u.UpdateController = [](const std::string&) { return true; };
        ASSERT_TRUE(u.UpdateFirst(file));
    }
    EXPECT_FALSE(dialog.Said("Neue Firmware erfordert Update des Parametersatzes."));
    EXPECT_EQ(log.CountPrefix("Tconfig_form.write"), 0);
    const json dump = Stop();
    EXPECT_TRUE(dump["writes"].empty()) << dump["writes"].dump();
    EXPECT_FALSE(dump["dsp"]["boot"].get<bool>()) << "the marked application runs";
}

// The whole update with the program's own controller update: the DSP image,
// then the main and co-processor images, and the set-up written back under
// the new versions the unit now reports.
TEST_F(FirmwareUpdate, Px710TheWholeUpdateWithTheControllersOwnUpdate) {
    const uint8_t savedLevel = Access().Level;
    Access().Level = 3;
    struct Restore {
        uint8_t level;
        ~Restore() { Access().Level = level; }
    } restore{savedLevel};
    Start({"--gen", "1"});
    std::vector<uint8_t> mainImage = ControllerImage(0x4000, "01.40.02b", 1);
    mainImage[0x3820 + 16] = '0';  // the hardware code "00" in the record at 0x3820
    mainImage[0x3820 + 17] = '0';
    const std::string dsp = Px710File(home.Home(), '0', '0');
    std::ifstream in(dsp);
    std::string dspPart((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    dspPart = dspPart.substr(0, dspPart.find("[main]"));
    const std::string file = home.Home() + "/whole.hex";
    std::ofstream(file) << dspPart << "[main]\r\n" << HexLines(0, mainImage, 32) << "[co]\r\n"
                        << HexLines(0, ControllerImage(0x800, "01.25.04a", 2), 32) << HEX_END_LINE;
    LogCapture log;
    {
        const auto flow = session->Begin("update");
        Tfirmware_update u = Update();
        const bool ok = u.UpdateFirst(file);
        std::string lines;
        for (const std::string& l : log.Lines()) lines += l + "\n";
        for (const std::string& t : dialog.texts) lines += "said: " + t + "\n";
        ASSERT_TRUE(ok) << lines;
    }
    EXPECT_TRUE(log.Contains("Tmain_form.firmware_menu: update ok"));
    EXPECT_GT(log.CountPrefix("Tconfig_form.write"), 0) << "the saved set-up went back";
    EXPECT_EQ(session->Px().proto.m_sVersionMain, "01.40.02b");
    const json dump = Stop();
    EXPECT_EQ(dump["controller"]["mainVersion"], "01.40.02b");
    EXPECT_EQ(dump["controller"]["coVersion"], "01.25.04a");
    EXPECT_TRUE(dump["dsp"]["flash"]["rows"].contains("32"));
}
