/*
 * Parses pxsim's command line against a single option table. Each entry carries a name, an
 * optional argument label, a help line and a closure that writes the value into the run options or
 * the simulated state through a Tctx. ParseCommandLine works in stages: Pairs splits argv into
 * (option, value) pairs, any --help stops before anything is read, Seed loads the parameter
 * definitions, each --state file is loaded over them, and then every pair is applied in
 * command-line order. HelpText walks the same table, so a new entry is parsed and documented at
 * once.
 */
#include "sim_options.h"

#include <algorithm>
#include <cctype>
#include <functional>
#include <vector>

#include "sim_para_file.h"
#include "shell/u_inifile.h"
#include "shell/u_misc.h"

namespace {

// Bundles both targets so every apply closure can reach either the run options or the unit's state
// with one argument.
struct Tctx {
    Trun_options& run;
    Tsim_state& s;
};

using Tapply = std::function<bool(const std::string& value, Tctx& c)>;

// One table row; arg decides whether Pairs demands a value (non-null) or refuses one (nullptr),
// and apply returns false for a value it rejects.
struct Toption {
    const char* name;
    const char* arg;   // nullptr: a flag without value
    const char* help;
    Tapply apply;
};

// Accepts an optional leading '-' followed by decimal digits only, so "+5", " 5", "5x" and a lone
// "-" all fail; for example "-42" gives v = 42 after the loop, then -42, which is stored only if
// it lies within min..max.
bool Number(const std::string& t, long long min, long long max, long long& out) {
    // At most 12 characters keeps v below 10^12, so the accumulation cannot overflow long long.
    if (t.empty() || t.size() > 12) return false;
    size_t i = t[0] == '-' ? 1 : 0;
    if (i == t.size()) return false;
    long long v = 0;
    for (; i < t.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(t[i]))) return false;
        v = v * 10 + (t[i] - '0');
    }
    if (t[0] == '-') v = -v;
    if (v < min || v > max) return false;
    out = v;
    return true;
}

// Builds an apply closure for a numeric field: the value is range-checked as long long first, so
// the cast to T keeps it exactly as long as min..max fits T (for example 0..65535 for uint16_t).
template <typename T>
Tapply Int(long long min, long long max, std::function<T&(Tctx&)> field) {
    return [=](const std::string& v, Tctx& c) {
        long long x = 0;
        if (!Number(v, min, max, x)) return false;
        field(c) = static_cast<T>(x);
        return true;
    };
}

// The value is ignored; Pairs already rejects "--flag=value" for options without an arg.
Tapply Flag(std::function<void(Tctx&)> set) {
    return [=](const std::string&, Tctx& c) {
        set(c);
        return true;
    };
}

std::string Upper(std::string t) {
    // The cast to unsigned char keeps std::toupper away from negative char values.
    std::transform(t.begin(), t.end(), t.begin(), [](unsigned char ch) { return std::toupper(ch); });
    return t;
}

// The table is the one place that knows the options: parser and help text both read it.
const std::vector<Toption>& Options() {
    // Built once on the first call; the order of the entries is the order of the help text.
    static const std::vector<Toption> table = {
        {"--gen", "N", "device generation: 1 = PX710, 2 = PX710-PLUS (default 2)",
         Int<int>(1, 2, [](Tctx& c) -> int& { return c.s.generation; })},
        {"--boot", nullptr, "the DSP (DSP 1 of a PLUS) runs its bootloader",
         Flag([](Tctx& c) {
             c.s.dsp.boot = c.s.dsp1.boot = true;
             c.s.dsp.flash.stopped = true;  // a restart keeps it there
         })},
        {"--dsp-marker", "HEX", "PX710: the 6-hex-digit marker the DSP boot loader starts an application with (default A55A3C)",
         [](const std::string& v, Tctx& c) {
             // Exactly six hex digits are required, which also guarantees that std::stoul below
             // cannot throw.
             if (v.size() != 6 || v.find_first_not_of("0123456789ABCDEFabcdef") != std::string::npos) return false;
             // The marker is set before InstallApplication receives the flash it belongs to.
             c.s.dsp.flash.marker = static_cast<uint32_t>(std::stoul(v, nullptr, 16));
             InstallApplication(c.s.dsp.flash);
             return true;
         }},
        {"--dsp-version", "V", "DSP firmware version byte (default 43 for a PX710, 46 for DSP 1 of a PLUS)",
         [](const std::string& v, Tctx& c) {
             long long x = 0;
             if (!Number(v, 0, 255, x)) return false;
             // One value sets the version of both dsp and dsp1.
             c.s.dsp.version = c.s.dsp1.version = static_cast<int>(x);
             return true;
         }},
        {"--lic-id", "HEX", "controller id, 18 hex digits: 3 id bytes, then 6 id bytes",
         [](const std::string& v, Tctx& c) { return ParseHexBytes(v, c.s.controller.id.data(), 9); }},
        {"--no-lic", nullptr, "the controller of a PX710 stays silent",
         Flag([](Tctx& c) { c.s.controller.present = false; })},
        {"--silent-co", nullptr, "the co-processor of a PX710 controller does not answer (\"verc\", \"stce\")",
         Flag([](Tctx& c) { c.s.controller.coSilent = true; })},
        {"--main-version", "TEXT", "main firmware version, NN.NN.NN plus one character (default 01.35.05a)",
         [](const std::string& v, Tctx& c) { return ValidVersionText(v) && (c.s.controller.mainVersion = v, true); }},
        {"--verm-128", nullptr, "append \"_128\" to the version in the \"verm\" answer",
         Flag([](Tctx& c) { c.s.controller.mainSuffix128 = true; })},
        {"--co-version", "TEXT", "co-processor firmware version (default 01.22.03a)",
         [](const std::string& v, Tctx& c) { return ValidVersionText(v) && (c.s.controller.coVersion = v, true); }},
        {"--boot-version", "TEXT", "bootloader version, 8 characters (default 02.01.07)",
         [](const std::string& v, Tctx& c) { return v.size() == 8 && (c.s.controller.bootVersion = v, true); }},
        {"--hw", "\"XX XX ..\"", "hardware versions: fifteen hex pairs separated by single blanks",
         [](const std::string& v, Tctx& c) { return ValidHwText(Upper(v)) && (c.s.controller.hw = Upper(v), true); }},
        {"--error-main", "HEX8", "main error state (default 00000000)",
         [](const std::string& v, Tctx& c) { return ValidHex8(Upper(v)) && (c.s.controller.errorMain = Upper(v), true); }},
        {"--error-co", "HEX8", "co-processor error state (default 00000000)",
         [](const std::string& v, Tctx& c) { return ValidHex8(Upper(v)) && (c.s.controller.errorCo = Upper(v), true); }},
        {"--fw", "X.Y.Z", "DSP 1 firmware major.minor.revision (default 4.2.17)",
         [](const std::string& v, Tctx& c) { return ParseFwVersion(v, c.s.dsp1.fw); }},
        {"--fw-date", "TEXT", "firmware date text of both signal processors (default 2026-03-14)",
         [](const std::string& v, Tctx& c) {
             if (v.size() > 20) return false;  // a 0 must end it before byte 29
             c.s.dsp1.fwDate = c.s.dsp2.fwDate = v;
             return true;
         }},
        {"--hw-version", "N", "hardware version byte, tens and units (default 23 = 2.3)",
         [](const std::string& v, Tctx& c) {
             long long x = 0;
             if (!Number(v, 0, 255, x)) return false;
             // Like the firmware date, one value sets the hardware version of both dsp1 and dsp2.
             c.s.dsp1.hwVersion = c.s.dsp2.hwVersion = static_cast<int>(x);
             return true;
         }},
        {"--min-build", "N", "minimum program build the firmware asks for (default 50)",
         [](const std::string& v, Tctx& c) {
             long long x = 0;
             if (!Number(v, 0, 65535, x)) return false;
             // Range 0..65535; both signal processors get the same minimum build.
             c.s.dsp1.minBuild = c.s.dsp2.minBuild = static_cast<int>(x);
             return true;
         }},
        {"--op-state", "N", "operating state 0..5 (OP-Init, OP-P, OP-PR, OP-PRB, OP-RG, OP-RGB; default 4)",
         Int<int>(0, 255, [](Tctx& c) -> int& { return c.s.dsp1.opState; })},
        {"--events", "N", "DSP 1 of a PLUS holds N plausible events of every kind, 0..65535 (status word 132 follows)",
         [](const std::string& v, Tctx& c) {
             long long x = 0;
             if (!Number(v, 0, 65535, x)) return false;
             // The count is validated as 0..65535 before SeedEvents receives it.
             SeedEvents(c.s.dsp1.events, c.s.dsp1.eventCount, static_cast<int>(x));
             return true;
         }},
        {"--a-level", "N", "A level of a PLUS in tenths of a dB (default 552)",
         Int<uint16_t>(0, 65535, [](Tctx& c) -> uint16_t& { return c.s.dsp1.aLevel; })},
        {"--dsp2-fw", "X.Y.Z", "DSP 2 firmware major.minor.revision (default 4.1.9)",
         [](const std::string& v, Tctx& c) { return ParseFwVersion(v, c.s.dsp2.fw); }},
        {"--dsp2-version", "V", "DSP 2 firmware version byte (default 46)",
         Int<int>(0, 255, [](Tctx& c) -> int& { return c.s.dsp2.version; })},
        {"--dsp2-boot", nullptr, "DSP 2 runs its bootloader", Flag([](Tctx& c) { c.s.dsp2.boot = true; })},
        {"--no-dsp2", nullptr, "DSP 2 stays silent (tunnelled commands get no answer)",
         Flag([](Tctx& c) { c.s.dsp2.present = false; })},
        {"--temperature", "C", "CPU temperature of a PLUS in degrees Celsius, -60..195 (default 25)",
         Int<int>(-60, 195, [](Tctx& c) -> int& { return c.s.dsp2.temperature; })},
        {"--erase-polls", "N", "status polls (command 27) a PLUS sequence erase takes to finish, 0..1000 (default 3)",
         Int<int>(0, 1000, [](Tctx& c) -> int& { return c.s.dsp1.signals.erasePolls; })},
        {"--para", "FILE", "parameter definitions that seed the PX710 stores (default: para.dat of the program data)",
         [](const std::string& v, Tctx&) { return !v.empty(); }},  // read before everything else
        {"--lowering", nullptr, "the PX710 controller reports lowering (108/4 = 1: release signal lowered)",
         Flag([](Tctx& c) { SetParamByte(c.s.params.lic, STATUS_GROUP, ITEM_LOWERING, LOWERING_ON); })},
        {"--commit-guard", "HEX8", "the 4 guard bytes the PX710 controller expects with a commit (default 5AA5C33C)",
         [](const std::string& v, Tctx& c) { return ParseHexBytes(v, c.s.params.commitGuard.data(), 4); }},
        {"--no-clock", nullptr, "the unit has no clock (PLUS: clock-present byte 0; PX710: date/time all zeros)",
         Flag([](Tctx& c) { c.s.clock.present = false; })},
        {"--clock-offset", "S", "device clock minus PC clock in seconds (default 0)",
         Int<int64_t>(-3153600000LL, 3153600000LL, [](Tctx& c) -> int64_t& { return c.s.clock.offsetSeconds; })},
        {"--clock-drift", "S", "the clock gains S seconds per minute of running, -3600..3600 (negative: loses; default 0)",
         Int<int>(-3600, 3600, [](Tctx& c) -> int& { return c.s.clock.driftPerMinute; })},
        {"--clock-error", nullptr, "PX710: the clock status reports a possible fault (bit 7) until the clock is set",
         Flag([](Tctx& c) { c.s.clock.errorFlag = true; })},
        {"--com", "N", "COM number to register in ports.ini, 1..256 (default: the entry a killed simulator left, else the lowest free)",
         Int<int>(1, 256, [](Tctx& c) -> int& { return c.run.com; })},
        {"--data-home", "DIR", "XDG data home holding Brivoran/ptConsole/ports.ini (default $XDG_DATA_HOME)",
         [](const std::string& v, Tctx& c) { return !v.empty() && (c.run.dataHome = v, true); }},
        {"--state", "FILE", "load the unit's state from a JSON file (options still win)",
         [](const std::string& v, Tctx& c) { return !v.empty() && (c.run.statePath = v, true); }},
        {"--dump", "FILE", "write the state as JSON on SIGTERM/SIGINT and on disconnect",
         [](const std::string& v, Tctx& c) { return !v.empty() && (c.run.dumpPath = v, true); }},
        {"--drop-every", "N", "every Nth request gets no answer",
         Int<int>(1, 1000000, [](Tctx& c) -> int& { return c.run.faults.dropEvery; })},
        {"--corrupt-every", "N", "every Nth framed answer is sent with a wrong check byte or checksum",
         Int<int>(1, 1000000, [](Tctx& c) -> int& { return c.run.faults.corruptEvery; })},
        {"--delay-ms", "D", "answer D milliseconds after the request",
         Int<int>(0, 600000, [](Tctx& c) -> int& { return c.run.faults.delayMs; })},
        {"--disconnect-after", "N", "after N received frames the unit disappears (pseudo-terminal closed)",
         Int<int>(1, 100000000, [](Tctx& c) -> int& { return c.run.faults.disconnectAfter; })},
        {"--baud", "B", "pace all output at B baud, 10 bits per byte",
         Int<int>(50, 4000000, [](Tctx& c) -> int& { return c.run.baud; })},
        {"--help", nullptr, "this text", Flag([](Tctx&) {})},
    };
    return table;
}

// Linear search by exact name; an inline "=value" has already been cut off by Pairs, so "--gen=2"
// is looked up as "--gen".
const Toption* Find(const std::string& name) {
    for (const Toption& o : Options())
        if (name == o.name) return &o;
    return nullptr;
}

// Splits argv into (option, value) pairs; "--name=value" and "--name value" both work.
bool Pairs(int argc, char** argv, std::vector<std::pair<const Toption*, std::string>>& out, std::string& error) {
    // Starts at 1 to skip the program name.
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i], value;
        const size_t eq = a.find('=');
        // Only arguments starting with "--" are split at '=', so "-x=1" is looked up whole and
        // reported as unknown.
        const bool inlineValue = a.rfind("--", 0) == 0 && eq != std::string::npos;
        if (inlineValue) {
            value = a.substr(eq + 1);
            a.resize(eq);
        }
        const Toption* o = Find(a);
        if (!o) {
            error = "unknown option " + a;
            return false;
        }
        // The next argument is taken as the value whatever it looks like, so "--state --dump" sets
        // the state path to "--dump".
        if (o->arg && !inlineValue) {
            if (i + 1 >= argc) {
                error = a + " needs a value";
                return false;
            }
            value = argv[++i];
        } else if (!o->arg && inlineValue) {
            error = a + " takes no value";
            return false;
        }
        // Pairs keep their command-line order, which later decides that a repeated option's last
        // value wins.
        out.emplace_back(o, value);
    }
    return true;
}

// The stores start from the definitions; a file named on the command line
// must be readable, the default one may be missing.
bool Seed(const std::vector<std::pair<const Toption*, std::string>>& pairs, Trun_options& run, Tsim_state& state,
          std::string& error) {
    // When --para is repeated, the loop below leaves the last one in paraPath.
    bool named = false;
    run.paraPath = ProgramDataFolder() + "para.dat";
    for (const auto& [o, v] : pairs) {
        if (std::string(o->name) != "--para") continue;
        run.paraPath = v;
        named = true;
    }
    std::string text;
    // A missing default file is tolerated: paraLoaded stays false and the stores are left as they
    // are.
    run.paraLoaded = ReadWholeFile(run.paraPath, text);
    if (!run.paraLoaded && named) {
        error = "cannot read parameter definitions " + run.paraPath;
        return false;
    }
    if (run.paraLoaded) SeedParams(ParseParaDefinitions(text), state.params);
    return true;
}

}  // namespace

Tparse ParseCommandLine(int argc, char** argv, Trun_options& run, Tsim_state& state, std::string& error) {
    std::vector<std::pair<const Toption*, std::string>> pairs;
    if (!Pairs(argc, argv, pairs, error)) return Tparse::Bad;
    // --help anywhere wins before any file is read or any option is applied.
    for (const auto& [o, v] : pairs)
        if (std::string(o->name) == "--help") return Tparse::Help;
    if (!Seed(pairs, run, state, error)) return Tparse::Bad;
    Tctx ctx{run, state};
    for (const auto& [o, v] : pairs) {
        if (std::string(o->name) != "--state") continue;
        // Applied early so statePath is known before the file is read; each --state is loaded in
        // turn, so a later file overwrites an earlier one.
        o->apply(v, ctx);
        std::string text;
        if (!ReadWholeFile(run.statePath, text)) {
            error = "cannot read state file " + run.statePath;
            return Tparse::Bad;
        }
        // Parsing with exceptions off makes invalid JSON show up as a discarded value instead of
        // throwing.
        const nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
        if (j.is_discarded()) {
            error = "state file " + run.statePath + " is not JSON";
            return Tparse::Bad;
        }
        // StateFromJson fills error itself; it is then prefixed with the file name.
        if (!StateFromJson(j, state, error)) {
            error = "state file " + run.statePath + ": " + error;
            return Tparse::Bad;
        }
    }
    // Every option, including --para and --state again, is applied in command-line order on top of
    // the files, so options beat the state file and a repeated option keeps its last value.
    for (const auto& [o, v] : pairs) {
        if (!o->apply(v, ctx)) {
            error = std::string("bad value for ") + o->name + ": " + v;
            return Tparse::Bad;
        }
    }
    return Tparse::Run;
}

std::string HelpText() {
    std::string s =
        "pxsim: a walkbeacon unit (PX710 or PX710-PLUS) on a pseudo-terminal.\n"
        "Prints the device path as the first line of stdout, registers it in ports.ini\n"
        "and serves until SIGTERM or SIGINT.\n\nOptions:\n";
    for (const Toption& o : Options()) {
        // Pads the name and argument to a 30-column help column; a longer head moves the help text
        // to the next line at column 30.
        std::string head = std::string("  ") + o.name + (o.arg ? std::string(" ") + o.arg : std::string());
        if (head.size() < 30) head.resize(30, ' ');
        else head += "\n" + std::string(30, ' ');
        s += head + o.help + "\n";
    }
    return s;
}
