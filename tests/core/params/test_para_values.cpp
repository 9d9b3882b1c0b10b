// Values in the catalogue: insert_para, ClearValid, SetAllRights, the
// display text of every type, enumerations, byte lengths and status items.
#include <gtest/gtest.h>

#include "para_test_file.h"
#include "params/u_para.h"
#include "params/u_rights.h"

namespace {

// Two LIC groups: 101 in slot 1 with a plain item and an enumeration, and 102 in slot 2 with a
// type 7 item.
const std::string TWO_GROUPS = CrLf({
    "101,1,1,1,A,0,1,0",
    "101,2,1,1,B,0,1,6,0=aus,1=ein",
    "102,5,1,1,C,0,9,7",
});

// Copies the given bytes to the front of a zero-filled value; the remaining bytes stay 0.
Tvalue Bytes(std::initializer_list<uint8_t> b) {
    Tvalue v{};
    size_t i = 0;
    for (uint8_t x : b) v[i++] = x;
    return v;
}

// insert_para writes the value and rights into both the current and the _orig copies, sets valid
// and marks only that slot's group as read.
TEST(ParaInsertTest, StoresAValueAsUnchangedAndValid) {
    ParaTestFile f(TWO_GROUPS);
    Tpara lic(false, f.Path());
    const Tvalue v = Bytes({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11});
    lic.insert_para(2, 5, v, 0x0B);
    const Tpara_item* it = lic.Item(2, 5);
    EXPECT_EQ(it->valid, 1);
    EXPECT_EQ(it->value, v);
    EXPECT_EQ(it->value_orig, v);
    EXPECT_EQ(it->rights, 0x0B);
    EXPECT_EQ(it->rights_orig, 0x0B);
    EXPECT_FALSE(it->IsChanged());
    EXPECT_EQ(lic.Group(2)->read_flag, 1);
    EXPECT_EQ(lic.Group(1)->read_flag, 0);

    // An edit of any of the 11 bytes or of the rights counts as a change.
    Tpara_item* edit = lic.Item(2, 5);
    // IsChanged compares value against value_orig and rights against rights_orig, so a change to
    // the last byte alone is enough.
    edit->value[10] = 0;
    EXPECT_TRUE(edit->IsChanged());
    edit->value = v;
    edit->rights = 15;
    EXPECT_TRUE(edit->IsChanged());
}

// insert_para checks the slot against 1..50 before the item against 1..100, logs exactly one line
// per rejected call and stores nothing.
TEST(ParaInsertTest, SlotOrItemOutOfRangeIsLoggedAndDropped) {
    ParaTestFile f(TWO_GROUPS);
    Tpara lic(false, f.Path());
    const Tvalue v = Bytes({9});
    const struct {
        int slot, item;
        const char* line;
    } cases[] = {
        {0, 1, "Tpara.insert_para: gi=0!!!"},
        {51, 1, "Tpara.insert_para: gi=51!!!"},
        {-1, 1, "Tpara.insert_para: gi=-1!!!"},
        {1, 0, "Tpara.insert_para: i=0!!!"},
        {1, 101, "Tpara.insert_para: i=101!!!"},
        {0, 101, "Tpara.insert_para: gi=0!!!"},  // the slot is checked first
    };
    for (const auto& c : cases) {
        LogCapture log;
        lic.insert_para(c.slot, c.item, v, 15);
        EXPECT_EQ(log.Lines(), std::vector<std::string>{c.line}) << c.slot << "/" << c.item;
    }
    // After all the rejected calls no group is marked read and no item is valid.
    for (int s = 1; s <= PARA_MAX_GROUPS; ++s) {
        EXPECT_EQ(lic.Group(s)->read_flag, 0);
        for (int i = 1; i <= PARA_MAX_ITEMS; ++i) EXPECT_EQ(lic.Item(s, i)->valid, 0);
    }
    // The edges themselves are taken.
    lic.insert_para(50, 100, v, 15);
    EXPECT_EQ(lic.Item(50, 100)->valid, 1);
    lic.insert_para(1, 1, v, 15);
    EXPECT_EQ(lic.Item(1, 1)->valid, 1);
}

// ClearValid resets valid, rights and the group's read_flag in every slot, in use or free, but
// keeps both value copies, the definitions and group_count.
TEST(ParaInsertTest, ClearValidKeepsValuesAndDefinitions) {
    ParaTestFile f(TWO_GROUPS);
    Tpara lic(false, f.Path());
    const Tvalue v = Bytes({1, 0});
    lic.insert_para(1, 2, v, 15);
    lic.insert_para(40, 7, v, 12);  // a free slot is cleared as well
    lic.ClearValid();
    for (auto [s, i] : {std::pair{1, 2}, std::pair{40, 7}}) {
        const Tpara_item* it = lic.Item(s, i);
        EXPECT_EQ(it->valid, 0);
        EXPECT_EQ(it->rights, 0);
        EXPECT_EQ(it->value, v);
        EXPECT_EQ(it->value_orig, v);
        EXPECT_EQ(lic.Group(s)->read_flag, 0);
    }
    EXPECT_EQ(lic.Item(1, 2)->defined, 1);
    EXPECT_EQ(lic.Item(1, 2)->enum_text, "0=aus,1=ein");
    EXPECT_EQ(lic.group_count, 2);
}

// Only slots 1 to group_count, here 2, get rights and rights_orig of 15; slot 3 is free and keeps
// the 4 it was given.
TEST(ParaInsertTest, SetAllRightsCoversTheSlotsInUseOnly) {
    ParaTestFile f(TWO_GROUPS);
    Tpara lic(false, f.Path());
    lic.insert_para(3, 1, Bytes({0}), 4);
    lic.SetAllRights();
    for (int s = 1; s <= 2; ++s)
        for (int i = 1; i <= PARA_MAX_ITEMS; ++i) {
            EXPECT_EQ(lic.Item(s, i)->rights, 15);
            EXPECT_EQ(lic.Item(s, i)->rights_orig, 15);
        }
    EXPECT_EQ(lic.Item(3, 1)->rights, 4);
}

// Out-of-range slots or items give nullptr; 50/100 is the last valid pair.
TEST(ParaAccessTest, ItemAndGroupAccessIsBounded) {
    ParaTestFile f(TWO_GROUPS);
    Tpara lic(false, f.Path());
    EXPECT_EQ(lic.Item(0, 1), nullptr);
    EXPECT_EQ(lic.Item(51, 1), nullptr);
    EXPECT_EQ(lic.Item(1, 0), nullptr);
    EXPECT_EQ(lic.Item(1, 101), nullptr);
    EXPECT_EQ(lic.Group(0), nullptr);
    EXPECT_EQ(lic.Group(51), nullptr);
    EXPECT_NE(lic.Item(50, 100), nullptr);
    // The const overloads return the same data.
    const Tpara& c = lic;
    EXPECT_EQ(c.Item(1, 2)->name, "B");
    EXPECT_EQ(c.Group(2)->group_no, 102);
}

// Traced examples: type 1 reads the byte as signed, so 0xFF gives -1; type 3 prints four bytes as
// two zero-padded hh:mm pairs without range checks; type 4 prints five bytes as uppercase hex;
// type 7 is little-endian, so 0x10, 0x27 gives 0x2710 = 10000; types 8 and above give an empty
// text.
TEST(ParaFormatTest, DisplayTextOfEveryType) {
    const struct {
        uint8_t type;
        std::initializer_list<uint8_t> bytes;
        const char* text;
    } cases[] = {
        {0, {200}, "200"},
        {0, {0}, "0"},
        {1, {0xFF}, "-1"},
        {1, {0x80}, "-128"},
        {1, {0x7F}, "127"},
        {2, {255}, "255"},
        {3, {6, 5, 22, 0}, "06:05-22:00"},
        {3, {100, 0, 255, 9}, "100:00-255:09"},
        {4, {0x0A, 0x1B, 0x2C, 0x3D, 0x4E}, "0A1B2C3D4E"},
        {4, {0, 0, 0, 0, 1}, "0000000001"},
        {4, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, "FFFFFFFFFF"},
        {5, {1, 2, 9, 13, 4, 59}, "01.02.09  13:04:59"},
        {7, {0x10, 0x27}, "10000"},
        {7, {0xFF, 0xFF}, "65535"},
        {8, {1, 2, 3}, ""},
        {255, {1}, ""},
    };
    for (const auto& c : cases) {
        const Tvalue v = Bytes(c.bytes);
        EXPECT_EQ(Tpara::FormatValue(c.type, "", v.data()), c.text) << "type " << int(c.type);
    }
}

// Type 6 formats the first byte as decimal and returns the text of the last entry whose trimmed
// key equals it; no match gives an empty text.
TEST(ParaFormatTest, EnumerationTakesTheLastMatchingEntry) {
    const struct {
        const char* enum_text;
        uint8_t value;
        const char* text;
    } cases[] = {
        {"0=aus,1=ein", 1, "ein"},
        {"0=aus,1=ein", 7, ""},
        {"1=a,1=b", 1, "b"},
        {"01=null eins,1=eins", 1, "eins"},  // keys compare as text
        {" 1 = mit Blanks ", 1, "mit Blanks"},
        {"", 0, ""},
        {"255=max", 255, "max"},
    };
    for (const auto& c : cases) {
        const Tvalue v = Bytes({c.value});
        EXPECT_EQ(Tpara::FormatValue(6, c.enum_text, v.data()), c.text) << c.enum_text;
    }
}

// Parse splits at commas and at the first "=" of each piece, drops pieces without "=" or with an
// empty key or text, and only then trims blanks.
TEST(EnumParseTest, PiecesWithoutKeyOrTextAreSkipped) {
    Tenum e;
    e.Parse("0=aus, 1 = ein ,x,=y,2=");
    ASSERT_EQ(e.count, 2);
    EXPECT_EQ(e.keys[2], "1");
    EXPECT_EQ(e.texts[2], "ein");

    // Blanks only are trimmed; a tab stays. The text may hold "=".
    e.Parse("\t3=drei\t, 4=a=b");
    ASSERT_EQ(e.count, 2);
    EXPECT_EQ(e.keys[1], "\t3");
    EXPECT_EQ(e.texts[1], "drei\t");
    EXPECT_EQ(e.keys[2], "4");
    EXPECT_EQ(e.texts[2], "a=b");

    // A key or text of blanks is not empty before trimming.
    e.Parse(" = ");
    ASSERT_EQ(e.count, 1);
    EXPECT_EQ(e.keys[1], "");
    EXPECT_EQ(e.texts[1], "");

    // Every call refills.
    e.Parse("");
    EXPECT_EQ(e.count, 0);
    e.Parse(",,,");
    EXPECT_EQ(e.count, 0);
}

// Entries beyond 100 are dropped with one log line, and FormatValue parses the same way, so value
// 101 finds no entry.
TEST(EnumParseTest, MoreThanOneHundredEntriesAreClipped) {
    std::string text;
    for (int i = 1; i <= 105; ++i) text += (i > 1 ? "," : "") + std::to_string(i) + "=t" + std::to_string(i);
    LogCapture log;
    Tenum e;
    e.Parse(text);
    EXPECT_EQ(e.count, 100);
    EXPECT_EQ(e.keys[100], "100");
    EXPECT_EQ(e.texts[100], "t100");
    EXPECT_EQ(log.CountPrefix("Tenum.Parse: more than 100 entries"), 1);
    const Tvalue v = Bytes({101});
    EXPECT_EQ(Tpara::FormatValue(6, text, v.data()), "");
}

// Write lengths in bytes by type: 1 for types 0, 1, 2 and 6, 4 for type 3, 5 for type 4, 6 for
// type 5, 2 for type 7 and 0 from type 8 on.
TEST(ParaTypeTest, WriteLengthsAndStatusItems) {
    const int lengths[] = {1, 1, 1, 4, 5, 6, 1, 2, 0, 0};
    for (int t = 0; t < 10; ++t) EXPECT_EQ(ValueLength(static_cast<uint8_t>(t)), lengths[t]) << t;

    const struct {
        bool dsp;
        int group, item;
        bool status;
    } cases[] = {
        {true, 1, 2, true},    {true, 2, 2, true},    {true, 3, 2, true},    {true, 4, 2, true},
        {true, 5, 3, true},    {true, 6, 9, true},    {true, 6, 10, true},   {false, 108, 4, true},
        {false, 108, 5, true}, {true, 5, 2, false},   {true, 6, 8, false},   {false, 1, 2, false},
        {true, 108, 4, false}, {false, 108, 1, false}, {false, 108, 11, false}, {false, 101, 2, false},
    };
    // Status items are named by side and group number, not slot: DSP groups 1 to 4 item 2, 5/3,
    // 6/9 and 6/10, and LIC 108/4 and 108/5; the same numbers on the other side are not status
    // items.
    for (const auto& c : cases)
        EXPECT_EQ(IsStatusItem(c.dsp, c.group, c.item), c.status) << c.dsp << " " << c.group << "/" << c.item;
}

// The clerk code comes from bits 2-3 and the installer code from bits 0-1, each two-bit field
// mapping 0 to 0, 1 to 1 and 2 or 3 to 2; 0b0111 thus gives clerk 1 and installer 2.
TEST(ParaRightsTest, NibbleFieldsCodesAndTexts) {
    const struct {
        uint8_t nibble;
        int clerk, installer;
    } cases[] = {
        {0b0000, 0, 0}, {0b0111, 1, 2}, {0b1111, 2, 2}, {0b1000, 2, 0},
        {0b1101, 2, 1}, {0b0110, 1, 2}, {0b0100, 1, 0}, {0b1110, 2, 2},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ClerkRight(c.nibble), c.clerk) << int(c.nibble);
        EXPECT_EQ(InstallerRight(c.nibble), c.installer) << int(c.nibble);
    }
    // High bits of a received rights byte do not leak into the fields.
    EXPECT_EQ(InstallerRight(0xF4), 0);

    // Writing back: code 2 becomes the bits 3.
    EXPECT_EQ(RightsNibble(2, 2), 15);
    EXPECT_EQ(RightsNibble(2, 0), 12);
    EXPECT_EQ(RightsNibble(1, 2), 0b0111);
    EXPECT_EQ(RightsNibble(0, 1), 1);
    for (int clerk = 0; clerk <= 2; ++clerk)
        for (int inst = 0; inst <= 2; ++inst) {
            const uint8_t n = RightsNibble(clerk, inst);
            EXPECT_EQ(ClerkRight(n), clerk);
            EXPECT_EQ(InstallerRight(n), inst);
        }

    // Codes outside 0..2 have an empty text; the combo text of 0 is padded with leading blanks.
    EXPECT_EQ(RightText(0), "-");
    EXPECT_EQ(RightText(1), "nur lesen");
    EXPECT_EQ(RightText(2), "Vollzugriff");
    EXPECT_EQ(RightText(3), "");
    EXPECT_EQ(RightComboText(0), "          -");
    EXPECT_EQ(RightComboText(1), "nur lesen");
    EXPECT_EQ(RightComboText(2), "Vollzugriff");
}

}  // namespace

// Each BCD byte prints its two hex digits as decimal digits, so 0x22 shows as 22.
TEST(ParaValues, BcdTimeWindow) {
    const uint8_t window[4] = {0x22, 0x30, 0x06, 0x05};
    EXPECT_EQ(FormatBcdTimeWindow(window), "22:30-06:05");
}
