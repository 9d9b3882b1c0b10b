// Reading all first-generation parameters at 38400 baud: both catalogues
// fully populated (255 items per side, the most one read can announce, all
// eight value types), read with Tpx710::ReadParameters from
// pxsim --gen 1 --baud 38400 and timed against the wire time of the answer
// frames at 3840 bytes per second (10 bits per byte). Target: within 5 %.
//
// pxsim paces only its output, so the answers (the count frame and the item
// frames of each side) are what runs on a real clock; the two short
// requests reach it at memory speed.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include "bench_unit.h"
#include "shell/u_inifile.h"
#include "link/u_rs232.h"

namespace {

constexpr int BAUD = 38400;
constexpr double BYTES_PER_SECOND = BAUD / 10.0;
constexpr double TARGET = 0.05;
// A read announces its item count in one byte.
constexpr int ITEMS_PER_SIDE = 255;

// The serial link with a count of the bytes the program took from the line.
class TcountingLink : public Tlink {
public:
    uint16_t Read(uint8_t* buf, uint16_t max) override {
        const uint16_t n = Rs232().Read(buf, max);
        received += n;
        return n;
    }
    void Write(const uint8_t* buf, uint16_t count) override { Rs232().Write(buf, count); }
    bool WaitReadable(std::chrono::milliseconds t) override { return Rs232().WaitReadable(t); }
    uint64_t received = 0;
};

// para.dat with ITEMS_PER_SIDE items on each side, groups of 100 items, types 0..7 in turn.
std::string FullCatalogue() {
    std::string text = "// generated for bench_params_read\r\n";
    for (int base : {1, 101}) {
        for (int n = 0; n < ITEMS_PER_SIDE; ++n) {
            const int group = base + n / 100, item = n % 100 + 1, type = n % 8;
            text += std::to_string(group) + "," + std::to_string(item) + ",1,1,P" + std::to_string(group) + "-" +
                    std::to_string(item) + ",0,255," + std::to_string(type) + (type == 6 ? ",0=aus,1=ein" : "") +
                    "\r\n";
        }
    }
    return text + "#DISPLAY\r\n1,Alle\r\n";
}

// Bytes of a text answer frame: prefix, checksum, command, length, payload pairs, CR.
size_t FrameBytes(size_t payload) { return 2 + 2 + 2 + 2 + 2 * payload + 1; }

// The answer bytes of a whole read as the catalogue now holds it.
size_t ExpectedBytes(const Tpara& p, int& items) {
    size_t bytes = FrameBytes(1);  // the count
    for (int s = 1; s <= p.group_count; ++s)
        for (int i = 1; i <= PARA_MAX_ITEMS; ++i)
            if (const Tpara_item* it = p.Item(s, i); it->valid) {
                bytes += FrameBytes(3 + static_cast<size_t>(ValueLength(it->type)));
                ++items;
            }
    return bytes;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = static_cast<int>(OptionValue(argc, argv, "--runs", 5));
    if (runs < 1) {
        std::fprintf(stderr, "usage: bench_params_read [--runs N]\n");
        return 2;
    }
    // The program and the simulator read the same generated catalogue.
    char folder[] = "/tmp/bench-params-XXXXXX";
    if (!mkdtemp(folder) || !WriteFileAtomic(std::string(folder) + "/para.dat", FullCatalogue())) {
        std::fprintf(stderr, "cannot write the catalogue\n");
        return 1;
    }
    setenv("PTCONSOLE_DATA_DIR", folder, 1);
    int rc = 0;
    {
        TbenchUnit unit({"--gen", "1", "--baud", std::to_string(BAUD), "--para", std::string(folder) + "/para.dat"});
        Tpx710& px = unit.px;
        if (!unit.Connect() || !px.dsp.Identify() || !px.lic.ReadId()) {
            std::fprintf(stderr, "no simulated unit found\n");
            rc = 1;
        } else {
            TcountingLink link;
            px.proto.SetLink(&link);
            std::printf("Parameter read at %d baud: pxsim --gen 1 --baud %d, %d items per side (types 0..7 in turn)\n",
                        BAUD, BAUD, ITEMS_PER_SIDE);
            std::printf("%-6s %10s %12s %12s %12s %8s\n", "run", "items", "bytes", "wire [s]", "elapsed [s]", "ratio");
            std::vector<double> ratios;
            int failures = 0;
            for (int r = 0; r < runs; ++r) {
                link.received = 0;
                const double start = Now();
                const bool ok = px.ReadParameters();
                const double took = Now() - start;
                int items = 0;
                const size_t expected = ExpectedBytes(px.dsp.para, items) + ExpectedBytes(px.lic.para, items);
                if (!ok || items != 2 * ITEMS_PER_SIDE || link.received != expected) ++failures;
                const double wire = static_cast<double>(link.received) / BYTES_PER_SECOND;
                ratios.push_back(took / wire);
                std::printf("%-6d %10d %12llu %12.3f %12.3f %8.4f\n", r + 1, items,
                            static_cast<unsigned long long>(link.received), wire, took, ratios.back());
                if (link.received != expected)
                    std::printf("       received %llu bytes, the catalogue's frames make %zu\n",
                                static_cast<unsigned long long>(link.received), expected);
            }
            const double ratio = Median(ratios);
            std::printf("failed reads: %d\n", failures);
            const bool met = failures == 0 && ratio <= 1 + TARGET;
            std::printf("target: elapsed within %.0f %% of the answers' wire time (median of the runs): %+.2f %% -> %s\n",
                        TARGET * 100, (ratio - 1) * 100, met ? "MET" : "MISSED");
            px.proto.SetLink(nullptr);
        }
    }
    std::remove((std::string(folder) + "/para.dat").c_str());
    rmdir(folder);
    std::fflush(stdout);
    return rc;
}
