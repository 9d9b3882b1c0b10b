// pxsim: a walkbeacon unit of either generation on a pseudo-terminal.
#include <cstdio>

#include "sim_options.h"
#include "sim_server.h"
#include "sim_state.h"

int main(int argc, char** argv) {
    Trun_options run;
    Tsim_state state;
    std::string error;
    // Help prints the help text and exits with 0. A bad command line prints the parser's error on
    // stderr and exits with 2. Only Run goes on to serve.
    switch (ParseCommandLine(argc, argv, run, state, error)) {
    case Tparse::Help: std::fputs(HelpText().c_str(), stdout); return 0;
    case Tparse::Bad: std::fprintf(stderr, "pxsim: %s (see --help)\n", error.c_str()); return 2;
    case Tparse::Run: break;
    }
    Tserver server(run, state);
    // The process exit code is whatever the server's Run returns.
    return server.Run();
}
