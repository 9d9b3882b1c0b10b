// The PX710 configuration transfer of a whole set-up at 38400 baud against
// pxsim --gen 1 --baud 38400: all parameters of both sides and five wave
// signals read from the unit into a ".pxg" file, such a file written to a
// unit whose signals and parameters differ from it (every signal deleted,
// the file's five uploaded, the parameters transmitted), and a file written
// back to the unit it was just read from. Each is timed against the wire
// time of every frame both ways at 3840 bytes per second.
// Target: within 5 % of the wire time (the write-back is shown, not judged).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "audio/u_audio_data.h"
#include "audio/u_wave.h"
#include "bench_paced.h"
#include "session/u_config_transfer.h"
#include "session/u_seq_manager.h"
#include "shell/u_access.h"
#include "shell/u_setting.h"

namespace {

// The first-generation flash holds 3996 sectors of 512 bytes for samples:
// five signals of at most 9 s each at 21930 Hz.
constexpr int MAX_SECONDS = 9;

// Parameters that tell the two set-ups apart: the second set-up holds, for
// each, a value within the catalogue's range that differs from the unit's.
struct Tmark {
    bool is_dsp;
    int group;
    int item;
    int one;
    int other;
};
constexpr Tmark MARKS[] = {
    {true, 1, 1, 10, 20},     // FS lowering level (dB)
    {true, 1, 5, 60, 70},     // FS maximum level (dB)
    {false, 101, 7, 20, 30},  // FS run time (s)
    {false, 101, 11, 6, 7},   // FS lowering input
};

// Five wave signals of the given length at the first generation's rate;
// variant 0 and 1 differ in every sample and name.
void FillSignals(Taudio_data& audio, int seconds, int variant) {
    for (int k = 0; k < SIGNAL_SLOTS; ++k) {
        Tsignal& s = audio.slot[static_cast<size_t>(k)];
        s.Clear();
        s.seq_no = static_cast<uint8_t>(k);
        s.seq.name = std::string(variant == 0 ? "Bench A" : "Bench B") + std::to_string(k + 1);
        s.seq.present = 1;
        s.seq.typ = TYP_WAVE;
        s.seq.gain = GAIN_ZERO;
        s.seq.pause = 100;
        const double f = 440.0 + 110 * k + 55 * variant;
        s.wave.resize(static_cast<size_t>(seconds) * RATE_GEN1);
        for (size_t i = 0; i < s.wave.size(); ++i)
            s.wave[i] = static_cast<int16_t>(9000 * std::sin(2 * M_PI * f * static_cast<double>(i) / RATE_GEN1) +
                                             100 * variant);
        s.seq.samples = static_cast<uint32_t>(s.wave.size());
        s.samples_loaded = true;
    }
}

// Changes the marked values the catalogues hold (as read from the unit).
bool ChangeMarks(Tpx710& px) {
    for (const Tmark& m : MARKS) {
        Tpara& para = m.is_dsp ? px.dsp.para : px.lic.para;
        Tpara_item* item = para.Item(para.FindGroup(m.group), m.item);
        if (!item || !item->valid) return false;
        item->value[0] = static_cast<uint8_t>(item->value[0] == m.one ? m.other : m.one);
    }
    return true;
}

// The unit's table names the signals of the given variant, with every sample.
bool UnitHolds(Tpx710& px, int seconds, int variant) {
    Tsample_flash& flash = px.dsp.flash;
    if (!flash.ReadTable()) return false;
    for (int k = 0; k < SIGNAL_SLOTS; ++k) {
        const Tsequence& d = flash.table[static_cast<size_t>(k)];
        const std::string name = std::string(variant == 0 ? "Bench A" : "Bench B") + std::to_string(k + 1);
        if (!d.present || d.name != name || d.samples != static_cast<uint32_t>(seconds) * RATE_GEN1) return false;
    }
    return true;
}

// The table of Report without a target: elapsed against wire time and the median overhead.
void Shown(const char* title, const std::vector<Trun>& runs, const char* note) {
    std::printf("%s\n", title);
    std::printf("%-5s %10s %10s %11s %12s %12s %8s\n", "run", "sent", "received", "wire [s]", "elapsed [s]",
                "beyond [s]", "ratio");
    std::vector<double> ratios;
    for (size_t i = 0; i < runs.size(); ++i) {
        const Trun& r = runs[i];
        const double wire = static_cast<double>(r.sent + r.received) / BYTES_PER_SECOND;
        ratios.push_back(r.elapsed / wire);
        std::printf("%-5zu %10llu %10llu %11.3f %12.3f %12.3f %8.4f%s\n", i + 1,
                    static_cast<unsigned long long>(r.sent), static_cast<unsigned long long>(r.received), wire,
                    r.elapsed, r.elapsed - wire, ratios.back(), r.ok ? "" : "  FAILED");
    }
    std::sort(ratios.begin(), ratios.end());
    std::printf("  %s\n  beyond the wire time (median): %+.2f %%\n\n", note, (ratios[ratios.size() / 2] - 1) * 100);
}

void SaidWhy(const ScriptedDialog& dialog) {
    for (const RecordedMessage& m : dialog.Messages()) std::fprintf(stderr, "  message: %s\n", m.text.c_str());
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = static_cast<int>(OptionValue(argc, argv, "--runs", 1));
    const int seconds = static_cast<int>(OptionValue(argc, argv, "--seconds", 5));
    if (runs < 1 || seconds < 1 || seconds > MAX_SECONDS) {
        std::fprintf(stderr, "usage: bench_config [--runs N] [--seconds 1..%d]\n", MAX_SECONDS);
        return 2;
    }
    TbenchUnit unit({"--gen", "1", "--baud", std::to_string(BAUD)});
    ScriptedDialog dialog;  // every question answered yes, every message recorded
    Tpx710& px = unit.px;
    if (!unit.Connect() || !px.dsp.Identify() || !px.lic.ReadId()) {
        std::fprintf(stderr, "no simulated PX710 found\n");
        return 1;
    }
    // The firmware versions, as the program asks for them after connecting.
    for (auto [header, command] : {std::pair{HEADER_VERM, CMD_VERM}, {HEADER_VERC, CMD_VERC}}) {
        px.proto.ClearPayload();
        px.proto.RxTimeout = std::chrono::milliseconds(500);
        px.proto.cmd = command;
        if (!px.proto.Transceive(MODE_ASCII, header)) {
            std::fprintf(stderr, "the simulated PX710 gives no firmware version\n");
            return 1;
        }
    }
    // Every parameter may be written.
    Access().Level = 3;
    Access().Code = "administrator";

    Taudio_data audio;
    Twave_plus work;
    Tseq_manager seq(px, unit.plus, audio, work);
    const std::string folder = Setting().DataFolder;
    Tconfig_transfer transfer(px, seq, audio, folder);
    const std::string files[2] = {folder + "bench_a.pxg", folder + "bench_b.pxg"};

    // The unit starts with set-up A: its signals stored as the signals window stores them.
    FillSignals(audio, seconds, 0);
    for (Tsignal& s : audio.slot)
        if (!seq.TransmitSlot(s)) {
            std::fprintf(stderr, "the start signals could not be stored\n");
            return 1;
        }

    TpacedLink link;
    px.proto.SetLink(&link);
    std::vector<Trun> reads, writeBacks, writes;
    std::vector<int> writeBackItems, writeItems;
    int held = 0;  // the set-up the unit holds
    bool ok = true;
    for (int i = 0; i < runs && ok; ++i) {
        const std::string& mine = files[held];
        const std::string& other = files[1 - held];
        reads.push_back(Measure(link, [&] { return transfer.ReadToFile(mine, false, Tconfig_kind::All); }));
        if (i == 0) {
            // Set-up B, made offline from what was just read: other values, other signals.
            px.proto.SetLink(nullptr);
            Taudio_data unitSignals = audio;
            FillSignals(audio, seconds, 1);
            px.StayOffline = true;
            ok = ChangeMarks(px) && transfer.ReadToFile(other, false, Tconfig_kind::All);
            px.StayOffline = false;
            audio = unitSignals;
            px.proto.SetLink(&link);
            if (!ok) {
                std::fprintf(stderr, "the second set-up could not be made\n");
                break;
            }
        }
        writeBacks.push_back(Measure(link, [&] { return transfer.write(mine, false, Tconfig_kind::All); }));
        writeBackItems.push_back(px.LastSelected);
        writes.push_back(Measure(link, [&] { return transfer.write(other, false, Tconfig_kind::All); }));
        writeItems.push_back(px.LastSelected);
        held = 1 - held;
        px.proto.SetLink(nullptr);
        ok = reads.back().ok && writeBacks.back().ok && writes.back().ok && UnitHolds(px, seconds, held);
        px.proto.SetLink(&link);
        if (!ok) std::fprintf(stderr, "run %d: a transfer failed or the unit does not hold the written set-up\n", i + 1);
    }
    px.proto.SetLink(nullptr);
    if (!ok) SaidWhy(dialog);
    if (reads.empty() || writes.empty()) return 1;

    const std::string what = "all parameters and five " + std::to_string(seconds) + "-s wave signals";
    Report(("PX710: " + what + " read into a .pxg file").c_str(), reads,
           "every frame is a request and its answer: 80-byte sample reads, then the catalogues");
    std::string items;
    for (size_t i = 0; i < writes.size(); ++i) items += (i ? ", " : "") + std::to_string(writeItems[i]);
    Report(("PX710: a .pxg with other signals and values written: " + what).c_str(), writes,
           ("five deletes, sector erases, 80-byte programming blocks, descriptors, commits, then the parameters "
            "(items written per run: " + items + ")").c_str());
    items.clear();
    for (size_t i = 0; i < writeBacks.size(); ++i) items += (i ? ", " : "") + std::to_string(writeBackItems[i]);
    Shown("PX710: the file just read written back unchanged to the same unit (shown, not judged)", writeBacks,
          ("what writing a set-up the unit already holds costs (items written per run: " + items + ")").c_str());
    std::fflush(stdout);
    // Measured: a missed target is printed, not an error.
    return ok ? 0 : 1;
}
