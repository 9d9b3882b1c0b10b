#pragma once
// Finding the unit from the command line, as the program does at its start.
#include <cstdint>
#include <ostream>

#include "cli_commands.h"

class Tproto;
class Tpx710;

// Sends one text command (versions, hardware, error states) with 0.5 s to answer.
void AskText(Tproto& proto, int header, uint8_t command);
// Searches from --port or the ComPort setting and identifies the DSP; for a
// PX710 also the controller with the versions the firmware rules need.
// 0, or the exit code after telling err why (command: the word for messages).
int FindUnit(const TcliOptions& o, Tpx710& px, const char* command, std::ostream& err);
