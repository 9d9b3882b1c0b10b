// ptconsole-cli passwd: the new password from the environment, never from the arguments.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <sys/wait.h>

#include "test_support.h"
#include "shell/u_inifile.h"
#include "shell/u_password.h"

namespace {

int RunCli(const std::string& env, const std::string& args, std::string& err) {
    const std::string errFile = std::string(::testing::TempDir()) + "cli_passwd_err.txt";
    // setsid: no controlling terminal, so a missing password can never wait at a prompt.
    const std::string cmd = env + " setsid -w " + PT_CLI + " passwd " + args + " </dev/null >/dev/null 2>" + errFile;
    const int status = std::system(cmd.c_str());
    ReadWholeFile(errFile, err);
    std::remove(errFile.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int LevelOf(const std::string& table, const std::string& pw) {
    TpasswordTable t;
    int level = -1;
    return t.Load(table) && t.Validate(pw, level) ? level : -1;
}

TEST(CliPasswd, SetsOneLevelAndKeepsTheOthers) {
    TempHome home;
    const std::string table = home.Home() + "/passwords.dat";
    std::string err;
    ASSERT_EQ(RunCli("PTCONSOLE_NEW_PASSWORD=erster", "--level 3 --table " + table + " --create", err), 0) << err;
    ASSERT_EQ(RunCli("PTCONSOLE_NEW_PASSWORD='zweiter Satz'", "--level 1 --table " + table, err), 0) << err;
    EXPECT_EQ(LevelOf(table, "erster"), 3);
    EXPECT_EQ(LevelOf(table, "zweiter Satz"), 1);
    ASSERT_EQ(RunCli("PTCONSOLE_NEW_PASSWORD=dritter", "--level 3 --table " + table, err), 0) << err;
    EXPECT_EQ(LevelOf(table, "erster"), -1);
    EXPECT_EQ(LevelOf(table, "dritter"), 3);
    EXPECT_EQ(LevelOf(table, "zweiter Satz"), 1);
}

TEST(CliPasswd, RefusesBadUsageAndUnusablePasswords) {
    TempHome home;
    const std::string table = home.Home() + "/passwords.dat";
    std::string err, before;
    ASSERT_EQ(RunCli("PTCONSOLE_NEW_PASSWORD=gut", "--create --level 2 --table " + table, err), 0) << err;
    ASSERT_TRUE(ReadWholeFile(table, before));
    struct Case {
        const char* env;
        std::string args;
        int rc;
    };
    const Case cases[] = {
        {"PTCONSOLE_NEW_PASSWORD=x", "--table " + table, 2},
        {"PTCONSOLE_NEW_PASSWORD=x", "--level 0 --table " + table, 2},
        {"PTCONSOLE_NEW_PASSWORD=x", "--level 4 --table " + table, 2},
        {"PTCONSOLE_NEW_PASSWORD=x", "--level 2 geheim --table " + table, 2},
        {"PTCONSOLE_NEW_PASSWORD=x", "--level", 2},
        {"unset PTCONSOLE_NEW_PASSWORD;", "--level 2 --table " + table, 2},  // no terminal to ask on
        {"PTCONSOLE_NEW_PASSWORD=", "--level 2 --table " + table, 1},
        {"PTCONSOLE_NEW_PASSWORD=monteurV", "--level 2 --table " + table, 1},  // the suffix letter would cut it
        {"PTCONSOLE_NEW_PASSWORD=\"$(printf 'a\\tb')\"", "--level 2 --table " + table, 1},
        {"PTCONSOLE_NEW_PASSWORD=x", "--level 2 --table " + home.Home() + "/no/such/folder/p.dat --create", 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RunCli(c.env, c.args, err), c.rc) << c.env << " " << c.args << "\n" << err;
        std::string after;
        ASSERT_TRUE(ReadWholeFile(table, after));
        EXPECT_EQ(after, before) << c.env << " " << c.args;
    }
}

// The table named is the one changed, and only when it is a table: a file of
// which no entry can be read keeps every byte, a missing one appears only on
// request, and a table with a damaged line keeps its good entries.
TEST(CliPasswd, WritesOnlyIntoAPasswordTable) {
    TempHome home;
    std::string err, after;
    struct Case {
        const char* what;
        std::string content;  // empty: no file
    };
    std::string notes;
    for (int i = 0; notes.size() < 5000; ++i) notes += "Notiz " + std::to_string(i) + ": Ampel Nord, Taster tauschen\n";
    const Case refused[] = {
        {"a 5000-byte text file", notes},
        {"an empty file", std::string("\0", 0)},
        {"binary bytes", std::string("\x7f" "ELF\x02\x01\x01\0\0\0\xff\xfe:3:4", 17)},
        {"a table of damaged lines only", "3:200000:AAAA:BBBB\n1:5:xx:yy\n"},
    };
    for (const Case& c : refused) {
        const std::string file = home.Home() + "/refused.dat";
        ASSERT_TRUE(WriteFileAtomic(file, c.content));
        EXPECT_EQ(RunCli("PTCONSOLE_NEW_PASSWORD=neu", "--level 3 --table " + file + " --create", err), 1) << c.what;
        EXPECT_NE(err.find(file), std::string::npos) << c.what << ": the reason names the file\n" << err;
        ASSERT_TRUE(ReadWholeFile(file, after));
        EXPECT_EQ(after, c.content) << c.what;
    }

    const std::string missing = home.Home() + "/missing.dat";
    EXPECT_EQ(RunCli("PTCONSOLE_NEW_PASSWORD=neu", "--level 3 --table " + missing, err), 1);
    EXPECT_NE(err.find("--create"), std::string::npos) << err;
    EXPECT_FALSE(std::filesystem::exists(missing));

    // One good entry and one damaged line: the good one stays, the warning says what goes.
    const std::string table = home.Home() + "/table.dat";
    ASSERT_EQ(RunCli("PTCONSOLE_NEW_PASSWORD=monteur1", "--level 1 --table " + table + " --create", err), 0) << err;
    std::string text;
    ASSERT_TRUE(ReadWholeFile(table, text));
    ASSERT_TRUE(WriteFileAtomic(table, text + "2:kaputt\n"));
    ASSERT_EQ(RunCli("PTCONSOLE_NEW_PASSWORD=chef", "--level 3 --table " + table, err), 0) << err;
    EXPECT_NE(err.find("1 damaged line"), std::string::npos) << err;
    EXPECT_EQ(LevelOf(table, "monteur1"), 1);
    EXPECT_EQ(LevelOf(table, "chef"), 3);
}

}  // namespace
