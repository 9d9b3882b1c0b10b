// The delivered para.dat against every address the program uses.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "params/u_display.h"
#include "shell/u_inifile.h"
#include "params/u_para.h"
#include "params/u_para_addresses.h"
#include "params/u_para_lines.h"

namespace {

// The two literals join at compile time, so the path is the fixture folder followed by the
// relative part that reaches the data folder's para.dat.
const std::string DELIVERED = PT_FIXTURES_DIR "/../../data/para.dat";

// Every test reads the same delivered file three ways: as the DSP board's parameters, as the
// controller's parameters and as the display catalogue of pages and titles.
class DeliveredParaTest : public ::testing::Test {
protected:
    // The true flag selects the DSP side, as Side() below shows; the controller side uses false on
    // the next line.
    Tpara dsp{true, DELIVERED};
    Tpara lic{false, DELIVERED};
    Tdisplay display{DELIVERED};

    const Tpara& Side(bool is_dsp) const { return is_dsp ? dsp : lic; }

    // Defined with one of the fitting types.
    ::testing::AssertionResult Fits(bool is_dsp, int slot, int item, uint8_t types) const {
        // The item is checked for being defined before its type, so a null or undefined address
        // fails with the reason "undefined". The type then goes through PT_TYPE and is tested
        // against the types mask, so a caller can allow several types by OR-ing them.
        const Tpara_item* it = Side(is_dsp).Item(slot, item);
        if (!it || !it->defined)
            return ::testing::AssertionFailure() << (is_dsp ? "DSP " : "LIC ") << slot << "/" << item << " undefined";
        if (!(types & PT_TYPE(it->type)))
            return ::testing::AssertionFailure()
                   << (is_dsp ? "DSP " : "LIC ") << slot << "/" << item << " has type " << int(it->type);
        return ::testing::AssertionSuccess();
    }
};

TEST_F(DeliveredParaTest, SlotsHoldTheGroupsInOrder) {
    ASSERT_EQ(dsp.group_count, DSP_SLOT_COUNT);
    // Slots are numbered from 1, and slot s must hold exactly the group that DspGroupOfSlot(s)
    // names.
    for (int s = 1; s <= DSP_SLOT_COUNT; ++s) EXPECT_EQ(dsp.Group(s)->group_no, DspGroupOfSlot(s));
    ASSERT_EQ(lic.group_count, LIC_SLOT_COUNT);
    for (int s = 1; s <= LIC_SLOT_COUNT; ++s) {
        EXPECT_EQ(lic.Group(s)->group_no, LicGroupOfSlot(s));
        // Controller groups are numbered 100 plus their slot, so group 101 must be found in slot
        // 1.
        EXPECT_EQ(lic.FindGroup(100 + s), s);
    }
    // The general group number resolves to the slot that holds the maintenance switch.
    EXPECT_EQ(lic.FindGroup(LIC_GENERAL_GROUP), LIC_MAINTENANCE.slot);
}

TEST_F(DeliveredParaTest, EveryAddressInUseIsDefinedWithAFittingType) {
    // Each use covers an inclusive item range, and the message names the use so a failure points
    // to the code that relies on it.
    for (const Tpara_use& u : PARA_USES)
        for (int i = u.item_first; i <= u.item_last; ++i) EXPECT_TRUE(Fits(u.is_dsp, u.slot, i, u.types)) << u.use;
}

TEST_F(DeliveredParaTest, SignalOutputAndBandStopItemsFitTheirUse) {
    for (const Tlic_signal_items* s : LIC_SIGNALS) {
        const std::pair<int, uint8_t> roles[] = {
            {s->activation, PT_ENUM},     {s->activation2, PT_ENUM},     {s->run_time, PT_UBYTE},
            {s->speaker, PT_ENUM},        {s->lowering_mode, PT_ENUM},   {s->lowering_level, PT_UBYTE},
            {s->lowering_input, PT_ENUM}, {s->lowering_logic, PT_ENUM},  {s->lowering_times, PT_TIMES},
            {s->deact_control, PT_ENUM},  {s->deact_times, PT_TIMES},    {s->deact_mode, PT_ENUM},
            {s->deact_input, PT_ENUM},    {s->deact_logic, PT_ENUM},
        };
        // An item number of 0 means this signal has no such role, so it is skipped rather than
        // looked up.
        for (auto [item, types] : roles)
            if (item) {
                EXPECT_TRUE(Fits(false, s->slot, item, types)) << "signal slot " << s->slot;
            }
        // The conversion reads input, logic and times at U+2, U+3, U+4.
        EXPECT_EQ(s->lowering_input, s->lowering_mode + 2);
        EXPECT_EQ(s->lowering_logic, s->lowering_mode + 3);
        EXPECT_EQ(s->lowering_times, s->lowering_mode + 4);
    }
    // The four DSP signal tables are checked in the same way against the DSP side.
    for (const Tdsp_signal_items* s : {&DSP_FS, &DSP_OS, &DSP_SS, &DSP_QS}) {
        const std::pair<int, uint8_t> roles[] = {
            {s->lowering_level, PT_UBYTE}, {s->level_now, PT_UBYTE}, {s->boost, PT_SBYTE}, {s->level_min, PT_UBYTE},
            {s->level_max, PT_UBYTE},      {s->rise, PT_UBYTE},      {s->fall, PT_UBYTE},
        };
        for (auto [item, types] : roles)
            if (item) {
                EXPECT_TRUE(Fits(true, s->slot, item, types)) << "DSP signal slot " << s->slot;
            }
    }
    for (const Tlic_output_items& o : LIC_OUTPUTS) {
        // The mode and the four times of each output are all single unsigned bytes; only the logic
        // is an enumeration.
        for (int item : {o.mode, o.gdt_time, o.vdt_time, o.error_time, o.lowering_time})
            EXPECT_TRUE(Fits(false, LIC_OUTPUT_SLOT, item, PT_UBYTE));
        EXPECT_TRUE(Fits(false, LIC_OUTPUT_SLOT, o.logic, PT_ENUM));
        // A net mark is optional, and 0 means the output has none.
        if (o.net_mark) {
            EXPECT_TRUE(Fits(false, LIC_OUTPUT_SLOT, o.net_mark, PT_UBYTE));
        }
    }
    for (const Tdsp_bandstop_items& b : DSP_BANDSTOPS) {
        EXPECT_TRUE(Fits(true, b.on.slot, b.on.item, PT_ENUM));
        EXPECT_TRUE(Fits(true, b.frequency.slot, b.frequency.item, PT_WORD));
        const Tpara_item* f = dsp.Item(b.frequency.slot, b.frequency.item);
        // The band-stop frequency limits in the file must be exactly 400 and 5000, not only some
        // word range.
        EXPECT_EQ(f->min, 400);
        EXPECT_EQ(f->max, 5000);
    }
}

TEST_F(DeliveredParaTest, StatusItemsAreDefined) {
    for (const Tpara_status& s : PARA_STATUS_ITEMS) {
        const Tpara& side = Side(s.is_dsp);
        const int slot = side.FindGroup(s.group_no);
        // FindGroup gives 0 for an unknown group, and ASSERT stops the loop before Item is called
        // with that slot.
        ASSERT_NE(slot, 0) << s.group_no;
        EXPECT_EQ(side.Item(slot, s.item)->defined, 1) << s.group_no << "/" << s.item;
        EXPECT_TRUE(IsStatusItem(s.is_dsp, s.group_no, s.item));
    }
}

// The default table for parameters a device's firmware may not know yet:
// (controller slot, item, value byte 0), 103 entries in all.
std::vector<std::array<int, 3>> DefaultTableAddresses() {
    std::vector<std::array<int, 3>> t;
    // Items 6 to 13 of slot 6 take value 1 at items 6 and 13 and 0 elsewhere. With the items 4 and
    // 5 this makes 10 entries, and the later blocks add up to 103.
    for (int i = 4; i <= 13; ++i) t.push_back({6, i, (i == 6 || i == 13) ? 1 : 0});
    t.push_back({8, 1, 1});
    for (int i = 14; i <= 61; ++i) t.push_back({6, i, 0});
    t.push_back({7, 2, 0});
    t.push_back({7, 3, 0});
    t.push_back({7, 10, 2});
    t.push_back({3, 2, 0});
    for (int item : {23, 24, 22})
        for (int s : {1, 3, 4, 5}) t.push_back({s, item, 0});
    for (int i = 6; i <= 10; ++i) t.push_back({8, i, 0});
    t.push_back({1, 2, 0});
    // The three arrays line up by index. For example k=1 gives slot 3 with lowering mode 8 and
    // times 12, which keeps times at mode plus 4, as the signal test requires.
    const int lowering_mode[] = {9, 8, 9, 7};
    const int lowering_times[] = {13, 12, 13, 11};
    const int signal_slots[] = {1, 3, 4, 5};
    for (int k = 0; k < 4; ++k) t.push_back({signal_slots[k], lowering_mode[k], 0});
    for (int k = 0; k < 4; ++k) t.push_back({signal_slots[k], lowering_times[k], 0});
    for (int s : signal_slots) t.push_back({s, 20, 0});
    for (int s : signal_slots) t.push_back({s, 21, 0});
    t.push_back({8, 11, 1});
    t.push_back({4, 1, 0});
    t.push_back({1, 18, 0});
    for (int s : {1, 3, 4}) t.push_back({s, 7, 0});
    return t;
}

TEST_F(DeliveredParaTest, EveryDefaultTableEntryIsDefinedAndItsValueFits) {
    const auto table = DefaultTableAddresses();
    ASSERT_EQ(table.size(), 103u);
    for (const auto& [slot, item, value] : table) {
        const Tpara_item* it = lic.Item(slot, item);
        ASSERT_NE(it, nullptr);
        ASSERT_EQ(it->defined, 1) << "LIC " << slot << "/" << item;
        // A type 3 item is skipped: its default is an empty time window, which has no single-byte
        // value to check against min and max.
        if (it->type == 3) continue;  // a time window: 00:00-00:00
        EXPECT_GE(value, it->min) << "LIC " << slot << "/" << item;
        EXPECT_LE(value, it->max) << "LIC " << slot << "/" << item;
        // The default value goes into byte 0 with the rest zero, and it must format to some text,
        // so an enumeration needs a key for it.
        const uint8_t v[6] = {static_cast<uint8_t>(value), 0, 0, 0, 0, 0};
        EXPECT_NE(Tpara::FormatValue(it->type, it->enum_text, v), "") << "LIC " << slot << "/" << item;
    }
}

TEST_F(DeliveredParaTest, ForcedValuesHaveAnEntry) {
    // Values the transmission forces and the maintenance switch writes.
    const struct {
        Tpara_addr a;
        uint8_t value;
        const char* text;
    } cases[] = {
        {LIC_MAINTENANCE, 1, "Normalbetrieb"}, {LIC_MAINTENANCE, 0, "Wartung"},
        {LIC_FB_PUSHBUTTON, 2, "GDT/VDT"},     {LIC_SS_ACTIVATION, 0, "aus"},
        {LIC_SS_INPUT, 0, "keiner"},           {LIC_QS_REQUEST_LOGIC, 0, "Schließer"},
        {LIC_SUMMER_TIME, 1, "ein"},
    };
    for (const auto& c : cases) {
        const Tpara_item* it = lic.Item(c.a.slot, c.a.item);
        const uint8_t v[6] = {c.value, 0, 0, 0, 0, 0};
        // Each forced value must format to the exact German text the file gives, which also proves
        // that the key exists in the item's enumeration.
        EXPECT_EQ(Tpara::FormatValue(it->type, it->enum_text, v), c.text) << c.a.slot << "/" << c.a.item;
    }
}

TEST_F(DeliveredParaTest, EveryItemIsWellFormedAndListedOnATitledPage) {
    // Counts how often each group/item pair appears on any display page, so each defined item can
    // later be required to appear exactly once.
    std::map<std::pair<int, int>, int> listed;  // (group, item) -> entries
    for (int p = 1; p <= DISPLAY_MAX_PAGES; ++p)
        for (const Tdisplay_entry& e : display.Page(p)->entries) ++listed[{e.group, e.item}];
    int defined = 0;
    for (bool is_dsp : {true, false}) {
        const Tpara& side = Side(is_dsp);
        // The name set is built per side, so names must be unique within the DSP side and within
        // the controller side, not across both.
        std::set<std::string> names;
        for (int s = 1; s <= side.group_count; ++s)
            for (int i = 1; i <= PARA_MAX_ITEMS; ++i) {
                const Tpara_item* it = side.Item(s, i);
                if (!it->defined) continue;
                ++defined;
                const std::string where = std::to_string(side.Group(s)->group_no) + "/" + std::to_string(i);
                EXPECT_FALSE(it->name.empty()) << where;
                EXPECT_TRUE(names.insert(it->name).second) << "name twice: " << it->name;
                EXPECT_LE(it->min, it->max) << where;
                EXPECT_LE(it->type, 7) << where;
                EXPECT_GE(it->visibility, 0) << where;
                EXPECT_LE(it->visibility, 3) << where;
                EXPECT_FALSE(display.GetTitle(it->display_no).empty()) << where << " page " << it->display_no;
                // The extra parentheses keep the comma inside the braces from splitting the
                // macro's arguments.
                EXPECT_EQ((listed[{side.Group(s)->group_no, i}]), 1) << where;
                if (is_dsp) {
                    EXPECT_LE(ValueLength(it->type), 2) << where;  // the DSP board takes two value bytes
                }
                if (it->type != 6) {
                    // Only type 6 items are enumerations; any other type must carry no enumeration
                    // text.
                    EXPECT_EQ(it->enum_text, "") << where;
                    continue;
                }
                Tenum e;
                e.Parse(it->enum_text);
                ASSERT_GE(e.count, 1) << where;
                for (int k = 1; k <= e.count; ++k) {
                    // Converting the key to a number and back must give the same text, so a key
                    // written as "01" or with spaces fails.
                    const int key = ParaNumber(e.keys[k]);
                    EXPECT_EQ(std::to_string(key), e.keys[k]) << where;
                    EXPECT_GE(key, it->min) << where;
                    EXPECT_LE(key, it->max) << where;
                    EXPECT_FALSE(e.texts[k].empty()) << where;
                }
            }
    }
    int entries = 0;
    for (int p = 1; p <= DISPLAY_MAX_PAGES; ++p) entries += display.Page(p)->count;
    // Together with the exactly-once check above, equal totals mean no page entry names an
    // undefined item.
    EXPECT_EQ(entries, defined);  // no entry for an undefined item
}

TEST_F(DeliveredParaTest, FileIsWindowsCodePageWithCrLf) {
    std::string raw;
    ASSERT_TRUE(ReadWholeFile(DELIVERED, raw));
    for (size_t i = 0; i < raw.size(); ++i)
        if (raw[i] == '\n') {
            // Each LF must directly follow a CR. The index check guards against a file whose first
            // byte is a LF.
            ASSERT_TRUE(i > 0 && raw[i - 1] == '\r') << "LF without CR at byte " << i;
        }
    EXPECT_EQ(raw.back(), '\n');
    // A UTF-8 file would read back as "GrÃ¼n...".
    EXPECT_EQ(lic.Item(LIC_GREENFLASH_ON.slot, LIC_GREENFLASH_ON.item)->name, "Grünblinken aktiv");
    // Page 6's title holds an umlaut, so it checks the code page on the display side as well.
    EXPECT_EQ(display.GetTitle(6), "Optische Rückmeldung");
}

}  // namespace
