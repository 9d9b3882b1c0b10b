#pragma once
// Single-instance record: a POSIX shared-memory block named from the program
// path, the user and the graphical session, holding the window id/pid of the
// running instance and the count.
#include <cstdint>
#include <string>
#include <sys/types.h>

class Tinstance {
public:
    // programPath: full path of the program file. The name also carries the
    // real user id and the graphical session of this process.
    explicit Tinstance(const std::string& programPath);
    ~Tinstance();
    // True when this process may run (first instance). When another instance
    // runs, otherHandle receives the handle it stored. myHandle is the process
    // id of this instance: a record whose process no longer exists, or is no
    // longer this program, is the leftover of a crash and is taken over.
    // Before the record can name this process, SIGUSR1 is caught (see
    // WakeFd), so a second start that signals at once cannot end it.
    // Throws std::system_error when the block cannot be created or opened, or
    // belongs to another user.
    bool Acquire(uint32_t myHandle, uint32_t& otherHandle);
    // Gives the place back; the block is removed when no instance is left.
    void Release();
    const std::string& Name() const { return name; }

    // Shared-memory name: the path without slashes, the user id and, when the
    // process belongs to a graphical session, that session's display.
    static std::string NameFor(const std::string& programPath, uid_t uid, const std::string& session);
    // The graphical session of this process: WAYLAND_DISPLAY, else DISPLAY
    // without its screen number (":0.0" and ":0" are one session), else empty.
    static std::string SessionKey();

    // Asks the running instance to come to the front. False when it is gone.
    static bool WakeOther(uint32_t otherHandle);
    // Readable after a wake request reached this process (non-blocking pipe,
    // -1 before the first Acquire). Drain it with DrainWake.
    static int WakeFd();
    // Reads what is waiting; true when at least one request came.
    static bool DrainWake();

private:
    bool Decide(uint32_t myHandle, uint32_t& otherHandle);
    std::string name;
    int fd = -1;
    void* block = nullptr;
    bool counted = false;
};
