#pragma once
// Single-instance record: a POSIX shared-memory block named from the program
// path, holding the window id/pid of the running instance and the count.
#include <cstdint>
#include <string>

class Tinstance {
public:
    // programPath: full path of the program file.
    explicit Tinstance(const std::string& programPath);
    ~Tinstance();
    // True when this process may run (first instance). When another instance
    // runs, otherHandle receives the handle it stored. myHandle is the process
    // id of this instance: a record whose process no longer exists is the
    // leftover of a crash and is taken over. Throws std::system_error when
    // the block cannot be created or opened.
    bool Acquire(uint32_t myHandle, uint32_t& otherHandle);
    // Gives the place back; the block is removed when no instance is left.
    void Release();
    const std::string& Name() const { return name; }
    // Shared-memory name for a program path (slashes removed).
    static std::string NameFor(const std::string& programPath);

private:
    bool Decide(uint32_t myHandle, uint32_t& otherHandle);
    std::string name;
    int fd = -1;
    void* block = nullptr;
    bool counted = false;
};
