// ptconsole-cli: the command-line front end on the core flows.
#include <cstring>
#include <iostream>
#include <map>
#include <string>

#include "cli_commands.h"
#include "console_dialog.h"
#include "shell/u_logger.h"
#include "shell/u_misc.h"
#include "shell/u_setting.h"

namespace {
void Usage(std::ostream& out) {
    out << "usage: ptconsole-cli [--port N] [--offline] [--yes|--no] COMMAND [ARGS]\n"
           "commands:\n"
           "  ports       list the COM ports\n"
           "  identify    find the unit, identify it and print its versions and states\n"
           "  passwd      --level N [--table FILE]: set the password of access level N\n"
           "  params      read FILE.px: save the parameters of a PX710 in a file\n"
           "              write FILE.px [--all]: write the changed (or all) parameters of a file\n"
           "              show [FILE.px]: list the parameters of the file or the unit by page\n"
           "  signals     list [FILE.seq]: the five signal slots of the unit (or of the file)\n"
           "              download FILE.seq: every signal of the unit with its samples into the file\n"
           "              upload FILE.seq: every signal of the file to the unit (the old ones go)\n"
           "              store SLOT FILE.sig|FILE.wav [--name N --pause MS --gain DB]: one signal\n";
}

using Tcommand = int (*)(const TcliOptions&, std::ostream&, std::ostream&);

bool ParsePort(const char* text, int& port) {
    if (!IsInteger(text)) return false;
    port = TextToIntLoose(text);
    return port >= 0 && port <= 256;
}
}  // namespace

int main(int argc, char** argv) {
    static const std::map<std::string, Tcommand> commands = {
        {"ports", CmdPorts},
        {"identify", CmdIdentify},
        {"passwd", CmdPasswd},
        {"params", CmdParams},
        {"signals", CmdSignals},
    };
    TcliOptions o;
    std::string command;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (!command.empty()) {
            o.args.push_back(a);
        } else if (a == "--port") {
            if (i + 1 >= argc || !ParsePort(argv[i + 1], o.port)) {
                std::cerr << "ptconsole-cli: --port needs a number 0..256\n";
                return 2;
            }
            ++i;
        } else if (a == "--offline") {
            o.offline = true;
        } else if (a == "--yes") {
            o.yes = true;
        } else if (a == "--no") {
            o.no = true;
        } else if (a == "--help" || a == "-h") {
            Usage(std::cout);
            return 0;
        } else if (!a.empty() && a[0] == '-') {
            std::cerr << "ptconsole-cli: unknown option " << a << "\n";
            Usage(std::cerr);
            return 2;
        } else {
            command = a;
        }
    }
    auto it = commands.find(command);
    if (it == commands.end()) {
        if (!command.empty()) std::cerr << "ptconsole-cli: unknown command " << command << "\n";
        Usage(std::cerr);
        return 2;
    }
    TconsoleDialog dialog(o, std::cerr);
    Setting().Load();
    Logger().Init(Setting().DataFolder, "ptConsole.log", 10, 10, 10000);
    const int rc = it->second(o, std::cout, std::cerr);
    Logger().Close();
    return rc;
}
