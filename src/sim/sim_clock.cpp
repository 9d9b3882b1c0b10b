/*
 * Models the unit's clock as the PC's wall time plus a stored offset and a linear drift, measured
 * on the steady clock since the last set. DeviceTime turns that into local broken-down time. The
 * encoders lay it out in the two generations' byte formats and in the JSON dump. SetDeviceTime
 * validates a requested date, stores the new offset, restarts drift timing and clears the fault
 * flag.
 */
#include "sim_clock.h"

#include <chrono>
#include <cmath>
#include <cstdio>

namespace {
int64_t PcSeconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// The drift is rounded down, e.g. 2 s per minute over 90 s gives floor(3.0) = 3 s, and -2 s per
// minute over 45 s gives floor(-1.5) = -2 s.
int64_t DriftSeconds(const Tclock_state& clock) {
    if (clock.driftPerMinute == 0) return 0;
    const double minutes =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - clock.driftSince).count() / 60.0;
    return static_cast<int64_t>(std::floor(minutes * clock.driftPerMinute));
}
}  // namespace

int64_t CurrentOffset(const Tclock_state& clock) { return clock.offsetSeconds + DriftSeconds(clock); }

std::tm DeviceTime(const Tclock_state& clock) {
    // Converted with the local time zone through POSIX localtime_r.
    const std::time_t t = static_cast<std::time_t>(PcSeconds() + CurrentOffset(clock));
    std::tm tm{};
    localtime_r(&t, &tm);
    return tm;
}

bool SetDeviceTime(Tclock_state& clock, int year, int month, int day, int hour, int minute, int second) {
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    // -1 lets mktime decide whether daylight saving time applies.
    tm.tm_isdst = -1;
    // Kept because mktime rewrites tm in place with the normalised date.
    const std::tm asked = tm;
    const std::time_t t = std::mktime(&tm);
    // mktime normalises 30 February into March: such a date does not exist.
    if (t == static_cast<std::time_t>(-1) || tm.tm_year != asked.tm_year || tm.tm_mon != asked.tm_mon ||
        tm.tm_mday != asked.tm_mday || hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59)
        return false;
    // The offset is measured against the PC's time now. Resetting driftSince starts the drift
    // again from zero.
    clock.offsetSeconds = static_cast<int64_t>(t) - PcSeconds();
    clock.driftSince = std::chrono::steady_clock::now();
    clock.errorFlag = false;
    return true;
}

std::array<uint8_t, 8> Gen1ClockBytes(const Tclock_state& clock) {
    if (!clock.present) return {};
    const std::tm t = DeviceTime(clock);
    // tm_wday counts Sunday as 0; this format wants 1 for Monday through 7 for Sunday.
    const int weekday = t.tm_wday == 0 ? 7 : t.tm_wday;
    // Byte 3 is always zero. The year is reduced mod 100, e.g. 2026: tm_year 126 % 100 = 26,
    // stored as BCD 0x26.
    return {ToBcd(t.tm_sec), ToBcd(t.tm_min), ToBcd(t.tm_hour), 0, ToBcd(weekday),
            ToBcd(t.tm_mday), ToBcd(t.tm_mon + 1), ToBcd(t.tm_year % 100)};
}

std::array<uint8_t, 2> Gen1ClockStatus(const Tclock_state& clock) {
    // The first byte is always zero; the second is 0x80 (bit 7) while errorFlag is set.
    return {0x00, static_cast<uint8_t>(clock.errorFlag ? 0x80 : 0x00)};
}

std::array<uint8_t, 9> PlusClockStatus(const Tclock_state& clock, int powerOnResets, int temperature) {
    std::array<uint8_t, 9> p{};
    if (clock.present) {
        const std::tm t = DeviceTime(clock);
        p[0] = static_cast<uint8_t>(t.tm_hour);
        p[1] = static_cast<uint8_t>(t.tm_min);
        p[2] = static_cast<uint8_t>(t.tm_sec);
        // Binary, not BCD: 2026 gives tm_year 126 - 100 = 26.
        p[3] = static_cast<uint8_t>(t.tm_year - 100);
        p[4] = static_cast<uint8_t>(t.tm_mon + 1);
        p[5] = static_cast<uint8_t>(t.tm_mday);
        // Without a clock, bytes 0 to 5 and this presence byte stay zero.
        p[8] = 1;
    }
    // Resets and temperature are filled even without a clock. Both are cut to 8 bits, and the
    // temperature is offset by 60, e.g. -20 becomes 40.
    p[6] = static_cast<uint8_t>(powerOnResets);
    p[7] = static_cast<uint8_t>(temperature + 60);
    return p;
}

nlohmann::json ClockToJson(const Tclock_state& clock) {
    // offsetSeconds here is the current offset with drift included, not the stored base offset.
    nlohmann::json j = {{"present", clock.present},
                        {"offsetSeconds", CurrentOffset(clock)},
                        {"errorFlag", clock.errorFlag},
                        {"driftPerMinute", clock.driftPerMinute}};
    if (clock.present) {
        const std::tm t = DeviceTime(clock);
        char text[80];
        std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                      t.tm_hour, t.tm_min, t.tm_sec);
        j["deviceTime"] = text;
    }
    return j;
}
