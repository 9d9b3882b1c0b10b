// The password dialog: wrong passwords keep it open with an empty field, a
// right one logs in and remembers the password only when asked to.
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <filesystem>

#include "dialog_helpers.h"
#include "qt_dialog.h"
#include "test_support.h"
#include "shell/u_access.h"
#include "u_login_form.h"
#include "shell/u_registry.h"
#include "shell/u_setting.h"

namespace {
// Records each message with its flags stored as 0 and always answers IDOK, so a wrong-password
// notice never blocks the offscreen run.
class Recording : public TqtDialog {
public:
    int MessageBox(const std::string& text, const std::string& caption, int) override {
        messages.push_back({text, caption, 0});
        return IDOK;
    }
    // Messages in the order they were raised; the tests count and read them after Execute has
    // returned.
    std::vector<RecordedMessage> messages;
};

// The delivered password table, copied so that nothing writes into the source tree.
struct LoginForm : ::testing::Test {
    TempHome home;
    Recording port;
    // Relies on home being declared above it, because members are initialised in declaration
    // order.
    std::string dataDir = home.Home() + "/program-data/";
    LoginForm() {
        std::filesystem::create_directories(dataDir);
        // std::filesystem::copy_file throws when the target already exists, so this only works
        // because each test gets a fresh TempHome.
        std::filesystem::copy_file(PT_FIXTURES_DIR "/../../data/passwords.dat", dataDir + "passwords.dat");
        setenv("PTCONSOLE_DATA_DIR", dataDir.c_str(), 1);
        // Cleared so that a password left in the environment cannot log in without the dialog and
        // change what a test sees.
        unsetenv("PTCONSOLE_PASSWORD");
    }
    // PTCONSOLE_PASSWORD needs no reset here, since the constructor clears it and the tests that
    // set it also unset it.
    ~LoginForm() override { unsetenv("PTCONSOLE_DATA_DIR"); }

    // Types into the running dialog, then presses OK (and Cancel if it is still open).
    bool Run(Tlogin_form& form, const QStringList& attempts, bool save) {
        // The zero-delay timer runs the script only once Execute's modal loop is running; clicks
        // made before that would reach a dialog that is not yet shown.
        QTimer::singleShot(0, &form, [&form, attempts, save] {
            // Runs when the lambda's scope ends, including the early return of a failed
            // ASSERT_TRUE or an empty attempt list, so Execute below always returns instead of
            // waiting.
            ClosesOnExit closing([&form] { ClickButton(&form, "CancelBtn"); });
            auto* field = form.findChild<QLineEdit*>("edtPwd");
            auto* remember = form.findChild<QCheckBox*>("chkSavePw");
            ASSERT_TRUE(field && remember);
            // Set before any attempt, so the attempt that is accepted already sees the user's
            // choice.
            remember->setChecked(save);
            for (const QString& a : attempts) {
                field->setText(a);
                ClickButton(&form, "OKBtn");
                // A right password closes the dialog, so the loop stops there; a wrong one leaves
                // it visible for the next attempt.
                if (!form.isVisible()) return;
            }
        });
        // True after a login, false after Cancel, as CancelEndsWithoutLogin expects.
        return form.Execute();
    }
};
}  // namespace

TEST_F(LoginForm, WrongPasswordKeepsDialogWithEmptyField) {
    Tlogin_form form;
    bool emptiedAfterWrong = false;
    QTimer::singleShot(0, &form, [&] {
        auto* field = form.findChild<QLineEdit*>("edtPwd");
        // The closing action logs in with a right password through the Return key, which is why
        // Execute is expected to return true after the wrong attempt.
        ClosesOnExit closing([&] {
            if (!field) return;
            field->setText("sachbearbeiter");
            QTest::keyClick(field, Qt::Key_Return);
        });
        ASSERT_NE(field, nullptr);
        field->setText("falsch");
        ClickButton(&form, "OKBtn");
        // Read right after the wrong attempt and before the closing action logs in, so it shows
        // the state the user sees at that moment.
        emptiedAfterWrong = form.isVisible() && field->text().isEmpty();
    });
    EXPECT_TRUE(form.Execute());
    EXPECT_TRUE(emptiedAfterWrong);
    // Exactly one message: the wrong attempt raises it, and the right one adds none.
    ASSERT_EQ(port.messages.size(), 1u);
    EXPECT_EQ(port.messages[0].text, "Passwort nicht korrekt!");
    EXPECT_EQ(port.messages[0].caption, "Hinweis");
    // In these tests "sachbearbeiter" gives level 2, "administratorV" level 3 and "monteur" level
    // 1.
    EXPECT_EQ(Access().Level, 2);
    EXPECT_FALSE(form.VoltageEditing());
}

TEST_F(LoginForm, SuffixLetterAndRememberedPassword) {
    {
        Tlogin_form form;
        // The trailing V is the letter this test pairs with voltage editing and level 3.
        EXPECT_TRUE(Run(form, {"administratorV"}, true));
        EXPECT_TRUE(form.VoltageEditing());
        EXPECT_EQ(Access().Level, 3);
    }
    // Read only after the first form's scope has ended, so whatever the form stores on leaving is
    // already in the registry.
    Tregistry reg(home.DataFolder());
    const auto stored = reg.Read("pwd");
    ASSERT_TRUE(stored.has_value());
    EXPECT_FALSE(stored->empty());
    // The stored value must not contain the password as plain text.
    EXPECT_EQ(stored->find("administrator"), std::string::npos) << "never readable as text";
    {
        // The next start offers the remembered password.
        Tlogin_form form;
        QString offered;
        QTimer::singleShot(0, &form, [&] {
            // OK is clicked only after the checkbox has been unticked, so this login runs with
            // "remember" off and the offered password.
            ClosesOnExit closing([&] { ClickButton(&form, "OKBtn"); });
            auto* field = form.findChild<QLineEdit*>("edtPwd");
            auto* remember = form.findChild<QCheckBox*>("chkSavePw");
            ASSERT_TRUE(field && remember);
            offered = field->text();
            remember->setChecked(false);
        });
        EXPECT_TRUE(form.Execute());
        EXPECT_EQ(offered, "administratorV");
    }
    // value_or("x") tells a missing key from an empty one: the key has to exist and be empty.
    EXPECT_EQ(reg.Read("pwd").value_or("x"), "") << "unchecking forgets the password at the next login";
    EXPECT_EQ(reg.Read("checked").value_or("x"), "0");
}

// With no attempts, the closing action clicks Cancel at once.
TEST_F(LoginForm, CancelEndsWithoutLogin) {
    Tlogin_form form;
    EXPECT_FALSE(Run(form, {}, false));
}

// PTCONSOLE_PASSWORD logs in without the dialog, but what the user chose to
// remember stays as it was, even with "Passwort speichern" on.
TEST_F(LoginForm, EnvironmentPasswordIsNeverStored) {
    {
        Tlogin_form form;
        // A stored login with "remember" on, which sets up the state the environment password must
        // leave alone.
        ASSERT_TRUE(Run(form, {"sachbearbeiter"}, true));
    }
    Tregistry reg(home.DataFolder());
    const std::string remembered = reg.Read("pwd").value_or("");
    ASSERT_FALSE(remembered.empty());
    ASSERT_EQ(reg.Read("checked").value_or(""), "1");

    setenv("PTCONSOLE_PASSWORD", "administratorV", 1);
    {
        Tlogin_form form;
        // Stays false if the timer finds the form hidden, which is how the test sees that no
        // dialog appeared.
        bool dialogShown = false;
        QTimer::singleShot(0, &form, [&] {
            ClosesOnExit closing([&] { ClickButton(&form, "CancelBtn"); });
            dialogShown = form.isVisible();
        });
        // True without any typing: the environment password alone logged in.
        EXPECT_TRUE(form.Execute());
        EXPECT_FALSE(dialogShown);
        EXPECT_TRUE(form.VoltageEditing());
        EXPECT_EQ(Access().Level, 3);
    }
    // Checked after the form is destroyed, so nothing written on leaving escapes the comparison.
    EXPECT_EQ(reg.Read("pwd").value_or(""), remembered) << "the environment password was stored";
    EXPECT_EQ(reg.Read("checked").value_or(""), "1");

    // A refused environment password: the message, then the dialog with the remembered password.
    setenv("PTCONSOLE_PASSWORD", "falsch", 1);
    {
        Tlogin_form form;
        QString offered;
        QTimer::singleShot(0, &form, [&] {
            ClosesOnExit closing([&] { ClickButton(&form, "CancelBtn"); });
            auto* field = form.findChild<QLineEdit*>("edtPwd");
            ASSERT_NE(field, nullptr);
            offered = field->text();
        });
        // Cancel after a refused environment password ends without a login.
        EXPECT_FALSE(form.Execute());
        // The remembered password, not the refused environment one, fills the field.
        EXPECT_EQ(offered, "sachbearbeiter");
    }
    // Only one message in the whole test, because the earlier logins raised none.
    ASSERT_EQ(port.messages.size(), 1u);
    EXPECT_EQ(port.messages[0].text, "Passwort nicht korrekt!");
    EXPECT_EQ(reg.Read("pwd").value_or(""), remembered);
    unsetenv("PTCONSOLE_PASSWORD");
}

TEST_F(LoginForm, EnvironmentPasswordCreatesNoStore) {
    // A login with no earlier stored password, to see whether an environment login creates any
    // entry.
    setenv("PTCONSOLE_PASSWORD", "monteur", 1);
    Tlogin_form form;
    EXPECT_TRUE(form.Execute());
    unsetenv("PTCONSOLE_PASSWORD");
    EXPECT_EQ(Access().Level, 1);
    Tregistry reg(home.DataFolder());
    EXPECT_EQ(reg.Read("pwd").value_or(""), "");
    // Not even the "checked" key is written.
    EXPECT_FALSE(reg.Read("checked").has_value());
}
