// Programming a PX710-PLUS's processors against the simulated boot loaders
// over a pseudo-terminal, prepared as an update does it (command 59, the
// application's last page erased so that a restart stays in the boot
// loader): both images arrive word for word (DSP 2 through the tunnel) and
// the applications start again; a running application is not flashed; a
// broken image sends nothing; a cut line leaves the processor in its boot
// loader, from which a second run succeeds.
#include <cstdio>
#include <fstream>

#include "firmware/u_pic_flash.h"
#include "hex_text.h"
#include "signal_sim.h"

using nlohmann::json;

namespace {
// Words in the first application row, a gap, a row partly filled and the
// last programmable row (in the application's last page); odd words carry only their low byte, as the
// processor's instructions do.
Tpic_image Image(uint16_t seed) {
    Tpic_image img;
    auto put = [&](int first, int count) {
        for (int w = first; w < first + count; ++w) {
            const uint16_t v = static_cast<uint16_t>(seed + w * 7);
            PicSetWord(img, w, w % 2 ? static_cast<uint16_t>(v & 0xFF) : v);
        }
    };
    put(4096, 20 * 128);
    put(100 * 128 + 10, 33);
    put(2727 * 128, 128);
    put(0, 8);  // the boot loader's own row: carried, never programmed
    return img;
}

constexpr uint32_t LAST_PAGE = 0x55000;

struct PlusFlash : SignalSim {
    Tpic_flash flash;
    bool UpdateState(uint8_t state) {
        plus->dsp1.BeginCommand(59);
        plus->dsp1.AddByte(state);
        int len = 0;
        return plus->dsp1.SendCommand(300, len);
    }
    // The processor's flash holds the image's rows and nothing else outside the boot loader.
    void ExpectImageIn(const json& dsp, const Tpic_image& image) {
        const json& rows = dsp["flash"]["rows"];
        for (int row = PIC_BOOT_ROWS; row < PIC_PROGRAM_ROW_END; ++row) {
            const std::string key = std::to_string(row);
            if (!image.rowUsed[static_cast<size_t>(row)]) {
                EXPECT_FALSE(rows.contains(key)) << "row " << row << " should be erased";
                continue;
            }
            ASSERT_TRUE(rows.contains(key)) << "row " << row;
            ASSERT_EQ(rows[key].get<std::string>(), HexText(PicRowItems(image, row))) << "row " << row;
        }
        EXPECT_FALSE(rows.contains("0")) << "the boot loader's rows are never programmed";
    }
};
}  // namespace

TEST_F(PlusFlash, BothImagesArriveWordForWordAndTheApplicationsRunAgain) {
    Start(2);
    const Tpic_image one = Image(0x1200), two = Image(0x3400);
    int last = -1;
    flash.progress = [&](int pos) {
        last = pos;
        return false;
    };
    ASSERT_TRUE(UpdateState(0));
    ASSERT_TRUE(PicErasePage(plus->dsp2, LAST_PAGE));
    ASSERT_TRUE(PicErasePage(plus->dsp1, LAST_PAGE));
    ASSERT_TRUE(flash.Flash(plus->dsp1, PicImageRecord(one))) << flash.ResultText();
    EXPECT_EQ(flash.ResultText(), "Programmierung war erfolgreich!");
    EXPECT_EQ(last, 100);
    // DSP 1's new application carries the tunnel to DSP 2.
    ASSERT_TRUE(flash.Flash(plus->dsp2, PicImageRecord(two))) << flash.ResultText();
    ASSERT_TRUE(PicRestart(plus->dsp1));
    ASSERT_TRUE(UpdateState(1));
    ASSERT_TRUE(plus->dsp1.Identify());
    EXPECT_TRUE(plus->dsp1.AppRunning);
    ASSERT_TRUE(plus->dsp2.Identify());
    EXPECT_TRUE(plus->dsp2.AppRunning);
    const json dump = Stop();
    ExpectImageIn(dump["dsp1"], one);
    ExpectImageIn(dump["dsp2"], two);
    EXPECT_EQ(dump["dsp1"]["flash"]["erases"], 338) << "the last page by the application, then 337 pages by the boot loader";
    EXPECT_EQ(dump["dsp2"]["flash"]["erases"], 338);
    EXPECT_EQ(dump["dsp1"]["flash"]["programs"], one.ProgramRows());
    EXPECT_EQ(Received(dump, "dsp2:3"), static_cast<uint64_t>(two.ProgramRows())) << "DSP 2's rows went through the tunnel";
    EXPECT_EQ(Received(dump, "bin:3"), static_cast<uint64_t>(one.ProgramRows()));
    EXPECT_EQ(dump["dsp1"]["updateState"], 1);
}

TEST_F(PlusFlash, ARunningApplicationIsNotFlashed) {
    Start(2);
    // Without its last page erased the application starts again at the restart.
    EXPECT_FALSE(flash.Flash(plus->dsp1, PicImageRecord(Image(7))));
    EXPECT_EQ(flash.ResultText(), "Fehler beim Aktivieren des Boot-Modus aufgetreten");
    EXPECT_FALSE(flash.LeftInBootLoader());
    const json dump = Stop();
    EXPECT_EQ(Received(dump, "bin:2"), 0u);
    EXPECT_FALSE(dump["dsp1"]["boot"].get<bool>());
    EXPECT_TRUE(dump["dsp1"]["flash"]["applicationValid"].get<bool>());
}

TEST_F(PlusFlash, ABrokenImageSendsNothing) {
    Start(2);
    std::vector<uint8_t> rec = PicImageRecord(Image(1));
    rec[PIC_OFF_WORDS + size_t{2730} * 128 * 4] = 1;  // a word the boot loader could not program, its row unflagged
    EXPECT_FALSE(flash.Flash(plus->dsp1, rec));
    EXPECT_EQ(flash.Result(), Tpic_result::BadImage);
    const json dump = Stop();
    for (const char* key : {"bin:2", "bin:3", "bin:6"}) EXPECT_EQ(Received(dump, key), 0u) << key;
    EXPECT_FALSE(dump["dsp1"]["boot"].get<bool>());
    EXPECT_TRUE(dump["dsp1"]["flash"]["applicationValid"].get<bool>()) << "the old application is untouched";
}

// The cable is pulled while rows are programmed (DSP 1 directly, DSP 2
// through the tunnel): the processor stays in its boot loader, and a second
// run against the saved unit succeeds.
TEST_F(PlusFlash, ACutLineThenASecondRunFromTheBootLoader) {
    const std::string state = home.Home() + "/unit.json";
    const Tpic_image img = Image(0x5500);
    for (const char* key : {"dsp1", "dsp2"}) {
        SCOPED_TRACE(key);
        auto dsp = [&]() -> Tproto_dsp& { return key[3] == '1' ? static_cast<Tproto_dsp&>(plus->dsp1) : plus->dsp2; };
        Start(2, json::object(), {"--disconnect-after", "350"});
        ASSERT_TRUE(PicErasePage(dsp(), LAST_PAGE));
        EXPECT_FALSE(flash.Flash(dsp(), PicImageRecord(img)));
        EXPECT_EQ(flash.ResultText(), "Übertragungsfehler aufgetreten!");
        EXPECT_TRUE(flash.LeftInBootLoader());
        px->Disconnect();
        const json cut = sim->StopAndDump();
        ASSERT_TRUE(cut.contains(key));
        std::ofstream(state) << cut.dump();
        EXPECT_TRUE(cut[key]["boot"].get<bool>());
        EXPECT_GT(cut[key]["flash"]["programs"].get<int>(), 0) << "the cut came while rows were programmed";
        EXPECT_FALSE(cut[key]["flash"]["applicationValid"].get<bool>()) << "a restart would stay in the boot loader";

        sim = std::make_unique<SimProcess>(std::vector<std::string>{"--gen", "2", "--state", state}, COM, home.Home());
        ASSERT_TRUE(sim->Started());
        ASSERT_TRUE(px->Connect(COM, 0, true));
        ASSERT_TRUE(dsp().Identify());
        EXPECT_FALSE(dsp().AppRunning) << "still in the boot loader";
        ASSERT_TRUE(flash.Flash(dsp(), PicImageRecord(img))) << flash.ResultText();
        ASSERT_TRUE(dsp().Identify());
        EXPECT_TRUE(dsp().AppRunning);
        const json dump = Stop();
        ExpectImageIn(dump[key], img);
    }
}
