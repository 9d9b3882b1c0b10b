#include "link/u_ttydev.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

int OpenTtyExclusive(const std::string& path, bool setExcl) {
    if (path.empty() || path[0] != '/') {
        errno = ENOENT;
        return -1;
    }
    struct stat st {};
    // Checked before opening: opening some other device node has side effects.
    if (::stat(path.c_str(), &st) != 0) return -1;
    if (!S_ISCHR(st.st_mode)) {
        errno = ENODEV;
        return -1;
    }
    int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    if (::fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode)) {
        ::close(fd);
        errno = ENODEV;
        return -1;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        int e = errno == EWOULDBLOCK ? EBUSY : errno;
        ::close(fd);
        errno = e;
        return -1;
    }
#ifdef TIOCGEXCL
    // root passes TIOCEXCL at open; a program that holds the port that way
    // without a lock still counts as holding it.
    int excl = 0;
    if (::ioctl(fd, TIOCGEXCL, &excl) == 0 && excl != 0) {
        ::close(fd);
        errno = EBUSY;
        return -1;
    }
#endif
    if (setExcl) ::ioctl(fd, TIOCEXCL);  // not every driver knows it; the lock suffices then
    return fd;
}

void CloseTty(int fd, bool clearExcl) {
    if (fd < 0) return;
    int e = errno;
    if (clearExcl) ::ioctl(fd, TIOCNXCL);
    ::flock(fd, LOCK_UN);
    ::close(fd);
    errno = e;
}
