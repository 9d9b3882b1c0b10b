#include "link/u_rs232.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cerrno>
#include <mutex>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

#include "shell/u_logger.h"
#include "link/u_ports.h"
#include "link/u_ttydev.h"

namespace {

// Descriptor per COM number; index 0 is unused so that the number is the index.
std::array<int, MAX_COM_PORT + 1> handles = [] {
    std::array<int, MAX_COM_PORT + 1> a{};
    a.fill(-1);
    return a;
}();
std::array<bool, MAX_COM_PORT + 1> lost{};
std::mutex handlesMtx;
thread_local int lastOpenError = 0;

bool ValidPort(int port) { return port >= 1 && port <= MAX_COM_PORT; }

speed_t BaudConstant(int baud) {
    switch (baud) {
    case 300: return B300;
    case 600: return B600;
    case 1200: return B1200;
    case 2400: return B2400;
    case 4800: return B4800;
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    case 230400: return B230400;
    case 460800: return B460800;
    case 500000: return B500000;
    case 576000: return B576000;
    case 921600: return B921600;
    case 1000000: return B1000000;
    case 1500000: return B1500000;
    case 2000000: return B2000000;
    default: return B0;
    }
}

// Parity codes as the line settings count them: 0 none, 1 odd, 2 even, 3 mark, 4 space.
bool ParityFlags(int parity, tcflag_t& flags) {
    switch (parity) {
    case 0: flags = 0; return true;
    case 1: flags = PARENB | PARODD; return true;
    case 2: flags = PARENB; return true;
    case 3: flags = PARENB | PARODD | CMSPAR; return true;
    case 4: flags = PARENB | CMSPAR; return true;
    default: return false;
    }
}

// Raw 8 data bits, one stop bit, no flow control, reads return at once.
bool SetLine(int fd, speed_t speed, tcflag_t parityFlags) {
    termios t{};
    if (::tcgetattr(fd, &t) != 0) return false;
    ::cfmakeraw(&t);
    t.c_cflag &= ~(CSIZE | CSTOPB | PARENB | PARODD | CMSPAR | CRTSCTS);
    t.c_cflag |= CS8 | CLOCAL | CREAD | parityFlags;
    t.c_iflag &= ~(IXON | IXOFF | IXANY | INPCK);
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    if (::cfsetspeed(&t, speed) != 0) return false;
    if (::tcsetattr(fd, TCSANOW, &t) != 0) return false;
    // tcsetattr succeeds when any part was taken; read back what the driver holds.
    termios back{};
    if (::tcgetattr(fd, &back) != 0) return false;
    if ((back.c_cflag & CSIZE) != CS8 || ::cfgetospeed(&back) != speed) {
        errno = EINVAL;
        return false;
    }
    return true;
}

// errno values after which a descriptor never works again.
bool LineGone(int error) { return error == EIO || error == ENXIO || error == ENODEV || error == EBADF; }

// Called with handlesMtx held: a descriptor whose line hung up or failed is
// closed at once. Polling it again would report the hang-up at once, forever.
void DropLostHandle(int port) {
    if (handles[port] < 0) return;
    CloseTty(handles[port], true);
    handles[port] = -1;
    lost[port] = true;
    Log("Trs232: COM" + std::to_string(port) + " hung up, port closed");
}

// DTR and RTS stay low while the port is open, as the line was always run.
void DropModemLines(int fd) {
    int bits = TIOCM_DTR | TIOCM_RTS;
    ::ioctl(fd, TIOCMBIC, &bits);  // pseudo-terminals have no modem lines
}

}  // namespace

bool OpenPort(int port, int baud, int parity) {
    lastOpenError = EINVAL;
    if (!ValidPort(port)) return false;
    speed_t speed = BaudConstant(baud);
    tcflag_t parityFlags = 0;
    if (speed == B0 || !ParityFlags(parity, parityFlags)) return false;
    std::string path = Ports().DevicePath(port);
    if (path.empty()) {
        lastOpenError = ENOENT;
        return false;
    }
    std::lock_guard<std::mutex> l(handlesMtx);
    int fd = OpenTtyExclusive(path, true);
    if (fd < 0) {
        lastOpenError = errno;
        return false;
    }
    if (!SetLine(fd, speed, parityFlags)) {
        lastOpenError = errno ? errno : EIO;
        CloseTty(fd, true);
        return false;
    }
    DropModemLines(fd);
    // Reached with an open entry only when the number names another device
    // now (the same device would have been busy above).
    if (handles[port] >= 0) CloseTty(handles[port], true);
    handles[port] = fd;
    lost[port] = false;
    lastOpenError = 0;
    return true;
}

void ClosePort(int port) {
    if (!ValidPort(port)) return;
    std::lock_guard<std::mutex> l(handlesMtx);
    CloseTty(handles[port], true);
    handles[port] = -1;
    lost[port] = false;
}

bool PortLost(int port) {
    if (!ValidPort(port)) return false;
    std::lock_guard<std::mutex> l(handlesMtx);
    return lost[port];
}

uint16_t ReadPort(int port, uint8_t* buf, uint16_t max) {
    if (!ValidPort(port) || buf == nullptr) return 0;
    std::lock_guard<std::mutex> l(handlesMtx);
    int fd = handles[port];
    if (fd < 0) return 0;
    size_t want = max < MAX_READ ? max : MAX_READ;
    for (;;) {
        ssize_t n = ::read(fd, buf, want);
        if (n > 0) return static_cast<uint16_t>(n);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && LineGone(errno)) DropLostHandle(port);
        return 0;  // nothing waiting or the line is gone: the caller's time-out decides
    }
}

void WritePort(int port, const uint8_t* buf, uint16_t count) {
    if (!ValidPort(port) || buf == nullptr || count == 0) return;
    if (Ports().IsExcludedPort(port)) return;
    std::lock_guard<std::mutex> l(handlesMtx);
    int fd = handles[port];
    if (fd < 0) return;
    // A full output queue gets this long to drain before the rest is dropped.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    size_t done = 0;
    while (done < count) {
        ssize_t n = ::write(fd, buf + done, count - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN) {
            if (LineGone(errno)) DropLostHandle(port);
            return;
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return;
        pollfd p{fd, POLLOUT, 0};
        if (::poll(&p, 1, static_cast<int>(left.count())) > 0 && (p.revents & (POLLERR | POLLHUP | POLLNVAL))) {
            DropLostHandle(port);
            return;
        }
    }
}

int PortHandle(int port) {
    if (!ValidPort(port)) return -1;
    std::lock_guard<std::mutex> l(handlesMtx);
    return handles[port];
}

int LastOpenError() { return lastOpenError; }

bool Trs232::Open(int port, int baud, int parity) {
    // Opening again without Close would lose the open handle: keep the port in use.
    if (IsOpen) return port == Port && PortHandle(Port) >= 0;
    Port = port;
    Baud = baud;
    Parity = parity;
    bool ok = OpenPort(port, baud, parity);
    OpenError = ok ? 0 : LastOpenError();
    IsOpen = true;
    return ok;
}

void Trs232::Close() {
    if (IsOpen) ClosePort(Port);
    IsOpen = false;
}

bool Trs232::Usable() const { return IsOpen && PortHandle(Port) >= 0; }

bool Trs232::Reopen() {
    if (Usable()) return true;
    if (Port < 1 || Baud == 0) return false;  // never opened: nothing to reopen
    Close();
    Ports().Refresh();
    return Open(Port, Baud, Parity);
}

uint16_t Trs232::Read(uint8_t* buf, uint16_t max) { return ReadPort(Port, buf, max); }

void Trs232::Write(const uint8_t* buf, uint16_t count) {
    uint8_t scratch[MAX_READ];
    ReadPort(Port, scratch, MAX_READ);
    WritePort(Port, buf, count);
}

bool Trs232::WaitReadable(std::chrono::milliseconds timeout) {
    int ms = timeout.count() < 0 ? 0 : static_cast<int>(std::min<int64_t>(timeout.count(), INT32_MAX));
    int fd = PortHandle(Port);
    if (fd >= 0) {
        pollfd p{fd, POLLIN, 0};
        const int n = ::poll(&p, 1, ms);
        if (n <= 0) return false;  // a signal counts as nothing arrived
        // A hung-up tty reports itself readable as well; it never delivers again.
        if (!(p.revents & (POLLHUP | POLLERR | POLLNVAL))) return (p.revents & POLLIN) != 0;
        std::lock_guard<std::mutex> l(handlesMtx);
        if (handles[Port] == fd) DropLostHandle(Port);
    }  // the lock ends here, before the wait
    // Without a descriptor nothing can arrive: wait out the time so the
    // reader's loop sees 0 bytes at its deadline instead of spinning.
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    return false;
}

Trs232& Rs232() {
    static Trs232 instance;
    return instance;
}
