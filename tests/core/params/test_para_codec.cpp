// The value editor's codec: fields <-> value bytes for every type, the limits,
// the key filters, the rights layouts and checks.
#include <gtest/gtest.h>

#include "params/u_para_codec.h"
#include "params/u_rights.h"

namespace {

// Builds an item marked defined and valid with the given type, limits and enumeration text; the
// default 0 to 255 suits the one-byte types.
Tpara_item Item(uint8_t type, int min = 0, int max = 255, const std::string& enums = "") {
    Tpara_item it;
    it.type = type;
    it.min = min;
    it.max = max;
    it.enum_text = enums;
    it.defined = 1;
    it.valid = 1;
    return it;
}

Tvalue V(std::initializer_list<uint8_t> b) {
    Tvalue v{};
    size_t i = 0;
    for (uint8_t x : b) v[i++] = x;
    return v;
}

// Each pair is a stored value and its shown text, comma separated; value 7 shows as "Nacht".
const std::string ENUMS = "0=aus,1=ein,7=Nacht";

// Bytes -> shown text -> fields -> bytes gives the bytes back, on both sides.
struct RoundTrip {
    const char* what;
    bool is_dsp;
    uint8_t type;
    Tvalue bytes;
    std::string text;
};

TEST(ParaCodecTest, EncodingTheShownTextGivesTheBytesBack) {
    const RoundTrip cases[] = {
        {"type 0", true, 0, V({200}), "200"},
        {"type 1 negative", true, 1, V({0xEC}), "-20"},
        {"type 2", false, 2, V({7}), "7"},
        {"type 7 two bytes low first", true, 7, V({0x88, 0x13}), "5000"},
        {"DSP time window binary", true, 3, V({7, 30, 22, 0}), "07:30-22:00"},
        {"controller time window BCD", false, 3, V({0x22, 0x00, 0x06, 0x30}), "22:00-06:30"},
        {"code most significant first", false, 4, V({0x01, 0xAB, 0x00, 0xFF, 0x10}), "01AB00FF10"},
        {"date and time", false, 5, V({24, 12, 26, 23, 59, 58}), "24.12.26  23:59:58"},
        {"enumeration", false, 6, V({7}), "Nacht"},
    };
    for (const RoundTrip& c : cases) {
        SCOPED_TRACE(c.what);
        // Type 1 gets a lower limit of -128 and type 7 an upper limit of 65535 so each case's
        // value lies inside its limits; the other types keep 0 to 255.
        Tpara_item it = Item(c.type, c.type == 1 ? -128 : 0, c.type == 7 ? 65535 : 255, ENUMS);
        it.value = c.bytes;
        // The first argument chooses the side: the time window reads its bytes as plain numbers on
        // the DSP side but as BCD on the controller side, so 0x22 shows as "22".
        const std::string text = ValueText(c.is_dsp, it);
        EXPECT_EQ(text, c.text);
        // Encoding starts from the item's current value, and the round trip must reproduce every
        // byte, including the zeros beyond the type's width.
        const TeditResult r = EncodeFields(c.is_dsp, it, FillFields(it, text), it.value);
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_EQ(r.value, c.bytes);
    }
}

TEST(ParaCodecTest, FillsThePanelOfTheType) {
    const Tpara_item time = Item(3);
    const TeditFields t = FillFields(time, "07:30-22:00");
    EXPECT_EQ(t.time, (std::array<std::string, 4>{"07", "30", "22", "00"}));
    const TeditFields d = FillFields(Item(5), "01.02.03  04:05:06");
    EXPECT_EQ(d.dateTime, (std::array<std::string, 6>{"01", "02", "03", "04", "05", "06"}));
    // enumIndex is the position in the text list, not the stored value: "ein" sits at position 1.
    const TeditFields e = FillFields(Item(6, 0, 255, ENUMS), "ein");
    EXPECT_EQ(e.enumTexts, (std::vector<std::string>{"aus", "ein", "Nacht"}));
    EXPECT_EQ(e.enumIndex, 1);
    // A value without entry shows nothing and selects nothing; OK stores 0.
    Tpara_item en = Item(6, 0, 255, ENUMS);
    en.value = V({9});
    const TeditFields none = FillFields(en, ValueText(true, en));
    EXPECT_EQ(none.enumIndex, -1);
    const TeditResult r = EncodeFields(true, en, none, en.value);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.value[0], 0);

    struct Panel {
        uint8_t type;
        TeditPanel panel;
    };
    const Panel panels[] = {{0, TeditPanel::Normal}, {1, TeditPanel::Normal}, {2, TeditPanel::Normal},
                                  {3, TeditPanel::Time},   {4, TeditPanel::Code},   {5, TeditPanel::DateTime},
                                  {6, TeditPanel::Enum},   {7, TeditPanel::Normal}, {8, TeditPanel::None}};
    // Types 0, 1, 2 and 7 share the plain number panel; type 8 gets none.
    for (const auto& p : panels) EXPECT_EQ(PanelForType(p.type), p.panel) << int(p.type);
}

struct NumberCase {
    uint8_t type;
    int min, max;
    const char* input;
    bool ok;
    Tvalue bytes;
};

TEST(ParaCodecTest, NumbersAreCheckedAgainstTypeAndLimits) {
    const NumberCase cases[] = {
        {0, 0, 255, "255", true, V({255})},
        {0, 0, 255, "300", false, {}},  // not stored as 44
        {0, 0, 255, "-1", false, {}},
        {0, 0, 55, "56", false, {}},
        {0, 30, 90, "29", false, {}},
        {0, 30, 90, "30", true, V({30})},
        {1, -20, 20, "-20", true, V({0xEC})},
        {1, -20, 20, "-21", false, {}},
        {1, -200, 200, "-129", false, {}},  // limits wider than the type do not widen it
        {1, -200, 200, "-128", true, V({0x80})},
        {2, 0, 255, "", false, {}},
        {2, 0, 255, "1a", false, {}},
        {2, 0, 255, " 5", false, {}},
        {7, 400, 5000, "5001", false, {}},
        {7, 400, 5000, "4096", true, V({0x00, 0x10})},
        {7, 0, 70000, "65536", false, {}},
    };
    // Limits narrow a type's range but never widen it: type 1 with limits -200 to 200 still
    // refuses -129, and type 7 refuses 65536 under a limit of 70000; input outside the range is
    // refused, not wrapped, and leading spaces or trailing letters are not tolerated.
    for (const NumberCase& c : cases) {
        SCOPED_TRACE(std::string("type ") + std::to_string(c.type) + " input '" + c.input + "'");
        const Tpara_item it = Item(c.type, c.min, c.max);
        TeditFields f;
        f.number = c.input;
        const TeditResult r = EncodeFields(true, it, f, Tvalue{});
        // A refused edit must carry a non-empty error text for the user.
        EXPECT_EQ(r.ok, c.ok);
        if (c.ok) EXPECT_EQ(r.value, c.bytes);
        else EXPECT_FALSE(r.error.empty());
    }
}

TEST(ParaCodecTest, TimesDatesAndCodesOutsideTheirRangeAreRefused) {
    const Tpara_item time = Item(3), date = Item(5), code = Item(4);
    auto timeFields = [](std::array<std::string, 4> t) {
        TeditFields f;
        f.time = t;
        return f;
    };
    // These are controller-side edits; hour 24, minute 60 and an empty field are each refused.
    EXPECT_FALSE(EncodeFields(false, time, timeFields({"24", "00", "06", "00"}), {}).ok);
    EXPECT_FALSE(EncodeFields(false, time, timeFields({"22", "60", "06", "00"}), {}).ok);
    EXPECT_FALSE(EncodeFields(false, time, timeFields({"22", "", "06", "00"}), {}).ok);
    // Single-digit fields are accepted, as the "0" hour and minute of the end time show.
    EXPECT_TRUE(EncodeFields(false, time, timeFields({"23", "59", "0", "0"}), {}).ok);
    TeditFields d;
    // Day 00 is refused, as is month 13 on the next try.
    d.dateTime = {"00", "01", "26", "00", "00", "00"};
    EXPECT_FALSE(EncodeFields(false, date, d, {}).ok);
    d.dateTime = {"31", "13", "26", "00", "00", "00"};
    EXPECT_FALSE(EncodeFields(false, date, d, {}).ok);
    TeditFields c;
    // Eleven hex digits exceed the five code bytes, which hold ten.
    c.code = "12345678901";
    EXPECT_FALSE(EncodeFields(false, code, c, {}).ok);
    c.code = "12G4";
    EXPECT_FALSE(EncodeFields(false, code, c, {}).ok);
    c.code = "ab";  // short codes fill from the right, lower case taken
    const TeditResult r = EncodeFields(false, code, c, {});
    ASSERT_TRUE(r.ok);
    // "ab" goes into the last byte as 0xAB with the leading four bytes zero.
    EXPECT_EQ(r.value, V({0, 0, 0, 0, 0xAB}));
}

TEST(ParaCodecTest, KeyFilters) {
    // The filters return the key to accept, possibly changed, or 0 to drop it; the minus sign
    // passes only when the second argument is true.
    EXPECT_EQ(FilterNumberKey('7', false), '7');
    EXPECT_EQ(FilterNumberKey('-', false), 0);
    EXPECT_EQ(FilterNumberKey('-', true), '-');
    EXPECT_EQ(FilterNumberKey('a', true), 0);
    // Hex letters are upper-cased, other letters dropped, digits pass unchanged.
    EXPECT_EQ(FilterCodeKey('a'), 'A');
    EXPECT_EQ(FilterCodeKey('F'), 'F');
    EXPECT_EQ(FilterCodeKey('g'), 0);
    EXPECT_EQ(FilterCodeKey('9'), '9');
}

TEST(ParaCodecTest, RightsLayoutsAndChecksByLevel) {
    struct Layout {
        int level;
        bool clerk, installer, caption;
    } layouts[] = {{1, false, false, false}, {2, false, true, true}, {3, true, true, true}};
    for (const Layout& l : layouts) {
        // Level 1 shows no rights fields, level 2 only the installer's, level 3 both; for these
        // three levels Caption() is true where any field is shown.
        const TrightsLayout r = RightsLayout(l.level);
        EXPECT_EQ(r.clerk, l.clerk) << l.level;
        EXPECT_EQ(r.installer, l.installer) << l.level;
        EXPECT_EQ(r.Caption(), l.caption) << l.level;
    }
    // At level 3 a second argument of read and a third of full gives the message that installer
    // rights may not exceed clerk rights; none against read, in the last check, gives the same.
    EXPECT_EQ(CheckRights(3, RIGHT_READ, RIGHT_FULL), "Monteursrechte können nicht höher sein als Sachbearbeiter-Rechte");
    // At level 2 the same pair gets the general refusal instead, while full then read passes.
    EXPECT_EQ(CheckRights(2, RIGHT_READ, RIGHT_FULL), "Dieses Zugriffsrecht ist nicht gestattet!");
    EXPECT_EQ(CheckRights(3, RIGHT_FULL, RIGHT_FULL), "");
    EXPECT_EQ(CheckRights(2, RIGHT_FULL, RIGHT_READ), "");
    EXPECT_EQ(CheckRights(3, RIGHT_NONE, RIGHT_READ), "Monteursrechte können nicht höher sein als Sachbearbeiter-Rechte");
}

TEST(ParaCodecTest, UntouchedRightsKeepTheirNibble) {
    // 0b1010: both fields "full" written as 2, which the lists show as full.
    EXPECT_EQ(EditedRights(0x0A, RIGHT_FULL, RIGHT_FULL, RIGHT_FULL, RIGHT_FULL), 0x0A);
    // Once a field changes, the nibble is rebuilt: 0x0D and 0x04 show full written as 0b11, read
    // as 0b01 and none as 0b00.
    EXPECT_EQ(EditedRights(0x0A, RIGHT_FULL, RIGHT_FULL, RIGHT_FULL, RIGHT_READ), 0x0D);
    EXPECT_EQ(EditedRights(0x0F, RIGHT_FULL, RIGHT_FULL, RIGHT_READ, RIGHT_NONE), 0x04);
}

}  // namespace
