// CPU cost of the polling job in every state: a connected unit with the job
// running, then paused (Stop); the unit gone (simulator killed: the port hung
// up and is retried once a second); the unit back on a new pseudo-terminal
// under the same COM number, found again by the job. CPU time of this process
// (all threads, user plus system) as a share of one core. Target: under 1 %
// in every phase.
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
    job.Continue();

    unit.KillSim();
    const double gone0 = Now();
    while (unit.px.IsConnected() && Now() - gone0 < 30) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const double offlineAfter = Now() - gone0;
    const Tphase gone = Measure(job, -1, static_cast<int>(seconds));
    Report("unit gone, offline", gone);

    const bool restarted = unit.RestartSim({"--gen", std::to_string(gen)});
    const double back0 = Now();
    while (restarted && !unit.px.IsConnected() && Now() - back0 < 30)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const double onlineAfter = Now() - back0;
    const bool backOnline = unit.px.IsConnected();
    const Tphase back = Measure(job, unit.SimPid(), static_cast<int>(seconds));
    Report("unit back, online", back);
    job.Terminate();

    std::printf("\noffline %.2f s after the unit went away; online again %.2f s after it came back on %s: %s\n",
                offlineAfter, onlineAfter, restarted ? unit.Device().c_str() : "(no simulator)",
                backOnline ? "yes" : "NO");
    const Tphase* phases[] = {&running, &paused, &gone, &back};
    bool met = backOnline;
    for (const Tphase* p : phases) met = met && p->Percent() < TARGET_PERCENT;
    std::printf("target: under %.0f %% of one core in every phase: running %.3f %%, paused %.3f %%, gone %.3f %%, "
                "back %.3f %% -> %s\n",
                TARGET_PERCENT, running.Percent(), paused.Percent(), gone.Percent(), back.Percent(),
                met ? "MET" : "MISSED");
    return 0;
}
