#include "cli_login.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <openssl/crypto.h>
#include <string>
#include <termios.h>
#include <unistd.h>

#include "u_login.h"

namespace {

// Wipes the text when it goes.
struct Tsecret {
    std::string s;
    ~Tsecret() { OPENSSL_cleanse(s.data(), s.size()); }
};

// One line from the terminal with echo off; false on end of input or without a terminal.
bool AskPassword(Tsecret& pw) {
    const int tty = ::open("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY);
    if (tty < 0) return false;
    termios old{};
    const bool isTerm = tcgetattr(tty, &old) == 0;
    if (isTerm) {
        termios quiet = old;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        quiet.c_lflag |= ECHONL;
        tcsetattr(tty, TCSAFLUSH, &quiet);
    }
    static const char prompt[] = "Password: ";
    bool ok = ::write(tty, prompt, sizeof prompt - 1) >= 0;
    bool gotLine = false;
    for (char c = 0; ok;) {
        const ssize_t n = ::read(tty, &c, 1);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        if (c == '\n') {
            gotLine = true;
            break;
        }
        if (pw.s.size() < 1024) pw.s += c;
    }
    if (isTerm) tcsetattr(tty, TCSAFLUSH, &old);
    ::close(tty);
    return gotLine;
}

}  // namespace

TcliLogin CliLogin(bool askTerminal) {
    Tsecret pw;
    if (const char* env = std::getenv("PTCONSOLE_PASSWORD")) pw.s = env;
    else if (!askTerminal || !AskPassword(pw)) return TcliLogin::NoPassword;
    // Nothing is remembered for the command line.
    Tlogin_logic login;
    return login.Authenticate(pw.s) ? TcliLogin::LoggedIn : TcliLogin::Refused;
}
