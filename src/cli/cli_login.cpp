/*
 * Gets a password from the environment or the terminal, logs in through the device session, and
 * turns the outcome into an exit code with a message.
 */
#include "cli_login.h"

#include <cstdlib>

#include "cli_prompt.h"
#include "session/u_device_session.h"

TcliLogin CliLogin(bool askTerminal) {
    Tsecret pw;
    // A variable that is set but empty still counts as a password and is tried, so the terminal is
    // not asked.
    if (const char* env = std::getenv("PTCONSOLE_PASSWORD")) pw.s = env;
    else if (!askTerminal || !AskSecret("Password: ", pw)) return TcliLogin::NoPassword;
    // Nothing is remembered for the command line.
    return Tdevice_session::LogIn(pw.s) ? TcliLogin::LoggedIn : TcliLogin::Refused;
}

int RequireLogin(std::ostream& err, const std::string& prefix, const std::string& needs, const std::string& unchanged) {
    switch (CliLogin(true)) {
    case TcliLogin::LoggedIn: return 0;
    case TcliLogin::NoPassword:
        err << prefix << needs << " needs a login: set PTCONSOLE_PASSWORD or run it on a terminal\n";
        break;
    case TcliLogin::Refused: err << prefix << "the password was not accepted; " << unchanged << "\n"; break;
    }
    return 1;
}
