#include "sim_pty.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

namespace {
std::string Errno(const char* what) { return std::string(what) + ": " + std::strerror(errno); }
}  // namespace

bool Tpty::Open(std::string& error) {
    master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0) {
        error = Errno("posix_openpt");
        return false;
    }
    char name[128];
    if (grantpt(master) != 0 || unlockpt(master) != 0 || ptsname_r(master, name, sizeof name) != 0) {
        error = Errno("grantpt/unlockpt/ptsname");
        Close();
        return false;
    }
    slavePath = name;
    keptSlave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (keptSlave < 0) {
        error = Errno(("open " + slavePath).c_str());
        Close();
        return false;
    }
    // Raw 8N1 at the unit's 38400 baud, so a program that only opens the port
    // sees the same line as on a real cable.
    termios tio{};
    if (tcgetattr(keptSlave, &tio) != 0) {
        error = Errno("tcgetattr");
        Close();
        return false;
    }
    cfmakeraw(&tio);
    cfsetispeed(&tio, B38400);
    cfsetospeed(&tio, B38400);
    tio.c_cflag |= CLOCAL | CREAD;
    if (tcsetattr(keptSlave, TCSANOW, &tio) != 0) {
        error = Errno("tcsetattr");
        Close();
        return false;
    }
    // The kept slave is open already, so only the program's opens and closes
    // are seen from here on.
    closeWatch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (closeWatch >= 0 && inotify_add_watch(closeWatch, name, IN_CLOSE_WRITE | IN_CLOSE_NOWRITE) < 0) {
        ::close(closeWatch);
        closeWatch = -1;
    }
    const int flags = fcntl(master, F_GETFL);
    if (flags < 0 || fcntl(master, F_SETFL, flags | O_NONBLOCK) != 0) {
        error = Errno("fcntl O_NONBLOCK");
        Close();
        return false;
    }
    return true;
}

void Tpty::Close() {
    if (closeWatch >= 0) ::close(closeWatch);
    if (keptSlave >= 0) ::close(keptSlave);
    if (master >= 0) ::close(master);
    closeWatch = keptSlave = master = -1;
}

bool Tpty::ReleaseStaleExclusive() {
    if (closeWatch >= 0) {
        alignas(inotify_event) char events[4096];
        while (::read(closeWatch, events, sizeof events) > 0) {
        }
    }
    if (keptSlave < 0) return false;
    int exclusive = 0;
    if (ioctl(keptSlave, TIOCGEXCL, &exclusive) != 0 || exclusive == 0) return false;
    // A live client holds the lock on the device node (flock locks are per
    // node, so this open description conflicts with the client's).
    if (flock(keptSlave, LOCK_EX | LOCK_NB) != 0) return false;
    const bool cleared = ioctl(keptSlave, TIOCNXCL) == 0;
    flock(keptSlave, LOCK_UN);
    return cleared;
}
