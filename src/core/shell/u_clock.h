#pragma once
// Injectable "now": wall time for dates shown and compared, steady time for
// time-outs (a change of the PC clock never cuts or stretches a time-out).
#include <chrono>

class Tclock {
public:
    virtual ~Tclock() = default;
    virtual std::chrono::system_clock::time_point WallNow() const { return std::chrono::system_clock::now(); }
    virtual std::chrono::steady_clock::time_point SteadyNow() const { return std::chrono::steady_clock::now(); }
};

Tclock& Clock();
// Installs a clock (not owned); nullptr restores the system clock.
void SetClock(Tclock* c);
