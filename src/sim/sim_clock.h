#pragma once
// The unit's battery clock: the PC's local time plus an offset that the
// set-clock commands change, optionally drifting away at a fixed rate, and
// (PX710) a status whose bit 7 reports a possible fault until the clock is set.
#include <array>
#include <cstdint>
#include <ctime>

#include <nlohmann/json.hpp>

#include "diag/u_bcd.h"
#include "sim_state.h"

// Device clock minus PC clock in seconds now, drift included.
int64_t CurrentOffset(const Tclock_state& clock);
std::tm DeviceTime(const Tclock_state& clock);
// Sets the clock to a local date and time (the drift starts again from
// there) and clears the fault bit; false (nothing changed) when the date
// does not exist.
bool SetDeviceTime(Tclock_state& clock, int year, int month, int day, int hour, int minute, int second);

// PX710 command 25: second, minute, hour, 0, weekday (1 = Monday), day,
// month, year mod 100, each BCD; all zeros without a clock.
std::array<uint8_t, 8> Gen1ClockBytes(const Tclock_state& clock);
// PX710 command 27: two status bytes, bit 7 of the last one the fault bit.
std::array<uint8_t, 2> Gen1ClockStatus(const Tclock_state& clock);
// PX710-PLUS DSP 2 status bytes 104..112: hour, minute, second, year - 2000,
// month, day, power-on resets, temperature + 60, clock present.
std::array<uint8_t, 9> PlusClockStatus(const Tclock_state& clock, int powerOnResets, int temperature);

// The clock in the state file: the settings and, for reading only, the
// device's date and time at the moment of the dump.
nlohmann::json ClockToJson(const Tclock_state& clock);
