// Uploading a 5-second wave at 38400 baud: a PX710-PLUS (StoreSignal of a
// 44100 Hz working buffer: resampling, old signals deleted, descriptor, erase,
// 120-sample writes, table read again) and a PX710 (a 21930 Hz wave slot
// transmitted: table, sector erases, 80-byte programming blocks, descriptor,
// commit), each against pxsim --baud 38400, timed against the wire time of
// every frame both ways at 3840 bytes per second (10 bits per byte).
// Target: within 5 % of the wire time.
//
// pxsim paces its answers; the requests are paced here by the link: a
// request reaches the simulator when its last byte would have left a real
// line, so both directions run on a real clock.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "bench_paced.h"
#include "session/u_seq_manager.h"
#include "audio/u_wave.h"

namespace {

constexpr int SECONDS = 5;

std::vector<int16_t> Wave(size_t n, int rate) {
    std::vector<int16_t> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = static_cast<int16_t>(12000 * std::sin(2 * M_PI * 880.0 * i / rate));
    return v;
}

void RunPlus(int runs) {
    TbenchUnit unit({"--gen", "2", "--baud", std::to_string(BAUD)});
    if (!unit.Connect() || !unit.px.dsp.Identify() || !unit.plus.dsp1.Identify()) {
        std::fprintf(stderr, "no simulated PX710-PLUS found\n");
        return;
    }
    unit.plus.dsp1.Present = true;
    TpacedLink link;
    unit.px.proto.SetLink(&link);
    std::vector<Trun> results;
    Twave_plus work;
    for (int i = 0; i < runs; ++i) {
        results.push_back(Measure(link, [&] {
            work.samples = Wave(SECONDS * RATE_LOCAL, RATE_LOCAL);
            work.rate = RATE_LOCAL;
            return unit.plus.StoreSignal(work, "Bench", 250, 20, 1);
        }));
    }
    unit.px.proto.SetLink(nullptr);
    Report("PX710-PLUS: StoreSignal of 5 s at 44100 Hz (117190 samples at 23438 Hz) to pxsim --gen 2 --baud 38400",
           results, "beyond the wire time: resampling, and the 100 ms status polls while the unit erases (3 by default)");
}

void RunGen1(int runs) {
    TbenchUnit unit({"--gen", "1", "--baud", std::to_string(BAUD)});
    if (!unit.Connect() || !unit.px.dsp.Identify()) {
        std::fprintf(stderr, "no simulated PX710 found\n");
        return;
    }
    TpacedLink link;
    unit.px.proto.SetLink(&link);
    Taudio_data audio;
    Twave_plus work;
    Tseq_manager m(unit.px, unit.plus, audio, work);
    std::vector<Trun> results;
    for (int i = 0; i < runs; ++i) {
        Tsignal& s = audio.slot[SIG_FS];
        s.seq.name = "Bench";
        s.seq.present = 1;
        s.seq.typ = TYP_WAVE;
        s.wave = Wave(SECONDS * RATE_GEN1, RATE_GEN1);
        s.seq.samples = static_cast<uint32_t>(s.wave.size());
        results.push_back(Measure(link, [&] { return m.TransmitSlot(s); }));
    }
    unit.px.proto.SetLink(nullptr);
    Report("PX710: a slot of 5 s at 21930 Hz (109650 samples) transmitted to pxsim --gen 1 --baud 38400", results,
           "every frame is a request and its answer; nothing waits beyond them");
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = static_cast<int>(OptionValue(argc, argv, "--runs", 3));
    const int gen = static_cast<int>(OptionValue(argc, argv, "--gen", 0));
    if (runs < 1 || gen < 0 || gen > 2) {
        std::fprintf(stderr, "usage: bench_upload [--runs N] [--gen 1|2]\n");
        return 2;
    }
    if (gen != 1) RunPlus(runs);
    if (gen != 2) RunGen1(runs);
    std::fflush(stdout);
    return 0;
}
