// Line efficiency at 38400 baud: 200 binary frames of 250 payload bytes sent
// to pxsim's echo command and answered with the same 250 bytes, timed against
// the wire time of the bytes at 3840 bytes per second (10 bits per byte).
// Target: within 3 % of the wire time.
//
// pxsim paces only its output; the requests reach it through the
// pseudo-terminal at memory speed. So the answers are the one direction on a
// real clock, and what the exchange loop adds beyond their wire time is the
// figure that matters. The wire time of both directions is printed as well,
// with an estimate of a line that paced the requests too.
#include <algorithm>
#include <cstdio>
#include <unistd.h>
#include <vector>

#include "bench_unit.h"
#include "link/u_frame.h"

namespace {

constexpr int BAUD = 38400;
constexpr double BYTES_PER_SECOND = BAUD / 10.0;
constexpr size_t PAYLOAD = 250;
constexpr size_t FRAME = PAYLOAD + 4;  // header, command, length, payload, check
constexpr uint8_t CMD_ECHO = 0x7E;     // pxsim's diagnostic echo
constexpr double TARGET = 0.03;

std::vector<uint8_t> Payload(int frameNo) {
    std::vector<uint8_t> p(PAYLOAD);
    for (size_t i = 0; i < PAYLOAD; ++i) p[i] = static_cast<uint8_t>(frameNo * 7 + i);
    return p;
}

// The same exchanges with plain write/poll/read on the device: what pxsim's
// pacing alone costs, without the program's exchange loop.
double RawRun(const std::string& device, int frames, int& failures) {
    const int fd = OpenRawLine(device);
    if (fd < 0) {
        failures = frames;
        return 0;
    }
    const double start = Now();
    for (int i = 0; i < frames; ++i) {
        const std::vector<uint8_t> p = Payload(i);
        const std::vector<uint8_t> request = frame::EncodeBinary(CMD_ECHO, p.data(), p.size());
        std::vector<uint8_t> answer(FRAME);
        if (!WriteAll(fd, request.data(), request.size()) || !ReadExactly(fd, answer.data(), FRAME, 2000) ||
            answer != request)
            ++failures;
    }
    const double took = Now() - start;
    ::close(fd);
    return took;
}

double ProtoRun(Tproto& proto, int frames, int& failures) {
    const double start = Now();
    for (int i = 0; i < frames; ++i) {
        const std::vector<uint8_t> p = Payload(i);
        proto.ClearPayload();
        proto.cmd = CMD_ECHO;
        for (uint8_t b : p) proto.AddByte(b);
        proto.RxTimeout = 1000ms;
        const bool ok = proto.Transceive(MODE_BINARY, HEADER_PC_DSP) && proto.rec_count == static_cast<int>(PAYLOAD) &&
                        std::equal(p.begin(), p.end(), proto.rec_buffer);
        if (!ok) ++failures;
    }
    return Now() - start;
}

void Report(const char* what, double took, double answerWire, double requestWire, int frames) {
    std::printf("%s\n", what);
    std::printf("  elapsed                                   %9.3f s\n", took);
    std::printf("  beyond the answers' wire time             %9.3f s = %+.2f %% (%.2f ms per exchange)\n",
                took - answerWire, (took / answerWire - 1) * 100, (took - answerWire) * 1000 / frames);
    std::printf("  against both directions' wire time        %9.3f s = %.1f %% of it (requests not paced)\n",
                answerWire + requestWire, took / (answerWire + requestWire) * 100);
    std::printf("  estimate with the requests paced too      %9.3f s = %+.2f %% over both directions' wire time\n",
                took + requestWire, ((took + requestWire) / (answerWire + requestWire) - 1) * 100);
}

}  // namespace

int main(int argc, char** argv) {
    const int frames = static_cast<int>(OptionValue(argc, argv, "--frames", 200));
    const long gen = OptionValue(argc, argv, "--gen", 2);
    if (frames < 1 || (gen != 1 && gen != 2)) {
        std::fprintf(stderr, "usage: bench_line_efficiency [--frames N] [--gen 1|2]\n");
        return 2;
    }
    TbenchUnit unit({"--gen", std::to_string(gen), "--baud", std::to_string(BAUD)});
    if (!unit.SimStarted()) {
        std::fprintf(stderr, "pxsim did not start\n");
        return 1;
    }
    const double answerWire = frames * FRAME / BYTES_PER_SECOND;
    const double requestWire = answerWire;
    std::printf("Line efficiency: %d frames of %zu payload bytes (%zu bytes per frame) each way, pxsim --baud %d\n",
                frames, PAYLOAD, FRAME, BAUD);
    std::printf("  wire time at %.0f bytes/s: answers %.3f s, requests %.3f s, both %.3f s\n", BYTES_PER_SECOND,
                answerWire, requestWire, answerWire + requestWire);
    std::printf("  paced: pxsim's output (the answers). Not paced: the requests (pty at memory speed).\n\n");

    int rawFailures = 0;
    const double raw = RawRun(unit.Device(), frames, rawFailures);
    Report("raw write/poll/read loop (reference: the simulator's pacing alone)", raw, answerWire, requestWire, frames);

    if (!unit.Connect()) {
        std::fprintf(stderr, "no simulated unit found\n");
        return 1;
    }
    int failures = 0;
    const double took = ProtoRun(unit.px.proto, frames, failures);
    Report("\nTproto: Transceive(MODE_BINARY, HEADER_PC_DSP), cmd 0x7E", took, answerWire, requestWire, frames);

    std::printf("\nfailed exchanges: raw %d, Tproto %d\n", rawFailures, failures);
    // pxsim lets byte n of a burst leave n byte times after the first, so the
    // last byte of an answer is there one byte time before a real line would
    // have delivered its stop bit.
    std::printf("note: each answer's last byte arrives one byte time (%.2f ms) early in pxsim; over %d answers\n"
                "      that is %.3f s, not counted above (counting it: Tproto %+.2f %% over the answers' wire time)\n",
                1000 / BYTES_PER_SECOND, frames, frames / BYTES_PER_SECOND,
                ((took + frames / BYTES_PER_SECOND) / answerWire - 1) * 100);
    const double limit = 1 + TARGET;
    auto verdict = [&](bool ok) { return failures == 0 && ok ? "MET" : "MISSED"; };
    std::printf("\ntarget: elapsed within %.0f %% of the wire time\n", TARGET * 100);
    std::printf("  paced direction (answers, %.3f s):               %+6.2f %% -> %s\n", answerWire,
                (took / answerWire - 1) * 100, verdict(took <= answerWire * limit));
    std::printf("  both directions (%.3f s), as measured:           %6.1f %% of it -> %s (requests not paced)\n",
                answerWire + requestWire, took / (answerWire + requestWire) * 100,
                verdict(took <= (answerWire + requestWire) * limit));
    std::printf("  both directions, estimate with requests paced:    %+6.2f %% -> %s\n",
                ((took + requestWire) / (answerWire + requestWire) - 1) * 100,
                verdict(took + requestWire <= (answerWire + requestWire) * limit));
    std::fflush(stdout);
    return 0;
}
