#pragma once
// Bytes waiting to leave towards the program: each answer has the time it is
// due (request time plus the configured delay), and with a baud rate the
// stream leaves at exactly that rate, 10 bits per byte. The pacing keeps an
// origin on the steady clock and the count of bytes sent since, so late
// wake-ups catch up instead of drifting.
#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

class Toutput {
public:
    using Ttime = std::chrono::steady_clock::time_point;

    explicit Toutput(int baud) : baud(baud) {}
    void Queue(std::vector<uint8_t> bytes, Ttime due);
    // Writes what may leave by now to the non-blocking fd. False on a write
    // error other than "try again".
    bool Flush(int fd, Ttime now);
    bool Empty() const { return chunks.empty(); }
    // The time the loop must wake for output, nullopt when nothing waits.
    std::optional<Ttime> NextWake() const;
    // Data may leave now, but the fd was full: wait until it is writable.
    bool WantWritable() const { return blocked; }

private:
    struct Tchunk {
        std::vector<uint8_t> bytes;
        size_t sent = 0;
        Ttime due;
    };
    // How many bytes the rate allows to have left since the origin by now.
    uint64_t Allowed(Ttime now) const;
    Ttime ByteTime(uint64_t n) const;

    int baud;
    std::deque<Tchunk> chunks;
    Ttime origin{};
    uint64_t sentSinceOrigin = 0;
    bool blocked = false;
};
