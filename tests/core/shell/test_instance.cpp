#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <system_error>
#include <unistd.h>

#include "scoped_env.h"
#include "shell/u_instance.h"

namespace {

// A program path no other test run uses, so parallel runs never meet.
std::string UniquePath(const char* tag) {
    static std::atomic<int> n{0};
    return "/opt/test-" + std::to_string(getpid()) + "-" + std::to_string(n++) + "/" + tag + "/bin/ptconsole";
}

uint32_t Me() { return static_cast<uint32_t>(getpid()); }

TEST(InstanceTest, NameIsThePathWithoutSlashesPerUserAndSession) {
    EXPECT_EQ(Tinstance::NameFor("/usr/local/bin/ptconsole", 1000, ""), "/usrlocalbinptconsole-u1000");
    EXPECT_EQ(Tinstance::NameFor("/usr/local/bin/ptconsole", 1000, ":0"), "/usrlocalbinptconsole-u1000-:0");
    EXPECT_NE(Tinstance::NameFor("/usr/bin/ptconsole", 1000, ":0"), Tinstance::NameFor("/usr/bin/ptconsole", 1001, ":0"))
        << "two users of one computer";
    EXPECT_NE(Tinstance::NameFor("/usr/bin/ptconsole", 1000, ":0"), Tinstance::NameFor("/usr/bin/ptconsole", 1000, ":1"))
        << "two graphical sessions of one user";
    EXPECT_EQ(Tinstance::NameFor("/", 0, ""), "/ptconsole-u0");
    EXPECT_EQ(Tinstance::NameFor("/p", 0, "wayland-/run/x").find('/', 1), std::string::npos);

    // Very long paths stay within the name limit and still tell programs apart.
    std::string deep(400, 'd');
    std::string a = Tinstance::NameFor("/" + deep + "/a/ptconsole", 1000, "localhost:10");
    std::string b = Tinstance::NameFor("/" + deep + "/b/ptconsole", 1000, "localhost:10");
    EXPECT_LE(a.size(), 251u);
    EXPECT_NE(a, b);
    EXPECT_EQ(a.find('/', 1), std::string::npos);
    EXPECT_EQ(a.substr(a.size() - 19), "-u1000-localhost:10") << "user and session survive the shortening";
    Tinstance longOne("/" + deep + "/a/ptconsole");
    uint32_t other = 0;
    EXPECT_TRUE(longOne.Acquire(Me(), other));
}

TEST(InstanceTest, SessionComesFromTheDisplay) {
    struct Case { const char* wayland; const char* display; const char* key; };
    const Case cases[] = {
        {"", ":0", ":0"},
        {"", ":0.1", ":0"},            // another screen of the same session
        {"", "localhost:10.0", "localhost:10"},
        {"wayland-0", ":0", "wayland-wayland-0"},
        {"", "", ""},                   // no graphical session: per user only
    };
    for (const auto& c : cases) {
        ScopedEnv w("WAYLAND_DISPLAY", c.wayland), d("DISPLAY", c.display);
        EXPECT_EQ(Tinstance::SessionKey(), c.key) << c.wayland << " " << c.display;
    }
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

// Another user of the same computer starts the same program while this one
// runs: it gets a place of its own instead of failing on our 0600 block.
TEST(InstanceTest, AnotherUserStartsBesideTheRunningOne) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to act as a second user";
    std::string path = UniquePath("users");
    Tinstance mine(path);
    uint32_t other = 0;
    ASSERT_TRUE(mine.Acquire(Me(), other));
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (setgid(65534) != 0 || setuid(65534) != 0) _exit(3);
        try {
            Tinstance theirs(path);
            uint32_t o = 0;
            _exit(theirs.Acquire(static_cast<uint32_t>(getpid()), o) ? 0 : 1);
        } catch (const std::system_error&) {
            _exit(2);
        }
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: refused, 2: could not open the block, 3: setuid failed";
}

// A block of our name that others may write could name any of our processes:
// it is refused, nothing in it is trusted or signalled.
TEST(InstanceTest, BlockOpenToOthersIsRefused) {
    std::string path = UniquePath("open");
    Tinstance probe(path);
    int fd = shm_open(probe.Name().c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(fchmod(fd, 0666), 0);
    ASSERT_EQ(ftruncate(fd, 8), 0);
    const uint32_t record[2] = {Me(), 1};
    ASSERT_EQ(pwrite(fd, record, sizeof record, 0), 8);
    close(fd);
    uint32_t other = 0;
    EXPECT_THROW(probe.Acquire(Me(), other), std::system_error);
    EXPECT_EQ(other, 0u);
    shm_unlink(probe.Name().c_str());
}

// After a crash the pid of the record can belong to an unrelated program:
// that is no instance, so the place is taken and nothing is signalled.
TEST(InstanceTest, PidReusedByAnotherProgramIsNoInstance) {
    std::string path = UniquePath("reused");
    pid_t sleeper = fork();
    ASSERT_GE(sleeper, 0);
    if (sleeper == 0) {
        execlp("sleep", "sleep", "30", static_cast<char*>(nullptr));
        _exit(127);
    }
    usleep(100 * 1000);  // until the child runs the other program
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        Tinstance crashed(path);
        uint32_t other = 0;
        _exit(crashed.Acquire(static_cast<uint32_t>(sleeper), other) ? 0 : 1);  // dies holding the place
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_EQ(WEXITSTATUS(status), 0);
    Tinstance next(path);
    uint32_t other = 0;
    EXPECT_TRUE(next.Acquire(Me(), other));
    kill(sleeper, SIGKILL);
    waitpid(sleeper, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the unrelated program got no signal from us";
}

// A second start signals the first at once. The first must already catch the
// signal when its record becomes visible, and learns of it through WakeFd.
TEST(InstanceTest, WakeRightAfterTheRecordAppearsReachesTheInstance) {
    std::string path = UniquePath("wake");
    int toParent[2];
    ASSERT_EQ(pipe(toParent), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        Tinstance running(path);
        uint32_t other = 0;
        if (!running.Acquire(static_cast<uint32_t>(getpid()), other)) _exit(1);
        pollfd p{Tinstance::WakeFd(), POLLIN, 0};
        int r;
        while ((r = poll(&p, 1, 10000)) < 0 && errno == EINTR) {
        }  // the signal itself interrupts the wait
        if (r != 1 || !Tinstance::DrainWake()) _exit(2);
        (void)!write(toParent[1], "w", 1);
        running.Release();
        _exit(0);
    }
    close(toParent[1]);
    // The moment the record names the child, signal it, as a second start does.
    const std::string name = Tinstance(path).Name();
    bool woken = false;
    for (int i = 0; i < 200000 && !woken; ++i) {
        int fd = shm_open(name.c_str(), O_RDONLY, 0);
        uint32_t record[2] = {0, 0};
        if (fd >= 0) {
            (void)!pread(fd, record, sizeof record, 0);
            close(fd);
        }
        if (record[0] == static_cast<uint32_t>(child)) woken = Tinstance::WakeOther(record[0]);
        else sched_yield();
    }
    ASSERT_TRUE(woken);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_FALSE(WIFSIGNALED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    char c = 0;
    EXPECT_EQ(read(toParent[0], &c, 1), 1);
    close(toParent[0]);
    EXPECT_FALSE(Tinstance::WakeOther(static_cast<uint32_t>(child))) << "a process that is gone cannot be woken";
}

}  // namespace
