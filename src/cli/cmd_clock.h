#pragma once
// clock [--set now|YYYY-MM-DDTHH:MM:SS]: the unit's clock beside the
// computer's with the difference in seconds, or the unit's clock set (which
// needs a login) and shown again.
#include <ostream>

#include "cli_commands.h"

int CmdClock(const TcliOptions& o, std::ostream& out, std::ostream& err);
