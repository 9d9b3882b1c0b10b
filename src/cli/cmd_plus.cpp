// plus: the parameter sets of a PX710-PLUS between the unit, ".px710p" files
// and the screen.
//   read FILE.px710p [--what all|params|signals]   the unit's set into the file
//   write FILE.px710p [--what all|params|signals]  the file's set to the unit
//   show FILE.px710p | --unit                      the image by block and word
// --offline: read saves the offline data (the delivered default set), write
// loads the file into the offline data with every check and question, and
// nothing reaches a unit.
#include <cctype>
#include <filesystem>
#include <iomanip>
#include <sstream>
#include <string>
#include <vector>

#include "cli_commands.h"
#include "cli_connect.h"
#include "cli_login.h"
#include "console_dialog.h"
#include "audio/u_descriptor.h"
#include "params/u_px710.h"
#include "plus/u_plus_encoding.h"
#include "plus/u_px710_plus.h"
#include "session/u_device_session.h"

namespace {

// This text is printed after every argument error that CmdPlus reports.
constexpr const char* kUsage =
    "usage: ptconsole-cli [--port N] [--offline] plus read FILE.px710p [--what all|params|signals]\n"
    "       ptconsole-cli [--port N] [--offline] [--yes|--no] plus write FILE.px710p|FILE.pxg [--what all|params|signals]\n"
    "       ptconsole-cli [--port N] plus show FILE.px710p|--unit\n";

// unit is set only by show. what keeps PARA_WHAT_ALL when no --what is given.
struct Targs {
    std::string verb;
    std::string file;
    bool unit = false;
    int what = PARA_WHAT_ALL;
};

// Only the exact lower-case words are accepted. Any other text leaves what unchanged and returns
// false.
bool ParseWhat(const std::string& text, int& what) {
    if (text == "all") what = PARA_WHAT_ALL;
    else if (text == "params") what = PARA_WHAT_PARAMS;
    else if (text == "signals") what = PARA_WHAT_SIGNALS;
    else return false;
    return true;
}

// --what is accepted only for read and write, and --unit only for show. The first argument not
// starting with '-' becomes the file, and a second such argument is an error.
std::string ParseArgs(const std::vector<std::string>& args, Targs& a) {
    if (args.empty()) return "a sub-command is missing";
    a.verb = args[0];
    if (a.verb != "read" && a.verb != "write" && a.verb != "show") return "unknown sub-command " + a.verb;
    for (size_t i = 1; i < args.size(); ++i) {
        if (args[i] == "--what" && a.verb != "show") {
            // The ++i takes the next argument as the value. When --what is the last argument, the
            // index check reports the error before anything past the end is read.
            if (++i >= args.size() || !ParseWhat(args[i], a.what)) return "--what takes all, params or signals";
        } else if (args[i] == "--unit" && a.verb == "show") {
            a.unit = true;
        } else if (a.file.empty() && !args[i].empty() && args[i][0] != '-') {
            a.file = args[i];
        } else {
            return "unexpected argument " + args[i];
        }
    }
    // This test is true exactly when both or neither are given. For example, "show a.px710p
    // --unit" sets both and is rejected here.
    if (a.verb == "show" && a.unit == !a.file.empty()) return "show takes a FILE.px710p or --unit";
    if (a.verb != "show" && a.file.empty()) return "the file name is missing";
    return std::string();
}

std::string Prefix(const Targs& a) { return "ptconsole-cli plus " + a.verb + ": "; }

// The delivered default set: its fixed blocks go into every image.
int LoadDefaults(Tpx710_plus& plus, const Targs& a, std::ostream& err) {
    // Read, Write and show --unit all call this before a unit is touched. Showing a file does not
    // need it.
    if (plus.LoadDefaultBlocks()) return 0;
    err << Prefix(a) << "the delivered default set " << Tpx710_plus::DefaultSetPath() << " is missing or damaged\n";
    return 1;
}

// Finds the unit and makes sure it is a PX710-PLUS with its DSP 1 identified.
int ConnectPlus(const TcliOptions& o, Tdevice_session& s, const Tdevice_session::Tflow& flow, const Targs& a,
                std::ostream& err) {
    // OpenUnit fills port, but this function does not use it further.
    int port = 0;
    if (int rc = OpenUnit(o, s, flow, "plus", err, port)) return rc;
    if (!s.Px().dsp.IsPlus) {
        err << Prefix(a) << "the unit is a PX710; these parameter sets belong to a PX710-PLUS\n";
        return 1;
    }
    Tdsp1& d1 = s.Plus().dsp1;
    // The identification result is stored in Present, so later code sees whether DSP 1 answered.
    d1.Present = d1.Identify();
    if (!d1.Present) {
        err << Prefix(a) << "DSP 1 of the unit did not identify itself\n";
        return 1;
    }
    return 0;
}

const char* WhatText(int what) {
    // Any value other than params or signals, PARA_WHAT_ALL included, gives the combined text.
    return what == PARA_WHAT_PARAMS ? "parameters" : what == PARA_WHAT_SIGNALS ? "signals" : "parameters and signals";
}

// Only a refused password stops the read, so reading works without a login. In offline mode only
// the parts that what selects are loaded: with params, LoadDefaultSignals is skipped. A failure
// there returns 1 without a message.
int Read(const TcliOptions& o, const Targs& a, std::ostream& out, std::ostream& err) {
    if (CliLogin(false) == TcliLogin::Refused) {
        err << Prefix(a) << "the password was not accepted\n";
        return 1;
    }
    Tdevice_session s;
    Tpx710_plus& plus = s.Plus();
    if (int rc = LoadDefaults(plus, a, err)) return rc;
    const auto flow = s.Begin("plus read");
    if (o.offline) {
        // The offline data of a fresh start: the delivered set.
        if ((a.what != PARA_WHAT_SIGNALS && !plus.LoadDefaultParameters()) ||
            (a.what != PARA_WHAT_PARAMS && !plus.LoadDefaultSignals()))
            return 1;
    } else if (int rc = ConnectPlus(o, s, flow, a, err)) {
        return rc;
    }
    // The offline flag tells the save which data to write: the offline data or the unit's.
    if (!plus.SaveParameterSetTo(a.file, a.what, o.offline)) {
        err << Prefix(a) << "nothing was saved in " << a.file << "\n";
        return 1;
    }
    out << WhatText(a.what) << (o.offline ? " of the offline data" : " of the unit") << " saved in " << a.file << "\n";
    return 0;
}

// The extension is compared in lower case, so "SET.PXG" counts. A path without an extension gives
// an empty text and false.
bool IsPxg(const std::string& path) {
    std::string ext = std::filesystem::path(path).extension().string();
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext == ".pxg";
}

// The steps run in this order: default set, conversion of a .pxg, file check, then the login and
// the unit (both only when online), and finally the load that may ask questions.
int Write(const TcliOptions& o, const Targs& a, std::ostream& out, std::ostream& err) {
    Tdevice_session s;
    Tpx710_plus& plus = s.Plus();
    if (int rc = LoadDefaults(plus, a, err)) return rc;
    // The file is checked before the login, and the unit is touched last. A
    // first-generation configuration is checked as the set it converts into
    // (the write converts it again, onto the image it then holds).
    std::string checkedFile = a.file;
    if (IsPxg(a.file)) {
        checkedFile = Tpx710_plus::TempSetPath();
        // An empty convertPxg is handled like a failed conversion, and nothing is changed.
        if (!plus.convertPxg || !plus.convertPxg(a.file, checkedFile)) {
            err << Prefix(a) << a.file << " could not be converted into a parameter set; nothing was changed\n";
            return 1;
        }
    }
    Tpara_set checked;
    std::string why;
    // When the check fails, why receives the reason, which is quoted in the message.
    if (!CheckParameterSetFile(checkedFile, a.what, checked, why)) {
        err << Prefix(a) << a.file << " is not a usable parameter set: " << why << "; nothing was changed\n";
        return 1;
    }
    if (!o.offline)
        if (int rc = RequireLogin(err, Prefix(a), "writing", "nothing was written")) return rc;
    const auto flow = s.Begin("plus write");
    if (!o.offline)
        if (int rc = ConnectPlus(o, s, flow, a, err)) return rc;
    // The load gets the file name as given, a .pxg included, and not the checked temporary set.
    if (!plus.LoadParameterSetFrom(a.file, a.what, o.offline)) {
        // Every question comes before the first change.
        const auto* console = dynamic_cast<const TconsoleDialog*>(&Dialog());
        if (console && console->AnsweredNo())
            err << Prefix(a) << "a question was answered no; nothing was changed\n";
        else
            err << Prefix(a) << (o.offline ? "the file was not loaded" : "the set did not reach the unit completely")
                << "\n";
        return 1;
    }
    out << WhatText(a.what) << " of " << a.file << (o.offline ? " loaded into the offline data (no unit was touched)"
                                                               : " written to the unit")
        << "\n";
    return 0;
}

// ---- show

std::string Clock(int16_t word) {
    // When the word holds no time of day, the text says so. Otherwise hours and minutes are
    // padded: h=7, m=5 gives "07:05". setw is set again for the minutes because it resets after
    // each output.
    int h = 0, m = 0;
    if (!ClockOfWord(word, h, m)) return "(no time of day)";
    std::ostringstream s;
    s << std::setw(2) << std::setfill('0') << h << ":" << std::setw(2) << std::setfill('0') << m;
    return s.str();
}

std::string RangeText(int range) {
    const auto& texts = OptionTexts(Tplus_list::VoltageRange);
    // A negative range, or one past the list, shows "?" and does not index the texts.
    return range >= 0 && static_cast<size_t>(range) < texts.size() ? texts[static_cast<size_t>(range)] : "?";
}

// The meaning of a catalogued word's value, as the configuration shows it.
std::string ValueText(const Tpara_plus& p, const Tplus_param& c) {
    // The word is read once. The voltage kinds ignore it and take their values from VoltageRanges.
    const int16_t v = p.GetValue(c.block, c.index);
    switch (c.kind) {
    case Tplus_kind::Clock: return Clock(v);
    // 1 gives "1 (set)", 0 gives "0", and 5 gives "5 (not a flag)".
    case Tplus_kind::Flag: return v == 1 ? "1 (set)" : v == 0 ? "0" : std::to_string(v) + " (not a flag)";
    case Tplus_kind::Voltage1: return RangeText(p.VoltageRanges()[0]);
    case Tplus_kind::Voltages: {
        const Tvoltage_ranges r = p.VoltageRanges();
        std::string t = p.IndividualVoltageRanges() ? "individual:" : "common:";
        // The loop starts at 1 because the first range is shown by the Voltage1 word.
        for (int i = 1; i < VOLTAGE_INPUTS; ++i) t += " " + RangeText(r[static_cast<size_t>(i)]);
        return t;
    }
    case Tplus_kind::Option: break;
    }
    // Speaker texts are chosen by the block's SpeakerSelection, not by the stored word.
    if (c.list == Tplus_list::Speaker) return OptionTexts(c.list)[static_cast<size_t>(p.SpeakerSelection(c.block))];
    const auto& texts = OptionTexts(c.list);
    const int pos = OptionPosition(c.list, v);
    const std::string text = texts[static_cast<size_t>(pos)];
    // A stored word that no option holds shows the first option in the window: say so.
    return OptionValue(c.list, pos) == v ? text : text + " (stored " + std::to_string(v) + ": not in the list)";
}

void PrintImage(const Tpara_plus& p, std::ostream& out) {
    for (int b = 1; b <= PLUS_BLOCKS; ++b) {
        // The length is in bytes and halved into words, so 7 bytes give 3 words. Blocks of length
        // 0 or 1 are skipped.
        const int words = p.Length(b) / 2;
        if (words == 0) continue;
        out << "block " << b << " (" << p.Length(b) << " bytes)\n";
        // The word count is also capped at PLUS_WORDS.
        for (int i = 1; i <= words && i <= PLUS_WORDS; ++i) {
            out << "  " << b << "/" << i << "\t" << p.GetValue(b, i);
            // Only catalogued words get a meaning and a value text; all other words show just
            // their number.
            if (const Tplus_param* c = FindPlusParam(b, i)) out << "\t" << c->meaning << "\t" << ValueText(p, *c);
            out << "\n";
        }
    }
}

void PrintTrailer(const Tpara_trailer& t, std::ostream& out) {
    if (!t.valid) {
        // Without a valid trailer, the release it is taken as is still printed.
        out << "trailer: none (taken as release " << t.release << ")\n";
        return;
    }
    // Minor version 99 is marked as a test version.
    out << "trailer: saved by program version " << t.major << "." << t.minor << "." << t.release
        << (t.minor == 99 ? " (test version)" : "") << ", voltage editing " << (t.extended ? "on" : "off") << "\n";
}

void PrintSignals(Tpara_set& set, std::ostream& out) {
    std::vector<uint8_t> raw;
    // A missing sequence-table record is reported as no signals, not as an error.
    if (!set.ReadRecord(PARA_REC_SEQ_TABLE, 0, PARA_SEQ_TABLE_BYTES, raw)) {
        out << "signals: none in the file\n";
        return;
    }
    Tdesc2_table table{};
    // The raw record is cut into DESC2_SIZE pieces, one per table entry, in order.
    for (size_t i = 0; i < table.size(); ++i) std::copy_n(raw.begin() + static_cast<long>(i * DESC2_SIZE), DESC2_SIZE, table[i].begin());
    out << "signals:\n";
    bool any = false;
    for (size_t i = 0; i < table.size(); ++i) {
        const Tdesc2_fields f = DecodeDesc2(table[i]);
        // Entries of type 0 are skipped, and only the others count toward any.
        if (f.type == 0) continue;
        any = true;
        uint32_t length = 0;
        // FindSamples gives the stored length. The samples count as complete when it equals twice
        // the sample count: 100 samples need 200.
        const bool found = set.FindSamples(f.id, &length);
        out << "  " << i << "\t" << DescTypeCode(f.type) << "\tid " << f.id << "\t\"" << f.name << "\"\t" << f.samples
            << " samples (" << SamplesToMs(f.samples, RATE_GEN2) << " ms)\t" << (f.active ? "active" : "inactive")
            << "\t" << (!found ? "no samples in the file" : length == 2ull * f.samples ? "samples complete"
                                                                                       : "samples of another length")
            << "\n";
    }
    if (!any) out << "  none (the table is empty)\n";
}

// With --unit, the blocks are read from a connected PLUS unit. Otherwise a file is shown without
// any login or unit, and its trailer and signals are printed after the image.
int Show(const TcliOptions& o, const Targs& a, std::ostream& out, std::ostream& err) {
    Tdevice_session s;
    Tpx710_plus& plus = s.Plus();
    if (a.unit) {
        if (int rc = LoadDefaults(plus, a, err)) return rc;
        const auto flow = s.Begin("plus show");
        if (int rc = ConnectPlus(o, s, flow, a, err)) return rc;
        if (!plus.ReadParameters()) {
            err << Prefix(a) << "the unit's parameter blocks could not be read\n";
            return 1;
        }
        PrintImage(plus.para, out);
        return 0;
    }
    Tpara_set& set = plus.container;
    std::string why;
    if (!set.LoadFromFile(a.file, &why)) {
        err << Prefix(a) << a.file << " is not a parameter set: " << why << "\n";
        return 1;
    }
    std::vector<uint8_t> image;
    if (set.ReadRecord(PARA_REC_BLOCKS, 0, PLUS_IMAGE_SIZE, image)) {
        // The file's image is copied into plus.para so that PrintImage can read it in the same way
        // as a unit's blocks.
        std::copy(image.begin(), image.end(), plus.para.Blocks.begin());
        PrintImage(plus.para, out);
    } else {
        out << "parameters: none in the file\n";
    }
    // The trailer and the signals are printed even when the file holds no parameters.
    PrintTrailer(set.Trailer(), out);
    PrintSignals(set, out);
    return 0;
}

}  // namespace

// Argument errors give exit code 2 with the usage text. --offline is refused only with show
// --unit, because showing a file never touches a unit.
int CmdPlus(const TcliOptions& o, std::ostream& out, std::ostream& err) {
    Targs a;
    if (std::string why = ParseArgs(o.args, a); !why.empty()) {
        err << "ptconsole-cli plus: " << why << "\n" << kUsage;
        return 2;
    }
    if (o.offline && a.verb == "show" && a.unit) {
        err << "ptconsole-cli plus: --offline and --unit contradict each other\n";
        return 2;
    }
    if (a.verb == "read") return Read(o, a, out, err);
    if (a.verb == "write") return Write(o, a, out, err);
    return Show(o, a, out, err);
}
