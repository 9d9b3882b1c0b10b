// Time-stamped names of exported files never reuse a name already in the folder.
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <fstream>

#include "scoped_env.h"
#include "test_support.h"
#include "shell/u_export_name.h"

namespace {

namespace fs = std::filesystem;

// 2026-03-07 09:05:04 UTC.
std::chrono::system_clock::time_point When() {
    return std::chrono::system_clock::from_time_t(1772874304);
}

// SetUp runs after the tz member has set TZ to UTC, so its tzset call makes the local-time
// conversion inside ExportStamp use UTC.
class ExportName : public ::testing::Test {
protected:
    void SetUp() override { tzset(); }
    void TearDown() override { tzset(); }
    // Creates, or overwrites, a one-byte file of that name in the home folder.
    void Touch(const std::string& name) { std::ofstream(fs::path(home.Home()) / name) << "x"; }
    ScopedEnv tz{"TZ", "UTC"};
    TempHome home;
};

TEST_F(ExportName, StampIsSortableLocalTime) {
    EXPECT_EQ(ExportStamp(When()), "20260307_090504");
    // "CET-1" is a POSIX TZ string for one hour east of UTC with no daylight rule, so 09:05:04
    // becomes 10:05:04. The tzset call below is needed for the change to take effect.
    ScopedEnv berlin("TZ", "CET-1");
    tzset();
    EXPECT_EQ(ExportStamp(When()), "20260307_100504") << "the stamp is the local time of the PC";
}

TEST_F(ExportName, PrefixAvoidsEveryEarlierExport) {
    struct Case {
        std::vector<std::string> present;
        std::string prefix;
    };
    // The expected prefix is the plain stamp when no entry starts with stamp plus "_". Otherwise
    // it is stamp-N for the smallest N of 2 or more that no entry uses with "_" behind it.
    const Case cases[] = {
        {{}, "20260307_090504"},
        // Other seconds, and names that only look alike, do not count.
        {{"20260307_090503_parameter_0.png", "20260307_090504.png", "20260307_0905040_x.png"}, "20260307_090504"},
        {{"20260307_090504_parameter_0.png"}, "20260307_090504-2"},
        {{"20260307_090504_sysinfo.png", "20260307_090504-2_parameter_1.png"}, "20260307_090504-3"},
        // A gap is used again only when nothing carries it.
        {{"20260307_090504_a.png", "20260307_090504-3_a.png"}, "20260307_090504-2"},
        // A folder of that name counts as well.
        {{"20260307_090504_dir"}, "20260307_090504-2"},
    };
    for (const Case& c : cases) {
        // The folder is emptied between cases so only that case's names are present.
        for (const auto& entry : fs::directory_iterator(home.Home())) fs::remove_all(entry.path());
        for (const std::string& name : c.present) {
            if (name.ends_with("_dir")) fs::create_directory(fs::path(home.Home()) / name);
            else Touch(name);
        }
        const std::string prefix = ExportPrefix(home.Home(), When());
        EXPECT_EQ(prefix, c.prefix) << ::testing::PrintToString(c.present);
        // Checks the invariant directly: no entry in the folder begins with the returned prefix
        // followed by "_".
        for (const auto& entry : fs::directory_iterator(home.Home()))
            EXPECT_FALSE(entry.path().filename().string().starts_with(prefix + "_")) << entry.path();
    }
}

TEST_F(ExportName, MissingFolderGivesThePlainStamp) {
    // A folder that does not exist holds no names, so the plain stamp is returned.
    EXPECT_EQ(ExportPrefix(home.Home() + "/nicht-da", When()), "20260307_090504");
}

}  // namespace
