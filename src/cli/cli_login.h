#pragma once
// The login of the command line, as the program logs in at its start: the
// password comes from PTCONSOLE_PASSWORD or is asked on the terminal without
// echo, never from the arguments (every user can read those).
#include <ostream>

enum class TcliLogin {
    LoggedIn,    // the access level of this run is set
    NoPassword,  // none given (and none could be asked)
    Refused,     // the password is wrong; the login said so
};

// askTerminal: ask on the terminal when the variable is not set.
TcliLogin CliLogin(bool askTerminal);
