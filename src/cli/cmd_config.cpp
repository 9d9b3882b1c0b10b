// config: the configuration file of a PX710 (".pxg": parameters, the five
// signals and the versions of the source) between the unit and a file.
//   read FILE.pxg [--kind K]    the unit's set-up into the file; --offline: the
//                               offline data (--params FROM.px, --seq FROM.seq)
//   write FILE.pxg [--kind K]   the file to the unit (login; the questions
//                               answered by --yes / --no)
//   show FILE.pxg               parameters by page, the signals, the versions
// K: all, params or tones.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "audio/u_audio_data.h"
#include "audio/u_sigfile.h"
#include "audio/u_wave.h"
#include "cli_commands.h"
#include "cli_connect.h"
#include "cli_login.h"
#include "config/u_pxg.h"
#include "params/u_px710.h"
#include "plus/u_px710_plus.h"
#include "session/u_config_transfer.h"
#include "session/u_device_session.h"
#include "session/u_seq_manager.h"
#include "shell/u_inifile.h"
#include "shell/u_setting.h"

namespace {

constexpr const char* kUsage =
    "usage: ptconsole-cli [--port N] [--yes|--no] config read FILE.pxg [--kind all|params|tones]\n"
    "       ptconsole-cli --offline [--yes|--no] config read FILE.pxg [--kind ...] [--params FROM.px] [--seq FROM.seq]\n"
    "       ptconsole-cli [--port N] [--yes|--no] config write FILE.pxg [--kind all|params|tones]\n"
    "       ptconsole-cli config show FILE.pxg\n";

struct Targs {
    std::string verb;
    std::string file;
    Tconfig_kind kind = Tconfig_kind::All;
    std::string params;  // --params (offline read)
    std::string seq;     // --seq (offline read)
};

bool ParseKind(const std::string& t, Tconfig_kind& k) {
    if (t == "all") k = Tconfig_kind::All;
    else if (t == "params") k = Tconfig_kind::Params;
    else if (t == "tones") k = Tconfig_kind::Tones;
    else return false;
    return true;
}

std::string ParseArgs(const std::vector<std::string>& args, Targs& a) {
    if (args.empty()) return "a sub-command is missing";
    a.verb = args[0];
    if (a.verb != "read" && a.verb != "write" && a.verb != "show") return "unknown sub-command " + a.verb;
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& k = args[i];
        if (k.rfind("--", 0) == 0) {
            if (i + 1 >= args.size()) return k + " needs a value";
            const std::string& v = args[++i];
            if (k == "--kind" && a.verb != "show") {
                if (!ParseKind(v, a.kind)) return "--kind takes all, params or tones";
            } else if (k == "--params" && a.verb == "read") {
                a.params = v;
            } else if (k == "--seq" && a.verb == "read") {
                a.seq = v;
            } else {
                return "unexpected option " + k;
            }
        } else if (a.file.empty()) {
            a.file = k;
        } else {
            return "unexpected argument " + k;
        }
    }
    if (a.file.empty()) return "the file name is missing";
    return std::string();
}

std::string Prefix(const Targs& a) { return "ptconsole-cli config " + a.verb + ": "; }

// The device session with the signal slots of this run.
struct Tsession {
    Tdevice_session device;
    Tconfig_transfer& transfer{device.Config()};
};

// Finds a PX710 and logs in (the controller goes into maintenance). 0 or the exit code.
int ConnectUnit(const TcliOptions& o, const Targs& a, Tsession& s, const Tdevice_session::Tflow& flow,
                std::ostream& err) {
    if (int rc = RequireLogin(err, Prefix(a), "config " + a.verb, "nothing was changed")) return rc;
    if (int rc = FindUnit(o, s.device, flow, "config", err)) return rc;
    if (s.device.Px().dsp.IsPlus) {
        err << Prefix(a) << "the unit is a PX710-PLUS; its set-up goes with ptconsole-cli plus\n";
        return 1;
    }
    return 0;
}

// Offline: the catalogues from --params and the slots from --seq. 0 or the exit code.
int LoadOfflineData(const Targs& a, Tpx710& px, std::ostream& err) {
    if (!a.params.empty() && px.LoadParameterFile(a.params, PXG_NO_VERSION) != TparaLoad::Ok) {
        err << Prefix(a) << "cannot use " << a.params << ": not a readable parameter file\n";
        return 1;
    }
    std::string why;
    if (!a.seq.empty() && !LoadSeqFile(AudioData(), a.seq, &why)) {
        err << Prefix(a) << "cannot use " << a.seq << ": " << (why.empty() ? "no such file" : why) << "\n";
        return 1;
    }
    return 0;
}

int Read(const TcliOptions& o, const Targs& a, std::ostream& out, std::ostream& err) {
    Tsession s;
    const auto flow = s.device.Begin("config read");
    if (o.offline) {
        if (int rc = LoadOfflineData(a, s.device.Px(), err)) return rc;
    } else if (int rc = ConnectUnit(o, a, s, flow, err)) {
        return rc;
    }
    if (!s.transfer.read_config(a.file, a.kind)) {
        err << Prefix(a) << a.file << " was not written (see the message above)\n";
        return 1;
    }
    out << "set-up of " << (o.offline ? "the offline data" : "the unit") << " saved in " << a.file << "\n";
    return 0;
}

int Write(const TcliOptions& o, const Targs& a, std::ostream& out, std::ostream& err) {
    // A file that is no configuration file is refused before the login and the unit.
    Tpxg pxg;
    std::string why;
    if (!ReadPxgFile(a.file, pxg, &why)) {
        err << Prefix(a) << why << "; nothing was changed\n";
        return 1;
    }
    Tsession s;
    const auto flow = s.device.Begin("config write");
    if (int rc = ConnectUnit(o, a, s, flow, err)) return rc;
    // What the polling job keeps fresh in the program: the lowering state.
    if (s.device.Px().lic.connected) s.device.Px().lic.UpdateLoweringInfo();
    if (!s.transfer.WriteConfig(a.file, a.kind)) {
        err << Prefix(a) << a.file << " did not reach the unit completely (see the message above)\n";
        return 1;
    }
    out << a.file << " transferred to the unit\n";
    return 0;
}

// A private folder for the parts that show hands on; removed on every way out.
struct TtempFolder {
    std::string path;
    TtempFolder() {
        std::string t = (std::filesystem::temp_directory_path() / "ptconsole-config-XXXXXX").string();
        if (mkdtemp(t.data())) path = t + "/";
    }
    ~TtempFolder() {
        std::error_code ec;
        if (!path.empty()) std::filesystem::remove_all(path, ec);
    }
};

int Show(const TcliOptions& o, const Targs& a, std::ostream& out, std::ostream& err) {
    Tpxg pxg;
    std::string why;
    if (!ReadPxgFile(a.file, pxg, &why)) {
        err << Prefix(a) << why << "\n";
        return 1;
    }
    TtempFolder temp;
    if (temp.path.empty() || !WritePxgParts(pxg, temp.path + PXG_PARA_PART, temp.path + PXG_SEQ_PART, &why)) {
        err << Prefix(a) << "no temporary folder for the parts\n";
        return 1;
    }
    // The parameter and signal commands print the parts as they print their files.
    TcliOptions partOptions = o;
    partOptions.offline = true;
    out << "parameters:\n";
    if (pxg.HasParams()) {
        partOptions.args = {"show", temp.path + PXG_PARA_PART};
        if (int rc = CmdParams(partOptions, out, err)) return rc;
    } else {
        out << "  (the file has no parameter part)\n";
    }
    out << "signals:\n";
    if (pxg.has_tones) {
        partOptions.args = {"list", temp.path + PXG_SEQ_PART};
        if (int rc = CmdSignals(partOptions, out, err)) return rc;
    } else {
        out << "  (the file has no signal part)\n";
    }
    out << "versions:\n";
    for (const std::string& line : pxg.trailer) out << "  " << line << "\n";
    return 0;
}

}  // namespace

int CmdConfig(const TcliOptions& o, std::ostream& out, std::ostream& err) {
    Targs a;
    if (std::string why = ParseArgs(o.args, a); !why.empty()) {
        err << "ptconsole-cli config: " << why << "\n" << kUsage;
        return 2;
    }
    if (o.offline && a.verb == "write") {
        err << "ptconsole-cli config: write needs the unit; --offline leaves read and show\n";
        return 2;
    }
    if (!o.offline && (!a.params.empty() || !a.seq.empty())) {
        err << "ptconsole-cli config: --params and --seq name the offline data: they go with --offline\n";
        return 2;
    }
    if (a.verb == "read") return Read(o, a, out, err);
    if (a.verb == "write") return Write(o, a, out, err);
    return Show(o, a, out, err);
}
