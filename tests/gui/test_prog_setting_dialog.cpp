// The program-settings dialog (firmware transfer time-out and retries) and
// the language choice of the first start.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include "dialog_helpers.h"
#include "test_support.h"
#include "shell/u_inifile.h"
#include "u_localizer.h"
#include "u_prog_setting.h"
#include "shell/u_setting.h"

namespace {

// Builds a separate tsetting on the temporary home's data folder and loads it, so a test sees what
// reached the settings file rather than what the in-memory Setting() object holds.
tsetting Stored(const TempHome& home) {
    tsetting s(home.DataFolder());
    s.Load();
    return s;
}

// Selecting all first makes the typed keys replace the field's text instead of adding to it;
// keyClicks sends real key events, so the line edit's own input handling applies.
void Type(QLineEdit* edit, const QString& text) {
    edit->selectAll();
    QTest::keyClicks(edit, text);
}

TEST(ProgSettingDialog, ShowsTheSettingsAndOkSavesThem) {
    TempHome home;
    ScriptedDialog messages;
    // The values are set before the dialog is built so that its fields are filled from them when
    // shown; the test then checks that 1500 and 4 appeared.
    Setting().FlashTimeout = 1500;
    Setting().FlashRetries = 4;
    QWidget main;
    Tprog_setting_form dlg(&main);
    QString shownTimeout, shownRetries;
    // The callback runs once the modal dialog is up inside Execute(); ClosesOnExit clicks OK when
    // the callback is left, also when a failed ASSERT returns early, so Execute() cannot block the
    // test.
    WhenShown([&] {
        ClosesOnExit closing([&] { ClickButton(&dlg, "ok_button"); });
        auto* timeout = Child<QLineEdit>(&dlg, "timeout_edit");
        auto* retries = Child<QLineEdit>(&dlg, "retries_edit");
        ASSERT_TRUE(timeout && retries);
        shownTimeout = timeout->text();
        shownRetries = retries->text();
        Type(timeout, "2500");
        Type(retries, "7");
    });
    // Execute() returns only after OK has been handled, so the checks below see the state after
    // saving.
    EXPECT_EQ(dlg.Execute(), QDialog::Accepted);
    EXPECT_EQ(dlg.windowTitle(), "Programmier-Einstellungen");
    EXPECT_EQ(shownTimeout, "1500");
    EXPECT_EQ(shownRetries, "4");
    EXPECT_EQ(Setting().FlashTimeout, 2500);
    EXPECT_EQ(Setting().FlashRetries, 7);
    // Reading the file back shows that OK writes the new values through to disk and not only into
    // Setting().
    const tsetting stored = Stored(home);
    EXPECT_EQ(stored.FlashTimeout, 2500);
    EXPECT_EQ(stored.FlashRetries, 7);
    EXPECT_TRUE(messages.Messages().empty());
}

// A value the transfer cannot work with is refused with a message; the
// dialog stays open on the bad field, and Cancel then leaves everything as it was.
TEST(ProgSettingDialog, NonPositiveOrBadNumbersAreRefused) {
    // Each case pairs the texts typed into both fields with the single message expected and the
    // objectName of the field that must hold the focus after the refusal.
    struct Case {
        const char* timeout;
        const char* retries;
        const char* message;
        const char* focused;
    };
    const Case cases[] = {
        {"abc", "3", "Der Timeout muss eine ganze Zahl größer als 0 sein.", "timeout_edit"},
        {"0", "3", "Der Timeout muss eine ganze Zahl größer als 0 sein.", "timeout_edit"},
        {"1000", "0", "Die Wiederholungs-Versuche müssen eine ganze Zahl größer als 0 sein.", "retries_edit"},
        {"1000", "-2", "Die Wiederholungs-Versuche müssen eine ganze Zahl größer als 0 sein.", "retries_edit"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.timeout) + " / " + c.retries);
        TempHome home;
        ScriptedDialog messages;
        std::string before;
        // The file's bytes are taken before the dialog opens, so an exact comparison after Cancel
        // shows the refused OK wrote nothing.
        ASSERT_TRUE(ReadWholeFile(Setting().IniPath(), before));
        QWidget main;
        Tprog_setting_form dlg(&main);
        bool stillOpen = false;
        QString focused;
        WhenShown([&] {
            // Cancel is what ends the dialog here, because the OK inside the callback is refused;
            // hence Execute() must return Rejected.
            ClosesOnExit closing([&] { ClickButton(&dlg, "cancel_button"); });
            auto* timeout = Child<QLineEdit>(&dlg, "timeout_edit");
            auto* retries = Child<QLineEdit>(&dlg, "retries_edit");
            ASSERT_TRUE(timeout && retries);
            Type(timeout, c.timeout);
            Type(retries, c.retries);
            // OK is clicked inside the callback so that the message caught by ScriptedDialog, the
            // visibility and the focus are all sampled while the dialog is still running.
            ClickButton(&dlg, "ok_button");
            stillOpen = dlg.isVisible();
            focused = dlg.focusWidget() ? dlg.focusWidget()->objectName() : QString();
        });
        EXPECT_EQ(dlg.Execute(), QDialog::Rejected);
        EXPECT_TRUE(stillOpen);
        EXPECT_EQ(focused, c.focused);
        ASSERT_EQ(messages.Messages().size(), 1u);
        EXPECT_EQ(messages.Messages()[0].text, c.message);
        EXPECT_EQ(messages.Messages()[0].caption, "Hinweis");
        EXPECT_EQ(Setting().FlashTimeout, 1000);
        EXPECT_EQ(Setting().FlashRetries, 3);
        std::string after;
        ASSERT_TRUE(ReadWholeFile(Setting().IniPath(), after));
        EXPECT_EQ(after, before);
    }
}

TEST(LanguageDialog, OffersFourLanguagesAndReturnsTheCodeOfTheChoice) {
    const char* codes[] = {"de", "en", "es", "pl"};
    for (int index = 0; index < 4; ++index) {
        QStringList items, labels;
        // Both start as true, so if the callback never ran, the two EXPECT_FALSE checks below
        // fail.
        bool closeButton = true, escapeClosed = true;
        WhenShown([&] {
            // Choose() creates the dialog itself, so the test finds it as the active modal widget;
            // qobject_cast gives null if some other widget is modal, which the ASSERT catches.
            auto* dlg = qobject_cast<TfrmLocalizer*>(QApplication::activeModalWidget());
            ClosesOnExit closing([&] { ClickButton(dlg, "btnOk"); });
            ASSERT_NE(dlg, nullptr);
            closeButton = dlg->windowFlags().testFlag(Qt::WindowCloseButtonHint);
            auto* combo = Child<QComboBox>(dlg, "cboLang");
            ASSERT_NE(combo, nullptr);
            for (int i = 0; i < combo->count(); ++i) items << combo->itemText(i);
            // A missing label is recorded as "(no name)" so the list comparison names the absent
            // label instead of dereferencing null.
            for (const char* name : {"lblGerman", "lblEnglish", "lblSpanish", "lblPolish"}) {
                auto* label = Child<QLabel>(dlg, name);
                labels << (label ? label->text() : QString("(no %1)").arg(name));
            }
            EXPECT_EQ(combo->currentIndex(), 0) << "preset to deutsch";
            // Escape comes before the choice is made, so the returned code only matches if the
            // dialog survived Escape and the later OK ended it.
            QTest::keyClick(dlg, Qt::Key_Escape);
            escapeClosed = !dlg->isVisible();
            combo->setCurrentIndex(index);
        });
        // Each pass selects one index and expects the code at the same position, e.g. index 2
        // gives "es".
        EXPECT_EQ(TfrmLocalizer::Choose(nullptr), codes[index]);
        EXPECT_EQ(items, (QStringList{"deutsch", "english", "español", "polski"}));
        EXPECT_EQ(labels, (QStringList{"Bitte Sprache auswählen:", "Please choose language:", "Elegir idioma, por favor:",
                                       "Proszę wybrać język:"}));
        EXPECT_FALSE(closeButton);
        EXPECT_FALSE(escapeClosed) << "only OK ends the choice";
    }
}

}  // namespace
