// A whole PX710-PLUS parameter set at 38400 baud: the parameter image and
// five 5-second signals written to pxsim --gen 2 --baud 38400 (image blocks,
// table cleared, memory erased, descriptors, 64-sample writes) and read back
// into a file (image blocks, table, 64-sample reads), each timed against the
// wire time of every frame both ways at 3840 bytes per second.
// Target: within 5 % of the wire time.
#include <cmath>
#include <cstdio>
#include <string>

#include "bench_paced.h"
#include "shell/u_access.h"

namespace {

// Five signals of the given length at the rate the offline slots hold.
void FillSignals(Taudio_data& audio, int seconds) {
    for (int k = 0; k < SIGNAL_SLOTS; ++k) {
        Tsignal& s = audio.slot[static_cast<size_t>(k)];
        s.seq.name = "Bench " + std::to_string(k + 1);
        s.seq.present = 1;
        s.seq.typ = TYP_WAVE;
        s.seq.gain = GAIN_ZERO;
        s.seq.length = static_cast<uint16_t>(seconds * 1000);
        s.wave.resize(static_cast<size_t>(seconds) * RATE_GEN1);
        for (size_t i = 0; i < s.wave.size(); ++i)
            s.wave[i] = static_cast<int16_t>(9000 * std::sin(2 * M_PI * (440.0 + 110 * k) * i / RATE_GEN1));
        s.seq.samples = static_cast<uint32_t>(s.wave.size());
        s.samples_loaded = true;
    }
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = static_cast<int>(OptionValue(argc, argv, "--runs", 1));
    const int seconds = static_cast<int>(OptionValue(argc, argv, "--seconds", 5));
    if (runs < 1 || seconds < 1 || seconds > 60) {
        std::fprintf(stderr, "usage: bench_plus_set [--runs N] [--seconds 1..60]\n");
        return 2;
    }
    TbenchUnit unit({"--gen", "2", "--baud", std::to_string(BAUD)});
    if (!unit.Connect() || !unit.px.dsp.Identify() || !unit.plus.dsp1.Identify()) {
        std::fprintf(stderr, "no simulated PX710-PLUS found\n");
        return 1;
    }
    ScriptedDialog yes;  // every question answered yes
    Tpx710_plus& plus = unit.plus;
    plus.dsp1.Present = true;
    Taudio_data audio;
    plus.audio = &audio;
    if (!plus.LoadDefaultBlocks() || !plus.LoadDefaultParameters()) {
        std::fprintf(stderr, "the delivered default set is missing\n");
        return 1;
    }
    FillSignals(audio, seconds);
    const std::string source = Setting().DataFolder + "bench_source.px710p";
    const std::string copy = Setting().DataFolder + "bench_copy.px710p";
    if (!plus.SaveParameterSetTo(source, PARA_WHAT_ALL, true)) {
        std::fprintf(stderr, "the source set could not be made\n");
        return 1;
    }
    TpacedLink link;
    unit.px.proto.SetLink(&link);
    std::vector<Trun> writes, reads;
    for (int i = 0; i < runs; ++i) {
        // A new image each run, so that the blocks are written and not found on the unit already.
        plus.para.ForgetUnitImage();
        writes.push_back(Measure(link, [&] { return plus.LoadParameterSetFrom(source, PARA_WHAT_ALL, false); }));
        reads.push_back(Measure(link, [&] { return plus.SaveParameterSetTo(copy, PARA_WHAT_ALL, false); }));
    }
    unit.px.proto.SetLink(nullptr);
    const std::string title = "PX710-PLUS: parameter set with five " + std::to_string(seconds) + "-s signals written";
    const bool w = Report(title.c_str(), writes,
                          "beyond the wire time: the 100 ms status polls while the unit erases its memory");
    const bool r = Report("PX710-PLUS: the same set read back into a file", reads,
                          "every frame is a request and its answer; the file is written atomically at the end");
    std::fflush(stdout);
    return w && r ? 0 : 1;
}
