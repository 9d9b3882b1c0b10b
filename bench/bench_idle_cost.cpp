// CPU cost of holding a connected unit: the polling job running, then paused
// (Stop), each for a while; CPU time of this process (all threads, user plus
// system) as a share of one core. Target: under 1 % in both phases.
#include <chrono>
#include <cstdio>
#include <thread>

#include "bench_unit.h"
#include "session/u_ablauf.h"

namespace {

constexpr double TARGET_PERCENT = 1.0;

struct Tphase {
    double wall = 0;
    double cpu = 0;
    double simCpu = -1;
    uint64_t rounds = 0;
    double Percent() const { return cpu / wall * 100; }
    double SimPercent() const { return simCpu < 0 ? -1 : simCpu / wall * 100; }
};

Tphase Measure(const Tablauf& job, int simPid, int seconds) {
    Tphase p;
    const double wall0 = Now(), cpu0 = CpuSecondsSelf(), sim0 = CpuSecondsOf(simPid);
    const uint64_t rounds0 = job.Rounds();
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    p.wall = Now() - wall0;
    p.cpu = CpuSecondsSelf() - cpu0;
    const double sim1 = CpuSecondsOf(simPid);
    if (sim0 >= 0 && sim1 >= 0) p.simCpu = sim1 - sim0;
    p.rounds = job.Rounds() - rounds0;
    return p;
}

void Report(const char* name, const Tphase& p) {
    std::printf("%-22s %8.2f s %9.3f s %8.3f %% %10llu %9.1f", name, p.wall, p.cpu, p.Percent(),
                static_cast<unsigned long long>(p.rounds), p.rounds / p.wall);
    if (p.simCpu >= 0) std::printf(" %10.3f %%", p.SimPercent());
    std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
    const long seconds = OptionValue(argc, argv, "--seconds", 30);
    const long gen = OptionValue(argc, argv, "--gen", 2);
    if (seconds < 1 || (gen != 1 && gen != 2)) {
        std::fprintf(stderr, "usage: bench_idle_cost [--seconds S] [--gen 1|2]\n");
        return 2;
    }
    TbenchUnit unit({"--gen", std::to_string(gen)});
    if (!unit.Connect()) {
        std::fprintf(stderr, "no simulated unit found\n");
        return 1;
    }
    Tablauf job(unit.px, unit.plus);
    job.ProcessUpdate = [] {};
    job.Start();
    job.Continue();
    // Let the first rounds pass before the clock starts: the connect is not idle time.
    std::this_thread::sleep_for(std::chrono::seconds(1));

    std::printf("Idle cost: a connected pxsim --gen %ld, polling job running, then paused; %ld s each\n", gen, seconds);
    std::printf("CPU = getrusage(RUSAGE_SELF) user + system, all threads; %% of one core\n\n");
    std::printf("%-22s %10s %11s %10s %10s %9s %12s\n", "phase", "wall", "CPU", "CPU", "rounds", "rounds/s",
                "pxsim CPU");
    const Tphase running = Measure(job, unit.SimPid(), static_cast<int>(seconds));
    Report("polling job running", running);
    job.Stop();
    const Tphase paused = Measure(job, unit.SimPid(), static_cast<int>(seconds));
    Report("polling job paused", paused);
    job.Terminate();

    std::printf("\nconnected at the end of the run: %s\n", unit.px.IsConnected() ? "yes" : "no");
    std::printf("target: under %.0f %% of one core: running %.3f %% -> %s, paused %.3f %% -> %s\n", TARGET_PERCENT,
                running.Percent(), running.Percent() < TARGET_PERCENT ? "MET" : "MISSED", paused.Percent(),
                paused.Percent() < TARGET_PERCENT ? "MET" : "MISSED");
    return 0;
}
