// The switch query's rules: what each generation preselects, which clicks
// move the wiring and when the user may choose it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plus/u_switch_query.h"

namespace {
// The four user actions in the dialog; Apply maps each one to its call on Tswitch_query.
enum Click { Up, Down, Speaker, NoSpeaker };

// The expected switch position, speaker and wiring-enabled state after Open(generation) and the
// given clicks.
struct Case {
    const char* name;
    int generation;
    std::vector<Click> clicks;
    bool up, speaker, wiringEnabled;
};

void Apply(Tswitch_query& q, Click c) {
    switch (c) {
    case Up: q.ChooseUp(); break;
    case Down: q.ChooseDown(); break;
    case Speaker: q.ChooseSpeaker(true); break;
    case NoSpeaker: q.ChooseSpeaker(false); break;
    }
}
}  // namespace

TEST(SwitchQuery, ClicksAndTheirAnswers) {
    // Generation 1 opens down without a speaker and never enables the wiring. Generation 2 opens
    // up with a speaker; Down enables the choice, and Up brings the speaker back and locks it.
    const Case cases[] = {
        {"1: delivery state", 1, {}, false, false, false},
        {"1: Oben wires the speaker", 1, {Up}, true, true, false},
        {"1: Oben then Unten", 1, {Up, Down}, false, false, false},
        {"1: the wiring cannot be chosen", 1, {Down, Speaker}, false, false, false},
        {"2: delivery state", 2, {}, true, true, false},
        {"2: Unten lets the user choose", 2, {Down}, false, true, true},
        {"2: Unten, no speaker: internal only", 2, {Down, NoSpeaker}, false, false, true},
        {"2: Oben again takes the choice away", 2, {Down, NoSpeaker, Up}, true, true, false},
        {"2: the wiring is fixed while Oben", 2, {NoSpeaker}, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Tswitch_query q;
        q.Open(c.generation);
        for (Click k : c.clicks) Apply(q, k);
        EXPECT_EQ(q.SwitchUp(), c.up);
        EXPECT_EQ(q.Speaker(), c.speaker);
        EXPECT_EQ(q.WiringEnabled(), c.wiringEnabled);
        const Tswitch_answer a = q.Answer();
        EXPECT_EQ(a.switchUp, c.up);
        // The answer's sidewalk flag mirrors Speaker().
        EXPECT_EQ(a.sidewalk, c.speaker);
    }
}

TEST(SwitchQuery, HintsByGenerationAndAnUnknownOneKeepsTheChoices) {
    Tswitch_query q;
    q.Open(1);
    // rfind(prefix, 0) == 0 checks that the hint starts with the prefix.
    EXPECT_EQ(std::string(q.HintDown()).rfind("Auslieferungszustand für PX710PLUS 1.x:", 0), 0u);
    EXPECT_EQ(std::string(q.HintUp()).rfind("Der 2. externe Lautsprecher (Gehweg)", 0), 0u);
    q.Open(2);
    EXPECT_EQ(std::string(q.HintUp()).rfind("Auslieferungszustand für PX710PLUS 2.0:", 0), 0u);
    EXPECT_STREQ(q.HintDown(), "Der interne Lautsprecher ist zusätzlich zum 2. externen Lautsprecher aktiviert.");
    q.ChooseDown();
    q.ChooseSpeaker(false);
    // An unknown generation has no hints and keeps the down, no-speaker choice made before, but
    // disables the wiring.
    q.Open(7);
    EXPECT_EQ(q.HintUp(), nullptr);
    EXPECT_EQ(q.HintDown(), nullptr);
    EXPECT_FALSE(q.SwitchUp());
    EXPECT_FALSE(q.Speaker());
    EXPECT_FALSE(q.WiringEnabled());
}
