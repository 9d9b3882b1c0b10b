#include "shell/u_instance.h"

// On Linux the "window handle" of the record is the process id of the running
// instance: a second start asks it to come to the front with SIGUSR1, and
// Acquire uses it to tell a live record from the leftover of a crashed process
// (kill(pid, 0) answers ESRCH, or the pid now runs another program). A
// leftover is taken over, so a crash never locks the program out. The block
// is locked with flock while it is read and changed, so two starts at the
// same moment cannot both win.
//
// The name carries the user and the graphical session: the block is created
// 0600, so one name for every user would let the first user's instance keep
// every other user of the computer from starting, and a pid of another user
// cannot be signalled anyway.

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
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

// The program file a process runs, without the mark the kernel adds when the
// file was replaced (an update while the program runs). Empty when unknown.
std::string ExeOf(const std::string& proc) {
    char buf[PATH_MAX];
    ssize_t n = ::readlink(proc.c_str(), buf, sizeof buf - 1);
    if (n <= 0) return std::string();
    std::string exe(buf, static_cast<size_t>(n));
    const std::string deleted = " (deleted)";
    if (exe.size() > deleted.size() && exe.compare(exe.size() - deleted.size(), deleted.size(), deleted) == 0)
        exe.resize(exe.size() - deleted.size());
    return exe;
}

// A record names a running instance when its process exists, may be signalled
// by us, and runs the same program file as we do. A pid that was reused by
// another program (after a crash of the instance) is not an instance: taking
// the place is right, and signalling it would hit an unrelated process.
bool Alive(uint32_t handle) {
    if (handle == 0) return false;
    if (handle > static_cast<uint32_t>(INT32_MAX)) return true;  // not a pid: trust the record
    const pid_t pid = static_cast<pid_t>(handle);
    if (::kill(pid, 0) != 0) return false;  // ESRCH gone; EPERM another user's process, not ours
    const std::string mine = ExeOf("/proc/self/exe");
    const std::string theirs = ExeOf("/proc/" + std::to_string(pid) + "/exe");
    // A process whose program cannot be read (ending, or /proc hidden) keeps its place.
    return mine.empty() || theirs.empty() || mine == theirs;
}

// Wake requests: SIGUSR1 writes one byte into a pipe that the window side
// watches. Installed once per process, before any record names this process.
int wakePipe[2] = {-1, -1};

void OnWake(int) {
    const int saved = errno;
    const char c = 1;
    [[maybe_unused]] ssize_t n = ::write(wakePipe[1], &c, 1);
    errno = saved;
}

void InstallWakeHandler() {
    static std::mutex m;
    std::lock_guard<std::mutex> lock(m);
    if (wakePipe[0] >= 0) return;
    int p[2];
    if (::pipe2(p, O_CLOEXEC | O_NONBLOCK) != 0) ThrowOs("pipe2");
    struct sigaction sa {};
    sa.sa_handler = OnWake;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    wakePipe[1] = p[1];
    if (::sigaction(SIGUSR1, &sa, nullptr) != 0) {
        ::close(p[0]);
        ::close(p[1]);
        wakePipe[1] = -1;
        ThrowOs("sigaction");
    }
    wakePipe[0] = p[0];
}

std::string WithoutSlashes(const std::string& s) {
    std::string out;
    for (char c : s)
        if (c != '/') out += c;
    return out;
}

}  // namespace

std::string Tinstance::SessionKey() {
    if (const char* w = std::getenv("WAYLAND_DISPLAY"); w && *w) return std::string("wayland-") + WithoutSlashes(w);
    const char* d = std::getenv("DISPLAY");
    if (!d || !*d) return std::string();
    std::string display = d;
    // host:display.screen - the screen number does not make another session.
    const size_t colon = display.rfind(':');
    if (colon != std::string::npos) {
        const size_t dot = display.find('.', colon);
        if (dot != std::string::npos) display.resize(dot);
    }
    return WithoutSlashes(display);
}

std::string Tinstance::NameFor(const std::string& programPath, uid_t uid, const std::string& session) {
    std::string suffix = "-u" + std::to_string(uid);
    const std::string s = WithoutSlashes(session);
    if (!s.empty()) suffix += "-" + s.substr(0, 64);
    std::string stripped = WithoutSlashes(programPath);
    if (stripped.empty()) stripped = "ptconsole";
    if (stripped.size() + suffix.size() > kMaxNameChars) {
        char hash[20];
        std::snprintf(hash, sizeof hash, "-%016llx", static_cast<unsigned long long>(Fnv1a(programPath)));
        stripped = stripped.substr(0, kMaxNameChars - suffix.size() - 17) + hash;
    }
    return "/" + stripped + suffix;
}

bool Tinstance::WakeOther(uint32_t otherHandle) {
    if (otherHandle == 0 || otherHandle > static_cast<uint32_t>(INT32_MAX)) return false;
    return ::kill(static_cast<pid_t>(otherHandle), SIGUSR1) == 0;
}

int Tinstance::WakeFd() { return wakePipe[0]; }

bool Tinstance::DrainWake() {
    if (wakePipe[0] < 0) return false;
    bool any = false;
    char buf[32];
    for (;;) {
        ssize_t n = ::read(wakePipe[0], buf, sizeof buf);
        if (n > 0) {
            any = true;
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        return any;
    }
}

Tinstance::Tinstance(const std::string& programPath) : name(NameFor(programPath, ::getuid(), SessionKey())) {}

Tinstance::~Tinstance() { Release(); }

bool Tinstance::Acquire(uint32_t myHandle, uint32_t& otherHandle) {
    if (counted) return true;
    try {
        InstallWakeHandler();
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
    // A block of this name that another user made (or left open to others)
    // could name any of our processes: never trust or signal through it.
    if (st.st_uid != ::geteuid() || (st.st_mode & 077) != 0) {
        errno = EPERM;
        ThrowOs(("shared-memory block " + name + " is not this user's own").c_str());
    }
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
