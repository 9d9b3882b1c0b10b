// The structured PX710 parameter window's rules on plain catalogues: what each
// control shows for the stored bytes and stores for a choice, the rules
// between the controls, the rights boxes, the colours and what a write sends.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../shell/scoped_env.h"
#include "test_support.h"
#include "params/u_para_form3_model.h"
#include "params/u_px710.h"
#include "shell/u_access.h"

namespace {

// Drives the PX710 parameter window model through a fixture that fills both catalogues (dsp and
// lic) and then builds the model over them. Open sets the firmware gates and loads the controls
// from the items. Tests then pick texts, flip rights boxes, set times or ask for a write, and read
// back item bytes, rights, colours, enabled and visible flags and the notices the dialog
// collected. The Transmit hook only records its flag, so the length of transmits counts writes.
// Tests change catalogue items before calling Open, because loading is what copies items into
// controls. V copies a short byte list into the front of a zeroed Tvalue.
Tvalue V(std::initializer_list<uint8_t> bytes) {
    Tvalue v{};
    std::copy(bytes.begin(), bytes.end(), v.begin());
    return v;
}

// A unit image on the delivered catalogue: every defined item read with full
// rights, then the values of a typical crossing.
struct Form3 : ::testing::Test {
    Form3() {
        {
            // The data directory variable is set only inside this block, so it is in force just
            // while Tpx710 is constructed and is restored before the values are filled in.
            ScopedEnv data("PTCONSOLE_DATA_DIR", std::string(PT_FIXTURES_DIR) + "/../../data");
            px = std::make_unique<Tpx710>();
        }
        // Slots run from 1 to group_count and items from 1 to PARA_MAX_ITEMS. Only defined items
        // are read, each as a single zero byte with rights 15. This gives every control an item to
        // load and a full set of rights boxes.
        for (Tpara* p : {&px->dsp.para, &px->lic.para})
            for (int slot = 1; slot <= p->group_count; ++slot)
                for (int item = 1; item <= PARA_MAX_ITEMS; ++item)
                    if (p->Item(slot, item)->defined) p->insert_para(slot, item, V({0}), 15);
        Dsp(1, 4, {40});   // FS min
        Dsp(1, 5, {60});   // FS max
        Dsp(1, 1, {10});   // FS lowering
        Dsp(1, 6, {10});
        Dsp(1, 7, {10});
        Dsp(3, 4, {35});
        Dsp(3, 5, {50});
        Dsp(3, 6, {5});
        Dsp(3, 7, {5});
        Dsp(4, 4, {30});
        Dsp(4, 5, {30});
        Dsp(4, 6, {1});
        Dsp(4, 7, {1});
        Dsp(5, 2, {60});  // QS max
        Dsp(5, 1, {20});  // QS lowering
        // Multi-byte values are stored low byte first: 0x90 + 0x01 * 256 = 400.
        Dsp(6, 4, {0x90, 0x01});  // band stop frequencies 400
        Dsp(6, 6, {0x90, 0x01});
        Dsp(6, 8, {0x90, 0x01});
        Lic(1, 1, {1});    // FS green signal
        Lic(2, 7, {1});    // green flashing on
        Lic(2, 1, {1});
        Lic(3, 1, {1});    // OS red signal
        Lic(3, 2, {0});
        Lic(3, 16, {1});   // OS speaker external
        Lic(5, 1, {1});    // QS on GDT/GS
        Lic(7, 2, {1});
        Lic(7, 5, {5});
        Lic(6, 2, {1});
        Lic(6, 6, {1});
        Lic(6, 10, {1});
        // Every signal in LIC_SIGNALS gets the same pair of BCD time windows. The first reads as
        // start 22:00 and stop 06:30.
        for (const Tlic_signal_items* L : LIC_SIGNALS) {
            Lic(L->slot, L->lowering_times, {0x22, 0x00, 0x06, 0x30});
            Lic(L->slot, L->deact_times, {0x07, 0x15, 0x19, 0x45});
        }
        model = std::make_unique<Tpara_form3>(*px);
        model->level = 3;
        // The hook records whether a full write was asked for and reports success, so a test can
        // count writes without a unit.
        model->Transmit = [this](bool all) {
            transmits.push_back(all);
            return true;
        };
        // Reads always succeed, so no step of a test depends on unit I/O.
        model->Read = [] { return true; };
    }

    // rights defaults to 15, the value the fixture treats as full rights. Overwriting an item
    // after Open has no effect on the controls until the next Open.
    void Dsp(int slot, int item, std::initializer_list<uint8_t> v, uint8_t rights = 15) {
        px->dsp.para.insert_para(slot, item, V(v), rights);
    }
    void Lic(int slot, int item, std::initializer_list<uint8_t> v, uint8_t rights = 15) {
        px->lic.para.insert_para(slot, item, V(v), rights);
    }
    Tpara_item& DspItem(int slot, int item) { return *px->dsp.para.Item(slot, item); }
    Tpara_item& LicItem(int slot, int item) { return *px->lic.para.Item(slot, item); }

    // Builds the controls for the gates and loads them from the catalogues.
    void Open(const Tform3_gates& g = {}) {
        model->SetGates(g);
        model->LoadWindow();
    }
    // Find gives a negative index for an unknown name. The expectation then names the missing
    // control in the failure output.
    int C(const std::string& name) const {
        const int i = model->Find(name);
        EXPECT_GE(i, 0) << name;
        return i;
    }
    std::string T(const std::string& name) const { return model->Text(C(name)); }
    // Checks that the text is in the control's option list before selecting it. The fatal
    // assertion ends only this helper, so SelectText is never given a text the list lacks.
    void Choose(const std::string& name, const std::string& text) {
        const int c = C(name);
        bool found = false;
        for (const Tform3_option& o : model->Ctl(c).options) found |= o.text == text;
        ASSERT_TRUE(found) << name << ": " << text;
        model->SelectText(c, text);
    }
    std::vector<std::string> Texts(const std::string& name) const {
        std::vector<std::string> t;
        for (const Tform3_option& o : model->Ctl(C(name)).options) t.push_back(o.text);
        return t;
    }
    bool Has(const std::string& name, const std::string& text) const {
        const std::vector<std::string> t = Texts(name);
        return std::find(t.begin(), t.end(), text) != t.end();
    }
    // Every item of both catalogues still holds what was read.
    bool NothingChanged() const {
        for (const Tpara* p : {&px->dsp.para, &px->lic.para})
            for (int slot = 1; slot <= p->group_count; ++slot)
                for (int item = 1; item <= PARA_MAX_ITEMS; ++item)
                    if (p->Item(slot, item)->IsChanged()) return false;
        return true;
    }

    TempHome home;
    // Collects every message the model raises. The tests read them through Messages(), each with a
    // text and a caption.
    ScriptedDialog dialog;
    std::unique_ptr<Tpx710> px;
    std::unique_ptr<Tpara_form3> model;
    // One entry per Transmit call, holding its `all` argument.
    std::vector<bool> transmits;
};

TEST_F(Form3, LoadingShowsTheStoredBytes) {
    // A pair control is shown from two items, for example (1,1)=1 with (1,2)=1 shows "Vernetzung".
    // Later cases show the same for the OS and SS pairs.
    Lic(1, 1, {1});
    Lic(1, 2, {1});                          // networking
    Lic(3, 1, {0});
    Lic(3, 2, {3});                          // OS off
    Lic(4, 1, {1});
    Lic(4, 2, {7});                          // SS on option input 2
    Lic(1, 9, {2});
    Lic(1, 11, {5});                         // by the clock, whatever input
    Lic(7, 1, {2});
    Lic(7, 4, {3});                          // flashing 1.5 Hz
    // 0xF6 read as a signed byte is -10, which is the text the boost list shows.
    Dsp(1, 3, {0xF6});                       // boost -10 dB
    Dsp(6, 3, {1});
    // 0x88 + 0x13 * 256 = 5000. Item (6,3)=1 switches band stop 1 on, so its frequency is shown.
    // Band stop 2 keeps the fixture's inactive switch and shows "inaktiv".
    Dsp(6, 4, {0x88, 0x13});                 // 5000 Hz
    // Output times are stored in hundreds of milliseconds: 7 shows as "700".
    Lic(6, 7, {7});                          // 700 ms
    Lic(6, 13, {1});
    Lic(1, 19, {4});
    // A run time of 0 shows as "dauernd", while 45 shows as the number itself.
    Lic(1, 7, {0});
    Lic(3, 7, {45});
    Open();
    const struct {
        const char* control;
        const char* text;
    } cases[] = {
        {"cboFSAActivationInput", "Vernetzung"},
        {"cboOSAActivationInput", "aus"},
        {"cboSSAActivationInput", "Opt. 2"},
        {"cboFSALoweringControl", "zeitgesteuert"},
        {"cboFeedbackActive", "Blinken 1,5 Hz"},
        {"cboFSAVolumeElevation", "-10"},
        {"cboBandStop1", "5000"},
        {"cboBandStop2", "inaktiv"},
        {"cboOutput2GDT", "700"},
        {"chkOutputBoemmel", "1"},
        {"cboVibActivationInput", "VDT"},
        {"cboFSADuration", "dauernd"},
        {"cboOSADuration", "45"},
        {"cboFSAVolumeMin", "40"},
        {"cboFSALoweringLevel", "10"},
        {"cboQSAActivationInput", "GDT/GS"},
        {"cboFSABlinkDuration", "ein"},
    };
    for (const auto& c : cases) EXPECT_EQ(T(c.control), c.text) << c.control;
    // The fixture's time bytes 22 00 06 30 decode to a start of 22*60 = 1320 and a stop of 6*60+30
    // = 390 minutes.
    const Tform3_ctl& times = model->Ctl(C("dtpRtcLoweringStartFSA"));
    EXPECT_TRUE(times.timesValid);
    EXPECT_EQ(times.start, 22 * 60);
    EXPECT_EQ(times.stop, 6 * 60 + 30);
}

// Each case names up to two items (a and b) and the bytes each must hold after the choice. An
// empty b means the control writes one item only. The cases run one after another on the same
// model, so a later case for a control starts from the earlier choice.
TEST_F(Form3, ChoicesStoreTheirValues) {
    Open();
    const struct {
        const char* control;
        const char* text;
        bool dsp;
        Tpara_addr a;
        std::vector<uint8_t> bytesA;
        Tpara_addr b;
        std::vector<uint8_t> bytesB;
    } cases[] = {
        {"cboFSAActivationInput", "GDT/GS/VDT", false, {1, 1}, {6}, {1, 2}, {0}},
        {"cboOSAActivationInput", "permanent(OS&FS)", false, {3, 1}, {1}, {3, 2}, {4}},
        {"cboOSAActivationInput", "aus", false, {3, 1}, {0}, {3, 2}, {3}},
        {"cboSSAActivationInput", "Opt. 3", false, {4, 1}, {1}, {4, 2}, {8}},
        {"cboQSAActivationInput", "GDT/GS/VDT", false, {5, 1}, {1}, {5, 2}, {2}},
        {"cboOSALoweringControl", "Opt. 1", false, {3, 8}, {1}, {3, 10}, {6}},
        {"cboQSADeactivationControl", "zeitgesteuert", false, {5, 20}, {2}, {5, 23}, {0}},
        {"cboFeedbackActive", "Blinken 5 Hz", false, {7, 1}, {2}, {7, 4}, {10}},
        {"cboFeedbackActive", "Blinken 0,5 Hz", false, {7, 1}, {2}, {7, 4}, {1}},
        {"cboFeedbackActive", "Dunkelschaltung", false, {7, 1}, {5}, {7, 4}, {1}},
        {"cboBandStop3", "1020", true, {6, 7}, {1}, {6, 8}, {0xFC, 0x03}},
        {"cboBandStop3", "inaktiv", true, {6, 7}, {0}, {6, 8}, {0x90, 0x01}},
        {"cboOSAVolumeElevation", "-20", true, {3, 3}, {0xEC}, {}, {}},
        {"cboOutput1VDT", "1500", false, {6, 4}, {15}, {}, {}},
        {"cboOutput3Logic", "Öffner", false, {6, 10}, {0}, {}, {}},
        {"cboFeedbackPushbutton", "GDT/VDT", false, {7, 10}, {2}, {}, {}},
        {"cboQSARequestLogic", "Öffner", false, {5, 14}, {1}, {}, {}},
        {"cboFSASpeaker", "beide", false, {1, 17}, {2}, {}, {}},
        {"cboFSADurationVib", "60", false, {1, 18}, {60}, {}, {}},
    };
    for (const auto& c : cases) {
        Choose(c.control, c.text);
        Tpara& p = c.dsp ? px->dsp.para : px->lic.para;
        for (size_t i = 0; i < c.bytesA.size(); ++i)
            EXPECT_EQ(p.Item(c.a.slot, c.a.item)->value[i], c.bytesA[i]) << c.control << " " << c.text;
        for (size_t i = 0; i < c.bytesB.size(); ++i)
            EXPECT_EQ(p.Item(c.b.slot, c.b.item)->value[i], c.bytesB[i]) << c.control << " " << c.text;
        EXPECT_EQ(T(c.control), c.text);
    }
}

TEST_F(Form3, ToneCheckListsStoreDividedValues) {
    Tform3_gates g;
    g.ToneCheck = true;
    Open(g);
    // The two tone check lists use different units. 1275 / 5 = 255 and 2550 / 10 = 255, so both
    // items end at the largest byte.
    Choose("cboToneCheckPulseMax", "1275");
    Choose("cboToneCheckPauseMin", "2550");
    EXPECT_EQ(LicItem(8, 8).value[0], 255);
    EXPECT_EQ(LicItem(8, 9).value[0], 255);
    // Reopening with the gate off hides the tone check controls entirely.
    Tform3_gates off;
    off.ToneCheck = false;
    Open(off);
    EXPECT_FALSE(model->Ctl(C("chkToneCheckActive")).visible);
}

// Each case sets the FS min, max and lowering bytes, reopens and makes one choice. It then checks
// both the shown values and the stored dsp bytes. The rule kept is min <= max - lowering. A move
// that breaks it is repaired on the other control and snapped to a list entry.
TEST_F(Form3, LevelRules) {
    const struct {
        int min, max, lowering;
        const char* control;
        const char* text;
        int minAfter, maxAfter, loweringAfter;
    } cases[] = {
        {35, 50, 10, "cboFSAVolumeMax", "40", 35, 45, 10},  // max - lowering below min: max rises
        {35, 50, 10, "cboFSAVolumeMax", "30", 35, 45, 10},  // below min: min's value, then the lowering
        {35, 80, 40, "cboFSAVolumeMax", "70", 35, 75, 40},
        {35, 80, 54, "cboFSAVolumeMax", "60", 35, 85, 54},  // min + lowering 89 is no level: 85
        {40, 60, 10, "cboFSAVolumeMin", "55", 50, 60, 10},  // min above max - lowering: max - lowering
        {40, 60, 10, "cboFSAVolumeMin", "70", 50, 60, 10},  // above max: max, then the lowering
        {40, 60, 35, "cboFSAVolumeMin", "50", 30, 60, 35},  // max - lowering 25 is no level: first entry
        {40, 60, 10, "cboFSAVolumeMin", "45", 45, 60, 10},  // within: unchanged
        {40, 60, 10, "cboFSALoweringLevel", "30", 40, 60, 20},
        {40, 60, 10, "cboFSALoweringLevel", "15", 40, 60, 15},
    };
    for (const auto& c : cases) {
        Dsp(1, 4, {uint8_t(c.min)});
        Dsp(1, 5, {uint8_t(c.max)});
        Dsp(1, 1, {uint8_t(c.lowering)});
        Open();
        Choose(c.control, c.text);
        EXPECT_EQ(model->Value(C("cboFSAVolumeMin")), c.minAfter) << c.control << " " << c.text;
        EXPECT_EQ(model->Value(C("cboFSAVolumeMax")), c.maxAfter) << c.control << " " << c.text;
        EXPECT_EQ(model->Value(C("cboFSALoweringLevel")), c.loweringAfter) << c.control << " " << c.text;
        EXPECT_EQ(DspItem(1, 4).value[0], c.minAfter);
        EXPECT_EQ(DspItem(1, 5).value[0], c.maxAfter);
        EXPECT_EQ(DspItem(1, 1).value[0], c.loweringAfter);
    }
}

// For QS, max must stay at least 30 above the lowering. With lowering 20, a max of 45 becomes 20 +
// 30 = 50. With max 60, a lowering of 40 is cut to 60 - 30 = 30, and 25 fits.
TEST_F(Form3, AcknowledgementLevelKeepsThirtyAboveLowering) {
    const struct {
        int max, lowering;
        const char* control;
        const char* text;
        int maxAfter, loweringAfter;
    } cases[] = {
        {60, 20, "cboQSAVolumeMax", "45", 50, 20},
        {60, 20, "cboQSAVolumeMax", "70", 70, 20},
        {60, 20, "cboQSALoweringLevel", "40", 60, 30},
        {60, 20, "cboQSALoweringLevel", "25", 60, 25},
    };
    for (const auto& c : cases) {
        Dsp(5, 2, {uint8_t(c.max)});
        Dsp(5, 1, {uint8_t(c.lowering)});
        Open();
        Choose(c.control, c.text);
        EXPECT_EQ(DspItem(5, 2).value[0], c.maxAfter) << c.control << " " << c.text;
        EXPECT_EQ(DspItem(5, 1).value[0], c.loweringAfter) << c.control << " " << c.text;
    }
}

// With the stored speaker byte 1, the max list reaches 90 and the stored 88 shows as it is.
// Switching to "intern" clamps max to 85, stores 85 and drops 86 to 90 from both level lists.
// Going back to "extern" restores the entries but does not raise max again.
TEST_F(Form3, SpeakerDecidesTheLoudLevels) {
    Lic(1, 17, {1});
    Dsp(1, 5, {88});
    Open();
    EXPECT_TRUE(Has("cboFSAVolumeMax", "90"));
    EXPECT_EQ(T("cboFSAVolumeMax"), "88");
    Choose("cboFSASpeaker", "intern");
    EXPECT_EQ(T("cboFSAVolumeMax"), "85");
    EXPECT_EQ(DspItem(1, 5).value[0], 85);
    for (const char* t : {"86", "87", "88", "89", "90"}) {
        EXPECT_FALSE(Has("cboFSAVolumeMax", t)) << t;
        EXPECT_FALSE(Has("cboFSAVolumeMin", t)) << t;
    }
    Choose("cboFSASpeaker", "extern");
    EXPECT_TRUE(Has("cboFSAVolumeMin", "90"));
    EXPECT_EQ(T("cboFSAVolumeMax"), "85");
}

// Each value below breaks a rule that a user change would repair. Loading must show it as read,
// store nothing, colour nothing and raise no notice.
TEST_F(Form3, LoadingChangesNothing) {
    // Values that a rule would move on a change: they stay as the unit holds them.
    Dsp(1, 5, {88});         // internal speaker with a level above 85
    Lic(3, 2, {3});          // OS permanent ...
    Lic(3, 7, {5});          // ... with a run time
    Lic(1, 9, {0});          // lowering inactive with a level
    Lic(6, 1, {0});          // output 1 mode byte that does not fit its times
    Lic(6, 3, {4});
    // 0xAA is not a valid BCD hour, so the time control is loaded as not valid.
    Lic(1, 13, {0xAA, 0x00, 0x06, 0x00});  // no BCD time
    Open();
    EXPECT_TRUE(NothingChanged());
    EXPECT_EQ(T("cboFSAVolumeMax"), "88");
    EXPECT_EQ(model->Colour(C("cboFSAVolumeMax")), Tform3_colour::White);
    EXPECT_EQ(model->Colour(C("chkOutputBoemmel")), Tform3_colour::Face);
    EXPECT_FALSE(model->Ctl(C("dtpRtcLoweringStartFSA")).timesValid);
    EXPECT_TRUE(dialog.Messages().empty());
}

// A write skips time items whose bytes do not decode. They keep their bytes and are not marked
// changed.
TEST_F(Form3, InvalidTimesAreNotWritten) {
    Lic(1, 13, {0xAA, 0x00, 0x06, 0x00});
    Lic(3, 12, {0x25, 0x00, 0x06, 0x00});  // hour 25
    Open();
    ASSERT_TRUE(model->WriteChangedParameters(false));
    EXPECT_EQ(LicItem(1, 13).value, V({0xAA, 0x00, 0x06, 0x00}));
    EXPECT_EQ(LicItem(3, 12).value, V({0x25, 0x00, 0x06, 0x00}));
    EXPECT_FALSE(LicItem(1, 13).IsChanged());
    // A time the user sets is stored as BCD and coloured.
    model->SetTimes(C("dtpRtcLoweringStartFSA"), 21 * 60 + 5, 5 * 60 + 59);
    EXPECT_EQ(LicItem(1, 13).value, V({0x21, 0x05, 0x05, 0x59}));
    EXPECT_EQ(model->Colour(C("dtpRtcLoweringStartFSA")), Tform3_colour::Red);
}

// Each case sets output 2's GDT time (6,7), VDT time (6,8), error (6,20), lowering (6,21) and
// networking mark (6,23). It then recomputes the mode byte (6,5). From the table: GDT alone gives
// 1, and GDT with VDT gives 3 under new modes but 2 under old ones. Error plus lowering gives 12,
// and mark 10 adds 32 (1 | 32 = 33).
TEST_F(Form3, OutputModeByte) {
    const struct {
        int gdt, vdt, err, low, mark;
        bool newModes;
        int mode;
    } cases[] = {
        {1, 0, 0, 0, 0, true, 1},  {1, 1, 0, 0, 0, true, 3},  {1, 1, 0, 0, 0, false, 2},
        {0, 1, 0, 0, 0, true, 2},  {0, 1, 0, 0, 0, false, 3}, {0, 0, 1, 1, 0, true, 12},
        {1, 0, 0, 0, 10, true, 33}, {0, 0, 0, 0, 0, false, 0},
    };
    for (const auto& c : cases) {
        Lic(6, 7, {uint8_t(c.gdt)});
        Lic(6, 8, {uint8_t(c.vdt)});
        Lic(6, 20, {uint8_t(c.err)});
        Lic(6, 21, {uint8_t(c.low)});
        Lic(6, 23, {uint8_t(c.mark)});
        Tform3_gates g;
        g.NewOutputModes = c.newModes;
        g.Output3Networking = false;  // networking on output 2
        Open(g);
        // The mode byte is recomputed only by this call, not by loading.
        model->DoChangeComboBoxOutputs(2);
        EXPECT_EQ(LicItem(6, 5).value[0], c.mode) << c.gdt << c.vdt << c.err << c.low << c.mark << c.newModes;
    }
    // A time chosen in the window recomputes its output's byte.
    Lic(6, 3, {0});
    Lic(6, 4, {0});
    Open();
    Choose("cboOutput1GDT", "100");
    EXPECT_EQ(LicItem(6, 1).value[0], 1);
    Choose("cboOutput1VDT", "200");
    EXPECT_EQ(LicItem(6, 1).value[0], 3);
}

// Each case resets FS to green signal with green flashing on and OS to red signal, opens with the
// permanent gates on or off, and makes one activation choice. The table gives the FS activation
// and green flashing texts that must result.
TEST_F(Form3, ActivationInterlocks) {
    const struct {
        bool permanentActivation;
        const char* control;
        const char* text;
        const char* fsAfter;
        const char* blinkAfter;
    } cases[] = {
        {true, "cboOSAActivationInput", "permanent", "Grünsignal", "aus"},
        {true, "cboOSAActivationInput", "permanent(OS&FS)", "Grünsignal", "aus"},
        {true, "cboOSAActivationInput", "Rotsignal", "Grünsignal", "ein"},
        {false, "cboOSAActivationInput", "Grünsignal", "aus", "aus"},
        {false, "cboOSAActivationInput", "Rot/Grün", "aus", "aus"},
        {false, "cboOSAActivationInput", "Rotsignal", "Grünsignal", "ein"},
        {true, "cboFSAActivationInput", "aus", "aus", "aus"},
    };
    for (const auto& c : cases) {
        Lic(1, 1, {1});
        Lic(2, 7, {1});
        Lic(3, 1, {1});
        Lic(3, 2, {0});
        Tform3_gates g;
        g.PermanentActivation = c.permanentActivation;
        g.PermanentOsFs = c.permanentActivation;
        Open(g);
        Choose(c.control, c.text);
        EXPECT_EQ(T("cboFSAActivationInput"), c.fsAfter) << c.control << " " << c.text;
        EXPECT_EQ(T("cboFSABlinkDuration"), c.blinkAfter) << c.control << " " << c.text;
    }
    // Green flashing stays off while OS runs permanently.
    Open();
    Choose("cboOSAActivationInput", "permanent");
    Choose("cboFSABlinkDuration", "ein");
    EXPECT_EQ(T("cboFSABlinkDuration"), "aus");
    EXPECT_EQ(LicItem(2, 7).value[0], 0);
    // ... and the OS run time is permanent then.
    EXPECT_EQ(T("cboOSADuration"), "dauernd");
    EXPECT_FALSE(model->Enabled(C("cboOSADuration")));
    // Without permanent activation a green OS keeps the release signal off.
    Tform3_gates old;
    old.PermanentActivation = false;
    old.PermanentOsFs = false;
    Open(old);
    Choose("cboOSAActivationInput", "Grünsignal");
    Choose("cboFSAActivationInput", "Grünsignal");
    EXPECT_EQ(T("cboFSAActivationInput"), "aus");
}

// With GdtVdt, permanent activation and Rtc all gated off, the activation lists keep only the base
// inputs and no control offers "zeitgesteuert". A lowering on an option input leaves the time
// control disabled.
TEST_F(Form3, FirmwareGatesDecideTheLists) {
    Tform3_gates g;
    g.GdtVdt = false;
    g.PermanentActivation = false;
    g.PermanentOsFs = false;
    g.Rtc = false;
    Open(g);
    EXPECT_EQ(Texts("cboFSAActivationInput"), (std::vector<std::string>{"aus", "Grünsignal", "Vernetzung"}));
    EXPECT_EQ(Texts("cboOSAActivationInput"),
              (std::vector<std::string>{"aus", "Rotsignal", "Grünsignal", "Rot/Grün"}));
    EXPECT_FALSE(Has("cboFSALoweringControl", "zeitgesteuert"));
    EXPECT_FALSE(Has("cboQSADeactivationControl", "zeitgesteuert"));
    Choose("cboFSALoweringControl", "Opt. 1");
    EXPECT_FALSE(model->Enabled(C("dtpRtcLoweringStartFSA")));

    Tform3_gates n;
    n.GreenSignalInput = false;
    n.PermanentActivation = false;
    n.PermanentOsFs = false;
    Open(n);
    // Without the green signal input, the OS list loses both green entries.
    EXPECT_EQ(Texts("cboOSAActivationInput"), (std::vector<std::string>{"aus", "Rotsignal"}));
    // Default-constructed gates offer both permanent entries and the clock-driven lowering, and
    // hide the FGB level control.
    Open(Tform3_gates{});
    EXPECT_EQ(Texts("cboOSAActivationInput"),
              (std::vector<std::string>{"aus", "Rotsignal", "permanent", "permanent(OS&FS)"}));
    EXPECT_TRUE(Has("cboOSALoweringControl", "zeitgesteuert"));
    EXPECT_FALSE(model->Ctl(C("cboFGBVolumeMax")).visible);

    // Each of these hardware gates hides its control rather than disabling it.
    Tform3_gates hw;
    hw.QsMaxShown = false;
    hw.QsRequestLogicShown = false;
    hw.Deactivation = false;
    hw.CurrentVolume = false;
    Open(hw);
    for (const char* hidden : {"cboQSAVolumeMax", "cboQSARequestLogic", "cboFSADeactivationControl",
                               "dtpRtcDeactivationStartOSA", "cboFSAVolumeCurrent"})
        EXPECT_FALSE(model->Ctl(C(hidden)).visible) << hidden;
    // Without the current-level feature the lowering level lives on the controller.
    Lic(1, 10, {25});
    Open(hw);
    EXPECT_EQ(T("cboFSALoweringLevel"), "25");
}

// SS switched off disables every SS setting except its activation input. The fixture gives dsp
// slot 4 the same 30 for items 4 and 5, so the SS boost has nothing to act on.
TEST_F(Form3, SignalEnabling) {
    Lic(4, 1, {0});  // SS off
    Lic(1, 9, {1});
    Lic(1, 11, {6});  // FS lowering on option input 1
    Open();
    for (const char* c : {"cboSSASpeaker", "cboSSAVolumeMin", "cboSSALoweringControl", "cboSSADuration"})
        EXPECT_FALSE(model->Enabled(C(c))) << c;
    EXPECT_TRUE(model->Enabled(C("cboSSAActivationInput")));
    // Equal levels leave nothing to boost, rise or fall.
    EXPECT_FALSE(model->Enabled(C("cboSSAVolumeElevation")));
    EXPECT_TRUE(model->Enabled(C("cboFSAVolumeElevation")));
    EXPECT_TRUE(model->Enabled(C("cboFSALoweringLogic")));
    EXPECT_FALSE(model->Enabled(C("dtpRtcLoweringStartFSA")));
    // Switching to clock control swaps the input logic control off and the time control on.
    Choose("cboFSALoweringControl", "zeitgesteuert");
    EXPECT_FALSE(model->Enabled(C("cboFSALoweringLogic")));
    EXPECT_TRUE(model->Enabled(C("dtpRtcLoweringStartFSA")));
    // Lowering switched off: its level goes to 0.
    Choose("cboFSALoweringControl", "inaktiv");
    EXPECT_EQ(T("cboFSALoweringLevel"), "0");
    EXPECT_EQ(DspItem(1, 1).value[0], 0);
    EXPECT_FALSE(model->Enabled(C("cboFSALoweringLevel")));
    Choose("cboSSAActivationInput", "Opt. 1");
    EXPECT_TRUE(model->Enabled(C("cboSSASpeaker")));
    // Gating SS and VIB activation off disables the SS activation input and the FS run time, while
    // the VIB input stays enabled.
    Tform3_gates g;
    g.SsaActivation = false;
    g.VibActivation = false;
    Open(g);
    EXPECT_FALSE(model->Enabled(C("cboSSAActivationInput")));
    EXPECT_FALSE(model->Enabled(C("cboFSADuration")));
    EXPECT_TRUE(model->Enabled(C("cboVibActivationInput")));
}

// A notice is raised only when lowering and deactivation share an option input. Two "Opt. 2"
// choices raise one notice, while both being "zeitgesteuert" adds none, so the count stays 1.
TEST_F(Form3, SameInputsForLoweringAndDeactivationAreReported) {
    Open();
    Choose("cboOSALoweringControl", "Opt. 2");
    EXPECT_TRUE(dialog.Messages().empty());
    Choose("cboOSADeactivationControl", "Opt. 2");
    ASSERT_EQ(dialog.Messages().size(), 1u);
    EXPECT_EQ(dialog.Messages()[0].text,
              "Eingänge von Absenkung und (De)Aktivierung sind gleich!\nBitte Einstellung überprüfen.");
    EXPECT_EQ(dialog.Messages()[0].caption, "Hinweis");
    Choose("cboOSALoweringControl", "zeitgesteuert");
    Choose("cboOSADeactivationControl", "zeitgesteuert");
    EXPECT_EQ(dialog.Messages().size(), 1u);
}

TEST_F(Form3, FeedbackEnabling) {
    Open();
    // QDTS needs a confirmation time and a logic type. iQDT uses neither, so both are disabled.
    Choose("cboFeedbackInput", "QDTS");
    EXPECT_TRUE(model->Enabled(C("cboFeedbackConfirmationTimeNew")));
    EXPECT_TRUE(model->Enabled(C("cboFeedbackLogic")));
    Choose("cboFeedbackInput", "iQDT");
    EXPECT_FALSE(model->Enabled(C("cboFeedbackConfirmationTimeNew")));
    EXPECT_FALSE(model->Enabled(C("cboFeedbackLogic")));
    // Old feedback firmware hides the combined control and uses separate mode and frequency
    // controls. The frequency is enabled only for "Blinken".
    Tform3_gates old;
    old.NewFeedback = false;
    Open(old);
    EXPECT_FALSE(model->Ctl(C("cboFeedbackActive")).visible);
    Choose("cboFeedbackMode", "Dauerlicht");
    EXPECT_FALSE(model->Enabled(C("cboFeedbackFreq")));
    Choose("cboFeedbackMode", "Blinken");
    EXPECT_TRUE(model->Enabled(C("cboFeedbackFreq")));
    Choose("cboFeedbackFreq", "2,5");
    EXPECT_EQ(LicItem(7, 4).value[0], 5);
    Choose("cboFeedbackMode", "QDTS");
    EXPECT_TRUE(model->Enabled(C("cboFeedbackConfirmationTime")));
}

// Output 3 networking is gated off, so networking runs on output 2. With the window marked
// visible, choosing a networking input fixes its partners: output 2 times 700 and 500,
// "Schließer", feedback "QDTE" with logic "high", and FS on "Vernetzung". It also raises a list of
// the changes and a warning.
TEST_F(Form3, NetworkingSetsItsPartners) {
    Tform3_gates g;
    g.Output3Networking = false;
    Open(g);
    model->windowVisible = true;
    EXPECT_EQ(T("cboOutputNetworking"), "inaktiv");
    EXPECT_FALSE(Has("cboFeedbackInput", "QDTE"));
    Choose("cboOutputNetworking", "GDT/GS/VDT");
    EXPECT_EQ(T("cboOutput2GDT"), "700");
    EXPECT_EQ(T("cboOutput2VDT"), "500");
    EXPECT_EQ(T("cboOutput2Logic"), "Schließer");
    EXPECT_EQ(T("cboFeedbackLogic"), "high");
    EXPECT_EQ(T("cboFSAActivationInput"), "Vernetzung");
    EXPECT_EQ(T("cboFeedbackInput"), "QDTE");
    // Mark 10 and both output times give the mode byte 32 | 3 = 35, as in OutputModeByte.
    EXPECT_EQ(LicItem(6, 23).value[0], 10);
    EXPECT_EQ(LicItem(6, 5).value[0], 32 | 3);
    EXPECT_EQ(LicItem(1, 2).value[0], 1);
    EXPECT_FALSE(model->Enabled(C("cboOutput2GDT")));
    EXPECT_FALSE(model->Enabled(C("cboOutput2Logic")));
    EXPECT_EQ(model->Colour(C("cboOutputNetworking")), Tform3_colour::Red);
    ASSERT_EQ(dialog.Messages().size(), 2u);
    EXPECT_EQ(dialog.Messages()[0].text,
              "Automatisch angepasste Parameter, falls notwendig:\n\nFreigabesignal, Aktivierung: Vernetzung\n"
              "Optische Rückmeldung, Aktivierung: QDTE\nOptische Rückmeldung, Logiktyp: high\n"
              "Ausgang 2, Logiktyp: Schließer\nAusgang 2, GDT/GS (ms): 700\nAusgang 2, VDT (ms): 500");
    EXPECT_EQ(dialog.Messages()[1].text,
              "Achtung: alle vernetzten Geräte müssen hinsichtlich der Vernetzung gleich konfiguriert sein!");

    // Turning networking off zeroes output 2's times and the mark and re-enables output 2. QDTE
    // then leaves the feedback list, so feedback falls back to QDT with one more notice.
    Choose("cboOutputNetworking", "inaktiv");
    EXPECT_EQ(T("cboOutput2GDT"), "0");
    EXPECT_EQ(T("cboOutput2VDT"), "0");
    EXPECT_EQ(LicItem(6, 23).value[0], 0);
    EXPECT_EQ(T("cboFeedbackInput"), "QDT");
    EXPECT_FALSE(Has("cboFeedbackInput", "QDTE"));
    EXPECT_TRUE(model->Enabled(C("cboOutput2GDT")));
    ASSERT_EQ(dialog.Messages().size(), 3u);
    EXPECT_EQ(dialog.Messages()[2].text, "Die Aktivierung der Rückmeldung wurde automatisch von\nQDTE auf QDT gesetzt.");
}

// Item (6,29)=10 marks output 3 as networked, and output 3's times (7 and 0) select "GDT/GS".
// Loading then shows networking with its label for output 3 and QDTE feedback, disables output 3's
// VDT, raises no notice and changes no item.
TEST_F(Form3, NetworkingIsLoadedWithoutMessages) {
    Lic(6, 29, {10});
    Lic(6, 11, {7});
    Lic(6, 12, {0});
    Lic(7, 2, {5});
    Open();
    model->windowVisible = true;
    EXPECT_EQ(model->Ctl(C("cboOutputNetworking")).label, "Vernetzung (Ausgang 3):");
    EXPECT_EQ(T("cboOutputNetworking"), "GDT/GS");
    EXPECT_EQ(T("cboFeedbackInput"), "QDTE");
    EXPECT_FALSE(model->Enabled(C("cboOutput3VDT")));
    EXPECT_TRUE(dialog.Messages().empty());
    EXPECT_TRUE(NothingChanged());
}

TEST_F(Form3, RightsBoxes) {
    Open();
    // cboFSASpeaker maps to lic (1,17), which the fixture read with rights 15, so both boxes start
    // ticked.
    const int c = C("cboFSASpeaker");
    Tpara_item& it = LicItem(1, 17);
    EXPECT_TRUE(model->Ctl(c).m);
    EXPECT_TRUE(model->Ctl(c).s);
    // Unticking S also unticks M and stores 0.
    model->SetRight(c, false, false);
    EXPECT_FALSE(model->Ctl(c).m);
    EXPECT_EQ(it.rights, 0);
    EXPECT_TRUE(model->RightRed(c, false));
    EXPECT_TRUE(model->RightRed(c, true));
    // M cannot be ticked without S.
    model->SetRight(c, true, true);
    EXPECT_FALSE(model->Ctl(c).m);
    EXPECT_EQ(it.rights, 0);
    // Ticking S alone gives rights 12, and adding M gives 15. S now matches what was read, so only
    // M stays red.
    model->SetRight(c, false, true);
    EXPECT_EQ(it.rights, 12);
    EXPECT_FALSE(model->RightRed(c, false));
    EXPECT_TRUE(model->RightRed(c, true));
    model->SetRight(c, true, true);
    EXPECT_EQ(it.rights, 15);
    model->SetRight(c, true, false);
    EXPECT_EQ(it.rights, 12);
    // A pair control's rights go to both of its items.
    model->SetRight(C("cboOSAActivationInput"), false, false);
    EXPECT_EQ(LicItem(3, 1).rights, 0);
    EXPECT_EQ(LicItem(3, 2).rights, 0);
}

// From the table, 15 and 14 tick both boxes, 12 ticks only S, and 0, 5 and 3 tick neither.
TEST_F(Form3, RightsBoxesShowTheLevelsRights) {
    const struct {
        uint8_t nibble;
        bool m, s;
    } cases[] = {{15, true, true}, {12, false, true}, {0, false, false}, {5, false, false}, {3, false, false},
                 {14, true, true}};
    for (const auto& c : cases) {
        Lic(1, 17, {0}, c.nibble);
        Open();
        EXPECT_EQ(model->Ctl(C("cboFSASpeaker")).m, c.m) << int(c.nibble);
        EXPECT_EQ(model->Ctl(C("cboFSASpeaker")).s, c.s) << int(c.nibble);
    }
}

// Level 1 may change the item holding only the installer bits (3) and level 2 only the item
// holding the clerk bits (12). Level 3 may change either, and level 0 neither. At level 3, output
// 1 error and output 2 lowering stay disabled even with full rights.
TEST_F(Form3, LevelsDecideWhatMayBeChanged) {
    Lic(1, 17, {0}, 3);   // installer bits only
    Lic(3, 16, {1}, 12);  // clerk bits only
    const struct {
        int level;
        const char* control;
        bool enabled;
    } cases[] = {
        {1, "cboFSASpeaker", true},  {2, "cboFSASpeaker", false}, {3, "cboFSASpeaker", true},
        {1, "cboOSASpeaker", false}, {2, "cboOSASpeaker", true},  {0, "cboOSASpeaker", false},
        {3, "cboOutput1Error", false}, {3, "cboOutput2Lowering", false}, {3, "cboFeedbackPushbutton", true},
    };
    for (const auto& c : cases) {
        model->level = c.level;
        Open();
        EXPECT_EQ(model->Enabled(C(c.control)), c.enabled) << c.level << " " << c.control;
    }
    // A clerk hands rights on only where the clerk has full rights; S is the administrator's.
    model->level = 2;
    Open();
    EXPECT_FALSE(model->RightEnabled(C("cboFSASpeaker"), true));
    EXPECT_TRUE(model->RightEnabled(C("cboOSASpeaker"), true));
    EXPECT_FALSE(model->RightEnabled(C("cboOSASpeaker"), false));
    EXPECT_TRUE(model->RightsButtonVisible());
    model->level = 1;
    EXPECT_FALSE(model->RightsButtonVisible());
}

// Before sending, the write brings dependent items into step. Output 1's GDT time (6,3)=2 with no
// VDT time gives mode byte 1, the mode byte's rights go from 12 to 15, and the green flashing item
// (2,1) follows (2,7)=1. A single Transmit with all=false is made.
TEST_F(Form3, WriteSendsTheChangedItems) {
    Lic(6, 3, {2});
    Lic(6, 1, {0});       // mode byte that does not fit its times yet
    Lic(6, 5, {0}, 12);   // mode byte rights
    Lic(2, 1, {0});       // green flashing "on" item out of step
    Open();
    ASSERT_TRUE(model->WriteChangedParameters(false));
    EXPECT_EQ(transmits, std::vector<bool>{false});
    EXPECT_EQ(LicItem(6, 1).value[0], 1);
    EXPECT_EQ(LicItem(6, 5).rights, 15);
    EXPECT_EQ(LicItem(2, 1).value[0], 1);
    EXPECT_TRUE(model->ButtonsEnabled());
}

// 7 matches no option, so the control is empty and the write leaves both items as read.
TEST_F(Form3, GreenFlashingWithoutSelectionIsNotStored) {
    Lic(2, 7, {7});  // no option
    Lic(2, 1, {5});
    Open();
    EXPECT_EQ(T("cboFSABlinkDuration"), "");
    ASSERT_TRUE(model->WriteChangedParameters(false));
    EXPECT_EQ(LicItem(2, 1).value[0], 5);
    EXPECT_EQ(LicItem(2, 7).value[0], 7);
}

TEST_F(Form3, DirectWriteOncePerChange) {
    Open();
    // Setting these flags before the second Open is what lets the choices below write at once.
    // Loading itself sends nothing.
    model->online = true;
    model->directWrite = true;
    // A rule that moves other controls still makes one write.
    Dsp(1, 4, {35});
    Dsp(1, 5, {50});
    Open();
    // Max 40 with min 35 and lowering 10 moves max to 45, as in LevelRules, yet only one transmit
    // results.
    Choose("cboFSAVolumeMax", "40");
    EXPECT_EQ(transmits.size(), 1u);
    // The partner box that the rights logic moves makes no write of its own.
    model->SetRight(C("cboFSASpeaker"), false, false);
    EXPECT_EQ(transmits.size(), 2u);
    model->SetAllRights(true);
    EXPECT_EQ(transmits.size(), 3u);
    EXPECT_TRUE(model->directWrite);
    EXPECT_EQ(LicItem(1, 17).rights, 15);
    // Offline nothing is written at once.
    model->online = false;
    Choose("cboFSASpeaker", "beide");
    EXPECT_EQ(transmits.size(), 3u);
    // Loading writes nothing.
    model->online = true;
    Open();
    EXPECT_EQ(transmits.size(), 3u);
}

// Without online and directWrite nothing is sent. Every box whose S may be changed ends unticked,
// and the items behind them store rights 0.
TEST_F(Form3, SetAllRightsClearsEveryEnabledBox) {
    Open();
    model->SetAllRights(false);
    int boxes = 0;
    for (int i = 0; i < static_cast<int>(model->Controls().size()); ++i) {
        const Tform3_ctl& c = model->Ctl(i);
        if (!model->RightEnabled(i, false)) continue;
        ++boxes;
        EXPECT_FALSE(c.s) << c.name;
        EXPECT_FALSE(c.m) << c.name;
    }
    EXPECT_GT(boxes, 50);
    EXPECT_EQ(LicItem(1, 1).rights, 0);
    EXPECT_EQ(DspItem(1, 4).rights, 0);
    EXPECT_TRUE(transmits.empty());
}

// Each bit of the masks marks one signal: FS playing in maskA, QS in maskB, OS lowered and SS
// deactivated. Current levels appear only as list texts. The QS value 250 has no list entry, so
// its text is empty.
TEST_F(Form3, LiveState) {
    Open();
    Tform3_live live;
    live.maskA = 0x01;          // FS playing
    live.maskB = 0x10;          // QS playing
    live.loweringMask = 0x04;   // OS lowered
    live.shutdownMask = 0x08;   // SS deactivated
    live.values = {55, 1, 62, 0, 250};
    model->SetLive(live);
    EXPECT_TRUE(model->SignalActive(Tpara_form3::FS));
    EXPECT_FALSE(model->SignalActive(Tpara_form3::OS));
    EXPECT_TRUE(model->SignalActive(Tpara_form3::QS));
    EXPECT_TRUE(model->SignalLowered(Tpara_form3::OS));
    EXPECT_FALSE(model->SignalLowered(Tpara_form3::FS));
    EXPECT_TRUE(model->SignalShutdown(Tpara_form3::SS));
    EXPECT_EQ(T("cboFSAVolumeCurrent"), "55");
    EXPECT_EQ(T("cboOSAVolumeCurrent"), "62");
    EXPECT_EQ(T("cboSSAVolumeCurrent"), "0");
    EXPECT_EQ(T("cboQSAVolumeCurrent"), "");  // no entry equal to 250
}

// An hour of 0x24 or above, a minute of 0x60, a nibble above 9, or all 0xFF makes the bytes
// invalid. Each valid case re-encodes to the same four bytes.
TEST(Form3Times, BcdRoundTrip) {
    const struct {
        std::vector<uint8_t> bytes;
        bool valid;
        int start, stop;
    } cases[] = {
        {{0x00, 0x00, 0x23, 0x59}, true, 0, 23 * 60 + 59},
        {{0x22, 0x30, 0x06, 0x00}, true, 22 * 60 + 30, 360},
        {{0x24, 0x00, 0x06, 0x00}, false, 0, 0},
        {{0x12, 0x60, 0x06, 0x00}, false, 0, 0},
        {{0x1A, 0x00, 0x06, 0x00}, false, 0, 0},
        {{0xFF, 0xFF, 0xFF, 0xFF}, false, 0, 0},
    };
    for (const auto& c : cases) {
        int a = 0, b = 0;
        EXPECT_EQ(DecodeBcdTimes(c.bytes.data(), a, b), c.valid);
        if (!c.valid) continue;
        EXPECT_EQ(a, c.start);
        EXPECT_EQ(b, c.stop);
        uint8_t back[4] = {};
        EncodeBcdTimes(a, b, back);
        EXPECT_EQ(std::vector<uint8_t>(back, back + 4), c.bytes);
    }
}

}  // namespace

namespace {

// ClearHighlight takes the current values as the colour baseline but leaves the items' changed
// state alone, so the item is still written. A later choice is red again. LoadControls compares
// with the unit's values once more, so the earlier choice turns red again.
TEST_F(Form3, ClearedHighlightColoursOnlyLaterChanges) {
    Open();
    Choose("cboFSASpeaker", "beide");
    ASSERT_EQ(model->Colour(C("cboFSASpeaker")), Tform3_colour::Red);
    model->ClearHighlight();
    EXPECT_EQ(model->Colour(C("cboFSASpeaker")), Tform3_colour::White);
    EXPECT_TRUE(LicItem(1, 17).IsChanged()) << "the unit still holds the old value: it is still written";
    Choose("cboOSASpeaker", "beide");
    EXPECT_EQ(model->Colour(C("cboOSASpeaker")), Tform3_colour::Red);
    // A new load compares with the unit again.
    model->LoadControls();
    EXPECT_EQ(model->Colour(C("cboFSASpeaker")), Tform3_colour::Red);
}

}  // namespace

namespace {

// Each version string sets the main firmware offline, and FromProto derives the gates from it. The
// table gives the expected feature gates per version. Every version leaves QsMaxShown on and
// QsRequestLogicShown off. Opening with those gates shows the networking control when either
// output supports it, shows output 3's GDT only for output 3 networking, and lists "GDT/GS" only
// under GdtVdt.
TEST_F(Form3, GatesFollowTheMainFirmware) {
    const struct {
        const char* version;
        bool currentVolume, permanent, output2, output3, gdtVdt, newFeedback;
    } cases[] = {
        {"01.35.02a", true, false, false, false, false, true},
        {"01.35.05a", true, true, true, false, false, true},
        {"03.01.31a", true, true, true, true, true, true},
        {"01.09.05a", true, true, true, false, false, false},
        {"01.35.01a", false, false, false, false, false, true},
    };
    for (const auto& c : cases) {
        px->proto.SetOfflineVersionMain(c.version);
        const Tform3_gates g = Tform3_gates::FromProto(px->proto);
        EXPECT_EQ(g.CurrentVolume, c.currentVolume) << c.version;
        EXPECT_EQ(g.PermanentActivation, c.permanent) << c.version;
        EXPECT_EQ(g.Output2Networking, c.output2) << c.version;
        EXPECT_EQ(g.Output3Networking, c.output3) << c.version;
        EXPECT_EQ(g.GdtVdt, c.gdtVdt) << c.version;
        EXPECT_EQ(g.NewFeedback, c.newFeedback) << c.version;
        // Before any hardware answer the QS level shows and the request logic does not.
        EXPECT_TRUE(g.QsMaxShown) << c.version;
        EXPECT_FALSE(g.QsRequestLogicShown) << c.version;
        Open(g);
        EXPECT_EQ(model->Ctl(C("cboOutputNetworking")).visible, c.output2 || c.output3) << c.version;
        EXPECT_EQ(model->Ctl(C("cboOutput3GDT")).visible, c.output3) << c.version;
        EXPECT_EQ(Has("cboFSAActivationInput", "GDT/GS"), c.gdtVdt) << c.version;
    }
}

}  // namespace

namespace {

// Both items are marked as not delivered (valid 0). Online, a choice stores its value but leaves
// valid at 0. Offline, it sets valid to 1, so the item joins the saved set. 800 is stored low byte
// first and read back as value[0] | value[1] << 8.
TEST_F(Form3, OfflineChoicesJoinTheSavedSet) {
    Tpara_item& speaker = LicItem(1, 17);
    speaker.valid = 0;
    Tpara_item& band = DspItem(6, 6);
    band.valid = 0;
    Open();
    model->online = true;
    Choose("cboFSASpeaker", "extern");
    EXPECT_EQ(speaker.valid, 0) << "online only what the unit delivered is written";
    model->online = false;
    Choose("cboFSASpeaker", "beide");
    EXPECT_EQ(speaker.valid, 1);
    Choose("cboBandStop2", "800");
    EXPECT_EQ(band.valid, 1);
    EXPECT_EQ(band.value[0] | (band.value[1] << 8), 800);
}

}  // namespace
