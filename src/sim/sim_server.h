#pragma once
// One simulated unit on one pseudo-terminal: registers the port, serves
// requests in a single-threaded poll loop until SIGTERM/SIGINT or the
// configured disconnect, then dumps its state and unregisters.
#include <chrono>
#include <memory>
#include <string>

#include "sim_device.h"
#include "sim_options.h"
#include "sim_output.h"
#include "sim_pty.h"
#include "sim_splitter.h"
#include "sim_state.h"

class Tserver {
public:
    Tserver(Trun_options run, Tsim_state& state);
    ~Tserver();
    // The process exit code: 0 after a clean end, 1 when the start failed.
    int Run();

private:
    using Ttime = std::chrono::steady_clock::time_point;
    bool Start();
    bool Register(std::string& error);
    void SayParameters() const;
    void Unregister();
    void Serve();
    bool ReadInput(Ttime now);
    void Take(const std::vector<Trequest>& requests, Ttime now);
    void Answer(const Trequest& r, Ttime now);
    int PollTimeout(Ttime now) const;
    void Finish();

    Trun_options run;
    Tsim_state& state;
    std::unique_ptr<Tdevice> device;
    Tpty pty;
    Tsplitter splitter;
    Toutput output;
    std::string iniPath;
    int signalFd = -1;
    bool registered = false;
    bool disconnecting = false;
    Ttime disconnectDeadline{};
    Ttime lastInput{};
    uint64_t framesThisRun = 0;
    uint64_t requestNo = 0;
    uint64_t framedAnswerNo = 0;
};
