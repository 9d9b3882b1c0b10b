// Programming a PX710-PLUS's processors against the simulated boot loaders
// over a pseudo-terminal: both images arrive word for word (DSP 2 through the
// tunnel) and the applications start again; a broken image sends nothing; a
// cut line leaves the processor in its boot loader, from which a second run
// succeeds.
#include <cstdio>
#include <fstream>
#include <thread>

#include "firmware/u_pic_flash.h"
#include "signal_sim.h"

using nlohmann::json;

namespace {
// Words in the first application row, a gap, a row partly filled and the
// last programmable row; odd words carry only their low byte, as the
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

std::string RowHex(const std::vector<uint8_t>& items) {
    std::string s;
    char b[3];
    for (uint8_t x : items) {
        std::snprintf(b, sizeof b, "%02X", x);
        s += b;
    }
    return s;
}

struct PlusFlash : SignalSim {
    Tpic_flash flash;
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
            ASSERT_EQ(rows[key].get<std::string>(), RowHex(PicRowItems(image, row))) << "row " << row;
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
    ASSERT_TRUE(flash.Flash(plus->dsp2, PicImageRecord(two))) << flash.ResultText();
    EXPECT_EQ(last, 100);
    ASSERT_TRUE(flash.Flash(plus->dsp1, PicImageRecord(one))) << flash.ResultText();
    EXPECT_EQ(flash.ResultText(), "Programmierung war erfolgreich!");
    // After the boot loader's waiting time the applications start.
    std::this_thread::sleep_for(std::chrono::milliseconds(2700));
    ASSERT_TRUE(plus->dsp1.Identify());
    EXPECT_TRUE(plus->dsp1.AppRunning);
    ASSERT_TRUE(plus->dsp2.Identify());
    EXPECT_TRUE(plus->dsp2.AppRunning);
    const json dump = Stop();
    ExpectImageIn(dump["dsp1"], one);
    ExpectImageIn(dump["dsp2"], two);
    EXPECT_EQ(dump["dsp1"]["flash"]["erases"], 337);
    EXPECT_EQ(dump["dsp2"]["flash"]["erases"], 337);
    EXPECT_EQ(dump["dsp1"]["flash"]["programs"], one.ProgramRows());
    EXPECT_EQ(Received(dump, "dsp2:3"), static_cast<uint64_t>(two.ProgramRows())) << "DSP 2's rows went through the tunnel";
    EXPECT_EQ(Received(dump, "bin:3"), static_cast<uint64_t>(one.ProgramRows()));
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

// The cable is pulled while rows are programmed: the processor stays in its
// boot loader, and a second run against the saved unit succeeds.
TEST_F(PlusFlash, ACutLineThenASecondRunFromTheBootLoader) {
    const std::string state = home.Home() + "/unit.json";
    const Tpic_image img = Image(0x5500);
    Start(2, json::object(), {"--disconnect-after", "350"});
    EXPECT_FALSE(flash.Flash(plus->dsp1, PicImageRecord(img)));
    EXPECT_EQ(flash.ResultText(), "Übertragungsfehler aufgetreten!");
    EXPECT_TRUE(flash.LeftInBootLoader());
    px->Disconnect();
    const json cut = sim->StopAndDump();
    ASSERT_TRUE(cut.contains("dsp1"));
    std::ofstream(state) << cut.dump();
    EXPECT_TRUE(cut["dsp1"]["boot"].get<bool>());
    EXPECT_GT(cut["dsp1"]["flash"]["programs"].get<int>(), 0) << "the cut came while rows were programmed";

    sim = std::make_unique<SimProcess>(std::vector<std::string>{"--gen", "2", "--state", state}, COM, home.Home());
    ASSERT_TRUE(sim->Started());
    ASSERT_TRUE(px->Connect(COM, 0, true));
    ASSERT_TRUE(plus->dsp1.Identify());
    EXPECT_FALSE(plus->dsp1.AppRunning) << "still in the boot loader";
    ASSERT_TRUE(flash.Flash(plus->dsp1, PicImageRecord(img))) << flash.ResultText();
    const json dump = Stop();
    ExpectImageIn(dump["dsp1"], img);
}
