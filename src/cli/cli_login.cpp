#include "cli_login.h"

#include <cstdlib>
#include <string>

#include "cli_prompt.h"
#include "shell/u_login.h"

TcliLogin CliLogin(bool askTerminal) {
    Tsecret pw;
    if (const char* env = std::getenv("PTCONSOLE_PASSWORD")) pw.s = env;
    else if (!askTerminal || !AskSecret("Password: ", pw)) return TcliLogin::NoPassword;
    // Nothing is remembered for the command line.
    Tlogin_logic login;
    return login.Authenticate(pw.s) ? TcliLogin::LoggedIn : TcliLogin::Refused;
}
