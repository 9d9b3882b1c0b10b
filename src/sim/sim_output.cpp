/*
 * Implements the paced output queue: Queue appends answers with their due times, Flush writes
 * whatever is due, and NextWake tells the loop when to call Flush again. With a baud rate, Flush
 * writes no more than the rate allows since the origin. ByteTime, Allowed and Flush share origin
 * and sentSinceOrigin, and Flush moves the origin forward after an idle line.
 */
#include "sim_output.h"

#include <algorithm>
#include <cerrno>
#include <unistd.h>

using namespace std::chrono;

void Toutput::Queue(std::vector<uint8_t> bytes, Ttime due) {
    if (bytes.empty()) return;
    // Answers leave in the order of their requests, never before an earlier one.
    if (!chunks.empty()) due = std::max(due, chunks.back().due);
    chunks.push_back({std::move(bytes), 0, due});
}

// The time at which byte number n (from 0) after the origin may leave.
Toutput::Ttime Toutput::ByteTime(uint64_t n) const {
    // At 9600 baud each byte takes 10/9600 s, so byte 96 may leave 0.1 s after the origin.
    return origin + duration_cast<nanoseconds>(duration<double>(static_cast<double>(n) * 10.0 / baud));
}

uint64_t Toutput::Allowed(Ttime now) const {
    if (now < origin) return 0;
    const double elapsed = duration<double>(now - origin).count();
    // The +1 lets byte 0 leave at the origin itself; at 0.1 s and 9600 baud this gives 97 bytes
    // (0..96).
    return static_cast<uint64_t>(elapsed * baud / 10.0) + 1;
}

bool Toutput::Flush(int fd, Ttime now) {
    blocked = false;
    while (!chunks.empty() && chunks.front().due <= now) {
        Tchunk& c = chunks.front();
        size_t n = c.bytes.size() - c.sent;
        if (baud > 0) {
            // After a pause the line was idle: the budget starts again, no burst credit.
            if (ByteTime(sentSinceOrigin) < c.due) {
                origin = c.due;
                sentSinceOrigin = 0;
            }
            const uint64_t allowed = Allowed(now);
            // The rate budget is used up; NextWake reports when the next byte may leave.
            if (allowed <= sentSinceOrigin) return true;
            n = static_cast<size_t>(std::min<uint64_t>(n, allowed - sentSinceOrigin));
        }
        const ssize_t w = ::write(fd, c.bytes.data() + c.sent, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN) {
                blocked = true;
                return true;
            }
            return false;
        }
        c.sent += static_cast<size_t>(w);
        sentSinceOrigin += static_cast<uint64_t>(w);
        if (c.sent == c.bytes.size()) chunks.pop_front();
        else if (static_cast<size_t>(w) < n) {
            blocked = true;
            return true;
        }
    }
    return true;
}

std::optional<Toutput::Ttime> Toutput::NextWake() const {
    if (chunks.empty()) return std::nullopt;
    const Ttime due = chunks.front().due;
    if (baud <= 0) return due;
    // With pacing, the front chunk waits for both its due time and the next free byte slot.
    return std::max(due, ByteTime(sentSinceOrigin));
}
