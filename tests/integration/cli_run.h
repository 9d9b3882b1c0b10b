#pragma once
// Runs ptconsole-cli as a user would from a shell, with its own data home,
// no terminal on standard input, and collects what it printed and its exit code.
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>

struct CliResult {
    int code = -1;
    std::string out;
};

// args: shell words after the program name; login: PTCONSOLE_PASSWORD set to
// the administrator's password; streams: the redirection of stderr ("2>&1"
// merges it into out).
inline CliResult RunCli(const std::string& dataHome, const std::string& args, bool login,
                        const std::string& streams = "2>&1") {
    const std::string cmd = "XDG_DATA_HOME='" + dataHome + "' " + (login ? "PTCONSOLE_PASSWORD=administrator " : "") +
                            "'" PT_CLI "' " + args + " " + streams + " </dev/null";
    CliResult r;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    std::array<char, 4096> buf;
    size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) r.out.append(buf.data(), n);
    const int status = pclose(p);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}
