/*
 * Runs the simulator as a child process for one test and stops it again. The constructor builds
 * its command line, adding --com, --dump and, when known, --data-home. It forks, and reads the
 * first line the child prints on stdout as the device path. StopAndDump ends the child with
 * SIGTERM and parses the JSON it wrote to the temporary dump file. Kill ends it with SIGKILL and
 * reads nothing. The destructor stops a child that is still running and deletes the dump file.
 */
#include "sim_fixture.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include "shell/u_inifile.h"

namespace {

using namespace std::chrono;

// Generous: on a loaded machine the start of a process can take a while.
constexpr seconds START_DEADLINE{15};
// After SIGTERM, Reap waits this long for the exit before it sends SIGKILL.
constexpr seconds STOP_DEADLINE{30};

// mkstemp creates the file empty, so the name stays unique until the destructor removes it; only
// the path is kept, and the simulator writes to it.
std::string TempDumpPath() {
    const char* tmp = std::getenv("TMPDIR");
    std::string tmpl = std::string(tmp && *tmp ? tmp : "/tmp") + "/pxsim-dump-XXXXXX";
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    const int fd = mkstemp(buf.data());
    if (fd >= 0) ::close(fd);
    return buf.data();
}

[[noreturn]] void ExecChild(const std::vector<std::string>& args, int stdoutFd, pid_t parent) {
    // The simulator must not outlive a test process that dies.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // The death signal is tied to the parent at the time of prctl; if the test process already
    // died between fork and prctl, the new parent differs and the child quits instead of running
    // orphaned.
    if (getppid() != parent) _exit(127);
    // The pipe ends carry O_CLOEXEC and close on exec, but the duplicate on stdout does not, so
    // the simulator's first line reaches the parent.
    dup2(stdoutFd, STDOUT_FILENO);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(PT_PXSIM, argv.data());
    _exit(127);
}

// Reads up to the first newline; empty when the deadline passes or the pipe closes first.
std::string ReadFirstLine(int fd) {
    std::string line;
    const auto deadline = steady_clock::now() + START_DEADLINE;
    for (;;) {
        // The time left is recomputed for every byte, so the deadline bounds the whole line, not
        // each poll.
        const auto left = duration_cast<milliseconds>(deadline - steady_clock::now()).count();
        if (left <= 0) return {};
        pollfd p{fd, POLLIN, 0};
        const int n = poll(&p, 1, static_cast<int>(left));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return {};
        char c = 0;
        const ssize_t r = read(fd, &c, 1);
        if (r < 0 && errno == EINTR) continue;
        // Zero means the child closed stdout, for instance by exiting, before it wrote a newline.
        if (r <= 0) return {};
        if (c == '\n') return line;
        line += c;
    }
}

// Waits for the child's end; SIGKILL when it does not end by the deadline.
void Reap(int pid) {
    // A pidfd lets poll wait for the exit with a timeout; when it cannot be opened, the code goes
    // straight to waitpid, which blocks with no deadline.
    const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    if (pidfd >= 0) {
        pollfd p{pidfd, POLLIN, 0};
        int n;
        do n = poll(&p, 1, static_cast<int>(duration_cast<milliseconds>(STOP_DEADLINE).count()));
        while (n < 0 && errno == EINTR);
        // Zero is a timeout: the child outlived STOP_DEADLINE.
        if (n == 0) kill(pid, SIGKILL);
        ::close(pidfd);
    }
    int status = 0;
    // Reaps the child whether it ended by itself or by SIGKILL, so no zombie is left.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

}  // namespace

SimProcess::SimProcess(std::vector<std::string> args, int c, std::string dataHome) : com(c) {
    if (dataHome.empty())
        if (const char* x = std::getenv("XDG_DATA_HOME")) dataHome = x;
    dumpPath = TempDumpPath();
    std::vector<std::string> all{PT_PXSIM};
    all.insert(all.end(), args.begin(), args.end());
    all.insert(all.end(), {"--com", std::to_string(com), "--dump", dumpPath});
    if (!dataHome.empty()) all.insert(all.end(), {"--data-home", dataHome});

    int fds[2];
    // On failure pid stays -1 and device stays empty, so Started() is false and StopAndDump
    // returns empty JSON.
    if (pipe2(fds, O_CLOEXEC) != 0) return;
    const pid_t parent = getpid();
    pid = fork();
    if (pid == 0) ExecChild(all, fds[1], parent);
    ::close(fds[1]);
    if (pid < 0) {
        ::close(fds[0]);
        return;
    }
    device = ReadFirstLine(fds[0]);
    // The simulator writes nothing more to stdout; closing our end is safe.
    ::close(fds[0]);
}

SimProcess::~SimProcess() {
    if (pid > 0) StopAndDump();
    if (!dumpPath.empty()) std::remove(dumpPath.c_str());
}

nlohmann::json SimProcess::StopAndDump() {
    // Nothing runs: the child never started or was already stopped or killed.
    if (pid <= 0) return {};
    kill(pid, SIGTERM);
    Reap(pid);
    pid = -1;
    std::string text;
    // An empty or missing file means the simulator ended without dumping.
    if (!ReadWholeFile(dumpPath, text) || text.empty()) return {};
    // Parsing without exceptions: bad text comes back discarded and is turned into null JSON.
    nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
    return j.is_discarded() ? nlohmann::json() : j;
}

void SimProcess::Kill() {
    if (pid <= 0) return;
    kill(pid, SIGKILL);
    Reap(pid);
    // A killed child leaves no dump to read; the destructor still removes the file.
    pid = -1;
}
