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
#include <functional>
#include <map>
#include <string>

#include "audio/u_audio_data.h"
#include "audio/u_wave.h"
#include "bench_paced.h"
#include "link/u_frame.h"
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

// The marked values as the catalogues hold them; empty when one is missing.
std::vector<int> MarkValues(Tpx710& px) {
    std::vector<int> v;
    for (const Tmark& m : MARKS) {
        Tpara& para = m.is_dsp ? px.dsp.para : px.lic.para;
        const Tpara_item* item = para.Item(para.FindGroup(m.group), m.item);
        if (!item || !item->valid) return {};
        v.push_back(item->value[0]);
    }
    return v;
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

// The unit's table names the signals of the given variant with their
// sample counts, and its parameters hold the variant's marked values.
bool UnitHolds(Tpx710& px, int seconds, int variant, const std::vector<int>& marks) {
    Tsample_flash& flash = px.dsp.flash;
    if (!flash.ReadTable()) return false;
    bool ok = true;
    for (int k = 0; k < SIGNAL_SLOTS; ++k) {
        const Tsequence& d = flash.table[static_cast<size_t>(k)];
        const std::string name = std::string(variant == 0 ? "Bench A" : "Bench B") + std::to_string(k + 1);
        if (!d.present || d.name != name || d.samples != static_cast<uint32_t>(seconds) * RATE_GEN1) {
            std::fprintf(stderr, "signal %d on the unit: \"%s\", %u samples; written: \"%s\"\n", k + 1, d.name.c_str(),
                         static_cast<unsigned>(d.samples), name.c_str());
            ok = false;
        }
    }
    if (!px.ReadParameters()) return false;
    const std::vector<int> held = MarkValues(px);
    for (size_t i = 0; i < std::size(MARKS); ++i)
        if (held.size() != marks.size() || held[i] != marks[i]) {
            const Tmark& m = MARKS[i];
            std::fprintf(stderr, "parameter %d/%d on the unit: %d; written: %d\n", m.group, m.item,
                         i < held.size() ? held[i] : -1, i < marks.size() ? marks[i] : -1);
            ok = false;
        }
    return ok;
}

// Where the time of the frames goes: the paced link with a clock on every
// request and every piece of an answer. Per exchange (a request and the
// answer bytes until the next request) it adds up the request's pacing, the
// time until the first answer byte, the answer's arrival, and the program's
// own time between the last answer byte and the next request.
class TtimedLink : public TpacedLink {
public:
    uint16_t Read(uint8_t* buf, uint16_t max) override {
        const uint16_t n = TpacedLink::Read(buf, max);
        if (n > 0) {
            const double t = Now();
            if (answerBytes == 0) firstByte = t;
            lastByte = t;
            answerBytes += n;
        }
        return n;
    }
    void Write(const uint8_t* buf, uint16_t count) override {
        const double call = Now();
        Close(call);
        key = KeyOf(buf, count);
        requestBytes = count;
        writeCall = call;
        TpacedLink::Write(buf, count);
        written = Now();
        open = true;
    }

    struct Tpart {
        uint64_t frames = 0;
        double requestWire = 0, requestPaced = 0;            // the request: its wire time, the time its write took
        double answerWire = 0, turnaround = 0, arrival = 0;  // request written -> first byte -> last byte
        double program = 0;                                  // last answer byte (or the start) -> next request
        void Add(const Tpart& o) {
            frames += o.frames;
            requestWire += o.requestWire;
            requestPaced += o.requestPaced;
            answerWire += o.answerWire;
            turnaround += o.turnaround;
            arrival += o.arrival;
            program += o.program;
        }
        double Beyond() const { return requestPaced - requestWire + turnaround + arrival - answerWire + program; }
    };

    void Begin() {
        detail = {};
        open = false;
        begin = Now();
    }
    // Closes the last exchange; the time after it counts as the program's.
    void End() { Close(Now()); }

    struct Tdetail {
        Tpart total;
        std::map<std::string, Tpart> byKey;
    };
    Tdetail detail;

private:
    // "binary 14", "bc 37" (a text frame to the DSP board, command 0x37), or the start of any other text.
    static std::string KeyOf(const uint8_t* buf, uint16_t count) {
        if (count >= 2 && buf[0] == frame::BINARY_HEADER) return "binary " + std::to_string(buf[1]);
        const std::string text(reinterpret_cast<const char*>(buf), std::min<size_t>(count, 6));
        if (text.size() == 6 && (text.rfind("bc", 0) == 0 || text.rfind("ac", 0) == 0))
            return text.substr(0, 2) + " " + text.substr(4, 2);
        std::string k;
        for (char c : text.substr(0, 4))
            if (c >= 0x20 && c <= 0x7E) k += c;
        return k;
    }
    // Ends the open exchange at now (the next request or the end of the run).
    void Close(double now) {
        if (!open) {
            detail.total.program += now - begin;
            return;
        }
        Tpart p;
        p.frames = 1;
        p.requestWire = requestBytes / BYTES_PER_SECOND;
        p.requestPaced = written - writeCall;
        double end = written;
        if (answerBytes > 0) {
            p.answerWire = static_cast<double>(answerBytes) / BYTES_PER_SECOND;
            p.turnaround = firstByte - written;
            p.arrival = lastByte - firstByte;
            end = lastByte;
        }
        p.program = now - end;
        detail.total.Add(p);
        detail.byKey[key].Add(p);
        answerBytes = 0;
        open = false;
    }

    std::string key;
    uint16_t requestBytes = 0;
    uint64_t answerBytes = 0;
    double begin = 0, writeCall = 0, written = 0, firstByte = 0, lastByte = 0;
    bool open = false;
};

// The breakdown of one measured operation: totals, then the kinds of frame
// that cost most beyond their wire time.
void Breakdown(const char* what, size_t run, const TtimedLink::Tdetail& d) {
    const TtimedLink::Tpart& t = d.total;
    const double n = static_cast<double>(std::max<uint64_t>(t.frames, 1));
    std::printf("  %s, run %zu: where the time went (%llu exchanges; per exchange in ms):\n", what, run,
                static_cast<unsigned long long>(t.frames));
    std::printf("    requests: wire %8.3f s, written in %8.3f s  -> %+7.3f s (%+.3f)\n", t.requestWire, t.requestPaced,
                t.requestPaced - t.requestWire, (t.requestPaced - t.requestWire) / n * 1000);
    std::printf("    answers:  wire %8.3f s, until first byte %7.3f s, first to last byte %8.3f s  -> %+7.3f s (%+.3f)\n",
                t.answerWire, t.turnaround, t.arrival, t.turnaround + t.arrival - t.answerWire,
                (t.turnaround + t.arrival - t.answerWire) / n * 1000);
    std::printf("    program between answer and next request: %7.3f s (%+.3f)\n", t.program, t.program / n * 1000);
    std::vector<std::pair<std::string, TtimedLink::Tpart>> kinds(d.byKey.begin(), d.byKey.end());
    std::sort(kinds.begin(), kinds.end(), [](const auto& a, const auto& b) { return a.second.Beyond() > b.second.Beyond(); });
    for (size_t i = 0; i < kinds.size() && i < 6; ++i) {
        const TtimedLink::Tpart& k = kinds[i].second;
        const double m = static_cast<double>(k.frames);
        std::printf("    %-16s %6llu x: beyond wire %+7.3f s = request %+.3f + answer %+.3f + program %+.3f ms each\n",
                    kinds[i].first.c_str(), static_cast<unsigned long long>(k.frames), k.Beyond(),
                    (k.requestPaced - k.requestWire) / m * 1000, (k.turnaround + k.arrival - k.answerWire) / m * 1000,
                    k.program / m * 1000);
    }
    std::printf("\n");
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

template <typename T>
std::string Join(const std::vector<T>& values) {
    std::string text;
    for (size_t i = 0; i < values.size(); ++i) text += (i ? ", " : "") + std::to_string(values[i]);
    return text;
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

    TtimedLink link;
    px.proto.SetLink(&link);
    struct Tseries {
        std::vector<Trun> runs;
        std::vector<TtimedLink::Tdetail> details;
        std::vector<int> items;  // parameters written
    } reads, writeBacks, writes;
    auto timed = [&](Tseries& series, const std::function<bool()>& op) {
        link.Begin();
        series.runs.push_back(Measure(link, op));
        link.End();
        series.details.push_back(link.detail);
        series.items.push_back(px.LastSelected);
    };
    int held = 0;                // the set-up the unit holds
    std::vector<int> marks[2];  // the marked values of each
    std::vector<size_t> defaults;  // default entries the read put into the file beside the unit's values
    bool ok = true;
    for (int i = 0; i < runs && ok; ++i) {
        const std::string& mine = files[held];
        const std::string& other = files[1 - held];
        timed(reads, [&] { return transfer.ReadToFile(mine, false, Tconfig_kind::All); });
        defaults.push_back(px.DefaultsInserted.size());
        if (i == 0) {
            // Set-up B, made offline from what was just read: other values, other signals.
            px.proto.SetLink(nullptr);
            Taudio_data unitSignals = audio;
            FillSignals(audio, seconds, 1);
            px.StayOffline = true;
            marks[0] = MarkValues(px);
            ok = ChangeMarks(px) && transfer.ReadToFile(other, false, Tconfig_kind::All);
            marks[1] = MarkValues(px);
            px.StayOffline = false;
            audio = unitSignals;
            px.proto.SetLink(&link);
            if (!ok) {
                std::fprintf(stderr, "the second set-up could not be made\n");
                break;
            }
        }
        timed(writeBacks, [&] { return transfer.write(mine, false, Tconfig_kind::All); });
        timed(writes, [&] { return transfer.write(other, false, Tconfig_kind::All); });
        held = 1 - held;
        px.proto.SetLink(nullptr);
        ok = reads.runs.back().ok && writeBacks.runs.back().ok && writes.runs.back().ok &&
             UnitHolds(px, seconds, held, marks[held]);
        px.proto.SetLink(&link);
        if (!ok) std::fprintf(stderr, "run %d: a transfer failed or the unit does not hold the written set-up\n", i + 1);
    }
    px.proto.SetLink(nullptr);
    if (!ok) SaidWhy(dialog);
    if (reads.runs.empty() || writes.runs.empty()) return 1;

    auto details = [](const char* what, const Tseries& series) {
        for (size_t i = 0; i < series.details.size(); ++i) Breakdown(what, i + 1, series.details[i]);
    };
    const std::string what = "all parameters and five " + std::to_string(seconds) + "-s wave signals";
    Report(("PX710: " + what + " read into a .pxg file").c_str(), reads.runs,
           ("every frame is a request and its answer: table, 80-byte sample reads, both catalogues; default "
            "entries filled in beside the unit's values per run: " + Join(defaults)).c_str());
    details("read", reads);
    Report(("PX710: a .pxg with other signals and values written: " + what).c_str(), writes.runs,
           ("the unit's signals deleted, the file's uploaded (sector erases, 80-byte programming blocks, descriptor, "
            "commit), then the parameters; parameters written per run: " + Join(writes.items)).c_str());
    details("write", writes);
    Shown("PX710: the file just read written back unchanged to the same unit (shown, not judged)", writeBacks.runs,
          ("what writing a set-up the unit already holds costs; parameters written per run: " + Join(writeBacks.items))
              .c_str());
    details("unchanged write-back", writeBacks);
    std::fflush(stdout);
    // Measured: a missed target is printed, not an error.
    return ok ? 0 : 1;
}
