// What the audio sequence window shows: grid texts of both generations,
// the button states, the default-signal buttons and the properties dialog.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "session/u_seq_manager_view.h"
#include "test_support.h"

namespace {

// The exact prompt and, checked below, its caption for a pause that is too short.
const std::string SHORT_PAUSE =
    "Pause sollte für korrekte Lautstärken-Regelung mindestens 100ms lang sein, trotzdem fortfahren?";

// Freigabe holds a wave of 21930 samples (1 s at the first-generation rate),
// whose descriptor claims 1500 ms; Quittierung a tone.
Taudio_data TwoSignals(bool plus) {
    Taudio_data a;
    a.plus = plus;
    Tsequence& w = a.slot[SIG_FS].seq;
    w.present = 1;
    w.typ = TYP_WAVE;
    w.name = "Ticken";
    w.samples = 21930;
    // The length differs on purpose from the 1000 ms the samples give, so the grid shows which
    // generation reads which.
    w.length = 1500;
    w.pause = 250;
    w.gain = 17;
    Tsequence& t = a.slot[SIG_QT].seq;
    t.present = 1;
    t.typ = TYP_TONE;
    t.name = "Quitt";
    t.samples = 0;
    t.length = 300;
    t.pause = 0;
    t.gain = 40;
    return a;
}

}  // namespace

TEST(SeqGrid, TextsOfBothGenerations) {
    ScriptedDialog dialog;
    struct Case {
        bool plus;
        int row, column;
        std::string text;
    };
    // Row 0 holds the headings and rows 1 and 5 the two present slots. Gain is shown as gain - 20
    // dB (17 gives "-3 dB", 40 gives "20 dB"), an empty slot shows "-", and row 6 or column 6
    // gives an empty text.
    const std::vector<Case> cases = {
        {false, 0, 0, "Typ"},           {false, 0, 2, "Signalzeit/ms"}, {false, 0, 5, "Standard-Ton"},
        {false, 2, 0, "Freigabe Grün Blinken"},
        {false, 1, 1, "Ticken"},
        {false, 1, 2, "1000"},  // counted from the samples at 21930 per second
        {true, 1, 2, "1500"},   // the descriptor's length
        {false, 1, 3, "250"},           {false, 1, 4, "-3 dB"},         {false, 5, 4, "20 dB"},
        {true, 5, 3, "0"},
        {false, 2, 1, "-"},             {false, 3, 4, "-"},             {false, 1, 5, ""},
        {false, 6, 0, ""},              {false, 1, 6, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.row) + "/" + std::to_string(c.column) + (c.plus ? " plus" : ""));
        EXPECT_EQ(SeqGridText(TwoSignals(c.plus), c.row, c.column), c.text);
    }
}

// The three state flags are, by the case names, unit connected, playing and transfer running. A
// running transfer disables everything except Stop while playing.
TEST(SeqButtons, FollowSlotPlayerUnitAndTransfers) {
    const Taudio_data a = TwoSignals(false);
    struct Case {
        const char* what;
        int row;
        Tseq_state st;
        bool play, stop, del, defaults, seqMenu;
    };
    const std::vector<Case> cases = {
        {"present slot, unit", 1, {true, false, false}, true, false, true, true, true},
        {"empty slot", 2, {true, false, false}, false, false, false, true, true},
        {"no row", 0, {true, false, false}, false, false, false, true, true},
        {"playing", 1, {true, true, false}, false, true, true, true, true},
        {"no unit: no default signal", 1, {false, false, false}, true, false, true, false, true},
        {"a transfer runs", 1, {true, false, true}, false, false, false, false, false},
        {"a transfer while playing: stop stays", 5, {true, true, true}, false, true, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Tseq_buttons b = SeqButtons(a, c.row, c.st);
        EXPECT_EQ(b.play, c.play);
        EXPECT_EQ(b.stop, c.stop);
        EXPECT_EQ(b.del, c.del);
        // Change follows the same rule as Delete, and sequence load and save share one state.
        EXPECT_EQ(b.change, c.del);
        EXPECT_EQ(b.defaults, c.defaults);
        EXPECT_EQ(b.seqLoad, c.seqMenu);
        EXPECT_EQ(b.seqSave, c.seqMenu);
    }
}

TEST(DefaultButtons, CaptionsVisibilityAndHintsByGeneration) {
    const std::vector<Tdefault_button_view> gen1 = DefaultButtonViews(false);
    const std::vector<Tdefault_button_view> gen2 = DefaultButtonViews(true);
    // Both generations have the same twelve buttons. Generation 1 shows only four of them, without
    // hints; generation 2 shows all of them, each with a hint.
    ASSERT_EQ(gen1.size(), 12u);
    ASSERT_EQ(gen2.size(), 12u);
    std::string shown1, shown2;
    for (size_t i = 0; i < 12; ++i) {
        EXPECT_EQ(gen1[i].name, gen2[i].name);
        // substr(10) drops the first ten characters of the button name, leaving the part that
        // identifies it.
        if (gen1[i].visible) shown1 += gen1[i].name.substr(10) + "=" + gen1[i].caption + " ";
        if (gen2[i].visible) shown2 += gen2[i].caption + " ";
        EXPECT_TRUE(gen1[i].hint.empty());
        EXPECT_TRUE(gen2[i].visible);
        EXPECT_FALSE(gen2[i].hint.empty());
    }
    EXPECT_EQ(shown1, "FS1=1 FS2=2 OS1=1 OS2=2 ");
    EXPECT_EQ(shown2, "1a 1b 2a 2b 3a 3b 4a 4b 1 2 3 4 ");
    EXPECT_EQ(gen2[0].hint, "1a_880Hz-1Hz.wav");
    EXPECT_EQ(gen2[11].hint, "4_OT_poly_750Hz.sig");
}

TEST(SeqQuery, FieldsOfPresentAndEmptyRecords) {
    Tseq_query q;
    Tsequence s = TwoSignals(false).slot[SIG_FS].seq;
    q.Open(s);
    EXPECT_EQ(q.name, "Ticken");
    EXPECT_EQ(q.pause, "250");
    EXPECT_EQ(q.gain, 17);
    // An empty record opens with pause "100" and gain GAIN_ZERO.
    q.Open(Tsequence{});
    EXPECT_EQ(q.name, "");
    EXPECT_EQ(q.pause, "100");
    EXPECT_EQ(q.gain, GAIN_ZERO);
}

TEST(SeqQuery, PauseFieldTakesDigitsOnly) {
    const std::vector<std::pair<std::string, bool>> cases = {
        {"", true}, {"0", true}, {"9999", true}, {"10000", false}, {"-1", false}, {"1e3", false}, {" 12", false},
    };
    for (const auto& [text, ok] : cases) EXPECT_EQ(Tseq_query::PauseAccepted(text), ok) << "'" << text << "'";
}

TEST(SeqQuery, PauseQuestionOnlyForFreigabeAndOrientierung) {
    struct Case {
        int row;
        std::string pause;
        int answer;  // 0: no question expected
        bool closes;
    };
    // Rows 1 and 3 ask when the pause is below 100 ms, an empty pause included; the other rows
    // never ask. Yes closes the dialog and No keeps it open.
    const std::vector<Case> cases = {
        {1, "99", IDYES, true}, {1, "99", IDNO, false}, {3, "0", IDNO, false}, {3, "", IDYES, true},
        {1, "100", 0, true},    {2, "5", 0, true},      {4, "0", 0, true},     {5, "0", 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("row " + std::to_string(c.row) + " pause '" + c.pause + "'");
        ScriptedDialog dialog;
        // The queued answer is what the scripted dialog returns to the question.
        if (c.answer) dialog.Answer(c.answer);
        Tseq_query q;
        q.pause = c.pause;
        EXPECT_EQ(q.Confirm(c.row), c.closes);
        const auto m = dialog.Messages();
        ASSERT_EQ(m.size(), c.answer ? 1u : 0u);
        if (c.answer) {
            EXPECT_EQ(m[0].text, SHORT_PAUSE);
            EXPECT_EQ(m[0].caption, "Hinweis");
        }
    }
}

TEST(SeqQuery, ApplyNormalisesThePause) {
    // An empty or zero pause becomes 1; other digits are taken as they are.
    const std::vector<std::pair<std::string, int>> cases = {{"", 1}, {"0", 1}, {"0000", 1}, {"7", 7}, {"9999", 9999}};
    for (const auto& [text, pause] : cases) {
        Tseq_query q;
        q.name = "Neu";
        q.pause = text;
        q.gain = 3;
        Tsequence s = TwoSignals(false).slot[SIG_FS].seq;
        q.Apply(s);
        EXPECT_EQ(s.pause, pause) << text;
        EXPECT_EQ(s.name, "Neu");
        EXPECT_EQ(s.gain, 3);
        EXPECT_EQ(s.samples, 21930u);  // the rest of the record stays
    }
}
