// passwd: sets the password of one access level in the password table.
// The new password comes from PTCONSOLE_NEW_PASSWORD or is asked twice on the
// terminal without echo; never from the arguments, where every user of the
// computer could read it in the process list.
#include <cerrno>
#include <cstring>
#include <cstdlib>
#include <fcntl.h>
#include <openssl/crypto.h>
#include <optional>
#include <string>
#include <termios.h>
#include <unistd.h>

#include "cli_commands.h"
#include "cli_prompt.h"
#include "shell/u_access.h"
#include "shell/u_inifile.h"
#include "shell/u_misc.h"
#include "shell/u_password.h"
#include "shell/u_setting.h"

namespace {

struct Targs {
    int level = 0;
    std::string table;
    bool create = false;  // --create: a missing table may be made
};

// Empty text when the arguments are usable, else what is wrong with them.
std::string ParseArgs(const std::vector<std::string>& args, Targs& a) {
    for (size_t i = 0; i < args.size(); ++i) {
        const bool hasValue = i + 1 < args.size();
        if (args[i] == "--level" && hasValue) {
            const std::string& v = args[++i];
            if (v.size() != 1 || v[0] < '1' || v[0] > '3') return "--level needs 1, 2 or 3";
            a.level = v[0] - '0';
        } else if (args[i] == "--table" && hasValue) {
            a.table = args[++i];
        } else if (args[i] == "--create") {
            a.create = true;
        } else {
            return "unexpected argument " + args[i] + " (the password is never an argument)";
        }
    }
    if (a.level == 0) return "--level is missing";
    if (a.table.empty()) a.table = PasswordTablePath();
    return std::string();
}

// 0 with the password in pw, else the exit code (the reason is written to err).
int NewPassword(Tsecret& pw, std::ostream& err) {
    if (const char* env = std::getenv("PTCONSOLE_NEW_PASSWORD")) {
        pw.s = env;
        return 0;
    }
    int tty = ::open("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY);
    if (tty < 0) {
        err << "ptconsole-cli passwd: no terminal to ask on; set PTCONSOLE_NEW_PASSWORD\n";
        return 2;
    }
    auto first = AskLine(tty, "New password: ");
    auto second = first ? AskLine(tty, "Repeat new password: ") : std::nullopt;
    ::close(tty);
    Tsecret a{first.value_or("")}, b{second.value_or("")};
    if (first) OPENSSL_cleanse(first->data(), first->size());
    if (second) OPENSSL_cleanse(second->data(), second->size());
    if (!first || !second) {
        err << "ptconsole-cli passwd: no password given\n";
        return 1;
    }
    if (a.s != b.s) {
        err << "ptconsole-cli passwd: the two passwords differ\n";
        return 1;
    }
    pw.s = a.s;
    return 0;
}

// Why the password cannot serve at the login; empty when it can.
std::string Unusable(const std::string& pw) {
    if (pw.empty()) return "the password must not be empty";
    for (char c : pw)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return "the password must not hold control characters";
    // The login takes a trailing suffix letter as the voltage-editing switch.
    if (pw.back() == Setting().VoltageSuffixLetter())
        return std::string("the password must not end with '") + Setting().VoltageSuffixLetter() +
               "' (that letter after a password switches voltage editing on)";
    return std::string();
}

// Entry lines of a table text, for telling how many could not be read.
size_t EntryLines(const std::string& text) {
    size_t n = 0;
    for (const std::string& line : SplitText(text, '\n', true, false)) n += !line.empty() && line[0] != '#';
    return n;
}

}  // namespace

int CmdPasswd(const TcliOptions& o, std::ostream& out, std::ostream& err) {
    Targs a;
    if (std::string why = ParseArgs(o.args, a); !why.empty()) {
        err << "ptconsole-cli passwd: " << why << "\n"
            << "usage: ptconsole-cli passwd --level 1|2|3 [--table FILE [--create]]\n";
        return 2;
    }
    TpasswordTable table;
    std::string text;
    const bool exists = ::access(a.table.c_str(), F_OK) == 0;
    if (!exists && !a.create) {
        err << "ptconsole-cli passwd: " << a.table << " does not exist; --create makes a new password table there\n";
        return 1;
    }
    if (exists && !ReadWholeFile(a.table, text)) {
        err << "ptconsole-cli passwd: cannot read " << a.table << ": " << std::strerror(errno) << "\n";
        return 1;
    }
    const size_t taken = table.Parse(text);
    // A file of which not one entry can be read is not a password table (or
    // one damaged beyond use): it is left as it is, not replaced.
    if (exists && taken == 0) {
        err << "ptconsole-cli passwd: " << a.table
            << (EntryLines(text) == 0 ? " holds no password entry" : " holds no readable password entry")
            << "; it is not a password table and is left unchanged\n";
        return 1;
    }
    if (EntryLines(text) > taken)
        err << "ptconsole-cli passwd: warning: " << EntryLines(text) - taken << " damaged line(s) of " << a.table
            << " are dropped\n";

    Tsecret pw;
    if (int rc = NewPassword(pw, err); rc != 0) return rc;
    if (std::string why = Unusable(pw.s); !why.empty()) {
        err << "ptconsole-cli passwd: " << why << "\n";
        return 1;
    }
    if (!table.SetPassword(a.level, pw.s)) {
        err << "ptconsole-cli passwd: cannot compute the password hash\n";
        return 1;
    }
    if (!table.Save(a.table)) {
        err << "ptconsole-cli passwd: cannot write " << a.table << "\n";
        return 1;
    }
    out << "password of level " << a.level << " (" << Taccess::RoleName(a.level) << ") set in " << a.table << "\n";
    return 0;
}
