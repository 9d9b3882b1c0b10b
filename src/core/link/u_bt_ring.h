#pragma once
// The receive ring of the radio link: one writer (the stack's data event) and
// one reader (the thread that runs the exchange). When the unread bytes fill
// it, the oldest ones make room for the new.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>

class Tbt_ring {
public:
    static constexpr size_t CAPACITY = 1000;  // unread bytes it holds

    void Put(const uint8_t* data, size_t count);
    // Takes at most max bytes, oldest first; the count taken.
    size_t Read(uint8_t* buf, size_t max);
    size_t Waiting() const;
    void Clear();
    // Sleeps until bytes wait or the time has passed; true when bytes wait.
    bool WaitReadable(std::chrono::milliseconds timeout);

private:
    mutable std::mutex mtx;
    std::condition_variable cv;
    uint8_t ring[CAPACITY + 1] = {};
    size_t rd = 0, wr = 0;  // equal: empty
};
