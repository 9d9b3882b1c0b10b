// The login flow without its window: suffix letter, wrong password, the
// remembered password and the registry values it writes.
#include <filesystem>
#include <gtest/gtest.h>

#include "pt_version.h"
#include "scoped_env.h"
#include "test_support.h"
#include "shell/u_access.h"
#include "shell/u_inifile.h"
#include "shell/u_login.h"
#include "shell/u_password.h"
#include "shell/u_registry.h"
#include "shell/u_setting.h"

namespace fs = std::filesystem;

namespace {

// Copies the delivered passwords.dat into a temporary program-data folder named by
// PTCONSOLE_DATA_DIR and starts each test with an empty Access. The destructor restores the saved
// Access.
struct LoginTest : ::testing::Test {
    TempHome home;
    ScriptedDialog dialog;
    // A copy of the delivered program data, so nothing is written into the source tree.
    std::string programData = home.Home() + "/program-data/";
    ScopedEnv dataDir{"PTCONSOLE_DATA_DIR", programData};
    Taccess saved = Access();

    LoginTest() {
        fs::create_directories(programData);
        fs::copy_file(PT_SOURCE_DATA_DIR "/passwords.dat", programData + "passwords.dat");
        Access() = Taccess();
    }
    ~LoginTest() override { Access() = saved; }

    // Builds a new Tregistry on the data folder for each call, so every read reflects what the
    // login has written so far.
    Tregistry Registry() const { return Tregistry(home.DataFolder()); }
    std::string Value(const std::string& name) const { return Registry().Read(name).value_or("<none>"); }
};

TEST_F(LoginTest, SuffixLetterGivesTheSameLevelAndVoltageEditing) {
    struct Case {
        const char* typed;
        int level;  // 0: refused
        bool voltage;
    };
    // The voltage suffix must be exactly one uppercase V at the very end. A lowercase v, a doubled
    // V, a bare V and a leading V are all refused. The stored Code keeps the typed text, suffix
    // included.
    const Case cases[] = {
        {"monteur", 1, false},        {"monteurV", 1, true},
        {"sachbearbeiter", 2, false}, {"sachbearbeiterV", 2, true},
        {"administrator", 3, false},  {"administratorV", 3, true},
        {"monteurv", 0, false},       {"monteurVV", 0, false},
        {"V", 0, false},              {"", 0, false},
        {"Vmonteur", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        Access() = Taccess();
        Tlogin_logic login;
        login.VoltageEditing = true;  // a failed check must not leave an old state
        EXPECT_EQ(login.Check(c.typed, false), c.level != 0);
        EXPECT_EQ(login.VoltageEditing, c.voltage);
        EXPECT_EQ(Access().Level, c.level);
        EXPECT_EQ(Access().Code, c.level ? c.typed : "");
    }
}

TEST_F(LoginTest, SuffixLetterComesFromTheSettings) {
    tsetting& s = Setting();
    // Only the in-memory setting changes. After that, "S" grants voltage editing and "V" is no
    // longer accepted.
    s.VoltageSuffix = "S";
    Tlogin_logic login;
    EXPECT_TRUE(login.Check("monteurS", false));
    EXPECT_TRUE(login.VoltageEditing);
    EXPECT_FALSE(login.Check("monteurV", false));

    // Saved and read back; a garbled value falls back to "V".
    ASSERT_TRUE(s.Save());
    std::string text;
    ASSERT_TRUE(ReadWholeFile(s.IniPath(), text));
    EXPECT_NE(text.find("VoltageSuffix=S\r\n"), std::string::npos);
    // A lowercase letter, two letters, an empty value, a digit and a non-ASCII letter each load
    // back as "V". VoltageSuffixLetter also yields 'V' when the bad value is set directly in code.
    for (const char* garbled : {"s", "SV", "", "1", "Ä"}) {
        Tinifile ini;
        ASSERT_TRUE(ini.Load(s.IniPath()));
        ini.WriteString("Allgemein", "VoltageSuffix", garbled);
        ASSERT_TRUE(ini.Save(s.IniPath()));
        s.Load();
        EXPECT_EQ(s.VoltageSuffix, "V") << garbled;
        s.VoltageSuffix = garbled;  // set in code, not through the file
        EXPECT_EQ(s.VoltageSuffixLetter(), 'V') << garbled;
        EXPECT_TRUE(login.Check("monteurV", false)) << garbled;
        EXPECT_TRUE(login.VoltageEditing);
    }
}

TEST_F(LoginTest, WrongPasswordIsToldAndChangesNothing) {
    Tlogin_logic login;
    ASSERT_FALSE(Registry().KeyExists());
    // The capitalised, shortened and empty variants are all refused. The true second argument asks
    // for the password to be remembered, which must not happen on failure.
    for (const char* wrong : {"falsch", "Administrator", "administrato", ""}) {
        EXPECT_FALSE(login.Check(wrong, true)) << wrong;
    }
    const auto msgs = dialog.Messages();
    // Each failed check shows one message.
    ASSERT_EQ(msgs.size(), 4u);
    for (const auto& m : msgs) {
        EXPECT_EQ(m.text, "Passwort nicht korrekt!");
        EXPECT_EQ(m.caption, "Hinweis");
        EXPECT_EQ(m.flags, MB_OK | MB_ICONINFORMATION);
    }
    EXPECT_EQ(Access().Level, 0);
    EXPECT_EQ(Access().Code, "");
    EXPECT_FALSE(Registry().KeyExists()) << "nothing is remembered after a failed login";
}

TEST_F(LoginTest, RememberedPasswordIsEncryptedAndComesBack) {
    Tlogin_logic login;
    // The true second argument asks for the password to be remembered. On success the login
    // creates the key, stores the password in a form that does not contain the plain text, and
    // sets checked to "1".
    ASSERT_TRUE(login.Check("administratorV", true));
    EXPECT_TRUE(dialog.Messages().empty());
    ASSERT_TRUE(Registry().KeyExists()) << "the login creates the key";
    const std::string pwd = Value("pwd");
    EXPECT_FALSE(pwd.empty());
    EXPECT_NE(pwd, "<none>");
    EXPECT_EQ(pwd.find("administrator"), std::string::npos);
    EXPECT_EQ(Value("checked"), "1");

    Tlogin_logic next;
    // Prefilled with "x" so the test proves LoadRemembered overwrites it.
    std::string remembered = "x";
    bool checked = false;
    next.LoadRemembered(remembered, checked);
    EXPECT_EQ(remembered, "administratorV");
    EXPECT_TRUE(checked);
}

TEST_F(LoginTest, UncheckingEmptiesTheStoredPasswordAtTheNextLogin) {
    Tlogin_logic login;
    ASSERT_TRUE(login.Check("sachbearbeiter", true));
    ASSERT_NE(Value("pwd"), "");
    // A later login without remembering empties the stored password and stores checked as "0".
    ASSERT_TRUE(login.Check("monteur", false));
    EXPECT_EQ(Value("pwd"), "");
    EXPECT_EQ(Value("checked"), "0");
    std::string remembered = "x";
    bool checked = true;
    login.LoadRemembered(remembered, checked);
    EXPECT_EQ(remembered, "");
    EXPECT_FALSE(checked);
}

TEST_F(LoginTest, NothingRememberedWithoutKeyOrWithADamagedValue) {
    Tlogin_logic login;
    std::string remembered = "x";
    bool checked = true;
    // With no key, the outputs are cleared and the key is not created.
    login.LoadRemembered(remembered, checked);
    EXPECT_EQ(remembered, "");
    EXPECT_FALSE(checked);
    EXPECT_FALSE(Registry().KeyExists()) << "reading never creates the key";

    ASSERT_TRUE(login.Check("monteur", true));
    std::string pwd = Value("pwd");
    // Changes one character in the middle of the stored value, to 'A' or to 'B', whichever differs
    // from the original, so decryption fails. The password then comes back empty, while checked
    // still reads true from its own value.
    pwd[pwd.size() / 2] = pwd[pwd.size() / 2] == 'A' ? 'B' : 'A';
    ASSERT_TRUE(Registry().Write("pwd", pwd));
    LogCapture log;
    login.LoadRemembered(remembered, checked);
    EXPECT_EQ(remembered, "");
    EXPECT_TRUE(checked);
    EXPECT_TRUE(log.Contains("Tlogin_form.ReadPwFromRegistry(): the stored password cannot be decrypted, ignored"));
}

TEST_F(LoginTest, TableThatGrantsLevelZeroOrNothingRefuses) {
    TpasswordTable t;
    ASSERT_TRUE(t.SetPassword(1, "gast", TpasswordTable::MIN_ITERATIONS));
    std::string text = t.Text();
    // Replaces the level digit of the first "1:" line with 0 and keeps the hash, so the password
    // matches but grants level 0, which is refused.
    text.replace(text.find("\n1:") + 1, 1, "0");  // the same hash, now for level 0
    ASSERT_TRUE(WriteFileAtomic(programData + "passwords.dat", text));
    Tlogin_logic login;
    EXPECT_FALSE(login.Check("gast", false));

    // Without the table file, the load failure is logged and the login is refused.
    fs::remove(programData + "passwords.dat");
    LogCapture log;
    EXPECT_FALSE(login.Check("administrator", false));
    EXPECT_TRUE(log.Contains("TpasswordTable.Load(): cannot read " + programData + "passwords.dat"));
    // Two messages, one for each failed check in this test.
    EXPECT_EQ(dialog.Messages().size(), 2u);
    EXPECT_EQ(Access().Level, 0);
}

TEST_F(LoginTest, RegistryFailureIsReportedAndTheLoginStillSucceeds) {
    // A data folder below a plain file: nothing can be created there.
    const std::string blocker = home.Home() + "/blocker";
    ASSERT_TRUE(WriteFileAtomic(blocker, "x"));
    // ScopedSetting swaps in a setting whose data folder lies below a plain file. Both registry
    // writes then fail and are reported on stderr, but the login still grants level 1.
    ScopedSetting blocked(new tsetting(blocker + "/data/"));
    Tlogin_logic login;
    testing::internal::CaptureStderr();
    const bool ok = login.Check("monteur", true);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(ok);
    EXPECT_EQ(Access().Level, 1);
    EXPECT_NE(err.find("!!!!!!!!!! EXCEPTION in Tlogin_form.SavePwToRegistry(): "), std::string::npos) << err;
    EXPECT_NE(err.find("!!!!!!!!!! EXCEPTION in Tlogin_form.SaveCheckboxStateRegistry(): "), std::string::npos) << err;
}

}  // namespace
