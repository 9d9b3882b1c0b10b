#pragma once
// Finding the unit from the command line: the port the user names, or the
// search of the program start, through the device session.
#include <ostream>

#include "cli_commands.h"
#include "session/u_device_session.h"

// With --port N that port only (a missing, busy or silent port fails with its
// number, no other port is tried); without it the search from the ComPort
// setting. Identifies the DSP. port: where the unit answered. 0, or the exit
// code after telling err why (command: the word for messages).
int OpenUnit(const TcliOptions& o, Tdevice_session& s, const Tdevice_session::Tflow& flow, const char* command,
             std::ostream& err, int& port);
// OpenUnit, and for a PX710 also the controller with the versions the firmware rules need.
int FindUnit(const TcliOptions& o, Tdevice_session& s, const Tdevice_session::Tflow& flow, const char* command,
             std::ostream& err);
