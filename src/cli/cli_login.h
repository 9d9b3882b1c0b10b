#pragma once
// The login of the command line, as the program logs in at its start: the
// password comes from PTCONSOLE_PASSWORD or is asked on the terminal without
// echo, never from the arguments (every user can read those).
#include <ostream>
#include <string>

enum class TcliLogin {
    LoggedIn,    // the access level of this run is set
    NoPassword,  // none given (and none could be asked)
    Refused,     // the password is wrong; the login said so
};

// askTerminal: ask on the terminal when the variable is not set.
TcliLogin CliLogin(bool askTerminal);

// A login that the command needs: 0 when logged in, else 1 after telling err
// "<needs> needs a login ..." or "the password was not accepted; <unchanged>".
// prefix: the command's message prefix ("ptconsole-cli params write: ").
int RequireLogin(std::ostream& err, const std::string& prefix, const std::string& needs, const std::string& unchanged);
