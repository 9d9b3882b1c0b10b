// The rules of the PX710-PLUS configuration window on the parameter image:
// tables of (image before, one user change, answers to the questions) ->
// (what the window shows after, the messages asked), then what the image
// holds after the window is stored into it.
#include <gtest/gtest.h>

#include <optional>

#include "params/u_px710.h"
#include "plus/u_config_rules.h"
#include "plus/u_px710_plus.h"
#include "test_support.h"

namespace {

// One parameter word of the PLUS image, addressed by block and index.
struct Word {
    int block, index, value;
};

// The kinds of user change a case can make; each maps to one User* call of Tconfig_rules in Apply.
enum class Tchange { Select, Speaker, Range, DeviceRange, Hardware, Time };

struct Change {
    Tchange kind = Tchange::Select;
    int a = 0, b = 0, c = 0, d = 0;  // Select: block, index, position; Speaker/Range: list, position; Time: block, index, h, m
};
// The builders fill the Change fields by position, so Range(k, r) puts the list in a and the
// chosen range in b.
Change Select(int block, int index, int position) { return {Tchange::Select, block, index, position}; }
Change Speaker(int k, int position) { return {Tchange::Speaker, k, position}; }
Change DeviceRange(int r) { return {Tchange::DeviceRange, r}; }
Change Range(int k, int r) { return {Tchange::Range, k, r}; }
Change Hardware(int gen) { return {Tchange::Hardware, gen}; }

// One table row; speakers and ranges are compared only when set, and hw and voltageEditing go to
// Open together with before.
struct Case {
    const char* name;
    std::vector<Word> before;        // image words set before the window opens
    Change change;
    std::vector<int> answers;        // to the questions, in order
    std::vector<Word> shown;         // values the controls show after (ValueOf)
    std::vector<const char*> asked;  // beginnings of the messages, in order
    std::optional<std::array<int, 4>> speakers = std::nullopt;
    std::optional<std::array<int, 6>> ranges = std::nullopt;
    bool voltageEditing = false;
    int hw = 2;
};

// A consistent base: release signal on green, vibrator off, equal run times,
// no optional input in use, every speaker on the crossing.
const std::vector<Word> BASE = {
    {14, 1, 1}, {14, 7, 0}, {14, 3, 1}, {14, 4, 0}, {14, 5, 1}, {14, 9, 0}, {1, 14, 10}, {11, 5, 10},
    {1, 17, 0}, {1, 22, 0}, {3, 17, 0}, {3, 22, 0}, {4, 17, 0}, {4, 22, 0}, {5, 17, 0}, {5, 22, 0},
    {1, 15, 2}, {3, 15, 2}, {4, 15, 2}, {5, 15, 2}, {12, 22, 0}, {12, 23, 0},
    {12, 11, 300}, {12, 12, 200}, {12, 15, 1}, {13, 2, 0}, {13, 4, 0}, {1, 27, 1},
    {14, 17, 0}, {14, 18, 0}, {5, 10, 600}, {5, 11, 600},
};

class ConfigRules : public ::testing::Test {
protected:
    // readUnit is replaced by a counter that fails, so a revert never receives unit data and each
    // test can check whether a read was tried.
    void SetUp() override {
        ASSERT_TRUE(plus.LoadDefaultBlocks());
        ASSERT_TRUE(plus.LoadDefaultParameters());
        rules.readUnit = [this] {
            ++reads;
            return false;
        };
    }
    // The image of BASE plus before, shown in the window.
    void Open(const std::vector<Word>& before, bool online = false, int hw = 2, bool editing = false) {
        for (const std::vector<Word>* words : {&BASE, &before})
            for (const Word& w : *words) plus.para.SetValue(w.block, w.index, static_cast<int16_t>(w.value));
        rules.Open(online, hw, editing);
        rules.ImageToWindow();
        seen = dialog.Messages().size();
    }
    // Apply passes the Change fields in their stored order to the matching User* call.
    void Apply(const Change& c) {
        switch (c.kind) {
        case Tchange::Select: rules.UserSelect(c.a, c.b, c.c); break;
        case Tchange::Speaker: rules.UserSpeaker(c.a, c.b); break;
        case Tchange::Range: rules.UserRange(c.a, c.b); break;
        case Tchange::DeviceRange: rules.UserDeviceRange(c.a); break;
        case Tchange::Hardware: rules.UserHardware(c.a); break;
        case Tchange::Time: rules.UserTime(c.a, c.b, c.c, c.d); break;
        }
    }
    // The messages recorded after the count taken when the window was opened.
    std::vector<RecordedMessage> NewMessages() const {
        const auto all = dialog.Messages();
        return {all.begin() + static_cast<long>(seen), all.end()};
    }
    // Answers are queued before the change because its questions are asked during Apply; the
    // messages must match in number and order, each by its beginning only.
    void Run(const Case& c) {
        SCOPED_TRACE(c.name);
        Open(c.before, false, c.hw, c.voltageEditing);
        for (int a : c.answers) dialog.Answer(a);
        Apply(c.change);
        for (const Word& w : c.shown)
            EXPECT_EQ(rules.binding.ValueOf(w.block, w.index), w.value) << "(" << w.block << ", " << w.index << ")";
        const auto messages = NewMessages();
        ASSERT_EQ(messages.size(), c.asked.size());
        for (size_t i = 0; i < messages.size(); ++i)
            EXPECT_TRUE(messages[i].text.starts_with(c.asked[i])) << messages[i].text;
        if (c.speakers) {
            for (int k = 0; k < 4; ++k) EXPECT_EQ(rules.Speaker(k), (*c.speakers)[static_cast<size_t>(k)]) << k;
        }
        if (c.ranges) {
            for (int k = 0; k < 6; ++k) EXPECT_EQ(rules.Range(k), (*c.ranges)[static_cast<size_t>(k)]) << k;
        }
        EXPECT_EQ(reads, 0) << "offline: a revert reads nothing";
    }

    // Members are built in declaration order, and plus needs px.proto while rules needs plus, so
    // this order must stay.
    TempHome home;
    ScriptedDialog dialog;
    Tpx710 px;
    Tpx710_plus plus{px.proto};
    Tconfig_rules rules{plus};
    int reads = 0;
    size_t seen = 0;
};

// Beginnings of the question texts, compared with starts_with.
const char* NETWORK_Q = "Automatisch angepasste Parameter";
const char* NETWORK_ALL = "Achtung: alle vernetzten Geräte";
const char* DIN32981 = "Achtung! Nach DIN 32981 darf der Vibrator";
const char* RUNTIME = "Achtung! Nach DIN 32981 dürfen Vibrator";
const char* TWICE = "optionale Eingänge werden doppelt belegt!";
const char* DIN50556 = "Achtung! Dieser Spannungsbereich ";
const char* SPEAKERS = "Diese Lautsprecherkombination";
const char* PARALLEL = "Bei diesem Gerät ist kein Parallelbetrieb";

// Traced lowering cases on block 1: the stored lowering is the chosen dB in tenths, capped at
// maximum minus minimum and at 55 dB and never negative, so 700 - 400 = 300 keeps 30 dB as 300,
// 900 - 300 = 600 cuts 55 dB to 550, and 400 - 600 gives 0.
TEST_F(ConfigRules, ChangesWithTheirQuestionsAndAdjustments) {
    const Case cases[] = {
        {"networking confirmed", {}, Select(14, 1, 2), {IDOK, IDOK},
         {{14, 1, 2}, {1, 27, 0}, {14, 7, 3}, {12, 11, 0}, {12, 12, 500}, {12, 15, 0}, {13, 2, 4}, {13, 4, 1}},
         {NETWORK_Q, NETWORK_ALL}},
        {"networking cancelled: everything as the image says", {{13, 2, 1}}, Select(14, 1, 2), {IDCANCEL},
         {{14, 1, 1}, {1, 27, 1}, {14, 7, 0}, {12, 11, 300}, {12, 12, 200}, {12, 15, 1}, {13, 2, 1}, {13, 4, 0}},
         {NETWORK_Q}},
        {"networking output VDT/GDT/GS", {{14, 1, 2}, {14, 7, 4}}, Select(1, 27, 2), {IDOK, IDOK},
         {{1, 27, 2}, {12, 11, 700}, {12, 12, 500}, {14, 7, 4}, {13, 2, 4}}, {NETWORK_Q, NETWORK_ALL}},
        {"networking output GDT/GS", {{14, 1, 2}, {14, 7, 2}, {1, 27, 0}}, Select(1, 27, 1), {IDOK, IDOK},
         {{12, 11, 700}, {12, 12, 0}}, {NETWORK_Q, NETWORK_ALL}},
        {"vibrator GDT/GS with release on VDT refused", {{14, 1, 4}}, Select(14, 7, 2), {IDCANCEL},
         {{14, 7, 0}, {14, 1, 4}}, {DIN32981}},
        {"vibrator GDT/GS with release on VDT kept when confirmed", {{14, 1, 4}}, Select(14, 7, 2), {IDOK},
         {{14, 7, 2}}, {DIN32981}},
        {"vibrator VDT with release on VDT is allowed", {{14, 1, 4}}, Select(14, 7, 3), {}, {{14, 7, 3}}, {}},
        {"release run time 10 s against vibrator 12 s", {{14, 7, 1}, {11, 5, 12}, {1, 14, 12}}, Select(1, 14, 10),
         {IDOK}, {{1, 14, 10}}, {RUNTIME}},
        {"run time question cancelled", {{14, 7, 1}, {11, 5, 12}, {1, 14, 12}}, Select(1, 14, 10), {IDCANCEL},
         {{1, 14, 12}}, {RUNTIME}},
        {"FS lowering and (de)activation both OPT_1", {{1, 17, 1}}, Select(1, 22, 1), {}, {{1, 22, 1}}, {TWICE}},
        {"FS lowering OPT_3 with Rot-Funktion", {{14, 9, 1}}, Select(1, 17, 3), {}, {{1, 17, 3}}, {TWICE}},
        {"Rot-Funktion chosen while the special signal is on OPT_3", {{14, 4, 3}}, Select(14, 9, 1), {}, {}, {TWICE}},
        {"special signal on the input FS lowers with", {{1, 17, 2}}, Select(14, 4, 2), {}, {}, {TWICE}},
        {"FS lowering OPT_1 and OS lowering OPT_1", {{1, 17, 1}}, Select(3, 17, 1), {}, {{3, 17, 1}}, {}},
        {"QS lowering 25 dB under a 50 dB maximum is cut to 20 dB", {{5, 11, 500}, {5, 17, 1}}, Select(5, 18, 25), {},
         {{5, 18, 200}}, {}},
        {"FS lowering within its room stays", {{1, 10, 400}, {1, 11, 700}, {1, 17, 1}}, Select(1, 18, 30), {},
         {{1, 18, 300}}, {}},
        {"FS lowering above 55 dB of room is cut to 55 dB", {{1, 10, 300}, {1, 11, 900}, {1, 17, 1}},
         Select(1, 18, 55), {}, {{1, 18, 550}}, {}},
        {"maximum below minimum: lowering 0, never below", {{1, 10, 600}, {1, 11, 400}, {1, 17, 1}},
         Select(1, 18, 10), {}, {{1, 18, 0}}, {}},
        {"FS intern, then OS Gehweg is refused", {{1, 15, 1}, {12, 22, 1}}, Speaker(1, 2), {}, {}, {SPEAKERS},
         std::array<int, 4>{3, 0, 1, 1}},
        {"FS intern, then OS Furt, intern fits", {{1, 15, 1}, {12, 22, 1}}, Speaker(1, 4), {}, {}, {},
         std::array<int, 4>{3, 4, 1, 1}},
        {"hardware 1.x: Gehweg, intern becomes Gehweg", {{1, 15, 1}, {12, 22, 1}, {12, 23, 1}, {3, 15, 3}},
         Hardware(1), {}, {}, {PARALLEL}, std::array<int, 4>{2, 5, 1, 1}},
        {"hardware 1.x without parallel use says nothing", {}, Hardware(1), {}, {}, {},
         std::array<int, 4>{1, 1, 1, 1}},
        {"device range 230V Dimming confirmed", {}, DeviceRange(4), {IDOK}, {}, {DIN50556}, std::nullopt,
         std::array<int, 6>{4, 4, 4, 4, 4, 4}},
        {"device range 40V Dimming cancelled", {{14, 17, 2}}, DeviceRange(3), {IDCANCEL}, {}, {DIN50556},
         std::nullopt, std::array<int, 6>{2, 2, 2, 2, 2, 2}},
        {"device range 40V asks nothing", {}, DeviceRange(1), {}, {}, {}, std::nullopt,
         std::array<int, 6>{1, 1, 1, 1, 1, 1}},
        {"input 3 on 40V Dimming cancelled", {}, Range(2, 3), {IDCANCEL}, {}, {DIN50556}, std::nullopt,
         std::array<int, 6>{0, 0, 0, 0, 0, 0}, true},
        {"input 3 on 230V", {}, Range(2, 2), {}, {}, {}, std::nullopt, std::array<int, 6>{0, 0, 2, 0, 0, 0}, true},
        {"input ranges stay without voltage editing", {}, Range(2, 2), {}, {}, {}, std::nullopt,
         std::array<int, 6>{0, 0, 0, 0, 0, 0}, false},
    };
    // Each case reloads the default parameters and reopens offline so that no image word or
    // unsaved edit of an earlier case carries over; Run then writes BASE and the case's words.
    for (const Case& c : cases) {
        // Each case on a fresh image and window.
        ASSERT_TRUE(plus.LoadDefaultParameters());
        rules.Open(false, 2, false);
        Run(c);
    }
}

// The networking question lists each adjusted parameter as "name: value" on its own CR-separated
// line, after a heading and a blank line, with caption Hinweis and OK/Cancel buttons.
TEST_F(ConfigRules, NetworkingTextNamesEveryAdjustment) {
    Open({});
    dialog.Answer(IDOK);
    rules.UserSelect(14, 1, 2);
    auto m = NewMessages();
    ASSERT_GE(m.size(), 1u);
    EXPECT_EQ(m[0].text,
              "Automatisch angepasste Parameter, falls notwendig:\r\rFreigabesignal: Aktivierung: Vernetzung\r"
              "Freigabesignal: Vibrator aktiv: VDT\roptische Rückmeldung: Aktivierung: QDTE\r"
              "optische Rückmeldung: Logiktyp: high\rAusgang3: Zeit: GDT/GS (ms): 0\r"
              "Ausgang3: Zeit: VDT (ms): 500\rAusgang3: Logiktyp: Schliesser\rVernetzung (Ausgang 3): VDT");
    EXPECT_EQ(m[0].caption, "Hinweis");
    EXPECT_EQ(m[0].flags & MB_OKCANCEL, MB_OKCANCEL);

    // From the networking output the release and vibrator lines are left out.
    seen = dialog.Messages().size();
    // Two answers are queued, one for each of the two questions this change asks in the table
    // cases.
    dialog.Answer(IDOK);
    dialog.Answer(IDOK);
    rules.UserSelect(1, 27, 1);
    m = NewMessages();
    ASSERT_GE(m.size(), 1u);
    EXPECT_EQ(m[0].text,
              "Automatisch angepasste Parameter, falls notwendig:\r\rFreigabesignal: Aktivierung: Vernetzung\r"
              "optische Rückmeldung: Aktivierung: QDTE\roptische Rückmeldung: Logiktyp: high\r"
              "Ausgang3: Zeit: GDT/GS (ms): 700\rAusgang3: Zeit: VDT (ms): 0\rAusgang3: Logiktyp: Schliesser");
}

// Once networking is confirmed, the controls it set are disabled and the networking output 1/27
// becomes enabled; Changed marks words that differ from the image until WindowToImage stores them.
TEST_F(ConfigRules, NetworkingDisablesWhatItSets) {
    Open({});
    EXPECT_TRUE(rules.binding.Enabled(13, 2));
    EXPECT_FALSE(rules.binding.Enabled(1, 27));
    dialog.Answer(IDOK);
    rules.UserSelect(14, 1, 2);
    for (auto [b, i] : {std::pair{13, 2}, {13, 4}, {12, 11}, {12, 12}, {12, 15}})
        EXPECT_FALSE(rules.binding.Enabled(b, i)) << b << "," << i;
    EXPECT_TRUE(rules.binding.Enabled(1, 27));
    // Shown red until stored; after storing the image holds them and they are white.
    EXPECT_TRUE(rules.binding.Changed(12, 12));
    rules.WindowToImage();
    EXPECT_FALSE(rules.binding.Changed(12, 12));
    EXPECT_EQ(plus.para.GetValue(12, 12), 500);
    EXPECT_EQ(plus.para.GetValue(14, 7), 3);
    EXPECT_EQ(plus.para.GetValue(13, 2), 4);
}

// Each row opens the window on BASE plus its words and reads a single control's enabled state.
TEST_F(ConfigRules, EnablingFollowsTheChoices) {
    struct Row {
        std::vector<Word> before;
        int block, index;
        bool enabled;
    };
    const Row rows[] = {
        {{{14, 3, 0}}, 3, 11, false},                    // orientation signal off: its levels
        {{{14, 3, 2}}, 3, 11, true},
        {{{1, 17, 0}}, 1, 18, false},                    // no lowering: no lowering level
        {{{1, 17, 2}}, 1, 19, true},
        {{{1, 17, 2}}, 1, 20, false},                    // lowering times only when timed
        {{{1, 17, 4}}, 1, 21, true},
        {{{3, 22, 4}}, 3, 24, false},                    // input logic only for an input
        {{{3, 22, 3}}, 3, 24, true},
        {{{3, 22, 0}}, 3, 23, false},
        {{{14, 1, 0}}, 14, 8, false},                    // green flashing only with a release signal
        {{{14, 7, 0}}, 11, 5, false},                    // vibrator run time only with a vibrator
        {{{14, 7, 1}}, 11, 5, true},
        {{}, 12, 3, false},                              // error and lowering times never
        {{}, 12, 14, false},
        {{{13, 2, 3}}, 13, 3, true},                     // time to confirmation with QDTS only
        {{{13, 2, 2}}, 13, 3, false},
    };
    for (const Row& r : rows) {
        Open(r.before);
        EXPECT_EQ(rules.binding.Enabled(r.block, r.index), r.enabled) << r.block << "," << r.index;
    }
    // The unit's clock decides the timed controls.
    bool clock = false;
    // Timed lowering controls depend on the clockOk callback; UserTime stores hours times 100 plus
    // minutes, so 6:30 becomes 630, and after it the control shows as enabled.
    rules.clockOk = [&clock] { return clock; };
    Open({{1, 17, 4}});
    EXPECT_FALSE(rules.binding.Enabled(1, 20));
    clock = true;
    rules.UserTime(1, 20, 6, 30);
    EXPECT_TRUE(rules.binding.Enabled(1, 20));
    EXPECT_EQ(rules.binding.ValueOf(1, 20), 630);
}

// Tspeaker_picture holds the crossing, sidewalk and internal texts followed by five flags; with hw
// 1 instead of 2 only the second flag of the same image differs.
TEST_F(ConfigRules, SpeakerPicture) {
    struct Row {
        std::vector<Word> before;
        int hw;
        Tspeaker_picture pic;
    };
    // FS, OS, QS active (SS off); codes 2 crossing, 1 switched, 3 both.
    const Row rows[] = {
        {{}, 2, {"FS\r\nOS\r\nQS", "", "", true, false, false, false, false}},
        {{{1, 15, 1}, {12, 22, 1}}, 2, {"OS\r\nQS", "", "FS", true, true, true, false, true}},
        {{{1, 15, 1}, {12, 22, 1}}, 1, {"OS\r\nQS", "", "FS", true, false, true, false, true}},
        {{{3, 15, 3}, {12, 23, 1}}, 2, {"FS\r\nOS\r\nQS", "OS", "", true, false, false, true, true}},
        {{{3, 15, 3}, {12, 22, 1}, {12, 23, 1}, {14, 4, 1}, {4, 15, 0}}, 2,
         {"FS\r\nOS\r\nQS", "OS", "OS", true, false, true, false, true}},
        {{{14, 1, 0}, {14, 3, 0}, {14, 5, 0}}, 2, {"", "", "", false, false, false, false, false}},
    };
    for (const Row& r : rows) {
        Open(r.before, false, r.hw);
        EXPECT_EQ(rules.Picture(), r.pic) << rules.Picture().crossing << "|" << rules.Picture().sidewalk << "|"
                                          << rules.Picture().internal;
    }
}

// Storing an untouched window rewrites no byte, so the 250 minimum and the packed 14/18 word stay;
// after one list edit only 1/11 changes, to 700.
TEST_F(ConfigRules, StoringAnUntouchedWindowChangesNoByte) {
    // Words the lists cannot show (a 25 dB minimum, a packed range word the
    // unit chose) stay as they are when the user did not touch them.
    Open({{1, 10, 250}, {14, 18, 0x8000 | 2 | 2 << 3 | 2 << 6 | 2 << 9 | 2 << 12}, {14, 17, 2}});
    const Tplus_image before = plus.para.Blocks;
    rules.WindowToImage();
    EXPECT_EQ(plus.para.Blocks, before);
    // A change is stored, and only it.
    rules.UserSelect(1, 11, 40);
    rules.WindowToImage();
    EXPECT_EQ(plus.para.GetValue(1, 11), 700);
    EXPECT_EQ(plus.para.GetValue(1, 10), 250);
}

// The expected 14/18 word has range 1's code 1 at shift 0 and range 5's code 2 at shift 12,
// matching the three-bit spacing of the packed words above; storing also clears the speaker and
// range changed marks.
TEST_F(ConfigRules, StoringTakesSpeakersRangesAndTheAcknowledgementMinimum) {
    Open({{5, 11, 700}, {5, 10, 500}}, false, 2, true);
    rules.UserSpeaker(0, 3);   // FS intern
    rules.UserSpeaker(1, 4);   // OS Furt, intern
    rules.UserRange(1, 1);
    rules.UserRange(5, 2);
    EXPECT_TRUE(rules.SpeakerChanged(0));
    EXPECT_TRUE(rules.RangeChanged(1));
    rules.WindowToImage();
    EXPECT_EQ(plus.para.GetValue(1, 15), 1);
    EXPECT_EQ(plus.para.GetValue(3, 15), 3);
    EXPECT_EQ(plus.para.GetValue(12, 22), 1);
    EXPECT_EQ(plus.para.GetValue(12, 23), 0);
    EXPECT_EQ(plus.para.GetWord(14, 18), 0x8000 | 1 | 2 << 12);
    EXPECT_TRUE(plus.para.IndividualVoltageRanges());
    EXPECT_EQ(plus.para.GetValue(5, 10), 700) << "the acknowledgement signal's minimum is its maximum";
    EXPECT_FALSE(rules.SpeakerChanged(0));
    EXPECT_FALSE(rules.RangeChanged(1));
}

// Cancelling the DIN 32981 question reverts the whole window to the image, and only online does it
// call readUnit first, once.
TEST_F(ConfigRules, RevertReadsTheUnitOnlyOnline) {
    for (bool online : {false, true}) {
        reads = 0;
        Open({{14, 1, 4}}, online);
        rules.UserSelect(3, 11, 20);  // an unrelated edit, lost with the revert
        dialog.Answer(IDCANCEL);
        rules.UserSelect(14, 7, 2);
        EXPECT_EQ(reads, online ? 1 : 0);
        EXPECT_EQ(rules.binding.ValueOf(14, 7), 0);
        EXPECT_FALSE(rules.binding.Changed(3, 11)) << "all unsaved edits go";
        EXPECT_EQ(NewMessages().size(), 1u) << "one user change asks once";
    }
}

// 14/17 at 3 shows the panel on its own; with 14/17 at 2 and a 4 in the field at shift 6 of the
// 14/18 word, the panel shows only with voltage editing.
TEST_F(ConfigRules, AttentionPanelForDimmingRanges) {
    Open({{14, 17, 3}});
    EXPECT_TRUE(rules.AttentionVisible());
    Open({{14, 17, 2}, {14, 18, 0x8000 | 2 | 2 << 3 | 4 << 6 | 2 << 9 | 2 << 12}}, false, 2, false);
    EXPECT_FALSE(rules.AttentionVisible()) << "without voltage editing the device's range counts";
    Open({{14, 17, 2}, {14, 18, 0x8000 | 2 | 2 << 3 | 4 << 6 | 2 << 9 | 2 << 12}}, false, 2, true);
    EXPECT_TRUE(rules.AttentionVisible());
}

// FS gives 50 dB from maximum 700 minus lowering 200, and s[3] with 500 minus 300 would give 20 dB
// but reports 30.
TEST_F(ConfigRules, LiveStateOfTheSignals) {
    Open({{1, 10, 400}, {1, 11, 700}, {1, 18, 200}, {5, 11, 500}, {5, 18, 300}});
    std::array<std::array<uint8_t, 60>, 6> ch{};
    ch[0][58] = 1 | 4;  // FS active and lowered
    ch[2][58] = 2;      // OS switched, not active
    ch[4][58] = 1 | 4;  // QS lowered to its floor of 30 dB
    const auto s = rules.SignalStates(ch);
    EXPECT_TRUE(s[0].active && s[0].lowering);
    EXPECT_EQ(s[0].maxLevelDb, 50);
    EXPECT_TRUE(!s[1].active && s[1].switching && !s[1].lowering);
    EXPECT_EQ(s[3].maxLevelDb, 30);
}

}  // namespace

namespace {

// Each step reopens the window, so messages are counted from there; a failed read leaves the edit
// marked changed.
TEST_F(ConfigRules, DeviceFlowsReportFailuresAndRefuseWhatTheFirmwareCannotTake) {
    // No unit answers here: the read fails and the window keeps its values.
    Open({{1, 11, 700}});
    rules.UserSelect(1, 11, 45);
    EXPECT_FALSE(rules.ReadFromUnit());
    auto m = NewMessages();
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0].text, "Parameter konnten nicht gelesen werden!");
    EXPECT_TRUE(rules.binding.Changed(1, 11));

    // Individual input ranges on a firmware before 3.9: refused before anything is sent.
    Open({}, true, 2, true);
    // With voltage editing and one input range changed, WriteToUnit returns false with a single
    // message.
    rules.UserRange(3, 1);
    EXPECT_FALSE(rules.WriteToUnit());
    m = NewMessages();
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0].text, "individuelle Spannungseinstellungen werden in dieser Firmware nicht unterstützt!");

    // Otherwise the write is tried and its failure reported.
    Open({}, true, 2, true);
    // Without that change the write is attempted and, with no unit answering, the last message
    // reports the write failure.
    EXPECT_FALSE(rules.WriteToUnit());
    m = NewMessages();
    ASSERT_FALSE(m.empty());
    EXPECT_EQ(m.back().text, "Parameter konnten nicht geschrieben werden!");
}

}  // namespace

namespace {

// A MinProgramBuild above this program raises the conflict question; answering No makes
// WriteToUnit return false before WindowToImage runs, so the image stays and the edit remains
// marked changed.
TEST_F(ConfigRules, FirmwareConflictStopsTheWriteBeforeTheWindowIsStored) {
    Open({{1, 11, 700}}, true);
    plus.dsp1.FwMajor = 4;
    plus.dsp1.FwMinor = 2;
    plus.dsp1.MinProgramBuild = 60000;  // asks for a program far newer than this one
    rules.UserSelect(1, 11, 45);
    const Tplus_image before = plus.para.Blocks;
    dialog.Answer(IDNO);
    EXPECT_FALSE(rules.WriteToUnit());
    const auto m = NewMessages();
    ASSERT_EQ(m.size(), 1u);
    EXPECT_TRUE(m[0].text.starts_with("Datei und Firmware weisen einen Firmware-Versions-Konflikt auf.")) << m[0].text;
    EXPECT_EQ(plus.para.Blocks, before) << "nothing stored, nothing sent";
    EXPECT_TRUE(rules.binding.Changed(1, 11)) << "the edit stays in the window";
}

// Hardware 1 offers 6 speaker entries and hardware 2 eight; code 5 survives both switches, while
// code 7, chosen under hardware 2, turns back to 5 on the switch to hardware 1, which gives the
// one notice.
TEST_F(ConfigRules, HardwareTwoBringsTheEightSpeakerTextsBack) {
    Open({{1, 15, 3}, {12, 22, 0}, {12, 23, 1}}, false, 1);
    EXPECT_EQ(rules.SpeakerEntries(), 6);
    EXPECT_EQ(rules.Speaker(0), 5) << "Furt, Gehweg";
    rules.UserHardware(2);
    EXPECT_EQ(rules.SpeakerEntries(), 8);
    EXPECT_EQ(rules.Speaker(0), 5);
    rules.UserSpeaker(0, 7);
    EXPECT_EQ(rules.Speaker(0), 7) << "parallel operation again";
    rules.UserHardware(1);
    EXPECT_EQ(rules.Speaker(0), 5);
    EXPECT_EQ(NewMessages().size(), 1u) << "the notice for the one list that changed";
}

}  // namespace
