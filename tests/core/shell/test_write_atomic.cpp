// Saving a file: the previous content stays until the new one is complete,
// and savers of the same file never spoil each other's copy.
#include <gtest/gtest.h>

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
