#pragma once
// The commands of ptconsole-cli. Each returns the process exit code:
// 0 success, 1 failed operation, 2 bad usage.
#include <ostream>
#include <string>
#include <vector>

struct TcliOptions {
    int port = -1;          // --port N; -1: the ComPort setting
    bool offline = false;   // --offline
    bool yes = false;       // --yes
    bool no = false;        // --no
    std::vector<std::string> args;  // the command's own arguments after the command word
};

int CmdPorts(const TcliOptions& o, std::ostream& out, std::ostream& err);
int CmdIdentify(const TcliOptions& o, std::ostream& out, std::ostream& err);
// passwd --level N [--table FILE]: new password from PTCONSOLE_NEW_PASSWORD or the terminal.
int CmdPasswd(const TcliOptions& o, std::ostream& out, std::ostream& err);
// params read FILE.px | write FILE.px [--all] | show [FILE.px]: first-generation
// parameters; writing needs a login (PTCONSOLE_PASSWORD or the terminal).
int CmdParams(const TcliOptions& o, std::ostream& out, std::ostream& err);
// signals list [FILE.seq] | download FILE.seq | upload FILE.seq | store SLOT FILE:
// the five signal slots of either generation; upload and store need a login.
int CmdSignals(const TcliOptions& o, std::ostream& out, std::ostream& err);
// plus read FILE.px710p | write FILE.px710p [--what all|params|signals] | show
// FILE.px710p|--unit: parameter sets of a PX710-PLUS; writing needs a login.
int CmdPlus(const TcliOptions& o, std::ostream& out, std::ostream& err);
// config read FILE.pxg | write FILE.pxg [--kind all|params|tones] | show FILE.pxg: PX710 configuration files; both transfers need a login.
int CmdConfig(const TcliOptions& o, std::ostream& out, std::ostream& err);
// convert IN.pxg OUT.px710p: a PX710 configuration file as a PX710-PLUS parameter set (files only).
int CmdConvert(const TcliOptions& o, std::ostream& out, std::ostream& err);
// events [--xlsx FILE | --csv FILE] [--delete]: the event memory of a PX710-PLUS,
// listed, written into a file and deleted (the question answered by --yes).
int CmdEvents(const TcliOptions& o, std::ostream& out, std::ostream& err);
// info: the rows of the system-information window, for either generation
// (--offline: the offline versions).
int CmdInfo(const TcliOptions& o, std::ostream& out, std::ostream& err);
// firmware --check FILE.hex: a PX710 firmware file checked without a unit.
int CmdFirmware(const TcliOptions& o, std::ostream& out, std::ostream& err);
