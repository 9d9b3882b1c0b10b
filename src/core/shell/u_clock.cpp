/*
 * Hands out the installed clock, or a built-in system clock while none is installed.
 */
#include "shell/u_clock.h"

#include <atomic>

namespace {
std::atomic<Tclock*> installed{nullptr};
}

Tclock& Clock() {
    static Tclock system;
    Tclock* c = installed.load();
    return c ? *c : system;
}

void SetClock(Tclock* c) { installed.store(c); }
