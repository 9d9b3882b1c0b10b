// Access levels, role names and the rights rule of parameter controls.
#include <gtest/gtest.h>

#include "shell/u_access.h"

namespace {

struct AccessTest : ::testing::Test {
    Taccess saved = Access();
    ~AccessTest() override { Access() = saved; }
};

TEST_F(AccessTest, RoleNames) {
    const std::pair<int, const char*> cases[] = {
        {0, "verweigert"}, {1, "Monteur"}, {2, "Sachbearbeiter"}, {3, "Administrator"}, {4, "?"}, {-1, "?"}, {255, "?"},
    };
    for (const auto& [level, name] : cases) EXPECT_EQ(Taccess::RoleName(level), name) << level;
    Taccess a;
    EXPECT_EQ(a.Level, 0);
    EXPECT_EQ(a.GetRoleName(), "verweigert");
    a.Set("sachbearbeiterV", 2);
    EXPECT_EQ(a.Code, "sachbearbeiterV");
    EXPECT_EQ(a.GetRoleName(), "Sachbearbeiter");
    a.Set("x", 9);
    EXPECT_EQ(a.GetRoleName(), "?");
}

TEST_F(AccessTest, IsEditableTable) {
    // Rows: tag; columns: expected result at levels 0..3 when the control allows it.
    struct Row {
        uint32_t tag;
        bool at[4];
    };
    const Row rows[] = {
        {123456789, {false, false, false, false}},  // nobody, not even level 3
        {0, {false, false, false, true}},
        {3, {false, true, false, true}},
        {12, {false, false, true, true}},
        {15, {false, true, true, true}},
        {1, {false, false, false, true}},   // one of the two level-1 bits is not enough
        {4, {false, false, false, true}},   // one of the two level-2 bits is not enough
        {0xFFFFFFFF, {false, true, true, true}},
        {123456788, {false, false, false, true}},
    };
    for (const Row& r : rows) {
        for (int level = 0; level <= 3; ++level) {
            EXPECT_EQ(IsEditable(r.tag, true, level), r.at[level]) << "tag " << r.tag << " level " << level;
            EXPECT_FALSE(IsEditable(r.tag, false, level)) << "tag " << r.tag << " level " << level;
        }
        EXPECT_FALSE(IsEditable(r.tag, true, 4)) << r.tag;
        EXPECT_FALSE(IsEditable(r.tag, true, -1)) << r.tag;
    }
}

TEST_F(AccessTest, IsEditableFollowsTheLevelOfThisRun) {
    Access().Set("monteur", 1);
    EXPECT_TRUE(IsEditable(3, true));
    EXPECT_FALSE(IsEditable(12, true));
    Access().Set("sachbearbeiter", 2);
    EXPECT_FALSE(IsEditable(3, true));
    EXPECT_TRUE(IsEditable(12, true));
    EXPECT_FALSE(IsEditable(12, false));
    Access().Set("", 0);
    EXPECT_FALSE(IsEditable(15, true));
}

}  // namespace
