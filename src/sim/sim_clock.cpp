#include "sim_clock.h"

#include <chrono>

namespace {
int64_t PcSeconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}
}  // namespace

std::tm DeviceTime(const Tclock_state& clock) {
    const std::time_t t = static_cast<std::time_t>(PcSeconds() + clock.offsetSeconds);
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
    tm.tm_isdst = -1;
    const std::tm asked = tm;
    const std::time_t t = std::mktime(&tm);
    // mktime normalises 30 February into March: such a date does not exist.
    if (t == static_cast<std::time_t>(-1) || tm.tm_year != asked.tm_year || tm.tm_mon != asked.tm_mon ||
        tm.tm_mday != asked.tm_mday || hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59)
        return false;
    clock.offsetSeconds = static_cast<int64_t>(t) - PcSeconds();
    return true;
}
