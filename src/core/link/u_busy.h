#pragma once
// One device conversation at a time. While an exchange runs on the user
// interface thread, events keep being processed, so a click or a timer could
// start a second exchange inside the first. Every flow that talks to the unit
// holds a TdeviceBusy for its length; device buttons, timers and the polling
// job's window update see the guard taken and do nothing (or say "busy").
//
// The guard is not re-entrant: a nested attempt on the same thread is exactly
// the case it exists for, so it fails like any other. Flows call their parts
// without taking it again.
#include <string>

class TdeviceBusy {
public:
    // Takes the guard when it is free; Held() says whether it did.
    explicit TdeviceBusy(const char* flow);
    ~TdeviceBusy();
    TdeviceBusy(const TdeviceBusy&) = delete;
    TdeviceBusy& operator=(const TdeviceBusy&) = delete;

    bool Held() const { return held; }
    explicit operator bool() const { return held; }

    // Whether some flow holds the guard, and which.
    static bool Taken();
    static std::string Holder();

private:
    bool held = false;
};
