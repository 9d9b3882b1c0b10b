// Firmware files and DSP programming of a PX710.
// 1. Loading an 830 KB Intel HEX file, whole process against whole process:
//    this program started as a checker (read every line, check it, build the
//    DSP image) beside `srec_cat FILE -intel -o /dev/null -binary`, which
//    reads and converts the same file. Median of the runs. Target: faster.
// 2. Programming a full DSP image (every row outside the boot loader) into
//    pxsim --gen 1 --baud 38400, elapsed against the wire time of every frame
//    both ways at 3840 bytes per second. Target: within 5 %.
// 3. The same for a full PX710-PLUS image pair (every programmable row of
//    both processors, DSP 2 through DSP 1's tunnel) into pxsim --gen 2, the
//    whole update flow; the processors' start-up waits (4 x 1 s after their
//    restarts, as the units need) are counted apart from the wire time.
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench_paced.h"
#include "firmware/u_dsp_flash.h"
#include "firmware/u_flash.h"
#include "firmware/u_hex.h"
#include "firmware/u_pic_flash.h"
#include "plus/u_para_set.h"
#include "session/u_device_session.h"
#include "session/u_firmware_update.h"

extern char** environ;

namespace {

int LoadOnly(const char* file) {
    Tflash_image img;
    std::string error;
    return LoadDspImage(ReadHexFile(file), img, error) && img.usedRows > 0 ? 0 : 1;
}

// bytes of program from byte address `at`, written by objcopy as a "[dsp]" section.
bool MakeHex(const std::string& dir, size_t bytes, uint32_t at, const std::string& out) {
    const std::string bin = dir + "/image.bin", part = dir + "/part.hex";
    std::vector<uint8_t> b(bytes);
    for (size_t i = 0; i < b.size(); ++i) b[i] = static_cast<uint8_t>(i * 131 + (i >> 10));
    std::ofstream(bin, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
    char offset[32];
    std::snprintf(offset, sizeof offset, "0x%X", at);
    const std::string cmd = "objcopy -I binary -O ihex --change-addresses " + std::string(offset) + " '" + bin + "' '" + part + "'";
    if (std::system(cmd.c_str()) != 0) return false;
    std::ifstream in(part);
    std::ofstream o(out);
    o << "[dsp]\r\n" << in.rdbuf();
    return static_cast<bool>(o);
}

struct Tproc {
    double wall = -1;
    double cpu = -1;
};

Tproc Spawn(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const double start = Now();
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return {};
    int status = 0;
    rusage ru{};
    if (wait4(pid, &status, 0, &ru) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return {};
    const auto sec = [](timeval tv) { return static_cast<double>(tv.tv_sec) + static_cast<double>(tv.tv_usec) / 1e6; };
    return {Now() - start, sec(ru.ru_utime) + sec(ru.ru_stime)};
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? -1 : v[v.size() / 2];
}

bool LoadAgainstSrecCat(const std::string& dir, int runs) {
    if (std::system("command -v srec_cat >/dev/null 2>&1") != 0) {
        std::fprintf(stderr, "srec_cat is not installed (package srecord): nothing to compare with\n");
        return false;
    }
    // 302 KB of program in 16-byte records: an 830 KB file.
    const std::string file = dir + "/big.hex";
    if (!MakeHex(dir, 302 * 1024, 0x2000, file)) return false;
    const auto size = std::filesystem::file_size(file);
    const std::string self = std::filesystem::canonical("/proc/self/exe");
    const std::vector<std::string> ours = {self, "--load", file};
    const std::vector<std::string> theirs = {"srec_cat", file, "-intel", "-o", "/dev/null", "-binary"};
    Spawn(ours), Spawn(theirs);  // page cache and both programs warm
    std::printf("Loading a %ju-byte HEX file, whole process, %d runs each\n", static_cast<uintmax_t>(size), runs);
    std::printf("%-5s %14s %14s %14s %14s\n", "run", "ours wall", "ours CPU", "srec_cat wall", "srec_cat CPU");
    std::vector<double> ow, oc, sw, sc;
    for (int r = 0; r < runs; ++r) {
        const Tproc a = Spawn(ours), b = Spawn(theirs);
        if (a.wall < 0 || b.wall < 0) {
            std::fprintf(stderr, "a load failed\n");
            return false;
        }
        std::printf("%-5d %11.1f ms %11.1f ms %11.1f ms %11.1f ms\n", r + 1, a.wall * 1e3, a.cpu * 1e3, b.wall * 1e3, b.cpu * 1e3);
        ow.push_back(a.wall), oc.push_back(a.cpu), sw.push_back(b.wall), sc.push_back(b.cpu);
    }
    const double o = Median(ow), s = Median(sw);
    std::printf("%-5s %11.1f ms %11.1f ms %11.1f ms %11.1f ms\n", "med", o * 1e3, Median(oc) * 1e3, s * 1e3, Median(sc) * 1e3);
    std::printf("  ours checks every record (digits, length, checksum, type) and builds the DSP image\n");
    std::printf("  target: faster than srec_cat: %.1f ms against %.1f ms (%.2fx) -> %s\n\n", o * 1e3, s * 1e3, s / o,
                o < s ? "MET" : "MISSED");
    return o < s;
}

bool FullImage(const std::string& dir, int runs) {
    // Every word from 4096 to the flash end.
    const std::string file = dir + "/full.hex";
    if (!MakeHex(dir, DSP_FLASH_BYTE_LIMIT - 0x2000, 0x2000, file)) return false;
    TbenchUnit unit({"--gen", "1", "--baud", std::to_string(BAUD)});
    if (!unit.Connect() || !unit.px.dsp.Identify() || !unit.px.lic.ReadId()) {
        std::fprintf(stderr, "no simulated PX710 found\n");
        return false;
    }
    TpacedLink link;
    unit.px.proto.SetLink(&link);
    std::vector<Trun> results;
    int rows = 0;
    for (int i = 0; i < runs; ++i)
        results.push_back(Measure(link, [&] {
            Tflash flash(unit.px);
            const bool ok = flash.Program(file) == Tflash_result::Done;
            rows = flash.Image().ProgramRows();
            // The next run starts from the running application again.
            return ok && unit.px.dsp.Identify() && !unit.px.dsp.BootMode;
        }));
    unit.px.proto.SetLink(nullptr);
    const std::string title = "PX710 DSP: a full image programmed (" + std::to_string(rows) + " rows)";
    return Report(title.c_str(), results, "switch, stop, restart, every sector erased, every row programmed, marker, restart");
}

bool FullPlusPair(const std::string& dir, int runs) {
    Tpic_image img;
    for (int w = PIC_BOOT_ROWS * PIC_ROW_WORDS; w < PIC_PROGRAM_ROW_END * PIC_ROW_WORDS; ++w)
        PicSetWord(img, w, static_cast<uint16_t>(w % 2 ? (w * 3) & 0xFF : w * 5));
    Tpara_set set;
    const std::vector<uint8_t> record = PicImageRecord(img);
    const std::string file = dir + "/full.px710p";
    if (!set.BeginRecord(PARA_REC_FIRMWARE, 0) || !set.WriteData(record) || !set.BeginRecord(PARA_REC_FIRMWARE, 1) ||
        !set.WriteData(record) || !set.SaveToFile(file, false))
        return false;
    TbenchUnit unit({"--gen", "2", "--baud", std::to_string(BAUD)});
    if (!unit.Connect()) {
        std::fprintf(stderr, "no simulated PX710-PLUS found\n");
        return false;
    }
    unit.Disconnect();
    // The update flow needs the session's device objects.
    Tdevice_session session;
    {
        const auto flow = session.Begin("bench");
        if (!session.FindUnit(flow, BENCH_COM).Found()) return false;
    }
    TpacedLink link;
    session.Px().proto.SetLink(&link);
    std::vector<Trun> results;
    const double waits = 4.0;  // each processor after its restart into the boot loader, DSP 1 twice after its new application starts
    for (int i = 0; i < runs; ++i)
        results.push_back(Measure(link, [&] {
            const auto flow = session.Begin("bench update");
            Tfirmware_update update(session);
            std::string text;
            return update.UpdatePlus(file, text);
        }));
    session.Px().proto.SetLink(nullptr);
    for (Trun& r : results) r.elapsed -= waits;
    const std::string title = "PX710-PLUS: a full image pair programmed (" + std::to_string(img.ProgramRows()) + " rows each)";
    return Report(title.c_str(), results,
                  "the whole update flow; elapsed less the 4 s of start-up waits after the processors' restarts");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--load") == 0) return LoadOnly(argv[2]);
    const int runs = static_cast<int>(OptionValue(argc, argv, "--runs", 7));
    const int flashRuns = static_cast<int>(OptionValue(argc, argv, "--flash-runs", 1));
    const int plusRuns = static_cast<int>(OptionValue(argc, argv, "--plus-runs", 1));
    if (runs < 1 || flashRuns < 0 || plusRuns < 0) {
        std::fprintf(stderr, "usage: bench_firmware [--runs N] [--flash-runs N] [--plus-runs N] (0: skip)\n");
        return 2;
    }
    const std::string dir = std::filesystem::temp_directory_path() / ("bench-firmware-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const bool load = LoadAgainstSrecCat(dir, runs);
    const bool flash = flashRuns == 0 || FullImage(dir, flashRuns);
    const bool plus = plusRuns == 0 || FullPlusPair(dir, plusRuns);
    std::filesystem::remove_all(dir);
    std::fflush(stdout);
    return load && flash && plus ? 0 : 1;
}
