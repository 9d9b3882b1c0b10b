#pragma once
// A pseudo-terminal for serial tests: the program opens the slave path as its
// serial device, the test plays the far end on the master.
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <stdlib.h>
#include <string>
#include <sys/ioctl.h>
#include <thread>
#include <unistd.h>
#include <vector>

class PtyPair {
public:
    using Bytes = std::vector<uint8_t>;

    PtyPair() {
        master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) throw std::runtime_error("no pseudo-terminal");
        char name[128];
        if (ptsname_r(master, name, sizeof name) != 0) throw std::runtime_error("no pseudo-terminal name");
        slave = name;
        fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    }
    ~PtyPair() { CloseMaster(); }
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;

    const std::string& Slave() const { return slave; }
    int Master() const { return master; }
    void CloseMaster() {
        if (master >= 0) close(master);
        master = -1;
    }

    void Send(const Bytes& b) {
        size_t done = 0;
        while (done < b.size()) {
            ssize_t n = write(master, b.data() + done, b.size() - done);
            if (n > 0) done += static_cast<size_t>(n);
            else if (n < 0 && errno != EAGAIN && errno != EINTR) throw std::runtime_error("pty write failed");
            else WaitFor(POLLOUT, 100);
        }
    }

    // Reads from the master until count bytes came or the (generous) limit
    // passed; the limit only ends a broken test, it decides nothing.
    Bytes Receive(size_t count, int limitMs = 10000) {
        Bytes out;
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
        while (out.size() < count && std::chrono::steady_clock::now() < end) {
            uint8_t buf[4096];
            ssize_t n = read(master, buf, std::min(sizeof buf, count - out.size()));
            if (n > 0) out.insert(out.end(), buf, buf + n);
            else WaitFor(POLLIN, 50);
        }
        return out;
    }

    // Reads from the master up to and including the first marker byte.
    Bytes ReceiveUntil(uint8_t marker, int limitMs = 10000) {
        Bytes out;
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
        while ((out.empty() || out.back() != marker) && std::chrono::steady_clock::now() < end) {
            uint8_t b = 0;
            if (read(master, &b, 1) == 1) out.push_back(b);
            else WaitFor(POLLIN, 50);
        }
        return out;
    }

    // Waits until fd holds at least count unread input bytes (the line
    // discipline delivers master writes asynchronously).
    static bool WaitInput(int fd, int count, int limitMs = 10000) {
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
        for (;;) {
            int n = 0;
            if (ioctl(fd, FIONREAD, &n) != 0) return false;
            if (n >= count) return true;
            if (std::chrono::steady_clock::now() >= end) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

    static Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

private:
    void WaitFor(short events, int ms) {
        pollfd p{master, events, 0};
        poll(&p, 1, ms);
    }
    int master = -1;
    std::string slave;
};
