#pragma once
// Starts pxsim on a pseudo-terminal for one test, registered as a COM port in
// the test's data home, and stops it again.
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

class SimProcess {
public:
    // args: pxsim options beyond --com, --data-home and --dump, which the
    // fixture adds. dataHome: the XDG data home (default: $XDG_DATA_HOME).
    SimProcess(std::vector<std::string> args, int com, std::string dataHome = {});
    ~SimProcess();
    SimProcess(const SimProcess&) = delete;
    SimProcess& operator=(const SimProcess&) = delete;

    // True once the simulator printed its device path.
    bool Started() const { return !device.empty(); }
    const std::string& Device() const { return device; }
    int Com() const { return com; }
    int Pid() const { return pid; }
    // SIGTERM, wait for the exit, return the state it dumped (empty on failure).
    nlohmann::json StopAndDump();
    // SIGKILL: the unit disappears without a word (cable pulled).
    void Kill();

private:
    int pid = -1;
    int com = 0;
    std::string device;
    std::string dumpPath;
};
