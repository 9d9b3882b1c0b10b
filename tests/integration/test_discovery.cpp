// Discovery, identification and the polling job against the simulator on
// real pseudo-terminals.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/file.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <functional>
#include <sys/wait.h>
#include <thread>

#include "pty_pair.h"
#include "sim_fixture.h"
#include "test_support.h"
#include "session/u_ablauf.h"
#include "link/u_ports.h"
#include "params/u_px710.h"
#include "plus/u_px710_plus.h"
#include "link/u_rs232.h"
#include "link/u_ttydev.h"
#include "shell/u_setting.h"

using namespace std::chrono_literals;

namespace {
// Returns 0 when the dump has no received map or no entry for the key, so a command never sent
// compares as zero.
int Received(const nlohmann::json& dump, const std::string& key) {
    if (!dump.contains("received") || !dump["received"].contains(key)) return 0;
    return dump["received"][key].get<int>();
}

// Sends the two version text queries in ASCII mode with a 500 ms time-out each and ignores whether
// they succeed. ClearPayload runs before each query so the second carries nothing from the first.
// The known versions decide what later rounds ask.
void AskVersions(Tproto& p) {
    for (auto [header, command] : {std::pair{HEADER_VERM, CMD_VERM}, std::pair{HEADER_VERC, CMD_VERC}}) {
        p.ClearPayload();
        p.RxTimeout = 500ms;
        p.cmd = command;
        p.Transceive(MODE_ASCII, header);
    }
}

// Carries bytes both ways between the far end of a line (a pseudo-terminal
// master the test holds) and a simulator's terminal, as a cable would.
class LineBridge {
public:
    // If the simulator's terminal cannot be opened, unit stays -1, no thread starts and Ok()
    // reports false. Raw mode passes every byte through unchanged.
    LineBridge(int farEnd, const std::string& unitDevice) : line(farEnd) {
        unit = ::open(unitDevice.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (unit < 0) return;
        termios t{};
        if (tcgetattr(unit, &t) == 0) {
            cfmakeraw(&t);
            tcsetattr(unit, TCSANOW, &t);
        }
        // What the program sent before the unit was plugged in went nowhere.
        char drop[4096];
        // Reads until read returns 0 or an error, discarding what the program already wrote into
        // the line.
        while (::read(line, drop, sizeof drop) > 0) {}
        worker = std::thread([this] { Run(); });
    }
    ~LineBridge() { Stop(); }
    LineBridge(const LineBridge&) = delete;
    LineBridge& operator=(const LineBridge&) = delete;
    bool Ok() const { return unit >= 0; }
    // Safe to call twice: the second call finds the worker already joined and unit at -1. The
    // worker sees running go false within one 50 ms poll. The line belongs to the caller and is
    // not closed here.
    void Stop() {
        running = false;
        if (worker.joinable()) worker.join();
        if (unit >= 0) ::close(unit);
        unit = -1;
    }

private:
    // A time-out or a failed poll only loops back to check running again.
    void Run() {
        while (running) {
            pollfd fds[2] = {{line, POLLIN, 0}, {unit, POLLIN, 0}};
            if (poll(fds, 2, 50) <= 0) continue;
            // Both directions are served in each round, so an answer can cross while a request is
            // still being passed.
            Pass(fds[0], line, unit);
            Pass(fds[1], unit, line);
        }
    }
    // A short write on a non-blocking terminal is finished by waiting on it.
    static void Pass(const pollfd& from, int in, int out) {
        // Without POLLIN there is nothing to read; a hang-up alone is ignored here.
        if (!(from.revents & POLLIN)) return;
        char buf[4096];
        const ssize_t n = ::read(in, buf, sizeof buf);
        // When read fails or returns 0, the loop never starts. Otherwise it runs until all n bytes
        // are written, and a hard write error drops the rest.
        for (ssize_t done = 0; n > 0 && done < n;) {
            const ssize_t w = ::write(out, buf + done, static_cast<size_t>(n - done));
            if (w > 0) done += w;
            else if (w < 0 && errno != EAGAIN && errno != EINTR) return;
            else {
                // Waits up to 50 ms for room in the terminal, then tries the write again.
                pollfd p{out, POLLOUT, 0};
                poll(&p, 1, 50);
            }
        }
    }
    // The far end held by the test; LineBridge reads and writes it but never closes it.
    int line;
    int unit = -1;
    // Atomic because Stop writes it on the test's thread while Run reads it on the worker.
    std::atomic<bool> running{true};
    std::thread worker;
};

struct Discovery : ::testing::Test {
    TempHome home;
    // Rs232() is shared across tests, so the port is closed after each one.
    ~Discovery() override { Rs232().Close(); }
};
}  // namespace

// Seven silent lines on COM1 to COM7 and the simulator on COM8. The search starts at the named
// port 5, then goes up from 1 and skips 5.
TEST_F(Discovery, SearchOrderFromFifthPort) {
    std::vector<std::unique_ptr<PtyPair>> silent;
    for (int port = 1; port <= 7; ++port) {
        silent.push_back(std::make_unique<PtyPair>());
        ASSERT_TRUE(RegisterPort(home.PortsIni(), port, silent.back()->Slave(), "USB Serial Port"));
    }
    SimProcess sim({"--gen", "1"}, 8, home.Home());
    ASSERT_TRUE(sim.Started());
    LogCapture log;
    Tpx710 px;
    ASSERT_TRUE(px.Connect(5, 0, true));
    std::vector<std::string> order;
    for (const auto& line : log.Lines())
        if (line.rfind("Tproto.Init(): checking COM port ", 0) == 0) order.push_back(line.substr(33));
    EXPECT_EQ(order, (std::vector<std::string>{"5", "1", "2", "3", "4", "6", "7", "8"}));
    EXPECT_TRUE(log.Contains("Tproto.Init(): walkbeacon connected @ COM port 8"));
    EXPECT_TRUE(log.Contains("Tproto.IsDspPresent(): DSP version: 43 (rec_buffer[1]=43)"));
    EXPECT_EQ(Setting().ComPort, 8);
    // A new tsetting loaded from the data folder shows that the port was written to disk, not only
    // kept in memory.
    tsetting reread(home.DataFolder());
    reread.Load();
    EXPECT_EQ(reread.ComPort, 8) << "the found port is saved";
}

TEST_F(Discovery, BusyPortIsPassedOver) {
    SimProcess held({"--gen", "1"}, 2, home.Home());
    SimProcess free({"--gen", "2"}, 3, home.Home());
    ASSERT_TRUE(held.Started() && free.Started());
    const int fd = ::open(held.Device().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(fd, 0);
    // An exclusive flock on COM2's device makes the port unusable for Connect.
    ASSERT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);  // another program holds COM2
    LogCapture log;
    Tpx710 px;
    // Connect succeeds by finding the second-generation simulator on COM3; IsPlus below confirms
    // which unit answered.
    EXPECT_TRUE(px.Connect(2, 0, true));
    EXPECT_EQ(Setting().ComPort, 3);
    EXPECT_TRUE(log.Contains("Tproto.Init(): error opening port 2"));
    EXPECT_FALSE(log.Contains("Tproto.Init(): successfully opened COM port 2, scanning for DSP"));
    ASSERT_TRUE(px.dsp.Identify());
    EXPECT_TRUE(px.dsp.IsPlus);
    ::close(fd);
}

// No unit answers anywhere: the stored port is opened again and kept, and
// the polling job identifies a unit plugged into that line later.
TEST_F(Discovery, NoUnitReopensStoredPortAndTheJobFindsAUnitPluggedInLater) {
    PtyPair quiet;
    ASSERT_TRUE(RegisterPort(home.PortsIni(), 4, quiet.Slave(), "USB Serial Port"));
    Setting().ComPort = 4;
    LogCapture log;
    Tpx710 px;
    Tpx710_plus plus(px.proto);
    // Connect fails, yet the stored port is left open, so the job can find a unit plugged into
    // that line later.
    EXPECT_FALSE(px.Connect(4, 0, true));
    EXPECT_TRUE(log.Contains("Tproto.Init(): walkbeacon not found"));
    ASSERT_TRUE(Rs232().IsOpen);
    EXPECT_EQ(Rs232().Port, 4);
    EXPECT_FALSE(px.dsp.connected);

    Tablauf job(px, plus);
    job.ProcessUpdate = [] {};
    // Start and then Continue, the same order every job test here uses before the job runs.
    job.Start();
    job.Continue();
    // The unit is plugged into the adapter the program holds open: the
    // simulator's terminal is joined to the far end of COM4.
    SimProcess sim({"--gen", "1", "--dsp-version", "42"}, 9, home.Home());
    ASSERT_TRUE(sim.Started());
    // The simulator registers its own COM9, but the program reaches it only through COM4, whose
    // far end this bridge joins to the simulator's terminal.
    LineBridge plugged(quiet.Master(), sim.Device());
    ASSERT_TRUE(plugged.Ok()) << sim.Device();
    // While the job runs, only its published copy may be read: the device
    // objects belong to the polling thread until Stop.
    EXPECT_TRUE(WaitFor([&] {
        const TjobSnapshot s = job.Snapshot();
        return s.dspConnected && s.licConnected;
    })) << "the polling job did not find the unit";
    // Only after Stop may px be read directly.
    job.Stop();
    EXPECT_TRUE(px.dsp.connected);
    EXPECT_FALSE(px.dsp.IsPlus) << "a first-generation unit";
    EXPECT_EQ(px.dsp.Version, 42);
    EXPECT_FALSE(px.dsp.BootMode);
    EXPECT_EQ(Rs232().Port, 4) << "found on the stored port, not by a new search";
    job.Terminate();
    // The bridge is stopped before the simulator, so nothing writes to its terminal while the dump
    // is taken.
    plugged.Stop();
    const auto dump = sim.StopAndDump();
    EXPECT_GE(Received(dump, "bin:1"), 1) << "identified over the joined line";
}

TEST_F(Discovery, UnitInBootLoader) {
    SimProcess sim({"--gen", "1", "--boot", "--dsp-version", "41"}, 1, home.Home());
    ASSERT_TRUE(sim.Started());
    Tpx710 px;
    Tpx710_plus plus(px.proto);
    ASSERT_TRUE(px.Connect(1, 0, true));
    Tablauf job(px, plus);
    // A single round on the test's thread, with no job thread started.
    job.PollOnce();
    EXPECT_TRUE(px.dsp.connected);
    EXPECT_TRUE(px.dsp.BootMode);
    EXPECT_EQ(px.dsp.Version, 41);
    const auto dump = sim.StopAndDump();
    EXPECT_EQ(Received(dump, "bin:8"), 0) << "no status reads while the boot loader runs";
}

TEST_F(Discovery, FirstGenerationRoundsAndUnplug) {
    SimProcess sim({"--gen", "1", "--main-version", "01.35.05a"}, 6, home.Home());
    ASSERT_TRUE(sim.Started());
    Tpx710 px;
    Tpx710_plus plus(px.proto);
    ASSERT_TRUE(px.Connect(6, 0, true));
    Tablauf job(px, plus);
    job.PollOnce();
    ASSERT_TRUE(px.lic.connected);
    AskVersions(px.proto);
    ASSERT_TRUE(px.proto.SupportsCurrentVolume());
    for (int i = 0; i < 5; ++i) job.PollOnce();
    // After five more rounds, the status block holds 48 bytes.
    EXPECT_EQ(px.dsp.StateBlock.size(), 48u);
    sim.Kill();  // cable pulled
    // Two failed rounds mark the signal processor gone while the controller still counts as
    // connected.
    job.PollOnce();
    job.PollOnce();
    EXPECT_FALSE(px.dsp.connected);
    EXPECT_TRUE(px.lic.connected);
    job.PollOnce();
    EXPECT_FALSE(px.lic.connected) << "absent after the third failed round";
}

TEST_F(Discovery, FirstGenerationQueriesEveryThirdRound) {
    SimProcess sim({"--gen", "1", "--main-version", "01.35.05a"}, 6, home.Home());
    ASSERT_TRUE(sim.Started());
    Tpx710 px;
    Tpx710_plus plus(px.proto);
    ASSERT_TRUE(px.Connect(6, 0, true));
    Tablauf job(px, plus);
    job.PollOnce();
    AskVersions(px.proto);
    // With the first round, seven rounds in all: bin:8, bin:30 and ac:14 are each sent once per
    // round.
    for (int i = 0; i < 6; ++i) job.PollOnce();
    const auto dump = sim.StopAndDump();
    EXPECT_EQ(Received(dump, "bin:8"), 7);
    EXPECT_EQ(Received(dump, "bin:30"), 7);
    EXPECT_EQ(Received(dump, "ac:14"), 7);
    // Rounds 2 and 5 of the six with known versions: 7 queries each.
    EXPECT_EQ(Received(dump, "bin:35"), 2 * 7);
    EXPECT_EQ(Received(dump, "ac:35"), 2);
}

TEST_F(Discovery, PlusPollingJobThread) {
    SimProcess sim({"--gen", "2", "--op-state", "3"}, 7, home.Home());
    ASSERT_TRUE(sim.Started());
    Tpx710 px;
    Tpx710_plus plus(px.proto);
    ASSERT_TRUE(px.Connect(7, 0, true));
    Tablauf job(px, plus);
    std::atomic<int> updates{0};
    job.ProcessUpdate = [&] { ++updates; };
    job.Start();
    job.Continue();
    const bool seen = WaitFor([&] {
        const TjobSnapshot s = job.Snapshot();
        return s.dsp1Present && s.dsp2Present && updates >= 3;
    });
    job.Stop();
    // Checked only after Stop, so a failed wait still leaves the thread stopped.
    ASSERT_TRUE(seen) << "both signal processors and three updates";
    EXPECT_TRUE(plus.dsp1.Present);
    EXPECT_TRUE(plus.dsp2.Present);
    EXPECT_TRUE(px.dsp.IsPlus);
    EXPECT_EQ(px.dsp.HwVersion, 23);
    // The --op-state value given to the simulator appears as the first status byte.
    EXPECT_EQ(plus.dsp1.StatusBlock[0], 3) << "operating state";
    EXPECT_EQ(plus.dsp2.FwMajor, 4);
    EXPECT_EQ(plus.dsp2.FwMinor, 1);
    job.Terminate();
    const auto dump = sim.StopAndDump();
    EXPECT_GE(Received(dump, "bin:12"), 1);
    EXPECT_GE(Received(dump, "dsp2:12"), 1);
    EXPECT_GE(Received(dump, "bin:35"), 6);
}

TEST_F(Discovery, TooNewFirmwareLeavesUnitAbsent) {
    SimProcess sim({"--gen", "2", "--min-build", "60"}, 1, home.Home());
    ASSERT_TRUE(sim.Started());
    Tpx710 px;
    ASSERT_TRUE(px.Connect(1, 0, true)) << "the search finds it";
    // Identify fails and sets TooOld; afterwards the unit does not count as connected.
    EXPECT_FALSE(px.dsp.Identify());
    EXPECT_TRUE(px.dsp.TooOld);
    EXPECT_FALSE(px.IsConnected());
}

TEST_F(Discovery, RetriesCarryExchangesOverDroppedAndDamagedAnswers) {
    for (const char* fault : {"--drop-every", "--corrupt-every"}) {
        SimProcess sim({"--gen", "2", fault, "2"}, 3, home.Home());
        ASSERT_TRUE(sim.Started());
        SetPorts(nullptr);
        Tpx710 px;
        Tpx710_plus plus(px.proto);
        bool found = false;
        // Every second answer is lost or damaged, so up to four attempts are made.
        for (int i = 0; i < 4 && !found; ++i) found = px.Connect(3, 0, true);  // identification is never retried
        ASSERT_TRUE(found) << fault;
        // Set by hand, since no identification ran here.
        px.dsp.connected = true;
        LogCapture log;
        // All ten status reads must succeed, with the retries covering each lost answer, and the
        // log must show at least one retry of command 12.
        for (int i = 0; i < 10; ++i) EXPECT_TRUE(plus.dsp1.ReadStatus()) << fault << " read " << i;
        EXPECT_GE(log.CountPrefix("Tproto.transceive: no answer received for CMD=12, retry nr.: 0"), 1) << fault;
        px.Disconnect();
    }
}

// The unit goes away while the polling job runs and comes back, first under
// the same device path (an adapter's stable by-id link), then under a new one
// (a simulator started again registers its new pseudo-terminal). The job
// closes the dead descriptor and opens the stored port again by itself.
TEST_F(Discovery, UnitGoneAndBackOnTheSameAndOnANewPath) {
    // A link in the home folder, registered as COM4, with the adapter's own description.
    const std::string byId = home.Home() + "/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0";
    auto sim = std::make_unique<SimProcess>(std::vector<std::string>{"--gen", "1"}, 9, home.Home());
    ASSERT_TRUE(sim->Started());
    std::filesystem::create_symlink(sim->Device(), byId);
    ASSERT_TRUE(RegisterPort(home.PortsIni(), 4, byId, "FT232R USB UART"));
    LogCapture log;
    Tpx710 px;
    Tpx710_plus plus(px.proto);
    ASSERT_TRUE(px.Connect(4, 0, false));
    Tablauf job(px, plus);
    job.ProcessUpdate = [] {};
    job.Start();
    job.Continue();
    ASSERT_TRUE(WaitFor([&] { return job.Snapshot().dspConnected; }));

    sim->Kill();  // cable pulled
    ASSERT_TRUE(WaitFor([&] { return !job.Snapshot().Connected(); }));
    EXPECT_TRUE(WaitFor([&] { return log.Contains("Trs232: COM4 hung up, port closed"); }));
    // The job has closed the hung-up descriptor, so COM4 has no handle left.
    EXPECT_EQ(PortHandle(4), -1);
    // The link points at a terminal that no longer exists, so each attempt to reopen fails with
    // ENOENT.
    EXPECT_TRUE(WaitFor([&] { return log.Contains("Tablauf: COM4 lost, reopening failed: No such file or directory"); }));

    // Back under the same path: the link now leads to the new pseudo-terminal.
    sim = std::make_unique<SimProcess>(std::vector<std::string>{"--gen", "2"}, 9, home.Home());
    ASSERT_TRUE(sim->Started());
    // create_symlink fails when the link already exists, so the old link is removed first.
    std::filesystem::remove(byId);
    std::filesystem::create_symlink(sim->Device(), byId);
    ASSERT_TRUE(WaitFor([&] {
        const TjobSnapshot s = job.Snapshot();
        return s.dspConnected && s.isPlus;
    })) << "online again on the same path";
    EXPECT_EQ(log.Count("Tablauf: COM4 opened again"), 1);
    EXPECT_EQ(Rs232().Port, 4);

    // Back under a new path: the simulator registers its own device as COM4.
    sim->Kill();
    ASSERT_TRUE(WaitFor([&] { return !job.Snapshot().Connected(); }));
    // Started with port 4, this simulator registers its new terminal as COM4 itself, and the job
    // reopens that path. This makes the second "opened again".
    sim = std::make_unique<SimProcess>(std::vector<std::string>{"--gen", "1"}, 4, home.Home());
    ASSERT_TRUE(sim->Started());
    ASSERT_TRUE(WaitFor([&] {
        const TjobSnapshot s = job.Snapshot();
        return s.dspConnected && !s.isPlus;
    })) << "online again on " << sim->Device();
    EXPECT_EQ(log.Count("Tablauf: COM4 opened again"), 2);
    job.Stop();
    job.Terminate();
    const auto dump = sim->StopAndDump();
    EXPECT_GE(Received(dump, "bin:1"), 1);
}

// A program killed while it held the simulator's port leaves the terminal's
// exclusive flag set; the simulator clears it, so the next start can open it.
TEST_F(Discovery, SimulatorReleasesThePortOfAKilledProgram) {
    SimProcess sim({"--gen", "1"}, 2, home.Home());
    ASSERT_TRUE(sim.Started());
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    // The child opens the terminal exclusively and reports through the pipe whether that worked.
    const pid_t holder = fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        const char ok = OpenTtyExclusive(sim.Device(), true) >= 0 ? '1' : '0';
        // _exit skips the atexit handlers and the stdio flush that the child shares with the test
        // process.
        if (write(ready[1], &ok, 1) != 1) _exit(2);
        // Keeps the exclusive descriptor open until the child is killed.
        for (;;) pause();
    }
    ::close(ready[1]);
    char ok = '0';
    ASSERT_EQ(read(ready[0], &ok, 1), 1);
    ::close(ready[0]);
    ASSERT_EQ(ok, '1');
    Ports().Refresh();
    EXPECT_EQ(Ports().Probe(2), Tpresence::Busy);
    // SIGKILL gives the child no chance to clear the exclusive flag; waitpid reaps it before the
    // probe.
    kill(holder, SIGKILL);  // no chance to clear the flag
    waitpid(holder, nullptr, 0);
    // Present again only once the simulator has cleared the flag.
    EXPECT_TRUE(WaitFor([&] { return Ports().Probe(2) == Tpresence::Present; })) << "still exclusive";
    Tpx710 px;
    EXPECT_TRUE(px.Connect(2, 0, false));
    px.Disconnect();
}
