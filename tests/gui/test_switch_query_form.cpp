// The switch query dialog: the generation's delivery state preselected, the
// clicks moving the wiring as the rules say, the answer taken on closing.
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <gtest/gtest.h>

#include "dialog_helpers.h"
#include "u_switch_query_form.h"

namespace {
// findChild searches all descendants of w by object name and returns nullptr when none matches, so
// a misspelt name fails only at the dereference in the test.
QRadioButton* Radio(QWidget* w, const char* name) { return w->findChild<QRadioButton*>(name); }
}  // namespace

// The generation passed to AskSwitch decides the preselection. For generation 2 the switch starts
// up with the speaker connected and the wiring group locked; only after choosing down may the
// wiring be changed.
TEST(SwitchQueryForm, SecondGenerationDownLetsTheUserChooseTheWiring) {
    Tswitch_query state;
    Tswitch_query_form form(nullptr, state);
    WhenShown([&] {
        // The OK click is the last step of the shown dialog, so every check below runs while
        // AskSwitch is still waiting for an answer.
        ClosesOnExit close([&] { ClickButton(&form, "btnOK"); });
        EXPECT_EQ(form.windowTitle(), "Gerätekonfiguration");
        EXPECT_TRUE(Radio(&form, "RadioButtonSwitchUp")->isChecked());
        EXPECT_TRUE(Radio(&form, "RadioButtonSpeakerConnected")->isChecked());
        QGroupBox* wiring = form.findChild<QGroupBox*>("wiringGroup");
        EXPECT_FALSE(wiring->isEnabled());
        EXPECT_TRUE(form.findChild<QLabel*>("hintUp")->text().startsWith("Auslieferungszustand für PX710PLUS 2.0:"));
        QTest::mouseClick(Radio(&form, "RadioButtonSwitchDown"), Qt::LeftButton);
        EXPECT_TRUE(wiring->isEnabled());
        QTest::mouseClick(Radio(&form, "RadioButtonNoSpeakerConnected"), Qt::LeftButton);
        EXPECT_TRUE(Radio(&form, "RadioButtonNoSpeakerConnected")->isChecked());
    });
    // The dialog runs modally here, and the lambda above acts on it once it is shown. The answer
    // is read from the radio buttons as they were at closing.
    const Tswitch_answer a = form.AskSwitch(2);
    EXPECT_FALSE(a.switchUp) << "internal speaker";
    EXPECT_FALSE(a.sidewalk) << "no speaker on wires 19 and 20";
}

// Generation 1 starts with the switch down and no speaker. Clicking up forces the
// speaker-connected choice and locks the wiring group again.
TEST(SwitchQueryForm, FirstGenerationUpWiresTheSpeakerAndClosingCountsAsAnswer) {
    Tswitch_query state;
    Tswitch_query_form form(nullptr, state);
    WhenShown([&] {
        // Rejecting still yields an answer built from the current choices, so the asserts below
        // see up and sidewalk.
        ClosesOnExit close([&] { form.reject(); });  // closed without OK
        EXPECT_TRUE(Radio(&form, "RadioButtonSwitchDown")->isChecked());
        EXPECT_TRUE(Radio(&form, "RadioButtonNoSpeakerConnected")->isChecked());
        QTest::mouseClick(Radio(&form, "RadioButtonSwitchUp"), Qt::LeftButton);
        EXPECT_TRUE(Radio(&form, "RadioButtonSpeakerConnected")->isChecked());
        EXPECT_FALSE(form.findChild<QGroupBox*>("wiringGroup")->isEnabled());
    });
    const Tswitch_answer a = form.AskSwitch(1);
    EXPECT_TRUE(a.switchUp);
    EXPECT_TRUE(a.sidewalk);
}
