// The program as started from a shell: options that print and end, and a
// second start of the same user and session that hands over to the first.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "pt_version.h"
#include "shell/u_instance.h"
#include "test_support.h"

extern char** environ;

namespace {

struct Started {
    pid_t pid = -1;
    int out = -1, err = -1;
};

// Starts the program with the environment of this test, changed by `set`
// (an empty value removes the variable).
Started Start(const std::vector<std::string>& args, const std::vector<std::pair<std::string, std::string>>& set) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        std::string kv = *e;
        bool replaced = false;
        for (const auto& [k, v] : set) replaced = replaced || kv.rfind(k + "=", 0) == 0;
        if (!replaced) env.push_back(kv);
    }
    for (const auto& [k, v] : set)
        if (!v.empty()) env.push_back(k + "=" + v);
    int out[2], err[2];
    if (pipe(out) != 0 || pipe(err) != 0) return {};
    Started s;
    s.pid = fork();
    if (s.pid == 0) {
        dup2(out[1], 1);
        dup2(err[1], 2);
        std::vector<char*> argv{const_cast<char*>(PT_PTCONSOLE)}, envp;
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        for (auto& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        execve(PT_PTCONSOLE, argv.data(), envp.data());
        _exit(127);
    }
    close(out[1]);
    close(err[1]);
    s.out = out[0];
    s.err = err[0];
    return s;
}

// Everything the process writes to fd until it closes it, or until the
// deadline (a start that hangs must not hang the test).
std::string ReadAll(int fd, int seconds = 30) {
    std::string text;
    char buf[4096];
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        pollfd p{fd, POLLIN, 0};
        if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n <= 0) break;
        text.append(buf, static_cast<size_t>(n));
    }
    close(fd);
    return text;
}

// Ends a started program on every way out of a test.
struct Reaper {
    pid_t pid;
    ~Reaper() {
        if (pid > 0 && waitpid(pid, nullptr, WNOHANG) == 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
};

// Exit code, or -signal; -1000 when it did not end in time.
int Wait(pid_t pid, int seconds = 30) {
    int result = -1000;
    WaitFor([&] {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) != pid) return false;
        result = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
        return true;
    }, std::chrono::seconds(seconds));
    return result;
}

// Without a display: the options must be answered before the toolkit starts.
const std::vector<std::pair<std::string, std::string>> kNoDisplay = {
    {"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"QT_QPA_PLATFORM", ""}};

}  // namespace

TEST(ProgramStart, HelpAndVersionPrintAndEnd) {
    Started help = Start({"--help"}, kNoDisplay);
    Reaper r1{help.pid};
    const std::string text = ReadAll(help.out);
    ReadAll(help.err);
    EXPECT_EQ(Wait(help.pid), 0);
    for (const char* part : {"usage: ptconsole", "--help", "--version", "PTCONSOLE_PASSWORD", "SDL_AUDIODRIVER"})
        EXPECT_NE(text.find(part), std::string::npos) << part << " missing in:\n" << text;

    Started version = Start({"--version"}, kNoDisplay);
    Reaper r2{version.pid};
    EXPECT_EQ(ReadAll(version.out), std::string("ptconsole ") + PT_VERSION_STRING + "\n");
    ReadAll(version.err);
    EXPECT_EQ(Wait(version.pid), 0);
}

// The first start waits in its first dialog (language choice) with its record
// published. A second start signals it at once: the first keeps running, the
// second says on stderr that it handed over and ends with 0.
TEST(ProgramStart, SecondStartHandsOverAndSaysSo) {
    TempHome home;
    const std::vector<std::pair<std::string, std::string>> env = {
        {"QT_QPA_PLATFORM", "offscreen"}, {"SDL_AUDIODRIVER", "dummy"}, {"XDG_DATA_HOME", home.Home()},
        {"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"PTCONSOLE_PASSWORD", ""}};
    const std::string name =
        Tinstance::NameFor(std::filesystem::canonical(PT_PTCONSOLE).string(), getuid(), std::string());

    Started first = Start({}, env);
    ASSERT_GT(first.pid, 0);
    Reaper r1{first.pid};
    struct Unlink {
        std::string name;
        ~Unlink() { shm_unlink(name.c_str()); }  // the first is killed: its record stays behind
    } unlink{name};
    const bool published = WaitFor([&] {
        uint32_t record[2] = {0, 0};
        int fd = shm_open(name.c_str(), O_RDONLY, 0);
        if (fd >= 0) {
            (void)!pread(fd, record, sizeof record, 0);
            close(fd);
        }
        return record[0] == static_cast<uint32_t>(first.pid);
    });
    ASSERT_TRUE(published) << "the first start never named itself in " << name;

    Started second = Start({}, env);
    Reaper r2{second.pid};
    const std::string said = ReadAll(second.err);
    ReadAll(second.out);
    EXPECT_EQ(Wait(second.pid), 0);
    EXPECT_NE(said.find("already running"), std::string::npos) << said;
    EXPECT_NE(said.find(std::to_string(first.pid)), std::string::npos) << said;

    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    int status = 0;
    EXPECT_EQ(waitpid(first.pid, &status, WNOHANG), 0) << "the first start ended (signal " << WTERMSIG(status) << ")";
    close(first.out);
    close(first.err);
}

// The service mode (--debug) has no single-instance check: it starts beside a
// running program instead of handing over to it, and both keep running.
TEST(ProgramStart, DebugStartRunsBesideARunningOne) {
    TempHome home;
    const std::vector<std::pair<std::string, std::string>> env = {
        {"QT_QPA_PLATFORM", "offscreen"}, {"SDL_AUDIODRIVER", "dummy"}, {"XDG_DATA_HOME", home.Home()},
        {"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"PTCONSOLE_PASSWORD", ""}};
    const std::string name =
        Tinstance::NameFor(std::filesystem::canonical(PT_PTCONSOLE).string(), getuid(), std::string());

    Started first = Start({}, env);
    ASSERT_GT(first.pid, 0);
    Reaper r1{first.pid};
    struct Unlink {
        std::string name;
        ~Unlink() { shm_unlink(name.c_str()); }
    } unlink{name};
    ASSERT_TRUE(WaitFor([&] {
        uint32_t record[2] = {0, 0};
        int fd = shm_open(name.c_str(), O_RDONLY, 0);
        if (fd >= 0) {
            (void)!pread(fd, record, sizeof record, 0);
            close(fd);
        }
        return record[0] == static_cast<uint32_t>(first.pid);
    }));

    Started debug = Start({"--debug"}, env);
    ASSERT_GT(debug.pid, 0);
    Reaper r2{debug.pid};
    // Still running after a while: it waits in its own first dialog.
    EXPECT_EQ(Wait(debug.pid, 2), -1000);
    kill(debug.pid, SIGKILL);
    EXPECT_EQ(ReadAll(debug.err, 5).find("already running"), std::string::npos);
    ReadAll(debug.out, 5);
    int status = 0;
    EXPECT_EQ(waitpid(first.pid, &status, WNOHANG), 0) << "the running program ended";
    close(first.out);
    close(first.err);
}
