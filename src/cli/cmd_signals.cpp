// signals: the five signal slots between the unit, ".seq" files and signal
// files, on the rules of the audio sequence manager.
//   list [FILE.seq]            the unit's slots (or the file's)
//   download FILE.seq          every signal of the unit with its samples into the file
//   upload FILE.seq            every signal of the file to the unit (the old ones go)
//   store SLOT FILE [options]  one signal from a ".sig" (tone) or ".wav" file
//   default BUTTON             a delivered default signal (FS1.., OS1..) into its slot
//   play SLOT|FILE             a slot or a file on this computer's sound output
// --offline works on ".seq" files alone: store and download take the slots
// from (and store writes them back to) the file named with --seq.
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "cli_commands.h"
#include "cli_login.h"
#include "audio/u_audio_data.h"
#include "audio/u_default_signals.h"
#include "shell/u_misc.h"
#include "params/u_px710.h"
#include "plus/u_px710_plus.h"
#include "cli_connect.h"
#include "cmd_signals_play.h"
#include "session/u_seq_manager.h"
#include "shell/u_setting.h"
#include "audio/u_sigfile.h"
#include "shell/u_translate.h"
#include "audio/u_wave.h"
#include "link/u_proto.h"

namespace {

constexpr const char* kUsage =
    "usage: ptconsole-cli [--port N] [--offline] [--yes|--no] signals list [FILE.seq]\n"
    "       ptconsole-cli [--port N] [--offline] signals download FILE.seq [--seq FROM.seq]\n"
    "       ptconsole-cli [--port N] [--offline] [--yes|--no] signals upload FILE.seq\n"
    "       ptconsole-cli [--port N] [--offline] [--yes|--no] signals store SLOT FILE.sig|FILE.wav\n"
    "                     [--name N] [--pause MS] [--gain DB] [--seq FILE.seq]\n"
    "       ptconsole-cli [--port N] [--offline] [--yes|--no] signals default BUTTON [--seq FILE.seq]\n"
    "       ptconsole-cli [--port N] [--offline] signals play SLOT|FILE.sig|FILE.wav [--seq FILE.seq]\n"
    "                     [--loop [--seconds S]]\n"
    "SLOT: 1..5 or FS, FSB, OS, SS, QT. BUTTON: FS1, FS2, OS1, OS2 (PX710-PLUS also FS3..FS8, OS3, OS4).\n"
    "Offline, --seq names the .seq file that holds the slots.\n";

struct Targs {
    std::string verb;
    std::vector<std::string> files;
    std::string seq;       // --seq
    int slot = -1;
    std::string button;    // default: btnDefault + FS1 ...
    TplayOptions play;
    Tstore_request store;
};

// Slot 0..4 from "1".."5" or a short code; -1 otherwise.
int ParseSlot(const std::string& t) {
    for (int i = 0; i < SIGNAL_SLOTS; ++i)
        if (t == std::to_string(i + 1) || UpperCase(t) == DescTypeCode(i + 1)) return i;
    return -1;
}

bool Number(const std::string& t, int min, int max, int& out) {
    int v = 0;
    if (!TryStrToInt(t, v) || v < min || v > max) return false;
    out = v;
    return true;
}

// Empty when usable, else what is wrong.
std::string TakeOption(const std::vector<std::string>& args, size_t& i, Targs& a) {
    const std::string& k = args[i];
    if (i + 1 >= args.size()) return k + " needs a value";
    const std::string& v = args[++i];
    if (k == "--seq") a.seq = v;
    else if (k == "--seconds" && !Number(v, 1, 86400, a.play.seconds)) return "--seconds needs 1..86400";
    else if (k == "--name") a.store.name = v;
    else if (k == "--pause" && !Number(v, 0, 65535, a.store.pause)) return "--pause needs 0..65535 ms";
    else if (k == "--gain" && Number(v, -GAIN_ZERO, GAIN_ZERO, a.store.gain)) a.store.gain += GAIN_ZERO;
    else if (k == "--gain") return "--gain needs -20..20 dB";
    else if (k != "--pause" && k != "--seconds") return "unexpected option " + k;
    return std::string();
}

std::string ParseArgs(const std::vector<std::string>& args, Targs& a) {
    if (args.empty()) return "a sub-command is missing";
    a.verb = args[0];
    if (a.verb != "list" && a.verb != "download" && a.verb != "upload" && a.verb != "store" && a.verb != "play" &&
        a.verb != "default")
        return "unknown sub-command " + a.verb + " (list, download, upload, store, default, play)";
    for (size_t i = 1; i < args.size(); ++i) {
        if (args[i] == "--loop") {
            a.play.loop = true;
        } else if (args[i].rfind("--", 0) == 0) {
            if (std::string why = TakeOption(args, i, a); !why.empty()) return why;
        } else {
            a.files.push_back(args[i]);
        }
    }
    if (a.verb != "play" && (a.play.loop || a.play.seconds > 0)) return "--loop and --seconds belong to play";
    if (a.play.seconds > 0 && !a.play.loop) return "--seconds goes with --loop";
    if (a.verb != "store" && (!a.store.name.empty() || a.store.pause >= 0 || a.store.gain >= 0))
        return "--name, --pause and --gain belong to store";
    if (a.verb == "store") {
        if (a.files.size() != 2) return "store needs SLOT and FILE";
        if ((a.slot = ParseSlot(a.files[0])) < 0) return "no slot " + a.files[0] + ": SLOT is 1..5 or FS, FSB, OS, SS, QT";
        a.store.file = a.files[1];
        return std::string();
    }
    if (a.verb == "default") {
        if (a.files.size() != 1) return "default needs one BUTTON (FS1..FS8, OS1..OS4)";
        a.button = "btnDefault" + UpperCase(a.files[0]);
        return std::string();
    }
    if (a.verb == "list") return a.files.size() <= 1 ? std::string() : "list takes at most one file";
    if (a.verb == "play") {
        if (a.files.size() != 1) return "play needs one SLOT or FILE";
        a.slot = ParseSlot(a.files[0]);
        return std::string();
    }
    return a.files.size() == 1 ? std::string() : a.verb + " needs one FILE.seq";
}

// The reason of a failure about file, without the file name that the core's
// reasons start with; "see the message above" when a message of the flow told it.
std::string Why(const std::string& file, const std::string& why) {
    if (why.empty()) return "see the message above";
    const std::string head = file + ": ";
    return why.rfind(head, 0) == 0 ? why.substr(head.size()) : why;
}

// The default-signal buttons of a generation, as the command names them.
std::string ButtonList(bool plus) {
    std::string list;
    for (const Tdefault_signal& e : DefaultSignals(plus))
        list += (list.empty() ? "" : ", ") + std::string(e.button).substr(std::strlen("btnDefault"));
    return list;
}

// text and blanks up to width characters (UTF-8 continuation bytes take no room).
std::string Column(const std::string& text, size_t width) {
    size_t chars = 0;
    for (unsigned char c : text) chars += (c & 0xC0) != 0x80;
    return text + std::string(chars < width ? width - chars : 1, ' ');
}

// The rows of the audio window's grid.
void PrintSlots(const Taudio_data& audio, std::ostream& out) {
    out << Column(tr("Typ"), 24) << Column(tr("Name"), 22) << Column(tr("Signalzeit/ms"), 15)
        << Column(tr("Pausenzeit/ms"), 15) << tr("Anhebung") << "\n";
    for (const Tsignal& s : audio.slot) {
        out << Column(tr(SignalGridLabel(s.seq_no)), 24);
        if (!s.Present()) {
            out << Column("-", 22) << Column("-", 15) << Column("-", 15) << "-\n";
            continue;
        }
        // The second generation keeps the length; the first counts its samples.
        const uint64_t ms = audio.plus ? s.seq.length : SamplesToMs(s.seq.samples, RATE_GEN1);
        out << Column(s.seq.name, 22) << Column(std::to_string(ms), 15) << Column(std::to_string(s.seq.pause), 15)
            << GainText(s.seq.gain) << "\n";
    }
}

// The device session with the signal store of this run; the port is closed
// again on every way out.
struct Tsession {
    Tdevice_session device;
    Tseq_manager& manager{device.Seq()};
};

// Finds and identifies the unit of either generation as the program does at
// its start. 0 or the exit code.
int ConnectUnit(const TcliOptions& o, Tsession& s, const Tdevice_session::Tflow& flow, std::ostream& err) {
    if (int rc = FindUnit(o, s.device, flow, "signals", err)) return rc;
    if (!s.device.Px().dsp.IsPlus) return 0;
    // What the polling job would find: DSP 1 answers and runs its application.
    // The protocol sends an identification once; asking again changes nothing,
    // so a lost answer on a poor line is asked for again.
    Tdsp1& dsp1 = s.device.Plus().dsp1;
    bool answered = false;
    for (int attempt = 0; !answered && attempt <= PROTO_RETRIES && !dsp1.LinkGone(); ++attempt) answered = dsp1.Identify();
    dsp1.Present = answered && dsp1.AppRunning;
    if (dsp1.Present) return 0;
    err << "ptconsole-cli signals: " << (answered ? "DSP 1 of the unit does not run its application\n"
                                                  : "DSP 1 of the unit does not answer\n");
    return 1;
}

// Writing signals needs a login; so does a first-generation download, which
// switches the controller into maintenance.
bool NeedsLogin(const Targs& a, bool plus) {
    return a.verb == "upload" || a.verb == "store" || a.verb == "default" || (a.verb == "download" && !plus);
}

// Offline: the slots of the --seq file (empty slots when it does not exist yet).
int LoadLocalSlots(const Targs& a, bool required, std::ostream& err) {
    if (a.seq.empty()) {
        if (!required) return 0;
        err << "ptconsole-cli signals: offline, --seq FILE.seq names the slots to work on\n";
        return 2;
    }
    std::string why;
    if (!std::filesystem::exists(a.seq) || LoadSeqFile(AudioData(), a.seq, &why)) return 0;
    err << "ptconsole-cli signals: cannot use " << a.seq << ": " << Why(a.seq, why) << "\n";
    return 1;
}

int Run(const TcliOptions& o, const Targs& a, Tsession& s, std::ostream& out, std::ostream& err) {
    Tseq_manager& m = s.manager;
    Taudio_data& audio = AudioData();
    std::string why;
    if (a.verb == "list") {
        if (!a.files.empty() && !LoadSeqFile(audio, a.files[0], &why)) {
            err << "ptconsole-cli signals: cannot read " << a.files[0] << ": "
                << (why.empty() ? std::string("no such file") : Why(a.files[0], why)) << "\n";
            return 1;
        }
        PrintSlots(audio, out);
        return 0;
    }
    if (a.verb == "download") {
        if (!m.DownloadAll(a.files[0], &why)) {
            err << "ptconsole-cli signals: " << a.files[0] << " was not written: " << Why(a.files[0], why) << "\n";
            return 1;
        }
        out << "signals saved in " << a.files[0] << "\n";
        return 0;
    }
    if (a.verb == "upload") {
        if (!m.UploadAll(a.files[0], &why)) {
            err << "ptconsole-cli signals: " << a.files[0] << " was not uploaded: " << Why(a.files[0], why) << "\n";
            return 1;
        }
        PrintSlots(audio, out);
        return 0;
    }
    if (a.verb == "play") {
        Tsignal& sig = audio.slot[static_cast<size_t>(a.slot)];
        if (!o.offline && sig.Present() && sig.seq.typ == TYP_WAVE && !m.LoadSlotSamples(sig)) {
            err << "ptconsole-cli signals: the samples of slot " << a.slot + 1 << " could not be read from the unit\n";
            return 1;
        }
        return PlaySlot(sig, a.play, out, err);
    }
    if (a.verb == "default") {
        const Tdefault_signal* entry = FindDefaultSignal(audio.plus, a.button);
        if (!entry) {
            err << "ptconsole-cli signals: no default signal " << a.files[0] << " for a "
                << (audio.plus ? "PX710-PLUS" : "PX710") << " (" << ButtonList(audio.plus) << ")\n";
            return 2;
        }
        if (!m.StoreDefaultSignal(*entry, &why)) {
            err << "ptconsole-cli signals: the default signal " << entry->file
                << " was not stored: " << Why(Setting().SoundFolder + entry->file, why) << "\n";
            return 1;
        }
    } else if (!m.StoreSlot(a.slot, a.store, &why)) {
        err << "ptconsole-cli signals: " << a.store.file << " was not stored: " << Why(a.store.file, why) << "\n";
        return 1;
    }
    if (o.offline && !SaveSeqFile(audio, a.seq, TIME_SLOTS, &why)) {
        err << "ptconsole-cli signals: cannot write " << a.seq << ": " << Why(a.seq, why) << "\n";
        return 1;
    }
    PrintSlots(audio, out);
    return 0;
}

}  // namespace

int CmdSignals(const TcliOptions& o, std::ostream& out, std::ostream& err) {
    Targs a;
    if (std::string why = ParseArgs(o.args, a); !why.empty()) {
        err << "ptconsole-cli signals: " << why << "\n" << kUsage;
        return 2;
    }
    if (o.offline && a.verb == "list" && a.files.empty() && a.seq.empty()) {
        err << "ptconsole-cli signals: offline, list needs a FILE.seq\n" << kUsage;
        return 2;
    }
    if (a.verb == "play" && a.slot < 0) return PlayFile(a.files[0], a.play, out, err);
    Tsession s;
    const auto flow = s.device.Begin("signals");
    if (o.offline) {
        if (int rc = LoadLocalSlots(
                a, a.verb == "store" || a.verb == "default" || a.verb == "download" || a.verb == "play", err))
            return rc;
        s.manager.Open(false);
    } else {
        if (int rc = ConnectUnit(o, s, flow, err)) return rc;
        if (NeedsLogin(a, s.device.Px().dsp.IsPlus))
            if (int rc = RequireLogin(err, "ptconsole-cli signals: ", a.verb, "nothing on the unit was changed")) return rc;
        if (!s.manager.Open(true)) return 1;
    }
    return Run(o, a, s, out, err);
}
