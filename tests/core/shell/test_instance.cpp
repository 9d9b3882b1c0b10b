#include <atomic>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "shell/u_instance.h"

namespace {

// A program path no other test run uses, so parallel runs never meet.
std::string UniquePath(const char* tag) {
    static std::atomic<int> n{0};
    return "/opt/test-" + std::to_string(getpid()) + "-" + std::to_string(n++) + "/" + tag + "/bin/ptconsole";
}

uint32_t Me() { return static_cast<uint32_t>(getpid()); }

TEST(InstanceTest, NameIsThePathWithoutSlashes) {
    EXPECT_EQ(Tinstance::NameFor("/usr/local/bin/ptconsole"), "/usrlocalbinptconsole");
    EXPECT_EQ(Tinstance::NameFor("/"), "/ptconsole");

    // Very long paths stay within the name limit and still tell programs apart.
    std::string deep(400, 'd');
    std::string a = Tinstance::NameFor("/" + deep + "/a/ptconsole");
    std::string b = Tinstance::NameFor("/" + deep + "/b/ptconsole");
    EXPECT_LE(a.size(), 251u);
    EXPECT_NE(a, b);
    EXPECT_EQ(a.find('/', 1), std::string::npos);
    Tinstance longOne("/" + deep + "/a/ptconsole");
    uint32_t other = 0;
    EXPECT_TRUE(longOne.Acquire(Me(), other));
}

TEST(InstanceTest, SecondStartOfTheSameProgramGetsTheFirstHandle) {
    std::string path = UniquePath("same");
    Tinstance first(path), second(path);
    uint32_t other = 0;
    ASSERT_TRUE(first.Acquire(Me(), other));
    EXPECT_FALSE(second.Acquire(Me(), other));
    EXPECT_EQ(other, Me());

    first.Release();
    uint32_t none = 12345;
    EXPECT_TRUE(second.Acquire(Me(), none));
    EXPECT_EQ(none, 12345u);  // untouched when this start wins
    Tinstance third(path);
    EXPECT_FALSE(third.Acquire(Me(), other));
}

TEST(InstanceTest, ProgramsInDifferentFoldersBothRun) {
    Tinstance a(UniquePath("a")), b(UniquePath("b"));
    uint32_t other = 0;
    EXPECT_TRUE(a.Acquire(Me(), other));
    EXPECT_TRUE(b.Acquire(Me(), other));
}

TEST(InstanceTest, EndingTheObjectGivesThePlaceBack) {
    std::string path = UniquePath("scope");
    uint32_t other = 0;
    {
        Tinstance first(path);
        ASSERT_TRUE(first.Acquire(Me(), other));
    }
    Tinstance next(path);
    EXPECT_TRUE(next.Acquire(Me(), other));
}

TEST(InstanceTest, RecordOfACrashedProcessIsTakenOver) {
    std::string path = UniquePath("crash");
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The child takes the place and dies without giving it back.
        Tinstance crashed(path);
        uint32_t other = 0;
        bool ok = crashed.Acquire(static_cast<uint32_t>(getpid()), other);
        _exit(ok ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);

    Tinstance next(path);
    uint32_t other = 0;
    EXPECT_TRUE(next.Acquire(Me(), other));
    // The record now names this process, so a further start is refused.
    Tinstance later(path);
    EXPECT_FALSE(later.Acquire(Me(), other));
    EXPECT_EQ(other, Me());
}

TEST(InstanceTest, LiveOtherProcessKeepsItsPlace) {
    std::string path = UniquePath("live");
    int toChild[2], toParent[2];
    ASSERT_EQ(pipe(toChild), 0);
    ASSERT_EQ(pipe(toParent), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        Tinstance running(path);
        uint32_t other = 0;
        char r = running.Acquire(static_cast<uint32_t>(getpid()), other) ? 'y' : 'n';
        (void)!write(toParent[1], &r, 1);
        char c;
        (void)!read(toChild[0], &c, 1);  // until the parent has looked
        running.Release();
        _exit(0);
    }
    char r = 0;
    ASSERT_EQ(read(toParent[0], &r, 1), 1);
    ASSERT_EQ(r, 'y');
    Tinstance mine(path);
    uint32_t other = 0;
    EXPECT_FALSE(mine.Acquire(Me(), other));
    EXPECT_EQ(other, static_cast<uint32_t>(child));
    ASSERT_EQ(write(toChild[1], "x", 1), 1);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(mine.Acquire(Me(), other));  // ended normally: the place is free
    for (int fd : {toChild[0], toChild[1], toParent[0], toParent[1]}) close(fd);
}

}  // namespace
