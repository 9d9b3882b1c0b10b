#pragma once
// What the wire-time benchmarks share: a serial link that paces the program's
// own output at the line's byte rate and counts the bytes both ways, and the
// report of elapsed against wire time.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <thread>
#include <vector>

#include "bench_unit.h"
#include "link/u_rs232.h"

constexpr int BAUD = 38400;
constexpr double BYTES_PER_SECOND = BAUD / 10.0;
constexpr double TARGET = 0.05;

// The serial link with a wire clock for the program's own output and a count
// of the bytes each way.
class TpacedLink : public Tlink {
public:
    uint16_t Read(uint8_t* buf, uint16_t max) override {
        const uint16_t n = Rs232().Read(buf, max);
        received += n;
        return n;
    }
    void Write(const uint8_t* buf, uint16_t count) override {
        using namespace std::chrono;
        const auto now = steady_clock::now();
        lineFree = std::max(lineFree, now) + duration_cast<steady_clock::duration>(
                                                 duration<double>(count / BYTES_PER_SECOND));
        std::this_thread::sleep_until(lineFree);
        Rs232().Write(buf, count);
        sent += count;
    }
    bool WaitReadable(std::chrono::milliseconds t) override { return Rs232().WaitReadable(t); }

    uint64_t sent = 0, received = 0;

private:
    std::chrono::steady_clock::time_point lineFree{};
};

struct Trun {
    bool ok = false;
    double elapsed = 0;
    uint64_t sent = 0, received = 0;
};

inline Trun Measure(TpacedLink& link, const std::function<bool()>& upload) {
    link.sent = link.received = 0;
    Trun r;
    const double start = Now();
    r.ok = upload();
    r.elapsed = Now() - start;
    r.sent = link.sent;
    r.received = link.received;
    return r;
}

inline bool Report(const char* title, const std::vector<Trun>& runs, const char* note) {
    std::printf("%s\n", title);
    std::printf("%-5s %10s %10s %11s %12s %12s %8s\n", "run", "sent", "received", "wire [s]", "elapsed [s]",
                "beyond [s]", "ratio");
    std::vector<double> ratios;
    bool allOk = true;
    for (size_t i = 0; i < runs.size(); ++i) {
        const Trun& r = runs[i];
        const double wire = static_cast<double>(r.sent + r.received) / BYTES_PER_SECOND;
        ratios.push_back(r.elapsed / wire);
        allOk = allOk && r.ok;
        std::printf("%-5zu %10llu %10llu %11.3f %12.3f %12.3f %8.4f%s\n", i + 1,
                    static_cast<unsigned long long>(r.sent), static_cast<unsigned long long>(r.received), wire,
                    r.elapsed, r.elapsed - wire, ratios.back(), r.ok ? "" : "  FAILED");
    }
    std::sort(ratios.begin(), ratios.end());
    const double median = ratios[ratios.size() / 2];
    const bool met = allOk && median <= 1 + TARGET;
    std::printf("  %s\n  target: elapsed within %.0f %% of the wire time (median): %+.2f %% -> %s\n\n", note,
                TARGET * 100, (median - 1) * 100, met ? "MET" : "MISSED");
    return met;
}
