// params: the first-generation parameters of a PX710 between the unit, a
// parameter file and the screen.
//   read FILE.px          both sides of the unit into the file
//   write FILE.px [--all] the file to the unit: the items that differ from
//                         the unit's values, or all of them
//   show [FILE.px]        every parameter by display page, from the file or the unit
#include <algorithm>
#include <string>
#include <vector>

#include "cli_commands.h"
#include "cli_connect.h"
#include "cli_login.h"
#include "shell/u_access.h"
#include "params/u_display.h"
#include "params/u_para.h"
#include "params/u_para_codec.h"
#include "params/u_px710.h"
#include "session/u_device_session.h"
#include "params/u_rights.h"

namespace {

constexpr const char* kUsage =
    "usage: ptconsole-cli [--port N] params read FILE.px\n"
    "       ptconsole-cli [--port N] params write FILE.px [--all]\n"
    "       ptconsole-cli [--port N] params show [FILE.px]\n";

struct Targs {
    std::string verb;
    std::string file;
    bool all = false;
};

// Empty when the arguments are usable, else what is wrong with them.
std::string ParseArgs(const std::vector<std::string>& args, Targs& a) {
    if (args.empty()) return "a sub-command is missing";
    a.verb = args[0];
    if (a.verb != "read" && a.verb != "write" && a.verb != "show") return "unknown sub-command " + a.verb;
    for (size_t i = 1; i < args.size(); ++i) {
        if (args[i] == "--all" && a.verb == "write") a.all = true;
        else if (a.file.empty() && !args[i].empty() && args[i][0] != '-') a.file = args[i];
        else return "unexpected argument " + args[i];
    }
    if (a.file.empty() && a.verb != "show") return "the file name is missing";
    return std::string();
}

// Finds and identifies the unit as the program does at its start, with the
// versions that the firmware rules need. 0 or the exit code.
int ConnectUnit(const TcliOptions& o, Tdevice_session& s, const Tdevice_session::Tflow& flow, std::ostream& err) {
    if (int rc = FindUnit(o, s, flow, "params", err)) return rc;
    if (s.Px().dsp.IsPlus) {
        err << "ptconsole-cli params: the unit is a PX710-PLUS; these parameters belong to a PX710\n";
        return 1;
    }
    return 0;
}

// A ".px" carries no firmware version: its defaults only fill what it lacks.
// (The connected unit's firmware says nothing about the file's.)
constexpr const char* kFileVersionUnknown = "-1";

std::string Prefix(const Targs& a) { return "ptconsole-cli params " + a.verb + ": "; }

constexpr const char* kUnreadable =
    "the unit's parameters could not be read completely (no or damaged answers, also after repeats)\n";

// 0 for a loaded file, or 1 after telling err why it was not.
int LoadResult(TparaLoad r, const Targs& a, std::ostream& err) {
    switch (r) {
    case TparaLoad::Ok: return 0;
    case TparaLoad::Unreadable: err << Prefix(a) << "cannot read " << a.file << " (missing, not a file or not readable)\n"; break;
    case TparaLoad::NoParameters:
        err << Prefix(a) << a.file << " is not a parameter file: it holds no parameter line; nothing was changed\n";
        break;
    }
    return 1;
}

// Loads the file into the catalogues; 0, or 1 after telling err why.
int LoadFile(Tpx710& px, const Targs& a, std::ostream& err) {
    return LoadResult(px.LoadParameterFile(a.file, kFileVersionUnknown), a, err);
}

// Reads both sides of the unit; 0, or 1 after telling err why.
int ReadUnit(Tpx710& px, const Targs& a, std::ostream& err) {
    if (px.ReadParameters()) return 0;
    err << Prefix(a) << kUnreadable;
    return 1;
}

int Read(const TcliOptions& o, const Targs& a, std::ostream& out, std::ostream& err) {
    Tdevice_session s;
    const auto flow = s.Begin("params read");
    Tpx710& px = s.Px();
    if (int rc = ConnectUnit(o, s, flow, err)) return rc;
    if (int rc = ReadUnit(px, a, err)) return rc;
    if (!px.ParaSaveToFile(a.file)) {
        err << Prefix(a) << "cannot write " << a.file << " (the folder is missing or not writable)\n";
        return 1;
    }
    out << "parameters of the unit saved in " << a.file << "\n";
    return 0;
}

int Write(const TcliOptions& o, const Targs& a, std::ostream& out, std::ostream& err) {
    Tdevice_session s;
    Tpx710& px = s.Px();
    // The file is checked before anything else happens, the unit is touched last.
    if (int rc = LoadFile(px, a, err)) return rc;
    if (int rc = RequireLogin(err, Prefix(a), "writing", "nothing was written")) return rc;
    const auto flow = s.Begin("params write");
    if (int rc = ConnectUnit(o, s, flow, err)) return rc;
    if (!a.all) {
        const TcompareResult r = s.LoadAgainstUnit(flow, a.file, kFileVersionUnknown);
        if (!r.unitRead) {
            err << Prefix(a) << kUnreadable;
            return 1;
        }
        if (int rc = LoadResult(r.load, a, err)) return rc;  // the file changed meanwhile
    }
    bool lowering = false;
    px.OnLoweringRefused = [&lowering] { lowering = true; };
    if (!px.TransmitParameters(a.all)) {
        err << Prefix(a) << "the unit did not confirm a write; items after it were not written\n";
        return 1;
    }
    if (lowering) {
        err << Prefix(a) << "the DSP parameters were not written (night-time lowering)\n";
        return 1;
    }
    if (px.proto.NoPermissionShown) {
        err << Prefix(a) << "the controller refused parameters for the access level\n";
        return 1;
    }
    if (px.LastSelected == 0) {
        out << "nothing to write: the unit already holds every value of " << a.file << "\n";
        return 0;
    }
    out << (a.all ? "all parameters of " : "changed parameters of ") << a.file << " written to the unit ("
        << px.LastSelected << " items)\n";
    return 0;
}

// Rights of an item: as the logged-in level sees them, else both roles' fields.
std::string RightsText(const Tpx710& px, bool is_dsp, int slot, int item, uint8_t nibble) {
    const int level = Access().Level;
    if (level >= 1 && level <= 3) return RightText(px.AccessRight(level, is_dsp, item, slot));
    return Taccess::RoleName(2) + ": " + RightText(ClerkRight(nibble)) + ", " + Taccess::RoleName(1) + ": " +
           RightText(InstallerRight(nibble));
}

// filled: the defaults put into the catalogue (not the file's or the unit's values).
void PrintPage(const Tpx710& px, const Tdisplay_page& page, int number, const std::vector<Tpx710::TdefaultItem>& filled,
               std::ostream& out) {
    out << "page " << number << ": " << page.title << "\n";
    for (const Tdisplay_entry& e : page.entries) {
        const bool is_dsp = e.group < 100;
        const Tpara& para = is_dsp ? px.dsp.para : px.lic.para;
        const int slot = para.FindGroup(e.group);
        const Tpara_item* it = para.Item(slot, e.item);
        if (!it || !it->defined) continue;
        const std::string value = it->valid ? ValueText(is_dsp, *it) : "(no value)";
        const bool isDefault =
            it->valid && std::find(filled.begin(), filled.end(), Tpx710::TdefaultItem{is_dsp, slot, e.item}) != filled.end();
        out << "  " << e.group << "/" << e.item << "\t" << it->name << "\t" << value << "\t"
            << RightsText(px, is_dsp, slot, e.item, it->rights) << (isDefault ? "\t(default: not in the file)" : "")
            << "\n";
    }
}

int Show(const TcliOptions& o, const Targs& a, std::ostream& out, std::ostream& err) {
    // Reading needs no login; with PTCONSOLE_PASSWORD the rights are shown for that level.
    if (CliLogin(false) == TcliLogin::Refused) {
        err << Prefix(a) << "the password was not accepted\n";
        return 1;
    }
    Tdevice_session s;
    Tpx710& px = s.Px();
    if (a.file.empty()) {
        const auto flow = s.Begin("params show");
        if (int rc = ConnectUnit(o, s, flow, err)) return rc;
        if (int rc = ReadUnit(px, a, err)) return rc;
    } else if (int rc = LoadFile(px, a, err)) {
        return rc;
    }
    for (int number = 1; number <= DISPLAY_MAX_PAGES; ++number)
        if (const Tdisplay_page* page = Display().Page(number); page && !page->entries.empty())
            PrintPage(px, *page, number, a.file.empty() ? std::vector<Tpx710::TdefaultItem>{} : px.DefaultsInserted, out);
    return 0;
}

}  // namespace

int CmdParams(const TcliOptions& o, std::ostream& out, std::ostream& err) {
    Targs a;
    if (std::string why = ParseArgs(o.args, a); !why.empty()) {
        err << "ptconsole-cli params: " << why << "\n" << kUsage;
        return 2;
    }
    if (o.offline && (a.verb != "show" || a.file.empty())) {
        err << "ptconsole-cli params: --offline leaves only params show FILE.px: the rest needs the unit\n";
        return 2;
    }
    if (a.verb == "read") return Read(o, a, out, err);
    if (a.verb == "write") return Write(o, a, out, err);
    return Show(o, a, out, err);
}
