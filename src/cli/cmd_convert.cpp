// convert IN.pxg OUT.px710p: a configuration file of a PX710 as a parameter
// set of a PX710-PLUS, on the delivered default set's image. Files only: no
// unit, no login.
#include <string>

#include "cli_commands.h"
#include "config/u_convert.h"
#include "plus/u_px710_plus.h"
#include "session/u_device_session.h"

namespace {
constexpr const char* kUsage = "usage: ptconsole-cli convert IN.pxg OUT.px710p\n";
}  // namespace

int CmdConvert(const TcliOptions& o, std::ostream& out, std::ostream& err) {
    if (o.args.size() != 2 || o.args[0].empty() || o.args[0][0] == '-' || o.args[1].empty() || o.args[1][0] == '-') {
        err << "ptconsole-cli convert: an input and an output file are needed\n" << kUsage;
        return 2;
    }
    const std::string& in = o.args[0];
    const std::string& target = o.args[1];
    Tdevice_session s;
    Tpx710_plus& plus = s.Plus();
    // What a file does not set comes from the delivered set, as in a fresh offline start.
    if (!plus.LoadDefaultBlocks() || !plus.LoadDefaultParameters()) {
        err << "ptconsole-cli convert: the delivered default set " << Tpx710_plus::DefaultSetPath()
            << " is missing or damaged\n";
        return 1;
    }
    std::string why;
    if (!ConvertConfiguration(in, target, plus.para.Blocks, &why)) {
        err << "ptconsole-cli convert: " << why << "\n";
        return 1;
    }
    out << in << " converted into " << target << "\n";
    return 0;
}
