#pragma once
// The polling job: about ten times a second it identifies the unit, reads its
// status values and lets the main window update itself. User transfers pause
// it with Stop/Continue (counted, nestable); a paused job sleeps.
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "link/u_job.h"

class Tpx710;
class Tpx710_plus;

// What the job learnt of the unit, as one consistent copy. The job publishes
// it at the end of every round and when it resumes; windows read this copy,
// never the device objects the thread is writing.
struct TjobSnapshot {
    uint64_t round = 0;
    bool portOpen = false;
    int failures = 0;
    // First generation, and the identification of both.
    bool dspConnected = false;
    bool licConnected = false;
    bool isPlus = false;
    bool bootMode = false;
    uint8_t dspVersion = 0;
    std::string versionMain, versionCo;
    std::vector<uint8_t> stateBlock;
    std::array<uint16_t, 26> levels{};
    uint8_t activeMaskA = 0, activeMaskB = 0, loweringMask = 0, shutdownMask = 0;
    std::array<uint8_t, 5> values{};
    // Second generation.
    bool dsp1Present = false, dsp1Running = false;
    bool dsp2Present = false, dsp2Running = false;
    std::array<uint8_t, 184> dsp1Status{};
    std::array<uint8_t, 22> dsp1ExtStatus{};
    std::array<std::array<uint8_t, 60>, 6> dsp1Channels{};
    std::array<uint8_t, 158> dsp2Status{};

    bool Connected() const { return dspConnected || licConnected; }
};

class Tablauf : public Tjob {
public:
    Tablauf(Tpx710& px, Tpx710_plus& plus);
    ~Tablauf();
    Tablauf(const Tablauf&) = delete;
    Tablauf& operator=(const Tablauf&) = delete;

    // Starts the thread (it stays paused until Continue).
    void Start();
    // Pauses; returns when no round runs and none will start.
    void Stop() override;
    void Continue() override;
    // Ends the thread and waits for it.
    void Terminate();

    // Hooks, set before Start. LinkKeeper and ProcessUpdate run on the UI thread.
    std::function<void()> LinkKeeper;
    std::function<void()> ProcessUpdate;
    std::function<bool()> LinkUsable;        // serial: always; Bluetooth: client connected
    std::function<void()> ResetClockReading; // on Continue
    std::function<bool()> HasClock;
    std::function<void()> RefreshClock;
    // A PLUS round's newest events (command 40) into the program's ring; the
    // round counts a failed exchange like any other. Unset: the round asks
    // nothing.
    std::function<bool()> ReadNewestEvents;

    // A round runs, including its window update.
    std::atomic<bool> Busy{false};
    std::atomic<bool> Paused{true};
    std::atomic<bool> Running{true};
    std::atomic<bool> Stopped{false};

    // The newest published copy of the unit's state.
    TjobSnapshot Snapshot() const;
    // Takes a new copy now. Only where no round runs: on the thread itself or
    // while the job is paused (Continue does it before the job resumes).
    void Publish();

    int PauseCount() const;
    int FailureCount() const { return failures.load(); }
    uint64_t Rounds() const { return rounds.load(); }

    // One identification and round, as the thread runs it (tests call it directly).
    void PollOnce();
    // The serial half of the link keeper: a port whose descriptor was lost
    // (unplugged, simulator ended) or that did not open (missing, busy) is
    // opened again at most once per ReopenGap, after the port list was read
    // again. Runs on the polling thread inside its round, so no transfer of
    // the user overlaps it. Does nothing for Bluetooth, a link other than the
    // serial object or a port the program closed.
    void KeepSerialLink();
    std::chrono::milliseconds ReopenGap{1000};

private:
    void Execute();
    // Runs a hook on the UI thread as the round's updater; an exception it
    // throws is reported there, in the frame that called it, and never
    // unwinds through the event loop.
    void RunGuarded(const std::function<void()>& hook);
    void FirstGenerationRound();
    void SecondGenerationRound();
    // Waits on the UI thread lets its events run between short sleeps.
    void WaitUntil(const std::function<bool()>& done);

    Tpx710& px;
    Tpx710_plus& plus;
    mutable std::mutex mtx;
    std::condition_variable cv;
    int pauseCount = 0;
    std::atomic<int> failures{0};
    std::atomic<uint64_t> rounds{0};
    uint8_t statusRound = 0;
    uint8_t clockRound = 0;
    std::chrono::steady_clock::time_point nextReopen{};
    int reportedOpenError = -1;
    // The thread that runs the window update the job waits for (the UI
    // thread, or the job's own where no toolkit runs); none between updates.
    std::atomic<std::thread::id> updater{};
    mutable std::mutex snapMtx;
    TjobSnapshot snapshot;
    std::thread thread;
};
