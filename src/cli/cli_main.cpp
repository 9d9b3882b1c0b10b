// ptconsole-cli: the command-line front end on the core flows.
#include <cstring>
#include <iostream>
#include <map>
#include <string>

#include "cli_commands.h"
#include "cmd_clock.h"
#include "console_dialog.h"
#include "shell/u_logger.h"
#include "shell/u_misc.h"
#include "shell/u_setting.h"
#include "shell/u_translate.h"

namespace {
// Printed to stdout for --help with exit 0, and to stderr after an unknown option or command with
// exit 2.
void Usage(std::ostream& out) {
    out << "usage: ptconsole-cli [OPTIONS] COMMAND [ARGS]\n"
           "The options below come before the command; what follows the command is its own.\n"
           "options:\n"
           "  --port N    the COM port of the unit, 1..256 (0 names the Bluetooth link, which the command\n"
           "              line does not offer). Binding: only that port is used; without --port\n"
           "              the unit is searched as at the program start.\n"
           "  --offline   work on files alone, without a unit and without a login\n"
           "  --yes       answer every question yes (also the ones whose default is no)\n"
           "  --no        answer every question no\n"
           "  --help, -h  this text\n"
           "commands:\n"
           "  ports       list the COM ports with device, name and state\n"
           "  identify    find the unit, identify it and print its versions and states\n"
           "  passwd      --level N [--table FILE [--create]]: set the password of access level N\n"
           "              (from PTCONSOLE_NEW_PASSWORD or asked twice on the terminal)\n"
           "  params      read FILE.px: save the parameters of a PX710 in a file\n"
           "              write FILE.px [--all]: write the changed (or all) parameters of a file\n"
           "              show [FILE.px]: list the parameters of the file or the unit by page\n"
           "  plus        read FILE.px710p [--what all|params|signals]: the parameter set of a\n"
           "              PX710-PLUS (parameters and/or signals) into a file\n"
           "              write FILE.px710p [--what ...]: a parameter set to the unit\n"
           "              show FILE.px710p|--unit: the parameter image by block and word, the\n"
           "              file's trailer and signals\n"
           "  config      read FILE.pxg [--kind all|params|tones]: the set-up of a PX710 into a file\n"
           "              (--offline [--params FROM.px] [--seq FROM.seq]: from the offline data)\n"
           "              write FILE.pxg [--kind ...]: a configuration file to the unit; show FILE.pxg\n"
           "  convert     IN.pxg OUT.px710p: a PX710 configuration file as a PX710-PLUS parameter set\n"
           "  signals     list [FILE.seq]: the five signal slots of the unit (or of the file)\n"
           "              download FILE.seq: every signal of the unit with its samples into the file\n"
           "              upload FILE.seq: every signal of the file to the unit (the old ones go)\n"
           "              store SLOT FILE.sig|FILE.wav [--name N] [--pause MS] [--gain DB]: one signal\n"
           "              default BUTTON: a delivered default signal (FS1.., OS1..) into its slot\n"
           "              play SLOT|FILE.sig|FILE.wav [--loop [--seconds S]]: on this computer's sound\n"
           "              output, once or over and over until S seconds or Ctrl+C\n"
           "              --seq FILE.seq: with --offline, the file that holds the slots\n"
           "              SLOT: 1..5 or FS (Freigabe), FSB (Freigabe Grün Blinken), OS (Orientierung),\n"
           "              SS (Sondersignal), QT (Quittierung)\n"
           "  events      [--xlsx FILE | --csv FILE] [--delete]: the event memory of a PX710-PLUS,\n"
           "              newest first, also into a workbook or a CSV file (an empty memory writes\n"
           "              the header only); --delete then deletes it (asks: --yes before the command)\n"
           "  clock       [--set now|YYYY-MM-DDTHH:MM:SS]: the unit's clock beside the computer's,\n"
           "              or set (needs a login)\n"
           "  info        the rows of the system-information window, for either generation\n"
           "              (with --offline: the offline versions)\n"
           "  firmware    FILE.hex|FILE.px710p: update the connected unit's firmware (asks first;\n"
           "              the parameters and signals are kept and written back)\n"
           "              --check FILE.hex|FILE.px710p: every record of a firmware file, the images\n"
           "              it makes and the hardware code, without a unit\n"
           "Writing to a unit needs a login: the password from PTCONSOLE_PASSWORD or asked on the\n"
           "terminal, never an argument. Exit codes: 0 success, 1 failed operation, 2 bad usage.\n"
           "Every command with examples: man ptconsole-cli.\n";
}

// Options of the program itself; after the command they are a mistake of order.
bool IsProgramOption(const std::string& a) {
    return a == "--port" || a == "--offline" || a == "--yes" || a == "--no";
}

using Tcommand = int (*)(const TcliOptions&, std::ostream&, std::ostream&);

// Takes only text that IsInteger accepts and whose value lies in 0..256. For example, "257" fails
// the range check, while "0" passes here and is refused later by OpenUnit as the Bluetooth link.
// port is written even when the range check fails, but main then returns 2.
bool ParsePort(const char* text, int& port) {
    if (!IsInteger(text)) return false;
    port = TextToIntLoose(text);
    return port >= 0 && port <= 256;
}
}  // namespace

int main(int argc, char** argv) {
    // Each command word maps to a function with the same signature. Any word that is not in the
    // map, including the empty word when none was given, ends in exit 2 with the usage text.
    static const std::map<std::string, Tcommand> commands = {
        {"ports", CmdPorts},
        {"identify", CmdIdentify},
        {"passwd", CmdPasswd},
        {"params", CmdParams},
        {"signals", CmdSignals},
        {"plus", CmdPlus},
        {"convert", CmdConvert},
        {"config", CmdConfig},
        {"events", CmdEvents},
        {"clock", CmdClock},
        {"info", CmdInfo},
        {"firmware", CmdFirmware},
    };
    TcliOptions o;
    std::string command;
    // One pass over the arguments. Before the command word, the program's options are taken and
    // the first word that is not an option becomes the command. After it, every argument goes to
    // the command, except --help/-h and the program's options.
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (!command.empty()) {
            if (a == "--help" || a == "-h") {
                Usage(std::cout);
                return 0;
            }
            // For example, "ptconsole-cli ports --port 3" stops with exit 2 and suggests
            // "ptconsole-cli --port N ports ...".
            if (IsProgramOption(a)) {
                std::cerr << "ptconsole-cli: " << a << " is an option of the program: put it before the command ("
                          << "ptconsole-cli " << a << (a == "--port" ? " N " : " ") << command << " ...)\n";
                return 2;
            }
            // Anything else after the command, including options this loop does not know, is left
            // for the command itself to check.
            o.args.push_back(a);
        } else if (a == "--port") {
            // The value is the next argument: i + 1 >= argc catches --port at the end of the line,
            // and ++i below skips the value so that it is not taken as the command word.
            if (i + 1 >= argc || !ParsePort(argv[i + 1], o.port)) {
                std::cerr << "ptconsole-cli: --port needs a number 0..256 (0: the Bluetooth link)\n";
                return 2;
            }
            ++i;
        } else if (a == "--offline") {
            o.offline = true;
        } else if (a == "--yes") {
            o.yes = true;
        } else if (a == "--no") {
            // --yes and --no can both be set; this loop does not refuse the pair.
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
        std::cerr << "ptconsole-cli: " << (command.empty() ? std::string("a command is missing")
                                                           : "unknown command " + command) << "\n";
        Usage(std::cerr);
        return 2;
    }
    TconsoleDialog dialog(o, std::cerr);
    // Parsing is finished before the settings, the language and the log are touched, so usage
    // errors and --help return without loading settings or opening the log.
    Setting().Load();
    // The flows' messages in the language the windows speak; the usage texts stay English.
    SwitchLanguage(Setting().Language, CatalogueFolder());
    // The log folder comes from the settings loaded just above, so Load must run before Init.
    Logger().Init(Setting().DataFolder, "ptConsole.log", 10, 10, 10000);
    // The command's return value becomes the process exit code, and the log is closed after every
    // command, whatever its result.
    const int rc = it->second(o, std::cout, std::cerr);
    Logger().Close();
    return rc;
}
