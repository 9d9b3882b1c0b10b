#include "shell/u_instance.h"

// On Linux the "window handle" of the record is the process id of the running
// instance: a second start hands it to whoever brings that instance to the
// front, and Acquire uses it to tell a live record from the leftover of a
// crashed process (kill(pid, 0) answers ESRCH). A leftover is taken over, so
// a crash never locks the program out. The block is locked with flock while
// it is read and changed, so two starts at the same moment cannot both win.

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace {

struct Trecord {
    uint32_t handle;  // pid of the running instance
    int32_t count;    // running instances
};
static_assert(sizeof(Trecord) == 8, "the record is 8 bytes: handle and count");

// glibc allows at most NAME_MAX - 2 characters after the leading slash.
constexpr size_t kMaxNameChars = 250;

[[noreturn]] void ThrowOs(const char* what) { throw std::system_error(errno, std::generic_category(), what); }

uint64_t Fnv1a(const std::string& s) {
    uint64_t h = 1469598103934665603ULL;
    for (unsigned char c : s) {
        h ^= c;
        h *= 1099511628211ULL;
    }
    return h;
}

bool LockQuiet(int fd, int op) {
    while (::flock(fd, op) != 0)
        if (errno != EINTR) return false;
    return true;
}

void LockFd(int fd, int op) {
    if (!LockQuiet(fd, op)) ThrowOs("flock");
}

// False when the name was unlinked (the last instance ended) after fd was
// opened: a record in a removed block would not be seen by the next start.
bool StillNamed(int fd, const std::string& name) {
    int g = ::shm_open(name.c_str(), O_RDONLY | O_CLOEXEC, 0);
    if (g < 0) return false;
    struct stat a {}, b {};
    bool same = ::fstat(fd, &a) == 0 && ::fstat(g, &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
    ::close(g);
    return same;
}

bool Alive(uint32_t handle) {
    if (handle == 0 || handle > static_cast<uint32_t>(INT32_MAX)) return handle != 0;
    return ::kill(static_cast<pid_t>(handle), 0) == 0 || errno != ESRCH;
}

}  // namespace

std::string Tinstance::NameFor(const std::string& programPath) {
    std::string stripped;
    for (char c : programPath)
        if (c != '/') stripped += c;
    if (stripped.empty()) stripped = "ptconsole";
    if (stripped.size() > kMaxNameChars) {
        char hash[20];
        std::snprintf(hash, sizeof hash, "-%016llx", static_cast<unsigned long long>(Fnv1a(programPath)));
        stripped = stripped.substr(0, kMaxNameChars - 17) + hash;
    }
    return "/" + stripped;
}

Tinstance::Tinstance(const std::string& programPath) : name(NameFor(programPath)) {}

Tinstance::~Tinstance() { Release(); }

bool Tinstance::Acquire(uint32_t myHandle, uint32_t& otherHandle) {
    if (counted) return true;
    try {
        // A closing instance may remove the block between our open and our lock; then open again.
        for (int attempt = 0; attempt < 16; ++attempt) {
            fd = ::shm_open(name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
            if (fd < 0) ThrowOs("shm_open");
            LockFd(fd, LOCK_EX);
            if (StillNamed(fd, name)) return Decide(myHandle, otherHandle);
            ::close(fd);
            fd = -1;
        }
        errno = EAGAIN;
        ThrowOs("shm_open");
    } catch (...) {
        // Closing the descriptor also drops the lock, so the next start is not blocked.
        Release();
        throw;
    }
}

// Called with the block locked; unlocks it.
bool Tinstance::Decide(uint32_t myHandle, uint32_t& otherHandle) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) ThrowOs("fstat");
    // A new block is zero-filled: no handle, no instance.
    if (st.st_size < static_cast<off_t>(sizeof(Trecord)) && ::ftruncate(fd, sizeof(Trecord)) != 0)
        ThrowOs("ftruncate");
    block = ::mmap(nullptr, sizeof(Trecord), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (block == MAP_FAILED) {
        block = nullptr;
        ThrowOs("mmap");
    }
    auto* rec = static_cast<Trecord*>(block);
    if (rec->count < 1 || !Alive(rec->handle)) {
        rec->handle = myHandle;
        rec->count = 1;
        counted = true;
    } else {
        otherHandle = rec->handle;
    }
    LockFd(fd, LOCK_UN);
    if (!counted) Release();
    return counted;
}

void Tinstance::Release() {
    if (counted && block) {
        bool locked = LockQuiet(fd, LOCK_EX);
        auto* rec = static_cast<Trecord*>(block);
        if (--rec->count <= 0) {
            rec->count = 0;
            ::shm_unlink(name.c_str());
        }
        if (locked) LockQuiet(fd, LOCK_UN);
    }
    counted = false;
    if (block) ::munmap(block, sizeof(Trecord));
    block = nullptr;
    if (fd >= 0) ::close(fd);
    fd = -1;
}
