#pragma once
// What the benchmarks share: a simulated unit registered in a temporary data
// home with the program's device objects connected to it, the CPU time of a
// process, and the few command-line options.
#include <memory>
#include <string>
#include <vector>

#include "sim_fixture.h"
#include "test_support.h"
#include "params/u_px710.h"
#include "plus/u_px710_plus.h"

// COM number the simulator registers under in the temporary data home.
constexpr int BENCH_COM = 7;

class TbenchUnit {
public:
    // simArgs: pxsim options beyond --com, --data-home and --dump.
    explicit TbenchUnit(std::vector<std::string> simArgs);
    ~TbenchUnit();
    TbenchUnit(const TbenchUnit&) = delete;
    TbenchUnit& operator=(const TbenchUnit&) = delete;

    // Opens the port and identifies the unit, as the program does on start.
    bool Connect();
    void Disconnect() { px.Disconnect(); }
    bool SimStarted() const { return sim && sim->Started(); }
    const std::string& Device() const { return sim->Device(); }
    // The unit disappears without a word (cable pulled).
    void KillSim() { sim->Kill(); }
    // A new simulator under the same COM number, on a new pseudo-terminal.
    bool RestartSim(std::vector<std::string> simArgs);
    int SimPid() const { return sim ? sim->Pid() : -1; }

private:
    // Declared first: the device objects read the settings when they are built.
    TempHome home;
    std::unique_ptr<SimProcess> sim;

public:
    Tpx710 px;
    Tpx710_plus plus{px.proto};
};

// User plus system CPU seconds of this process (all threads).
double CpuSecondsSelf();
// User plus system CPU seconds of another process, -1 when unknown.
double CpuSecondsOf(int pid);
// Seconds on the steady clock since some fixed point.
double Now();

// "--name V" or "--name=V"; fallback when absent. Exits with 2 on a value that is no number.
long OptionValue(int argc, char** argv, const std::string& name, long fallback);
// Binds this process, and every process it starts afterwards, to one core
// (cpu < 0: leaves the placement to the scheduler). False when the core is not usable.
bool PinToCpu(int cpu);
// Opens a pseudo-terminal slave raw and non-blocking; -1 on failure.
int OpenRawLine(const std::string& path);
// Writes all bytes to a non-blocking descriptor; false on an error.
bool WriteAll(int fd, const uint8_t* data, size_t n);
// Reads exactly n bytes, waiting with poll; false on an error or after limitMs of silence.
bool ReadExactly(int fd, uint8_t* data, size_t n, int limitMs);
