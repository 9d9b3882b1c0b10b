// The event memory of a PX710-PLUS: 1000 events read from pxsim --gen 2
// --baud 38400 (one command 42 and its answer per event), timed against the
// wire time of every frame both ways at 3840 bytes per second (target: within
// 5 %); and 10 000 events exported into an ".xlsx" workbook, its time and the
// peak resident memory of a process that does nothing else (target: under
// 1 s and under 100 MB).
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_paced.h"
#include "diag/u_events.h"
#include "diag/u_events_export.h"

namespace {

constexpr double EXPORT_SECONDS = 1.0;
constexpr double EXPORT_MB = 100.0;

// Rows as a read of a long-running unit gives them: every kind, real texts.
std::vector<Tevent_row> Rows(int n) {
    std::vector<Tevent_row> rows;
    rows.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        Tevent_record rec;
        rec.type = i % 7 == 4 ? EVENT_FIRMWARE : i % 3 == 0 ? EVENT_RESET : EVENT_ERROR;
        rec.hour = static_cast<uint8_t>(i % 24);
        rec.minute = static_cast<uint8_t>(i % 60);
        rec.second = static_cast<uint8_t>((i * 7) % 60);
        rec.year = static_cast<uint8_t>(10 + i % 17);
        rec.month = static_cast<uint8_t>(1 + i % 12);
        rec.day = static_cast<uint8_t>(1 + i % 28);
        const uint32_t mask = uint32_t{1} << (i % 23);
        rec.data = {static_cast<uint8_t>(mask), static_cast<uint8_t>(mask >> 8), static_cast<uint8_t>(mask >> 16), 0};
        if (rec.type == EVENT_FIRMWARE) rec.data = {1, static_cast<uint8_t>(30 + i % 16)};
        rows.push_back({n - i, EventText(rec), EventDate(rec), EventTime(rec)});
    }
    return rows;
}

struct Texport_run {
    bool ok = false;
    double seconds = 0;
    double peakMb = 0;
    uintmax_t bytes = 0;
};

// One export in a child process of its own, so that its peak resident memory
// is that of the export alone (rows built, workbook written).
Texport_run ExportInChild(int events, const std::string& file) {
    int fds[2];
    Texport_run r;
    if (pipe(fds) != 0) return r;
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        const std::vector<Tevent_row> rows = Rows(events);
        std::string error;
        const double start = Now();
        Texport_run c;
        c.ok = WriteEventsXlsx(rows, file, std::chrono::system_clock::now(), error);
        c.seconds = Now() - start;
        if (!c.ok) std::fprintf(stderr, "export failed: %s\n", error.c_str());
        rusage u{};
        getrusage(RUSAGE_SELF, &u);
        c.peakMb = static_cast<double>(u.ru_maxrss) / 1024.0;
        std::error_code ec;
        c.bytes = c.ok ? std::filesystem::file_size(file, ec) : 0;
        const ssize_t w = write(fds[1], &c, sizeof c);
        _exit(w == static_cast<ssize_t>(sizeof c) ? 0 : 1);
    }
    close(fds[1]);
    if (pid < 0 || read(fds[0], &r, sizeof r) != static_cast<ssize_t>(sizeof r)) r = Texport_run{};
    close(fds[0]);
    int status = 0;
    if (pid > 0) waitpid(pid, &status, 0);
    return r;
}

bool ReportExport(int events, const std::vector<Texport_run>& runs) {
    std::printf("Event list: %d events exported into an .xlsx workbook (a child process each)\n", events);
    std::printf("%-5s %12s %12s %14s\n", "run", "time [s]", "peak [MB]", "file [bytes]");
    std::vector<double> times, peaks;
    bool allOk = true;
    for (size_t i = 0; i < runs.size(); ++i) {
        const Texport_run& r = runs[i];
        allOk = allOk && r.ok;
        times.push_back(r.seconds);
        peaks.push_back(r.peakMb);
        std::printf("%-5zu %12.3f %12.1f %14ju%s\n", i + 1, r.seconds, r.peakMb, r.bytes, r.ok ? "" : "  FAILED");
    }
    std::sort(times.begin(), times.end());
    const double median = times[times.size() / 2];
    const double peak = *std::max_element(peaks.begin(), peaks.end());
    const bool met = allOk && median < EXPORT_SECONDS && peak < EXPORT_MB;
    std::printf("  target: under %.0f s (median %.3f s) and under %.0f MB (highest peak %.1f MB) -> %s\n\n",
                EXPORT_SECONDS, median, EXPORT_MB, peak, met ? "MET" : "MISSED");
    return met;
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = static_cast<int>(OptionValue(argc, argv, "--runs", 3));
    const int count = static_cast<int>(OptionValue(argc, argv, "--events", 1000));
    const int exported = static_cast<int>(OptionValue(argc, argv, "--export", 10000));
    if (runs < 1 || count < 1 || count > 65535 || exported < 0 || exported > 1000000) {
        std::fprintf(stderr, "usage: bench_events [--runs N] [--events 1..65535] [--export N]\n");
        return 2;
    }
    // The export first, while this process is still small: its children
    // start from a few megabytes.
    const std::string dir = std::filesystem::temp_directory_path() / ("bench_events_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    std::vector<Texport_run> exports;
    for (int i = 0; i < runs; ++i) exports.push_back(ExportInChild(exported, dir + "/events.xlsx"));
    std::filesystem::remove_all(dir);

    TbenchUnit unit({"--gen", "2", "--baud", std::to_string(BAUD), "--events", std::to_string(count)});
    if (!unit.Connect() || !unit.px.dsp.Identify() || !unit.plus.dsp1.Identify()) {
        std::fprintf(stderr, "no simulated PX710-PLUS found\n");
        return 1;
    }
    unit.plus.dsp1.Present = true;
    Tevents events(unit.plus);
    TpacedLink link;
    unit.px.proto.SetLink(&link);
    std::vector<Trun> reads;
    for (int i = 0; i < runs; ++i)
        reads.push_back(Measure(link, [&] {
            return events.Read(count) == Tevents_read::Done && events.rows.size() == static_cast<size_t>(count);
        }));
    unit.px.proto.SetLink(nullptr);
    const std::string title = "PX710-PLUS: " + std::to_string(count) + " events read (command 42 each)";
    const bool r = Report(title.c_str(), reads, "every event is a request and its answer; nothing else on the line");
    const bool e = ReportExport(exported, exports);
    std::fflush(stdout);
    return r && e ? 0 : 1;
}
