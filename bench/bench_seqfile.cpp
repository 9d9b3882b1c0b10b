// Writing and reading a ".seq" file with five 20-second waves: MB/s of file
// text each way, beside a plain read of the same file into memory.
// Target: both at least a quarter of the plain read rate.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

#include "audio/u_audio_data.h"
#include "shell/u_inifile.h"
#include "audio/u_sigfile.h"

namespace {
using Clock = std::chrono::steady_clock;
// Elapsed time from a to b in seconds, as a double.
double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

// Each of the SIGNAL_SLOTS slots gets 20 × RATE_GEN1 samples of a sine at 440 + 110·s Hz: slot 0
// at 440 Hz, slot 4 at 880 Hz. The amplitude of 20000 stays within int16_t.
void FillWaves(Taudio_data& audio) {
    const int n = 20 * RATE_GEN1;
    for (int s = 0; s < SIGNAL_SLOTS; ++s) {
        Tsignal& sig = audio.slot[static_cast<size_t>(s)];
        sig.seq.present = 1;
        sig.seq.typ = TYP_WAVE;
        sig.seq.name = "Welle " + std::to_string(s + 1);
        sig.seq.samples = static_cast<uint32_t>(n);
        sig.seq.length = 20000;
        sig.wave.resize(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i)
            sig.wave[static_cast<size_t>(i)] = static_cast<int16_t>(20000 * std::sin(2 * M_PI * (440.0 + 110 * s) * i / RATE_GEN1));
        sig.samples_loaded = true;
    }
}
}  // namespace

int main(int argc, char** argv) {
    // A non-numeric argument gives atoi 0, which is raised to 1 run.
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const std::string dir = (std::filesystem::temp_directory_path() / "ptconsole-bench-seq").string();
    std::filesystem::create_directories(dir);
    const std::string path = dir + "/five.seq";
    Taudio_data audio;
    FillWaves(audio);

    // Each timing keeps the fastest run. The 1e9 start is beaten by any real measurement.
    double bestWrite = 1e9, bestRead = 1e9, bestPlain = 1e9, bestDurable = 1e9;
    uintmax_t size = 0;
    for (int r = 0; r < runs; ++r) {
        auto t0 = Clock::now();
        std::string error;
        if (!SaveSeqFile(audio, path, TIME_SLOTS, &error)) {
            std::fprintf(stderr, "write failed: %s\n", error.c_str());
            return 1;
        }
        auto t1 = Clock::now();
        // The size comes from the last save, and the MB/s figures are based on it.
        size = std::filesystem::file_size(path);
        std::string plain;
        auto t2 = Clock::now();
        // The plain read is timed on its own, and its text is also what the durable write below
        // copies.
        ReadWholeFile(path, plain);
        auto t3 = Clock::now();
        // A fresh Taudio_data each run, so the load cannot reuse anything from the previous run.
        Taudio_data back;
        if (!LoadSeqFile(back, path, &error)) {
            std::fprintf(stderr, "read failed: %s\n", error.c_str());
            return 1;
        }
        auto t4 = Clock::now();
        // Only slot 4 is compared, as a spot check that the samples survived the round trip.
        if (back.slot[4].wave != audio.slot[4].wave) {
            std::fprintf(stderr, "read back differs\n");
            return 1;
        }
        // The share of the durable write alone (write, fsync, rename) of the same text.
        auto t5 = Clock::now();
        // Writing to a separate ".copy" file leaves the saved file untouched. The copy is removed
        // along with the directory.
        WriteFileAtomic(path + ".copy", plain);
        auto t6 = Clock::now();
        bestDurable = std::min(bestDurable, Seconds(t5, t6));
        bestWrite = std::min(bestWrite, Seconds(t0, t1));
        bestPlain = std::min(bestPlain, Seconds(t2, t3));
        bestRead = std::min(bestRead, Seconds(t3, t4));
    }
    std::filesystem::remove_all(dir);
    // Decimal megabytes: 1e6 bytes.
    const double mb = static_cast<double>(size) / 1e6;
    const double plainRate = mb / bestPlain;
    std::printf("file: %.1f MB of text (five waves of %d samples)\n", mb, 20 * RATE_GEN1);
    std::printf("plain read : %8.1f MB/s\n", plainRate);
    std::printf(".seq write : %8.1f MB/s  (%.2f of plain read)\n", mb / bestWrite, mb / bestWrite / plainRate);
    std::printf(".seq read  : %8.1f MB/s  (%.2f of plain read)\n", mb / bestRead, mb / bestRead / plainRate);
    std::printf("of the write, the durable file write alone (write, fsync, rename): %.1f ms of %.1f ms\n",
                bestDurable * 1e3, bestWrite * 1e3);
    // Each rate is compared to a quarter of the plain rate. With a plain read of 2000 MB/s, both
    // the write and the read need at least 500 MB/s.
    const bool met = mb / bestWrite >= plainRate / 4 && mb / bestRead >= plainRate / 4;
    std::printf("target (both >= 1/4 of the plain read): %s\n", met ? "met" : "MISSED");
    return 0;
}
