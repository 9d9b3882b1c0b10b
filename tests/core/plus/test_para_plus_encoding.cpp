// The encodings of the second-generation parameter values: option lists,
// clock times, speaker codes with the switched-output flags, and the packed
// voltage ranges of the six inputs.
#include <gtest/gtest.h>

#include "plus/u_plus_encoding.h"

using L = Tplus_list;

// Checks the encodings between option lists, their display texts and the 16-bit words stored for
// them, and the formats of clock times, speaker choices and the voltage ranges of the six inputs.
// Most tests feed a table of cases through an encoding function and its inverse, and name the
// failing row with SCOPED_TRACE or a streamed value. OptionTexts, OptionValue and OptionPosition
// must agree on positions: a position indexes the text list, OptionValue turns it into the stored
// word, and OptionPosition turns the word back, falling back to position 0 for words not in a
// list. The last test checks the catalogue that FindPlusParam searches by block and index.
TEST(PlusEncoding, ListsHaveTheirTextsInOrder) {
    struct Case {
        L list;
        size_t count;
        const char* first;
        const char* last;
    };
    // The counts follow from the ranges in steps of one: Level runs from 30 to 90, so it has 61
    // texts, and Elevation runs from -20 to 20, so it has 41.
    const Case cases[] = {
        {L::Duration, 61, "dauernd", "60s"},
        {L::Level, 61, "30", "90"},
        {L::Elevation, 41, "-20", "20"},
        {L::Ramp, 101, "0", "100"},
        {L::LoweringLevel, 56, "0", "55"},
        {L::Control, 5, "deaktiviert", "zeitgesteuert"},
        {L::Millis, 51, "0ms", "5000ms"},
        {L::Seconds, 60, "1s", "60s"},
        {L::Notch, 232, "inaktiv", "5000Hz"},
        {L::InputLogic, 2, "low", "high"},
        {L::SwitchMode, 2, "Aktivierung", "Deaktivierung"},
        {L::Networking, 3, "VDT", "VDT/GDT/GS"},
        {L::ContactLogic, 2, "Schliesser", "Öffner"},
        {L::Extension, 2, "nein", "ja"},
        {L::FeedbackMode, 13, "inaktiv", "Dunkelschaltung"},
        {L::FeedbackInput, 5, "Rückmeldungseingang", "QDTE"},
        {L::FsActivation, 6, "aus", "GDT/GS/VDT"},
        {L::OsActivation, 3, "aus", "permanent mit FS"},
        {L::SsActivation, 4, "aus", "OPT_3"},
        {L::QsActivation, 4, "aus", "GDT/GS/VDT"},
        {L::VibActivation, 5, "aus", "GDT/GS/VDT"},
        {L::GreenFlashing, 2, "aus", "ein"},
        {L::Opt3Function, 2, "Normal", "Rot-Funktion"},
        {L::Speaker, 8, "aus", "Furt, Gehweg, intern"},
        {L::VoltageRange, 5, "24V", "230V Dimming"},
    };
    for (const Case& c : cases) {
        const auto& t = OptionTexts(c.list);
        SCOPED_TRACE(c.first);
        // ASSERT rather than EXPECT, because front() and back() on a list of the wrong size, or an
        // empty one, must not be reached.
        ASSERT_EQ(t.size(), c.count);
        EXPECT_EQ(t.front(), c.first);
        EXPECT_EQ(t.back(), c.last);
    }
    // Notch is "inaktiv" followed by 20 Hz steps from 400 Hz, so position 231 is 400 + 20 * 230 =
    // 5000Hz, which gives 232 texts; Millis steps by 100 ms, so 0 to 5000 gives 51 texts.
    EXPECT_EQ(OptionTexts(L::Notch)[1], "400Hz");
    EXPECT_EQ(OptionTexts(L::Notch)[2], "420Hz");
    EXPECT_EQ(OptionTexts(L::Millis)[1], "100ms");
    // FeedbackMode holds ten flashing rates in 0.5 Hz steps at positions 1 to 10, from 0.5Hz to
    // 5.0Hz, then the steady and dark modes.
    EXPECT_EQ(OptionTexts(L::FeedbackMode)[1], "Blinken 0.5Hz");
    EXPECT_EQ(OptionTexts(L::FeedbackMode)[10], "Blinken 5.0Hz");
    EXPECT_EQ(OptionTexts(L::FeedbackMode)[11], "Dauerlicht");
    EXPECT_EQ(OptionTexts(L::Control)[2], "OPT_2");
}

TEST(PlusEncoding, NumberOfAnOptionText) {
    // The decimal point is dropped, so "Blinken 2.5Hz" gives 25; unit suffixes are ignored and a
    // leading minus is kept. Texts with no number, a lone dash, an empty text, or a dash between
    // two digits all give 0.
    const std::pair<const char*, int> cases[] = {
        {"60s", 60}, {"-20", -20}, {"0", 0}, {"5000ms", 5000}, {"400Hz", 400}, {"inaktiv", 0},
        {"dauernd", 0}, {"-", 0}, {"", 0}, {"OPT_3", 3}, {"Blinken 2.5Hz", 25}, {"1-2", 0},
    };
    for (const auto& [text, number] : cases) EXPECT_EQ(OptionNumber(text), number) << text;
}

TEST(PlusEncoding, OptionPositionsAndWords) {
    struct Case {
        L list;
        int position;
        int16_t value;
    };
    // Levels are stored in tenths of a dB; times, frequencies and choices as they are.
    const Case cases[] = {
        {L::Level, 0, 300},        {L::Level, 60, 900},       {L::Level, 25, 550},
        {L::Elevation, 0, -200},   {L::Elevation, 20, 0},     {L::Elevation, 40, 200},
        {L::Ramp, 100, 1000},      {L::LoweringLevel, 55, 550},
        {L::Millis, 0, 0},         {L::Millis, 3, 300},       {L::Millis, 50, 5000},
        {L::Seconds, 0, 1},        {L::Seconds, 59, 60},
        {L::Notch, 0, 0},          {L::Notch, 1, 400},        {L::Notch, 231, 5000},
        {L::Duration, 0, 0},       {L::Duration, 60, 60},     {L::Control, 4, 4},
        {L::FeedbackMode, 12, 12}, {L::FsActivation, 5, 5},   {L::Networking, 2, 2},
        {L::VoltageRange, 3, 3},
    };
    // Each row is checked in both directions, so the pair must be inverse. For example, Level
    // position 25 is 30 + 25 = 55 dB, stored as 550, and 550 maps back to 25. Seconds position 0
    // stores 1 because that list starts at 1s.
    for (const Case& c : cases) {
        // The trace names the option text at the position, so a failing row shows which option it
        // was.
        SCOPED_TRACE(OptionTexts(c.list)[static_cast<size_t>(c.position)]);
        EXPECT_EQ(OptionValue(c.list, c.position), c.value);
        EXPECT_EQ(OptionPosition(c.list, c.value), c.position);
    }
}

TEST(PlusEncoding, WordsOutsideAListShowTheFirstOption) {
    // These words lie between steps (305, 150, 410), beyond either end, or below the first word of
    // their list (Seconds 0 when the list starts at 1). Each one gives position 0, the same result
    // as a word that really is the first option.
    const std::pair<L, int16_t> cases[] = {
        {L::Level, 305},   {L::Level, 0},      {L::Level, 910},    {L::Millis, 150}, {L::Notch, 410},
        {L::Notch, -400},  {L::Duration, 61},  {L::Duration, -1},  {L::Control, 5},  {L::Elevation, 201},
        {L::Seconds, 0},   {L::InputLogic, 2}, {L::FeedbackMode, 13},
    };
    for (const auto& [list, value] : cases) EXPECT_EQ(OptionPosition(list, value), 0) << value;
    // A position outside the list stores the first option's word.
    EXPECT_EQ(OptionValue(L::Level, 61), 300);
    EXPECT_EQ(OptionValue(L::Level, -1), 300);
    // 232 is one past the last Notch position, so it stores 0, the word of "inaktiv".
    EXPECT_EQ(OptionValue(L::Notch, 232), 0);
}

TEST(PlusEncoding, VoltageRangeWordsAreClampedIntoTheList) {
    // Unlike the other lists, VoltageRange clamps instead of falling back to 0. The cases fit
    // keeping the low three bits and then clamping: 0x0012 gives 2, codes 5 to 7 give the last
    // position 4, and -1, whose low bits are 7, also gives 4.
    const std::pair<int16_t, int> cases[] = {{0, 0}, {4, 4}, {5, 4}, {6, 4}, {7, 4}, {0x0012, 2}, {-1, 4}};
    for (const auto& [value, position] : cases) EXPECT_EQ(OptionPosition(L::VoltageRange, value), position) << value;
}

TEST(PlusEncoding, ClockTimes) {
    // A time is stored as hour * 100 + minute, so 7:05 becomes 705.
    EXPECT_EQ(ClockWord(22, 30), 2230);
    EXPECT_EQ(ClockWord(0, 0), 0);
    EXPECT_EQ(ClockWord(23, 59), 2359);
    EXPECT_EQ(ClockWord(7, 5), 705);
    struct Case {
        int16_t word;
        bool ok;
        int hour, minute;
    };
    const Case cases[] = {{2230, true, 22, 30}, {0, true, 0, 0}, {2359, true, 23, 59}, {705, true, 7, 5},
                          {2400, false, 0, 0},  {1260, false, 0, 0}, {-5, false, 0, 0}, {9999, false, 0, 0}};
    // h and m start at -1, so the expected zeros show that a refused word (hour 24, minute 60, a
    // negative word or 9999) still writes 0 to both outputs.
    for (const Case& c : cases) {
        int h = -1, m = -1;
        EXPECT_EQ(ClockOfWord(c.word, h, m), c.ok) << c.word;
        EXPECT_EQ(h, c.hour) << c.word;
        EXPECT_EQ(m, c.minute) << c.word;
    }
}

TEST(PlusEncoding, SpeakerTextsStoreACodeAndFlags) {
    // Each position's choice as {code, internal, sidewalk}. Codes 0 and 2 carry no flags, while
    // codes 1 and 3 each appear with three flag combinations, never with both flags off.
    const Tspeaker_choice rows[SPEAKER_POSITIONS] = {
        {0, false, false}, {2, false, false}, {1, false, true}, {1, true, false},
        {3, true, false},  {3, false, true},  {1, true, true},  {3, true, true},
    };
    for (int p = 0; p < SPEAKER_POSITIONS; ++p) {
        SCOPED_TRACE(OptionTexts(L::Speaker)[static_cast<size_t>(p)]);
        const Tspeaker_choice c = SpeakerChoice(p);
        EXPECT_EQ(c, rows[p]);
        // The stored word holds only the code. The two flags are not part of it, which is why
        // SpeakerPosition has to be given them separately.
        EXPECT_EQ(OptionValue(L::Speaker, p), static_cast<int16_t>(c.code));
        // A choice alone on the switched output reads back as itself.
        EXPECT_EQ(SpeakerPosition(static_cast<int16_t>(c.code), c.internal, c.sidewalk), p);
    }
    // Positions outside 0..7 give the choice of position 0: code 0 and no flags.
    EXPECT_EQ(SpeakerChoice(8), rows[0]);
    EXPECT_EQ(SpeakerChoice(-1), rows[0]);
}

TEST(PlusEncoding, SpeakerPositionOfCodeAndSharedFlags) {
    struct Case {
        int16_t code;
        bool internal, sidewalk;
        int position;
    };
    // The flags count only for codes 1 and 3. Codes 0 and 2 ignore them, both flags off reads as
    // internal only (1 gives 3, 3 gives 4), and codes outside 0..3 give position 0.
    const Case cases[] = {
        {0, true, true, 0},   {2, false, false, 1}, {2, true, true, 1},   {1, false, false, 3},
        {1, true, false, 3},  {1, false, true, 2},  {1, true, true, 6},   {3, false, false, 4},
        {3, true, false, 4},  {3, false, true, 5},  {3, true, true, 7},   {4, true, true, 0},
        {-1, true, true, 0},  {5, false, true, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SpeakerPosition(c.code, c.internal, c.sidewalk), c.position)
            << c.code << " I=" << c.internal << " S=" << c.sidewalk;
    // The result is true exactly for the codes whose position above depends on the flags.
    EXPECT_TRUE(UsesSwitchedOutput(1));
    EXPECT_TRUE(UsesSwitchedOutput(3));
    EXPECT_FALSE(UsesSwitchedOutput(2));
    EXPECT_FALSE(UsesSwitchedOutput(0));
}

namespace {
// Builds word 18: the codes of inputs 2 to 6 go into three-bit fields at bits 0, 3, 6, 9 and 12,
// with VOLTAGE_PACKED set. For example, Packed(2, 2, 0, 2, 2) is 2 + 16 + 0 + 1024 + 8192 plus the
// flag. The code of input 1 comes from word 17.
uint16_t Packed(int r2, int r3, int r4, int r5, int r6) {
    return static_cast<uint16_t>(VOLTAGE_PACKED | r2 | r3 << 3 | r4 << 6 | r5 << 9 | r6 << 12);
}
}  // namespace

TEST(PlusEncoding, VoltageRangesOfTheSixInputs) {
    struct Case {
        const char* what;
        uint16_t w17, w18;
        Tvoltage_ranges ranges;
        bool individual;
    };
    // When word 18 is 0, every input takes input 1's code from the low three bits of word 17. Any
    // nonzero word 18 is read as fields, with or without the flag. Field values 5 to 7 clamp to 4.
    const Case cases[] = {
        {"18 = 0: every input as 17", 2, 0, {2, 2, 2, 2, 2, 2}, false},
        {"packed, all the same", 2, Packed(2, 2, 2, 2, 2), {2, 2, 2, 2, 2, 2}, false},
        {"packed, one differs", 2, Packed(2, 2, 0, 2, 2), {2, 2, 2, 0, 2, 2}, true},
        {"each its own", 1, Packed(0, 1, 2, 3, 4), {1, 0, 1, 2, 3, 4}, true},
        {"codes 5..7 clamped", 7, Packed(5, 6, 7, 0, 4), {4, 4, 4, 4, 0, 4}, true},
        {"bits above 2 of 17 ignored", 0xFFF8 | 3, 0, {3, 3, 3, 3, 3, 3}, false},
        {"18 read unsigned, all fields 7", 7, 0xFFFF, {4, 4, 4, 4, 4, 4}, false},
        {"18 without bit 15 still packed", 0, 0x0001, {0, 1, 0, 0, 0, 0}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Individual means the six ranges differ, not that word 18 is packed: "packed, all the
        // same" is false. In the last case, the single bit gives input 2 the range 1, and the
        // other inputs the range 0.
        EXPECT_EQ(UnpackVoltageRanges(c.w17, c.w18), c.ranges);
        EXPECT_EQ(IndividualVoltageRanges(c.w17, c.w18), c.individual);
    }
}

TEST(PlusEncoding, VoltageRangesPackWithBit15AndKeepTheOtherBitsOf17) {
    const Tvoltage_ranges ranges = {1, 2, 3, 4, 0, 1};
    uint16_t w17 = 0, w18 = 0;
    // The bits of the old word 17 above the low three are kept: 0xABC8 with input 1's code 1 in
    // the low bits gives 0xABC9. Inputs 2 to 6 go to word 18.
    PackVoltageRanges(ranges, 0xABC8, w17, w18);
    EXPECT_EQ(w17, 0xABC9);
    EXPECT_EQ(w18, Packed(2, 3, 4, 0, 1));
    EXPECT_EQ(UnpackVoltageRanges(w17, w18), ranges);
    // One range for all inputs is still written packed.
    PackVoltageRanges({2, 2, 2, 2, 2, 2}, 0, w17, w18);
    EXPECT_EQ(w17, 2);
    EXPECT_EQ(w18, Packed(2, 2, 2, 2, 2));
    EXPECT_FALSE(IndividualVoltageRanges(w17, w18));
    // Codes outside the list are clamped before they are packed.
    PackVoltageRanges({9, -1, 5, 0, 0, 0}, 0, w17, w18);
    // Writing clamps to the list's ends: 9 becomes 4 for input 1, -1 becomes 0 for input 2, and 5
    // becomes 4 for input 3. This differs from reading, where a word of -1 gives 4 through its low
    // bits.
    EXPECT_EQ(w17, 4);
    EXPECT_EQ(w18, Packed(0, 4, 0, 0, 0));
}

TEST(PlusEncoding, VoltageLimitsOfEachRange) {
    struct Case {
        int range;
        int min, max;
        const char* minText;
    };
    // Range 7 lies outside the list and gets the limits of range 4, which matches the clamping
    // above.
    const Case cases[] = {{0, 20, 30, "20 V"},  {1, 30, 50, "30 V"},   {2, 173, 253, "173 V"},
                          {3, 21, 50, "21 V"},  {4, 130, 253, "130 V"}, {7, 130, 253, "130 V"}};
    for (const Case& c : cases) {
        const Tvoltage_limits l = VoltageLimits(c.range);
        EXPECT_EQ(l.min, c.min) << c.range;
        EXPECT_EQ(l.max, c.max) << c.range;
        EXPECT_EQ(VoltageText(l.min), c.minText);
    }
}

TEST(PlusEncoding, CatalogueNamesWhereEachValueIsEdited) {
    struct Case {
        int block, index;
        bool known;
        Tplus_kind kind;
        L list;
    };
    // Rows with known false give null. The list is left empty for kinds other than Option because
    // it is compared only for Option.
    const Case cases[] = {
        {1, 10, true, Tplus_kind::Option, L::Level},    {5, 10, false, {}, {}},
        {5, 11, true, Tplus_kind::Option, L::Level},    {5, 14, false, {}, {}},
        {4, 16, true, Tplus_kind::Option, L::Elevation}, {3, 20, true, Tplus_kind::Clock, {}},
        {1, 27, true, Tplus_kind::Option, L::Networking}, {3, 27, false, {}, {}},
        {2, 11, false, {}, {}},                            {11, 5, true, Tplus_kind::Option, L::Duration},
        {12, 11, true, Tplus_kind::Option, L::Millis},     {12, 15, true, Tplus_kind::Option, L::ContactLogic},
        {12, 22, true, Tplus_kind::Flag, {}},              {13, 3, true, Tplus_kind::Option, L::Seconds},
        {14, 12, true, Tplus_kind::Option, L::Notch},      {14, 17, true, Tplus_kind::Voltage1, {}},
        {14, 18, true, Tplus_kind::Voltages, {}},          {15, 1, false, {}, {}},
    };
    for (const Case& c : cases) {
        const Tplus_param* p = FindPlusParam(c.block, c.index);
        SCOPED_TRACE(std::to_string(c.block) + "/" + std::to_string(c.index));
        ASSERT_EQ(p != nullptr, c.known);
        if (!p) continue;
        EXPECT_EQ(p->kind, c.kind);
        if (p->kind == Tplus_kind::Option) { EXPECT_EQ(p->list, c.list); }
    }
    // The error and lowering times of the outputs are shown, never edited.
    for (int index : {3, 4, 8, 9, 13, 14}) EXPECT_FALSE(FindPlusParam(12, index)->editable) << index;
    EXPECT_TRUE(FindPlusParam(12, 1)->editable);
    // No block/index pair is catalogued twice.
    const auto& all = PlusCatalogue();
    // Pairwise check over the whole catalogue; a duplicate is reported by the meaning of its first
    // entry.
    for (size_t i = 0; i < all.size(); ++i)
        for (size_t k = i + 1; k < all.size(); ++k)
            EXPECT_FALSE(all[i].block == all[k].block && all[i].index == all[k].index) << all[i].meaning;
}
