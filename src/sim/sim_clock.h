#pragma once
// The unit's battery clock: the PC's local time plus an offset that the
// set-clock commands change.
#include <ctime>

#include "diag/u_bcd.h"
#include "sim_state.h"

std::tm DeviceTime(const Tclock_state& clock);
// Sets the clock to a local date and time; false (nothing changed) when the
// date does not exist.
bool SetDeviceTime(Tclock_state& clock, int year, int month, int day, int hour, int minute, int second);

