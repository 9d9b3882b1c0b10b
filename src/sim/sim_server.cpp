/*
 * Runs one simulated unit. Run calls Start, which turns the termination signals into a readable
 * descriptor, opens the pseudo-terminal, registers the port and builds the device. Serve then
 * polls the signal descriptor, the master and the close watch until a signal, an I/O error or a
 * finished disconnect. Bytes read from the master go through the splitter into requests, and
 * Answer hands each request to the device. The answers, after optional drops, corruption and
 * delay, are queued on the paced output, which Flush writes when they are due. Finish closes the
 * pty, writes the state dump if one was asked for, and unregisters.
 */
#include "sim_server.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include "shell/u_inifile.h"

using namespace std::chrono;

namespace {

// A frame that stops arriving half way is given up after this silence.
constexpr milliseconds RESYNC_GAP{500};
// Longest wait for the last answers before a disconnect closes the line.
constexpr seconds DRAIN_LIMIT{5};

void Say(const std::string& text) { std::fprintf(stderr, "pxsim: %s\n", text.c_str()); }

}  // namespace

Tserver::Tserver(Trun_options r, Tsim_state& s) : run(std::move(r)), state(s), output(run.baud) {}

Tserver::~Tserver() {
    if (signalFd >= 0) ::close(signalFd);
}

int Tserver::Run() {
    // A failed start returns exit code 1 without serving, and since only Finish writes the dump,
    // no dump is written.
    if (!Start()) {
        Unregister();
        return 1;
    }
    Serve();
    Finish();
    return 0;
}

bool Tserver::Start() {
    // The termination signals arrive as readable data in the poll loop.
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGHUP);
    // The signals must be blocked before signalfd is used; otherwise their default action would
    // end the process instead of queuing them on the descriptor.
    if (sigprocmask(SIG_BLOCK, &set, nullptr) != 0 || (signalFd = signalfd(-1, &set, SFD_CLOEXEC)) < 0) {
        Say(std::string("signalfd: ") + std::strerror(errno));
        return false;
    }
    // With SIGPIPE ignored, a write to a vanished reader fails with an error the loop can report,
    // instead of ending the process.
    std::signal(SIGPIPE, SIG_IGN);
    std::string error;
    if (!pty.Open(error) || !Register(error)) {
        Say(error);
        return false;
    }
    device = MakeDevice(state);
    // The slave path goes alone to stdout and is flushed at once, so a caller reading stdout
    // learns the port as soon as it exists; every log line goes to stderr.
    std::printf("%s\n", pty.SlavePath().c_str());
    std::fflush(stdout);
    Say("PX710" + std::string(state.generation == 2 ? "-PLUS" : "") + " on " + pty.SlavePath() + " as COM" +
        std::to_string(run.com));
    if (state.generation == 1) SayParameters();
    return true;
}

void Tserver::SayParameters() const {
    const Tparams_state& p = state.params;
    if (!run.paraLoaded) Say("no parameter definitions at " + run.paraPath + ": the stores hold only what the state gives");
    Say("parameters: " + std::to_string(p.lic.size()) + " controller items, " + std::to_string(p.dsp.size()) +
        " DSP items");
    // The count of a read is one byte.
    if (p.lic.size() > 255 || p.dsp.size() > 255) Say("a read sends only the first 255 items of a side");
}

void Tserver::Serve() {
    for (;;) {
        Ttime now = steady_clock::now();
        // A unit that disappears lets its last answers leave first, unless nobody reads them.
        if (disconnecting && (output.Empty() || now >= disconnectDeadline)) return;
        // The master starts with no events: POLLIN is added only while not disconnecting, so a
        // disconnecting unit stops taking requests but keeps draining. POLLOUT is added only while
        // output is waiting to write. A close watch of -1 is left out by polling only two
        // descriptors.
        pollfd fds[3] = {{signalFd, POLLIN, 0}, {pty.Master(), 0, 0}, {pty.CloseWatch(), POLLIN, 0}};
        if (!disconnecting) fds[1].events |= POLLIN;
        if (output.WantWritable()) fds[1].events |= POLLOUT;
        const int n = ::poll(fds, pty.CloseWatch() >= 0 ? 3 : 2, PollTimeout(now));
        // On EINTR, n is negative, so every revents check below is guarded by n > 0 and the round
        // only flushes.
        if (n < 0 && errno != EINTR) {
            Say(std::string("poll: ") + std::strerror(errno));
            return;
        }
        if (n > 0 && (fds[0].revents & POLLIN)) {
            // Any of the three signals ends Serve, and Run still calls Finish, so the dump is
            // written.
            signalfd_siginfo info{};
            if (::read(signalFd, &info, sizeof info) > 0) Say("signal " + std::to_string(info.ssi_signo) + ", ending");
            return;
        }
        // Time is read again because poll may have slept for the whole timeout.
        now = steady_clock::now();
        if (n > 0 && (fds[1].revents & (POLLERR | POLLNVAL))) {
            Say("the pseudo-terminal failed");
            return;
        }
        // A hang-up is handled as a read: a read of 0 bytes is ignored, and only a real read error
        // ends the loop.
        if (n > 0 && (fds[1].revents & (POLLIN | POLLHUP)) && !ReadInput(now)) return;
        if (n > 0 && (fds[2].revents & POLLIN) && pty.ReleaseStaleExclusive())
            Say("the program went away holding the port exclusively: released it");
        // When half a frame has waited 500 ms with no new byte, Resync gives it up, and any
        // requests it returns are answered as usual.
        if (splitter.Pending() && now - lastInput >= RESYNC_GAP) Take(splitter.Resync(), now);
        // Output is flushed on every round, readable or not, because queued answers become due by
        // time alone.
        if (!output.Flush(pty.Master(), now)) {
            Say(std::string("write: ") + std::strerror(errno));
            return;
        }
    }
}

bool Tserver::ReadInput(Ttime now) {
    uint8_t buf[4096];
    const ssize_t n = ::read(pty.Master(), buf, sizeof buf);
    if (n < 0) {
        if (errno == EAGAIN || errno == EINTR) return true;
        Say(std::string("read: ") + std::strerror(errno));
        return false;
    }
    if (n == 0) return true;
    // lastInput moves only on real data, since it starts the resync gap.
    lastInput = now;
    Take(splitter.Feed(buf, static_cast<size_t>(n)), now);
    return true;
}

void Tserver::Take(const std::vector<Trequest>& requests, Ttime now) {
    for (const Trequest& r : requests) {
        // Once a disconnect is set, the rest of this batch is neither answered nor counted.
        if (disconnecting) break;
        Answer(r, now);
    }
    // The splitter's counts are moved into the state and zeroed, so each byte or frame is counted
    // once.
    state.counters.garbageBytes += splitter.garbageBytes;
    state.counters.rejected += splitter.rejected;
    splitter.garbageBytes = splitter.rejected = 0;
}

void Tserver::Answer(const Trequest& r, Ttime now) {
    ++state.counters.received[r.Key()];
    ++framesThisRun;
    // The unit acts on a request even when its answer is then lost on the line.
    const Tanswers answers = device->Handle(r);
    const Tfaults& f = run.faults;
    // requestNo advances only when dropping is on. With dropEvery 3, requests 3, 6, 9 lose all
    // their answers, and a drop is counted only if there was an answer to lose.
    const bool drop = f.dropEvery > 0 && ++requestNo % static_cast<uint64_t>(f.dropEvery) == 0;
    if (drop && !answers.empty()) ++state.counters.dropped;
    // Every frame of the answer leaves through the paced output, in order.
    for (size_t i = 0; !drop && i < answers.size(); ++i) {
        const Tanswer& a = answers[i];
        // Only framed answers that are actually sent advance framedAnswerNo. With corruptEvery 2,
        // every second such answer is corrupted, and unframed answers never are.
        const bool corrupt =
            a.Framed() && f.corruptEvery > 0 && ++framedAnswerNo % static_cast<uint64_t>(f.corruptEvery) == 0;
        if (corrupt) ++state.counters.corrupted;
        ++state.counters.answered;
        output.Queue(a.Encode(corrupt), now + milliseconds(f.delayMs));
    }
    // framesThisRun counts every request, dropped or not. The deadline adds the answer delay to
    // the 5 s drain limit, so delayed answers still have time to leave.
    if (f.disconnectAfter > 0 && framesThisRun >= static_cast<uint64_t>(f.disconnectAfter)) {
        Say("disconnecting after " + std::to_string(framesThisRun) + " frames");
        disconnecting = true;
        disconnectDeadline = now + milliseconds(f.delayMs) + DRAIN_LIMIT;
    }
}

int Tserver::PollTimeout(Ttime now) const {
    std::optional<Ttime> wake;
    // While the output waits to write, POLLOUT wakes the loop; otherwise the wake is the next
    // queued answer's due time. The earliest of this, the disconnect deadline and the resync gap
    // wins, and with none of them poll blocks (-1).
    if (!output.WantWritable()) wake = output.NextWake();
    if (disconnecting) wake = wake ? std::min(*wake, disconnectDeadline) : disconnectDeadline;
    if (splitter.Pending()) {
        const Ttime gap = lastInput + RESYNC_GAP;
        wake = wake ? std::min(*wake, gap) : gap;
    }
    if (!wake) return -1;
    if (*wake <= now) return 0;
    // Round up, so the loop never wakes a little early and spins.
    const auto ms = duration_cast<milliseconds>(*wake - now + milliseconds(1) - nanoseconds(1)).count();
    return static_cast<int>(std::min<int64_t>(ms, INT_MAX));
}

void Tserver::Finish() {
    // The device disappears before the dump is written and the registration is removed.
    pty.Close();
    if (!run.dumpPath.empty() && !WriteFileAtomic(run.dumpPath, StateToJson(state).dump(2) + "\n"))
        Say("cannot write the dump " + run.dumpPath);
    Unregister();
}
