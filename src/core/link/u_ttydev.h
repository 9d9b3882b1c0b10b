#pragma once
// Opening a serial device node exclusively: O_NONBLOCK, no controlling
// terminal, an flock on the node (stops every process, root included) and,
// when asked, TIOCEXCL (stops other users' opens at the driver).
#include <string>

// Opens path read/write. Only character devices are accepted. Returns the
// descriptor, or -1 with errno set: EBUSY when another open description holds
// the lock or has set TIOCEXCL, ENODEV for a path that is no character device, otherwise
// the error of open().
int OpenTtyExclusive(const std::string& path, bool setExcl);
// Releases the lock and closes fd; clearExcl drops the TIOCEXCL set by
// OpenTtyExclusive (a pseudo-terminal keeps it after the last close while its
// master lives). Keeps errno.
void CloseTty(int fd, bool clearExcl);
