#include "session/u_ablauf.h"

#include <chrono>
#include <cstring>
#include <exception>

#include "shell/u_clock.h"
#include "shell/u_dialog.h"
#include "shell/u_logger.h"
#include "shell/u_misc.h"
#include "params/u_px710.h"
#include "plus/u_px710_plus.h"
#include "link/u_rs232.h"

using namespace std::chrono_literals;

namespace {
constexpr auto ROUND_PAUSE = 100ms;
constexpr auto IDENTIFY_GAP = 50ms;
constexpr auto UI_WAIT_SLICE = 10ms;
}  // namespace

Tablauf::Tablauf(Tpx710& p, Tpx710_plus& pl) : px(p), plus(pl) {}

Tablauf::~Tablauf() {
    if (thread.joinable()) {
        Running = false;
        cv.notify_all();
        thread.join();
    }
}

void Tablauf::Start() {
    if (!thread.joinable()) thread = std::thread([this] { Execute(); });
}

int Tablauf::PauseCount() const {
    std::lock_guard<std::mutex> l(mtx);
    return pauseCount;
}

void Tablauf::WaitUntil(const std::function<bool()>& done) {
    std::unique_lock<std::mutex> l(mtx);
    if (!Dialog().IsUiThread()) {
        cv.wait(l, done);
        return;
    }
    // The thread may be waiting for the UI thread (link keeper): let it run.
    while (!done()) {
        l.unlock();
        Dialog().ProcessEvents();
        l.lock();
        cv.wait_for(l, UI_WAIT_SLICE, done);
    }
}

void Tablauf::Stop() {
    bool first = false;
    {
        std::lock_guard<std::mutex> l(mtx);
        first = (pauseCount++ == 0);
        if (first) Paused = true;
    }
    cv.notify_all();
    if (!first) return;
    Log("Tablauf.Stop");
    // Called from the window update the thread waits for: the round cannot go
    // on before the update returns, and waiting here would never end.
    if (updater.load() == std::this_thread::get_id()) return;
    WaitUntil([this] { return !Busy.load(); });
}

void Tablauf::Continue() {
    {
        std::lock_guard<std::mutex> l(mtx);
        if (pauseCount > 0) --pauseCount;
        if (pauseCount > 0) return;
    }
    if (ResetClockReading) ResetClockReading();
    // Whatever the paused time changed in the device objects is seen at once.
    Publish();
    {
        std::lock_guard<std::mutex> l(mtx);
        Paused = false;
    }
    cv.notify_all();
    Log("Tablauf.Continue");
}

void Tablauf::Terminate() {
    {
        std::lock_guard<std::mutex> l(mtx);
        Running = false;
    }
    cv.notify_all();
    if (!thread.joinable()) {
        Stopped = true;
        return;
    }
    WaitUntil([this] { return Stopped.load(); });
    thread.join();
}

void Tablauf::Execute() {
    auto nextIdentify = Clock().SteadyNow();
    while (Running) {
        {
            std::unique_lock<std::mutex> l(mtx);
            cv.wait(l, [this] { return !Paused || !Running; });
            if (!Running) break;
            Busy = true;
            // The pause between rounds; a Stop or Terminate ends it early.
            if (cv.wait_for(l, ROUND_PAUSE, [this] { return Paused || !Running; })) {
                Busy = false;
                l.unlock();
                cv.notify_all();
                continue;
            }
        }
        // The link keeper may ask the user about a module it found; a
        // conversation started while the question is open must not wait for
        // this round, just as in the window update below.
        if (LinkKeeper) {
            RunGuarded(LinkKeeper);
        }
        KeepSerialLink();
        const bool usable = !LinkUsable || LinkUsable();
        if (usable && Clock().SteadyNow() >= nextIdentify) {
            PollOnce();
            nextIdentify = Clock().SteadyNow() + IDENTIFY_GAP;
        }
        ++rounds;
        Publish();
        // The window update belongs to the round: a Stop returns only after it,
        // so no update runs inside a transfer that processes events.
        if (ProcessUpdate) {
            RunGuarded(ProcessUpdate);
        }
        {
            std::lock_guard<std::mutex> l(mtx);
            Busy = false;
        }
        cv.notify_all();
    }
    {
        std::lock_guard<std::mutex> l(mtx);
        Stopped = true;
    }
    cv.notify_all();
}

void Tablauf::RunGuarded(const std::function<void()>& hook) {
    // The call crosses to the UI thread through the toolkit's event queue; an
    // exception must be caught on that side, before it reaches the queue.
    auto guarded = [this, &hook] {
        // A conversation that this hook starts (or that starts while it
        // waits for the user) runs at once instead of waiting for the round.
        updater = std::this_thread::get_id();
        struct Tdone {
            std::atomic<std::thread::id>& id;
            ~Tdone() { id = std::thread::id(); }
        } done{updater};
        try {
            hook();
        } catch (const std::exception& e) {
            ReportException("Tablauf.Execute", e.what());
        } catch (...) {
            ReportException("Tablauf.Execute", "unknown exception");
        }
    };
    try {
        Dialog().RunOnUiThread(guarded);
    } catch (const std::exception& e) {
        // The crossing itself failed; the thread goes on with its next round.
        ReportException("Tablauf.Execute", e.what());
    }
}

TjobSnapshot Tablauf::Snapshot() const {
    std::lock_guard<std::mutex> l(snapMtx);
    return snapshot;
}

void Tablauf::Publish() {
    TjobSnapshot s;
    s.round = rounds.load();
    s.failures = failures.load();
    const Tlink* link = px.proto.ActiveLink();
    s.portOpen = px.proto.Connected && link && !link->Gone();
    const Tdsp& d = px.dsp;
    s.dspConnected = d.connected;
    s.licConnected = px.lic.connected;
    s.isPlus = d.IsPlus;
    s.bootMode = d.BootMode;
    s.dspVersion = d.Version;
    s.versionMain = px.proto.m_sVersionMain;
    s.versionCo = px.proto.m_sVersionCo;
    s.stateBlock = d.StateBlock;
    s.levels = d.LevelTable;
    s.activeMaskA = d.ActiveMaskA;
    s.activeMaskB = d.ActiveMaskB;
    s.loweringMask = d.LoweringMask;
    s.shutdownMask = d.ShutdownMask;
    s.values = d.Values;
    s.dsp1Present = plus.dsp1.Present;
    s.dsp1Running = plus.dsp1.AppRunning;
    s.dsp2Present = plus.dsp2.Present;
    s.dsp2Running = plus.dsp2.AppRunning;
    s.dsp1Status = plus.dsp1.StatusBlock;
    s.dsp1ExtStatus = plus.dsp1.ExtStatusBlock;
    s.dsp1Channels = plus.dsp1.ChannelBlocks;
    s.dsp2Status = plus.dsp2.StatusBlock;
    std::lock_guard<std::mutex> l(snapMtx);
    snapshot = std::move(s);
}

void Tablauf::KeepSerialLink() {
    if (px.proto.UseBluetooth || px.proto.ActiveLink() != &Rs232()) return;
    Trs232& line = Rs232();
    // A port the program closed on purpose (Disconnect) stays closed.
    if (!line.IsOpen || line.Usable()) return;
    const auto now = Clock().SteadyNow();
    if (now < nextReopen) return;
    nextReopen = now + ReopenGap;
    const bool lost = PortLost(line.Port);
    const bool open = line.Reopen();
    px.proto.Connected = open;
    if (open) {
        Log("Tablauf: COM" + std::to_string(line.Port) + " opened again");
        reportedOpenError = -1;
        return;
    }
    // One line per reason while the port stays closed, not one per attempt.
    const int error = line.OpenError.load();
    if (error == reportedOpenError) return;
    reportedOpenError = error;
    Log("Tablauf: COM" + std::to_string(line.Port) + (lost ? " lost" : " not open") + ", reopening failed: " +
        std::strerror(error));
}

void Tablauf::PollOnce() {
    if (px.dsp.Identify()) {
        failures = 0;
        if (px.dsp.IsPlus) SecondGenerationRound();
        else FirstGenerationRound();
        return;
    }
    if (++failures > 2) {
        px.lic.connected = false;
        plus.dsp1.Present = false;
        plus.dsp2.Present = false;
    }
}

void Tablauf::FirstGenerationRound() {
    Tdsp& dsp = px.dsp;
    if (dsp.BootMode || !dsp.ReadState() || !dsp.ReadLevels() || dsp.BootMode) return;
    px.lic.ReadId();
    if (px.proto.SupportsCurrentVolume()) {
        if (statusRound % 3 == 0) {
            px.lic.UpdateLoweringInfo();
            dsp.UpdateLoweringAndShutdownInfo();
            dsp.UpdateActiveSignalInfo();
            dsp.UpdateValues();
        }
        ++statusRound;
    }
    if (HasClock && HasClock()) {
        if (clockRound % 3 == 0 && RefreshClock) RefreshClock();
        ++clockRound;
    }
}

void Tablauf::SecondGenerationRound() {
    Tdsp1& d1 = plus.dsp1;
    Tdsp2& d2 = plus.dsp2;
    if (!d1.Identify()) {
        d1.Present = d2.Present = false;
        return;
    }
    d1.Present = true;
    if (!d1.AppRunning) return;
    bool ok = d1.ReadStatus() && d1.ReadExtStatus();
    for (int i = 0; ok && i < 6; ++i) ok = d1.ReadChannelBlock(i);
    if (!ok || (ReadNewestEvents && !ReadNewestEvents())) return;
    d2.Present = d2.Identify();
    if (!d2.Present) return;
    if (d2.AppRunning) d2.ReadStatus();
}
