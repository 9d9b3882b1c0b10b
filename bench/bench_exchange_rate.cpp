// Binary request/answer exchanges per second: the program's protocol object
// against pxsim, beside a minimal raw request/echo loop over a pseudo-terminal
// measured in the same run. Target: at least half of the raw rate.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <string>
#include <vector>

#include "bench_unit.h"
#include "link/u_frame.h"
#include "shell/u_inifile.h"

namespace {

constexpr double TARGET_RATIO = 0.5;
// Same size as the PLUS's identification answer: header, command, length, 32 bytes, check.
constexpr size_t RAW_PAYLOAD = 32;

struct Techo {
    pid_t pid = -1;
    int line = -1;  // the slave, raw
};

// The far end of the raw loop: sends every complete binary frame straight back.
[[noreturn]] void EchoLoop(int master) {
    std::vector<uint8_t> pending;
    uint8_t chunk[4096];
    for (;;) {
        pollfd p{master, POLLIN, 0};
        if (::poll(&p, 1, -1) < 0 && errno != EINTR) _exit(1);
        const ssize_t r = ::read(master, chunk, sizeof chunk);
        if (r < 0 && (errno == EAGAIN || errno == EINTR)) continue;
        if (r <= 0) _exit(0);  // the line was closed
        pending.insert(pending.end(), chunk, chunk + r);
        while (pending.size() >= 3 && pending.size() >= pending[2] + 4u) {
            const size_t n = pending[2] + 4u;
            if (!WriteAll(master, pending.data(), n)) _exit(1);
            pending.erase(pending.begin(), pending.begin() + static_cast<long>(n));
        }
    }
}

Techo StartEcho() {
    Techo e;
    const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    char name[128];
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0 || ptsname_r(master, name, sizeof name) != 0)
        return e;
    e.line = OpenRawLine(name);
    const pid_t parent = getpid();
    e.pid = fork();
    if (e.pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent) _exit(1);
        ::close(e.line);
        EchoLoop(master);
    }
    ::close(master);
    return e;
}

void StopEcho(Techo& e) {
    if (e.line >= 0) ::close(e.line);
    if (e.pid > 0) {
        kill(e.pid, SIGTERM);
        waitpid(e.pid, nullptr, 0);
    }
    e = {};
}

struct Tround {
    double rate = 0;      // exchanges per second
    double cpuSelf = 0;   // CPU seconds of this process
};

// Times count exchanges and the CPU time this process spent on them.
template <class F>
Tround Timed(int count, F exchange) {
    const double start = Now(), cpu = CpuSecondsSelf();
    for (int i = 0; i < count; ++i) exchange();
    return {count / (Now() - start), CpuSecondsSelf() - cpu};
}

// The raw loop: write a frame, poll for its echo, read it.
Tround RawRound(int line, int count, int& failures) {
    const std::vector<uint8_t> payload(RAW_PAYLOAD, 0x5A);
    const std::vector<uint8_t> request = frame::EncodeBinary(1, payload.data(), payload.size());
    std::vector<uint8_t> answer(request.size());
    return Timed(count, [&] {
        if (!WriteAll(line, request.data(), request.size()) || !ReadExactly(line, answer.data(), answer.size(), 1000) ||
            answer != request)
            ++failures;
    });
}

// The protocol object: identification requests.
Tround ProtoRound(Tproto& proto, int count, int expectedLength, int& failures) {
    return Timed(count, [&] {
        proto.ClearPayload();
        proto.cmd = 1;
        proto.RxTimeout = 300ms;
        if (!proto.Transceive(MODE_BINARY, HEADER_PC_DSP) || proto.rec_count != expectedLength) ++failures;
    });
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

std::string LoadAverage() {
    std::string text;
    ReadWholeFile("/proc/loadavg", text);
    return text.substr(0, text.find(' ', text.find(' ', text.find(' ') + 1) + 1));
}

}  // namespace

int main(int argc, char** argv) {
    const int count = static_cast<int>(OptionValue(argc, argv, "--count", 1000));
    const int runs = static_cast<int>(OptionValue(argc, argv, "--runs", 10));
    const long gen = OptionValue(argc, argv, "--gen", 2);
    const int cpu = static_cast<int>(OptionValue(argc, argv, "--cpu", 0));
    if (count < 1 || runs < 1 || (gen != 1 && gen != 2)) {
        std::fprintf(stderr, "usage: bench_exchange_rate [--count N] [--runs N] [--gen 1|2] [--cpu N|-1]\n");
        return 2;
    }
    // Before pxsim and the echo child start, so they share the core: a wake-up
    // across cores costs tens of microseconds in a virtual machine and would
    // decide the figures by where the scheduler happens to place the processes.
    if (!PinToCpu(cpu)) {
        std::fprintf(stderr, "cannot bind to core %d\n", cpu);
        return 2;
    }
    TbenchUnit unit({"--gen", std::to_string(gen)});
    if (!unit.Connect()) {
        std::fprintf(stderr, "no simulated unit found\n");
        return 1;
    }
    Techo echo = StartEcho();
    if (echo.pid <= 0 || echo.line < 0) {
        std::fprintf(stderr, "cannot start the raw echo loop\n");
        return 1;
    }
    Tproto& proto = unit.px.proto;
    const int expected = proto.rec_count;  // the identification answer of the connect
    int rawFailures = 0, protoFailures = 0;
    // Warm-up: page faults, first wake-ups, the simulator's first allocations.
    RawRound(echo.line, 200, rawFailures);
    ProtoRound(proto, 200, expected, protoFailures);
    rawFailures = protoFailures = 0;

    std::printf("Binary exchanges per second over a pseudo-terminal: %d runs of %d exchanges each, alternating\n", runs,
                count);
    std::printf("  Tproto + pxsim --gen %ld: Transceive(MODE_BINARY, HEADER_PC_DSP), cmd 1, request 4 bytes, answer %d bytes\n",
                gen, expected + 4);
    std::printf("  raw loop: write one %zu-byte frame, poll, read its echo from a child process on the pty master\n",
                RAW_PAYLOAD + 4);
    std::printf("  load average before: %s (%ld cores); ", LoadAverage().c_str(), sysconf(_SC_NPROCESSORS_ONLN));
    if (cpu >= 0) std::printf("all three processes bound to core %d\n\n", cpu);
    else std::printf("placement left to the scheduler\n\n");
    std::printf("%-8s %14s %14s %8s %16s %16s\n", "run", "raw [1/s]", "Tproto [1/s]", "ratio", "raw CPU [us]",
                "Tproto CPU [us]");
    std::vector<double> raw, ours, ratios;
    double rawCpu = 0, ourCpu = 0;
    const double echoCpu0 = CpuSecondsOf(echo.pid), simCpu0 = CpuSecondsOf(unit.SimPid());
    for (int r = 0; r < runs; ++r) {
        const Tround a = RawRound(echo.line, count, rawFailures);
        const Tround b = ProtoRound(proto, count, expected, protoFailures);
        raw.push_back(a.rate);
        ours.push_back(b.rate);
        ratios.push_back(b.rate / a.rate);
        rawCpu += a.cpuSelf;
        ourCpu += b.cpuSelf;
        std::printf("%-8d %14.0f %14.0f %8.3f %16.1f %16.1f\n", r + 1, a.rate, b.rate, ratios.back(),
                    a.cpuSelf * 1e6 / count, b.cpuSelf * 1e6 / count);
    }
    const double total = static_cast<double>(runs) * count;
    const double echoCpu = CpuSecondsOf(echo.pid) - echoCpu0, simCpu = CpuSecondsOf(unit.SimPid()) - simCpu0;
    StopEcho(echo);
    const double ratio = Median(ratios);
    std::printf("%-8s %14.0f %14.0f %8.3f %16.1f %16.1f\n", "median", Median(raw), Median(ours), ratio,
                rawCpu * 1e6 / total, ourCpu * 1e6 / total);
    std::printf("%-8s %14.0f %14.0f %8.3f\n", "best", *std::max_element(raw.begin(), raw.end()),
                *std::max_element(ours.begin(), ours.end()),
                *std::max_element(ours.begin(), ours.end()) / *std::max_element(raw.begin(), raw.end()));
    std::printf("\nCPU per exchange of the far end (10 ms ticks, all runs): echo child %.1f us, pxsim %.1f us\n",
                echoCpu * 1e6 / total, simCpu * 1e6 / total);
    std::printf("failed exchanges: raw %d, Tproto %d\n", rawFailures, protoFailures);
    const bool met = ratio >= TARGET_RATIO && protoFailures == 0 && rawFailures == 0;
    std::printf("target: Tproto >= %.0f %% of the raw rate (median of the runs' ratios): %.1f %% -> %s\n",
                TARGET_RATIO * 100, ratio * 100, met ? "MET" : "MISSED");
    std::fflush(stdout);
    return 0;
}
