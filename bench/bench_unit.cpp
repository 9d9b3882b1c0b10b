/*
 * Helpers shared by the benchmarks. TbenchUnit brings up the dialogue port, the logger and a pxsim
 * process registered under BENCH_COM in a temporary home, and Connect then attaches the device
 * objects to it. The free functions measure CPU time from getrusage or /proc, parse options, pin
 * the process to a core, and do raw non-blocking pseudo-terminal I/O. WriteAll and ReadExactly
 * expect a descriptor from OpenRawLine and wait with poll.
 */
#include "bench_unit.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <sched.h>
#include <sstream>
#include <sys/resource.h>
#include <termios.h>
#include <unistd.h>

#include "shell/u_dialog.h"
#include "shell/u_logger.h"
#include "link/u_ports.h"
#include "shell/u_setting.h"

TbenchUnit::TbenchUnit(std::vector<std::string> simArgs) {
    // The silent dialogue port takes the thread that first asks for it as its UI thread.
    Dialog();
    Logger().Init(Setting().DataFolder, "ptConsole.log", 10, 10, 10000);
    sim = std::make_unique<SimProcess>(std::move(simArgs), BENCH_COM, home.Home());
}

// Teardown runs in reverse order: the port is closed before the simulator goes away, and the
// logger is closed last.
TbenchUnit::~TbenchUnit() {
    px.Disconnect();
    sim.reset();
    Logger().Close();
}

// The new simulator is built before the assignment destroys the old one, so both exist for a
// moment.
bool TbenchUnit::RestartSim(std::vector<std::string> simArgs) {
    sim = std::make_unique<SimProcess>(std::move(simArgs), BENCH_COM, home.Home());
    return SimStarted();
}

bool TbenchUnit::Connect() {
    if (!SimStarted()) return false;
    // The port list is read on first use: read it again now that the simulator is registered.
    SetPorts(nullptr);
    return px.Connect(BENCH_COM, 0, false);
}

double CpuSecondsSelf() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    auto s = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
    return s(u.ru_utime) + s(u.ru_stime);
}

// Reads /proc/<pid>/stat, whose times are in clock ticks. For example, utime 150 and stime 50 at
// 100 ticks per second give 2.0 s. An unreadable file yields empty text with no ')' and so returns
// -1.
double CpuSecondsOf(int pid) {
    if (pid <= 0) return -1;
    std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    // The command name may hold blanks: the fields count from the last ')'.
    const size_t close = text.rfind(')');
    if (close == std::string::npos) return -1;
    // The +2 skips the ')' and the blank after it.
    std::istringstream rest(text.substr(close + 2));
    std::string field;
    double utime = -1, stime = -1;
    // Field 3 (state) is the first after ')'; utime and stime are fields 14 and 15.
    for (int i = 3; i <= 15 && rest >> field; ++i) {
        if (i == 14) utime = std::atof(field.c_str());
        if (i == 15) stime = std::atof(field.c_str());
    }
    if (utime < 0 || stime < 0) return -1;
    return (utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

double Now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The first matching argument wins. A bare name as the last argument has no value and is skipped.
// "--name=" with nothing after it, or trailing characters after the digits, exits with 2.
long OptionValue(int argc, char** argv, const std::string& name, long fallback) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        std::string value;
        if (a == name && i + 1 < argc) value = argv[i + 1];
        else if (a.rfind(name + "=", 0) == 0) value = a.substr(name.size() + 1);
        else continue;
        char* end = nullptr;
        const long v = std::strtol(value.c_str(), &end, 10);
        if (value.empty() || *end != '\0') {
            std::fprintf(stderr, "%s: not a number: %s\n", name.c_str(), value.c_str());
            std::exit(2);
        }
        return v;
    }
    return fallback;
}

bool PinToCpu(int cpu) {
    if (cpu < 0) return true;
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(cpu, &set);
    // The mask holds only cpu. A pid of 0 applies it to the caller, and processes started
    // afterwards inherit it.
    return sched_setaffinity(0, sizeof set, &set) == 0;
}

int OpenRawLine(const std::string& path) {
    // O_NOCTTY keeps the line from becoming the controlling terminal. O_NONBLOCK is why WriteAll
    // and ReadExactly wait with poll.
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    termios tio{};
    tcgetattr(fd, &tio);
    // Raw mode turns off echo, line editing and character translation, so the bytes of a frame
    // pass through unchanged. The tcgetattr result is not checked.
    cfmakeraw(&tio);
    if (tcsetattr(fd, TCSANOW, &tio) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool WriteAll(int fd, const uint8_t* data, size_t n) {
    while (n > 0) {
        const ssize_t w = ::write(fd, data, n);
        if (w > 0) {
            data += w;
            n -= static_cast<size_t>(w);
            continue;
        }
        if (w < 0 && errno == EINTR) continue;
        if (w < 0 && errno != EAGAIN) return false;
        // Reached on EAGAIN or on a zero-byte write. The poll waits up to 1 s for room, and a
        // timeout is not an error: the loop simply tries again.
        pollfd p{fd, POLLOUT, 0};
        ::poll(&p, 1, 1000);
    }
    return true;
}

// limitMs applies to each wait, not to the whole read: a silence longer than limitMs between two
// pieces fails, while a slow steady trickle succeeds.
bool ReadExactly(int fd, uint8_t* data, size_t n, int limitMs) {
    size_t got = 0;
    while (got < n) {
        // Wait first: the answer is not there yet right after the request.
        pollfd p{fd, POLLIN, 0};
        const int k = ::poll(&p, 1, limitMs);
        if (k < 0 && errno == EINTR) continue;
        if (k <= 0) return false;
        const ssize_t r = ::read(fd, data + got, n - got);
        if (r > 0) got += static_cast<size_t>(r);
        else if (r == 0 || (errno != EAGAIN && errno != EINTR)) return false;
    }
    return true;
}
