/*
 * Implements the receive ring; every access takes the mutex, and Put wakes WaitReadable sleepers
 * only after releasing it, once all bytes of the block are stored.
 */
#include "link/u_bt_ring.h"

namespace {
// One spare slot keeps full apart from empty: 1001 slots hold at most 1000 unread bytes.
constexpr size_t SLOTS = Tbt_ring::CAPACITY + 1;
}

void Tbt_ring::Put(const uint8_t* data, size_t count) {
    if (count == 0) return;
    {
        std::lock_guard<std::mutex> l(mtx);
        for (size_t i = 0; i < count; ++i) {
            ring[wr] = data[i];
            wr = (wr + 1) % SLOTS;
            if (wr == rd) rd = (rd + 1) % SLOTS;  // full: the oldest byte goes
        }
    }
    cv.notify_all();
}

size_t Tbt_ring::Read(uint8_t* buf, size_t max) {
    std::lock_guard<std::mutex> l(mtx);
    size_t n = 0;
    while (n < max && rd != wr) {
        buf[n++] = ring[rd];
        rd = (rd + 1) % SLOTS;
    }
    return n;
}

size_t Tbt_ring::Waiting() const {
    std::lock_guard<std::mutex> l(mtx);
    // Adding SLOTS keeps the unsigned difference from wrapping when wr is behind rd: rd 1000, wr 2
    // gives 3.
    return (wr + SLOTS - rd) % SLOTS;
}

void Tbt_ring::Clear() {
    std::lock_guard<std::mutex> l(mtx);
    rd = wr = 0;
}

bool Tbt_ring::WaitReadable(std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> l(mtx);
    return cv.wait_for(l, timeout, [this] { return rd != wr; });
}
