// Saving a file: the previous content stays until the new one is complete,
// and savers of the same file never spoil each other's copy.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "shell/u_inifile.h"
#include "test_support.h"

namespace fs = std::filesystem;

TEST(WriteFileAtomic, ConcurrentSaversLeaveOneWholeFileAndNoTemporaries) {
    TempHome home;
    const std::string dir = home.Home() + "/save";
    ASSERT_TRUE(MakeFolders(dir));
    const std::string path = dir + "/walkbeacon.ini";
    const std::string a(64 * 1024, 'a'), b(48 * 1024, 'b');
    std::vector<int> failures(2, 0);
    auto saver = [&](int who, const std::string& data) {
        for (int i = 0; i < 200; ++i)
            if (!WriteFileAtomic(path, data)) ++failures[who];
    };
    std::thread t1(saver, 0, a), t2(saver, 1, b);
    t1.join();
    t2.join();
    EXPECT_EQ(failures[0], 0);
    EXPECT_EQ(failures[1], 0);
    std::string text;
    ASSERT_TRUE(ReadWholeFile(path, text));
    EXPECT_TRUE(text == a || text == b) << "a torn file of " << text.size() << " bytes";
    for (const auto& e : fs::directory_iterator(dir))
        EXPECT_EQ(e.path().filename(), "walkbeacon.ini") << "left behind: " << e.path();
}

TEST(WriteFileAtomic, FailedSaveKeepsThePreviousFile) {
    TempHome home;
    const std::string dir = home.Home() + "/data";
    const std::string path = dir + "/para.px";
    ASSERT_TRUE(MakeFolders(dir));
    ASSERT_TRUE(WriteFileAtomic(path, "old"));
    // Saves that cannot complete, even as root: the target is a folder, or
    // the folder of the target does not exist.
    const std::string blocked = dir + "/blocked";
    ASSERT_TRUE(MakeFolders(blocked));
    EXPECT_FALSE(WriteFileAtomic(blocked, "new")) << "a folder is never replaced by a file";
    EXPECT_TRUE(fs::is_directory(blocked));
    EXPECT_FALSE(WriteFileAtomic(dir + "/missing/para.px", "new"));
    std::string text;
    ASSERT_TRUE(ReadWholeFile(path, text));
    EXPECT_EQ(text, "old");
    for (const auto& e : fs::directory_iterator(dir))
        EXPECT_TRUE(e.path().filename() == "para.px" || e.path().filename() == "blocked") << e.path();
}

namespace {

// Names in dir, so a test can see what a save left behind.
std::vector<std::string> Names(const std::string& dir) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

struct Step {
    TwriteStep step;
    const char* name;
};
// A test that stops at a failed assertion while its fault is installed.
void StopsWithAFaultInstalled() {
    TwriteFault fault(TwriteStep::Rename);
    ASSERT_TRUE(false) << "stopped on purpose";
}

constexpr Step kSteps[] = {{TwriteStep::Create, "create"},
                           {TwriteStep::Write, "write"},
                           {TwriteStep::Sync, "fsync"},
                           {TwriteStep::Rename, "rename"}};

}  // namespace

TEST(WriteFileAtomic, AFailureAtAnyStepKeepsThePreviousFileAndLeavesNoTemporary) {
    TempHome home;
    const std::string dir = home.Home() + "/save";
    ASSERT_TRUE(MakeFolders(dir));
    const std::string path = dir + "/walkbeacon.ini";
    const std::string before = "[Allgemein]\r\nCOM=3\r\n\r\n";
    const std::string after(100000, 'x');  // larger than one write, so a short write leaves a real partial copy
    for (const Step& s : kSteps) {
        SCOPED_TRACE(std::string("failing at ") + s.name);
        ASSERT_TRUE(WriteFileAtomic(path, before, 0600));
        {
            TwriteFault fault(s.step);
            errno = 0;
            EXPECT_FALSE(WriteFileAtomic(path, after, 0644));
            EXPECT_NE(errno, 0) << "the caller can say why";
            EXPECT_EQ(fault.Failures(), 1);
        }
        std::string text;
        ASSERT_TRUE(ReadWholeFile(path, text));
        EXPECT_EQ(text, before);
        EXPECT_EQ(fs::status(path).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write)
            << "the previous file keeps its permissions too";
        EXPECT_EQ(Names(dir), std::vector<std::string>{"walkbeacon.ini"});
    }
    // A first save that fails leaves no file at all, not an empty or partial one.
    for (const Step& s : kSteps) {
        SCOPED_TRACE(std::string("first save failing at ") + s.name);
        TwriteFault fault(s.step);
        EXPECT_FALSE(WriteFileAtomic(dir + "/new.px", after));
        EXPECT_EQ(Names(dir), std::vector<std::string>{"walkbeacon.ini"});
    }
}

TEST(WriteFileAtomic, AFaultEndsWithItsScopeAndNestedFaultsRestoreTheOuterOne) {
    TempHome home;
    const std::string path = home.Home() + "/registry.ini";
    {
        TwriteFault outer(TwriteStep::Rename);
        {
            TwriteFault inner(TwriteStep::Create);
            EXPECT_FALSE(WriteFileAtomic(path, "a"));
            EXPECT_EQ(inner.Failures(), 1);
        }
        EXPECT_FALSE(WriteFileAtomic(path, "b"));
        EXPECT_EQ(outer.Failures(), 1) << "the inner fault's failures are not the outer one's";
        EXPECT_FALSE(fs::exists(path));
    }
    EXPECT_TRUE(WriteFileAtomic(path, "c"));
    std::string text;
    ASSERT_TRUE(ReadWholeFile(path, text));
    EXPECT_EQ(text, "c");
    EXPECT_FATAL_FAILURE(StopsWithAFaultInstalled(), "stopped on purpose");
    EXPECT_TRUE(WriteFileAtomic(path, "d")) << "a test that stopped early left its fault installed";
}
