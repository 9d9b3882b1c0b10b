// Resampling 200 s of 44100 Hz mono audio to 21930 Hz, whole process against
// whole process: this program started as a converter (read the WAV into the
// second generation's working buffer, resample, write the WAV the way the
// program saves files) beside `sox IN -r 21930 OUT rate -q`. Both read the
// same file from the page cache; the median of the runs counts.
// Target: faster than sox.
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <numbers>
#include <string>
#include <vector>

#include "audio/u_resample.h"
#include "audio/u_wav_read.h"
#include "audio/u_wav_write.h"

// Declared for posix_spawnp, which passes it on so each child runs with this process's
// environment, including the PATH used to find sox.
extern char** environ;

namespace {

constexpr int TO_RATE = RATE_GEN1;

// Runs in the child started with --convert. It returns 0 on success and 1 when reading or writing
// fails, and that becomes the exit status Run checks. The file is written with whatever rate
// Resample leaves in the buffer.
int Convert(const char* in, const char* out, int rate) {
    Twave_plus w;
    if (!ReadWav(w, in)) return 1;
    Resample(w, rate);
    return WriteWavFile(out, w.samples, static_cast<uint32_t>(w.rate)) ? 0 : 1;
}

// A signal with something in it: three tones and a slow sweep.
bool MakeInput(const std::string& path, int seconds) {
    // One sample per tick of RATE_LOCAL: 200 s gives 200 × 44100 = 8,820,000 samples.
    std::vector<int16_t> s(static_cast<size_t>(seconds) * RATE_LOCAL);
    double phase = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        const double t = static_cast<double>(i) / RATE_LOCAL;
        // The phase is accumulated step by step so the sweep's frequency is 200 + 50·t Hz at time
        // t, reaching 10200 Hz at t = 200 s.
        phase += 2 * std::numbers::pi * (200 + 50 * t) / RATE_LOCAL;
        const double v = 0.3 * std::sin(2 * std::numbers::pi * 440 * t) + 0.2 * std::sin(2 * std::numbers::pi * 1250 * t) +
                         0.1 * std::sin(2 * std::numbers::pi * 6000 * t) + 0.2 * std::sin(phase);
        // The four amplitudes add up to 0.8, so v × 32767 stays within ±26214 and the cast to
        // int16_t cannot overflow.
        s[i] = static_cast<int16_t>(std::lround(v * 32767));
    }
    return WriteWavFile(path, s, RATE_LOCAL);
}

// The -1 defaults mark a run that failed, which main detects through wall < 0.
struct Trun {
    double wall = -1;  // s
    double cpu = -1;   // user + system of the child, s
};

// Wall time runs from just before the spawn to after the child is reaped. A failed spawn, an
// abnormal end or a nonzero exit status returns the default Trun.
Trun Run(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    // posix_spawnp wants non-const char pointers. The strings stay alive because args is held for
    // the whole call.
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    timespec t0{}, t1{};
    clock_gettime(CLOCK_MONOTONIC, &t0);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return {};
    int status = 0;
    rusage ru{};
    // wait4 reports the resource use of this one child, so earlier children do not add to the CPU
    // figure.
    if (wait4(pid, &status, 0, &ru) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return {};
    clock_gettime(CLOCK_MONOTONIC, &t1);
    const auto sec = [](timeval tv) { return tv.tv_sec + tv.tv_usec / 1e6; };
    // A negative nanosecond difference is absorbed by the seconds difference: 2.1 s to 3.0 s gives
    // 1 − 0.1 = 0.9 s.
    return {(t1.tv_sec - t0.tv_sec) + (t1.tv_nsec - t0.tv_nsec) / 1e9, sec(ru.ru_utime) + sec(ru.ru_stime)};
}

// An even count takes the upper middle value; 7 runs take index 3, the fourth when sorted. An
// empty vector gives -1.
double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? -1 : v[v.size() / 2];
}

// The first name followed by a value wins. atol turns a non-number into 0, which main's range
// checks reject.
long Option(int argc, char** argv, const char* name, long fallback) {
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], name) == 0) return std::atol(argv[i + 1]);
    return fallback;
}

// Assumes a 44-byte header and 2-byte mono samples: 200 s at 21930 Hz is 4,386,000 samples, or
// 8,772,044 bytes. A missing or shorter file gives 0.
size_t WavSamples(const std::string& path) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    return ec || size < 44 ? 0 : (size - 44) / 2;
}

}  // namespace

int main(int argc, char** argv) {
    // The benchmark starts its own binary in this mode, so our conversion is timed as a whole
    // process just like sox.
    if (argc == 5 && std::strcmp(argv[1], "--convert") == 0) return Convert(argv[2], argv[3], std::atoi(argv[4]));
    const long seconds = Option(argc, argv, "--seconds", 200);
    const long runs = Option(argc, argv, "--runs", 7);
    if (seconds < 1 || seconds > 200 || runs < 1) {
        std::fprintf(stderr, "usage: bench_resample [--seconds 1..200] [--runs N]\n");
        return 2;
    }
    if (std::system("command -v sox >/dev/null 2>&1") != 0) {
        std::fprintf(stderr, "sox is not installed: nothing to compare with\n");
        return 1;
    }
    // The process id keeps concurrent benchmarks apart. The directory is removed only on the
    // successful path at the end.
    const std::string dir = std::filesystem::temp_directory_path() / ("bench-resample-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::string in = dir + "/in.wav", ours = dir + "/ours.wav", theirs = dir + "/sox.wav";
    if (!MakeInput(in, static_cast<int>(seconds))) {
        std::fprintf(stderr, "cannot write %s\n", in.c_str());
        return 1;
    }
    // The absolute path contains a slash, so posix_spawnp runs this binary directly instead of
    // searching PATH.
    const std::string self = std::filesystem::canonical("/proc/self/exe");
    const std::string rate = std::to_string(TO_RATE);
    std::vector<double> our_wall, our_cpu, sox_wall, sox_cpu;
    // The results of these two runs are discarded.
    Run({"sox", in, "-r", rate, theirs, "rate", "-q"});  // warm the page cache and both programs
    Run({self, "--convert", in, ours, rate});
    std::printf("Resampling %ld s of 44100 Hz mono 16-bit to %d Hz, whole process, %ld runs each\n\n", seconds, TO_RATE,
                runs);
    std::printf("%-5s %14s %14s %14s %14s\n", "run", "ours wall", "ours CPU", "sox -q wall", "sox -q CPU");
    // Each round runs ours first and then sox, so a slow drift of the machine affects both.
    for (long r = 0; r < runs; ++r) {
        const Trun a = Run({self, "--convert", in, ours, rate});
        const Trun b = Run({"sox", in, "-r", rate, theirs, "rate", "-q"});
        // Any failed conversion stops the benchmark and leaves the temporary directory in place.
        if (a.wall < 0 || b.wall < 0) {
            std::fprintf(stderr, "a conversion failed\n");
            return 1;
        }
        std::printf("%-5ld %12.1f ms %12.1f ms %12.1f ms %12.1f ms\n", r + 1, a.wall * 1e3, a.cpu * 1e3, b.wall * 1e3,
                    b.cpu * 1e3);
        our_wall.push_back(a.wall), our_cpu.push_back(a.cpu), sox_wall.push_back(b.wall), sox_cpu.push_back(b.cpu);
    }
    // Each column's median is taken on its own, so the figures in the "med" row may come from
    // different runs.
    const double ow = Median(our_wall), sw = Median(sox_wall);
    std::printf("%-5s %12.1f ms %12.1f ms %12.1f ms %12.1f ms\n", "med", ow * 1e3, Median(our_cpu) * 1e3, sw * 1e3,
                Median(sox_cpu) * 1e3);
    std::printf("\noutput samples: ours %zu, sox %zu (expected %ld)\n", WavSamples(ours), WavSamples(theirs),
                seconds * TO_RATE);
    std::printf("ours writes with fsync and rename (the program's atomic save); sox writes without fsync\n");
    // A ratio above 1 means ours took less wall time than sox.
    std::printf("target: faster than sox: %.1f ms against %.1f ms (%.2fx) -> %s\n", ow * 1e3, sw * 1e3, sw / ow,
                ow < sw ? "MET" : "MISSED");
    std::filesystem::remove_all(dir);
    return 0;
}
