/*
 * Converts and checks civil dates for the units' clocks and drives the first-generation clock over
 * the link. Pure helpers turn a Tdate_time into seconds, weekday and text, and turn the eight
 * clock bytes into a 16-digit hex text and back. That text is the common form: ReadRawDateTime
 * produces it, and RtcFormatDateTime, RtcParseDateTime and GetDateTime consume it. TRTC sends
 * commands 25, 26 and 27 through the shared Tproto, each time first clearing the payload and
 * setting the timeout and command. UpdateData does its device reads without holding mtx, then
 * copies the results into the fields under the lock, and Reading() hands them out as one snapshot.
 */
#include "diag/u_rtc.h"

#include <cstdio>
#include <ctime>
#include <exception>

#include "diag/u_bcd.h"
#include "link/u_job.h"
#include "link/u_proto.h"
#include "plus/u_px710_plus.h"
#include "shell/u_logger.h"
#include "shell/u_misc.h"

using namespace std::chrono_literals;

namespace {
enum : uint8_t { CMD_RTC_READ = 25, CMD_RTC_SET = 26, CMD_RTC_STATUS = 27 };
constexpr Ttimeout RTC_TIMEOUT = 500ms;
// An answer shorter than this makes ReadStatus return "?".
constexpr int RTC_STATUS_BYTES = 2;

// Gregorian rule: 2024 and 2000 are leap years, 2100 is not.
bool LeapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int DaysInMonth(int y, int m) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // m must be 1..12; ValidDateTime checks the month before it calls this, so the array is never
    // indexed out of range.
    return m == 2 && LeapYear(y) ? 29 : days[m - 1];
}

// Days since 1970-01-01 of a proleptic Gregorian date.
int64_t DaysFromCivil(int64_t y, int m, int d) {
    // Counts the year from March so the leap day falls last, which moves January and February into
    // the previous year. Worked: 1970-01-01 gives y 1969, era 4, yoe 369, doy 306, doe 135080, and
    // 4 * 146097 + 135080 - 719468 = 0.
    y -= m <= 2;
    // Floor division into 400-year eras of 146097 days, also for negative years.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    // Day of the year counted from 1 March, with the month lengths spread by the 153/5 rule: March
    // gives 0 and January gives 306.
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

std::string Two(int v) {
    char b[8];
    std::snprintf(b, sizeof b, "%02d", v);
    return b;
}

// Two characters of text from position `from` (counted from 1) as a decimal number.
bool Pair(const std::string& text, size_t from, int& value) {
    // from must be at least 1 and from + 1 at most the size; callers make sure the text has 16
    // characters first.
    const char hi = text[from - 1], lo = text[from];
    if (hi < '0' || hi > '9' || lo < '0' || lo > '9') return false;
    value = 10 * (hi - '0') + (lo - '0');
    return true;
}

std::string Hex2(uint8_t b) {
    static const char digits[] = "0123456789ABCDEF";
    return {digits[b >> 4], digits[b & 0x0F]};
}
}  // namespace

bool ValidDateTime(const Tdate_time& t) {
    return t.year >= 1 && t.month >= 1 && t.month <= 12 && t.day >= 1 && t.day <= DaysInMonth(t.year, t.month) &&
           t.hour >= 0 && t.hour <= 23 && t.minute >= 0 && t.minute <= 59 && t.second >= 0 && t.second <= 59;
}

// No zone or daylight-saving rule enters, so the result counts local clock seconds, not UTC
// seconds.
int64_t CivilSeconds(const Tdate_time& t) {
    return DaysFromCivil(t.year, t.month, t.day) * 86400 + t.hour * 3600 + t.minute * 60 + t.second;
}

int Weekday(const Tdate_time& t) {
    // 1970-01-01 was a Thursday (4).
    const int64_t days = DaysFromCivil(t.year, t.month, t.day);
    // Day 0 is a Thursday, which is index 3 with Monday as 0; adding 7 keeps the remainder
    // non-negative for dates before 1970. Example: 1970-01-05 gives days 4 and (4 + 7 + 3) % 7 =
    // 0, so the result is 1 = Monday.
    const int64_t w = ((days % 7) + 7 + 3) % 7;  // 0 = Monday
    return static_cast<int>(w) + 1;
}

Tdate_time LocalDateTime(std::chrono::system_clock::time_point t) {
    const std::time_t s = std::chrono::system_clock::to_time_t(t);
    std::tm tm{};
    // localtime_r applies the PC's zone and daylight saving; the fields are shifted to a
    // four-digit year and months 1..12.
    localtime_r(&s, &tm);
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

std::string TimeText(const Tdate_time& t) { return Two(t.hour) + ":" + Two(t.minute) + ":" + Two(t.second); }

std::string DateText(const Tdate_time& t) {
    char y[16];
    std::snprintf(y, sizeof y, "%04d", t.year);
    return Two(t.day) + "." + Two(t.month) + "." + y;
}

std::string RtcBytesText(const uint8_t* bytes, int count) {
    std::string s;
    for (int i = 0; i < count; ++i) s += Hex2(bytes[i]);
    return s;
}

// The fourth byte is always 0. Because only year % 100 is sent, SetDateTime accepts only the years
// 2000..2099.
std::array<uint8_t, RTC_BYTES> RtcFrameBytes(const Tdate_time& t) {
    return {ToBcd(t.second), ToBcd(t.minute), ToBcd(t.hour), 0,
            ToBcd(Weekday(t)), ToBcd(t.day), ToBcd(t.month), ToBcd(t.year % 100)};
}

std::string RtcStatusText(const uint8_t* bytes, int count) {
    std::string s;
    // Last byte first: bytes {0x12, 0x80} give "8012", which puts the flag bit into the first
    // digit.
    for (int i = count - 1; i >= 0; --i) s += Hex2(bytes[i]);
    return s;
}

bool RtcErrorFlag(const std::string& statusText) {
    if (statusText.size() != 4) return false;
    // Bit 7 lies in the first hex digit; a text that is no hex number has no flag.
    const char c = statusText[0];
    // Only upper-case digits count, as Hex2 writes them; "8012" gives high 8, and the flag is set.
    const int high = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    const char d = statusText[1];
    const bool lowHex = (d >= '0' && d <= '9') || (d >= 'A' && d <= 'F');
    return high >= 0 && lowHex && (high & 0x8) != 0;
}

std::string RtcFormatDateTime(const std::string& raw) {
    if (raw == RTC_ZERO_TEXT) return "?";
    if (raw.size() < 16) return raw;
    // Pairs at 10, 12 and 14 are day, month and year; pairs at 4 and 2 are hour and minute.
    // Example: "1803160007131226" gives "13.12.26 16:03".
    return raw.substr(10, 2) + "." + raw.substr(12, 2) + "." + raw.substr(14, 2) + " " + raw.substr(4, 2) + ":" +
           raw.substr(2, 2);
}

bool RtcParseDateTime(const std::string& raw, Tdate_time& t) {
    if (raw == RTC_ZERO_TEXT || raw.size() < 16) return false;
    Tdate_time r;
    int year = 0;
    // Positions count from 1, so 15 reads characters 14 and 15 (the year) and 1 reads the seconds.
    // Any non-digit stops the parse before t changes.
    if (!Pair(raw, 15, year) || !Pair(raw, 13, r.month) || !Pair(raw, 11, r.day) || !Pair(raw, 5, r.hour) ||
        !Pair(raw, 3, r.minute) || !Pair(raw, 1, r.second))
        return false;
    // The text carries only year % 100.
    r.year = 2000 + year;
    if (!ValidDateTime(r)) return false;
    t = r;
    return true;
}

TplusClock DecodePlusClock(const uint8_t* s, size_t size) {
    TplusClock c;
    if (!s || size < PLUS_CLOCK_STATUS_END) return c;
    const uint8_t* b = s + PLUS_CLOCK_STATUS;
    // The bytes are plain binary, not BCD: byte 104 hour, 105 minute, 106 second, 107 year - 2000,
    // 108 month, 109 day.
    c.time = {2000 + b[3], b[4], b[5], b[0], b[1], b[2]};
    c.valid = ValidDateTime(c.time);
    c.powerOnResets = b[6];
    // Sent as degrees + 60, so the byte covers -60..195 degrees.
    c.temperature = b[7] - 60;
    c.present = b[8] != 0;
    return c;
}

std::string TemperatureText(int celsius) { return std::to_string(celsius) + "°C"; }

bool SetDeviceClock(Tpx710_plus& plus, const Tdate_time& t) {
    if (!ValidDateTime(t)) return false;
    try {
        // The pause lasts for this scope, so the polling job stays off the link until SetClock
        // returns or throws.
        TjobPause pause(plus.job);
        return plus.dsp2.SetClock(t.year, t.month, t.day, t.hour, t.minute, t.second);
    } catch (const std::exception& e) {
        // A thrown exception is reported and becomes false, so callers only ever see the bool.
        ReportException("Tpx710_plus.SetDeviceClock", e.what());
        return false;
    }
}

TRTC::TRTC(Tproto& p) : proto(p) {}

void TRTC::Reset() {
    std::lock_guard<std::mutex> l(mtx);
    // ErrorLogged is kept, so an invalid text that was already logged is not logged again after a
    // reset.
    Checked = Present = false;
    StatusText = DateTimeText = "?";
    LastDateTime = {};
}

void TRTC::DetectPresence(bool connected) {
    // Without a connection no frame is sent. The read happens before the lock, so other users of
    // mtx are not held up during the transceive.
    const bool present = !connected || ReadRawDateTime() != RTC_ZERO_TEXT;
    std::lock_guard<std::mutex> l(mtx);
    Present = present;
    Checked = true;
}

bool TRTC::IsPresent(bool connectedOnline) const {
    if (!connectedOnline) return true;
    std::lock_guard<std::mutex> l(mtx);
    return Present;
}

std::string TRTC::ReadStatus() {
    proto.ClearPayload();
    proto.RxTimeout = RTC_TIMEOUT;
    proto.cmd = CMD_RTC_STATUS;
    // Too short an answer leaves older bytes in rec_buffer: they say nothing.
    if (!proto.Transceive(MODE_ASCII, HEADER_PC_LIC) || proto.rec_count < RTC_STATUS_BYTES) return "?";
    return RtcStatusText(proto.rec_buffer, RTC_STATUS_BYTES);
}

std::string TRTC::ReadRawDateTime() {
    proto.ClearPayload();
    proto.RxTimeout = RTC_TIMEOUT;
    proto.cmd = CMD_RTC_READ;
    // A failed or short answer gives the all-zero text, which DetectPresence reads as no clock.
    if (!proto.Transceive(MODE_ASCII, HEADER_PC_LIC) || proto.rec_count < RTC_BYTES) return RTC_ZERO_TEXT;
    return RtcBytesText(proto.rec_buffer, RTC_BYTES);
}

Tdate_time TRTC::GetDateTime(const std::string& raw) {
    Tdate_time t;
    // The all-zero and short texts return unknown without touching ErrorLogged, so a missing
    // answer neither logs nor re-arms the once-only log.
    if (raw == RTC_ZERO_TEXT || raw.size() < 16) return t;
    const bool valid = RtcParseDateTime(raw, t);
    std::lock_guard<std::mutex> l(mtx);
    if (valid) {
        ErrorLogged = false;
        return t;
    }
    // Logs only the first invalid text of a run; the next valid text re-arms it.
    if (!ErrorLogged) Log("TRTC.GetDateTime(): Invalid date/time received from RTC: " + raw);
    ErrorLogged = true;
    return {};
}

bool TRTC::HasErrorFlag() const {
    std::lock_guard<std::mutex> l(mtx);
    return RtcErrorFlag(StatusText);
}

void TRTC::UpdateData() {
    try {
        const std::string status = ReadStatus();
        // One reading serves the display and the comparison, so both show the same moment.
        const std::string raw = ReadRawDateTime();
        // GetDateTime locks mtx itself, so it must run before the lock below: std::mutex is not
        // recursive, and locking it twice on one thread is undefined.
        const Tdate_time last = GetDateTime(raw);
        // All three fields change under one lock, so Reading never pairs a status from one update
        // with a time from another.
        std::lock_guard<std::mutex> l(mtx);
        StatusText = status;
        DateTimeText = FormatDateTime(raw);
        LastDateTime = last;
    } catch (const std::exception& e) {
        ReportException("TRTC.UpdateData", e.what());
    }
}

bool TRTC::SetDateTime(const Tdate_time& t) {
    // The year range follows from the frame carrying year % 100.
    if (!ValidDateTime(t) || t.year < 2000 || t.year > 2099) return false;
    try {
        TjobPause pause(job);
        proto.ClearPayload();
        proto.RxTimeout = RTC_TIMEOUT;
        proto.cmd = CMD_RTC_SET;
        for (uint8_t b : RtcFrameBytes(t)) proto.AddByte(b);
        // True means the controller answered; the clock is not read back here.
        return proto.Transceive(MODE_ASCII, HEADER_PC_LIC);
    } catch (const std::exception& e) {
        ReportException("TRTC.SetDateTime", e.what());
        return false;
    }
}

void TRTC::ResetReading() {
    std::lock_guard<std::mutex> l(mtx);
    LastDateTime = {};
}

TrtcReading TRTC::Reading() const {
    std::lock_guard<std::mutex> l(mtx);
    TrtcReading r;
    r.checked = Checked;
    r.present = Present;
    r.statusText = StatusText;
    r.dateTimeText = DateTimeText;
    r.last = LastDateTime;
    // Taken from the same StatusText under the same lock, so the flag and the text always agree.
    r.errorFlag = RtcErrorFlag(StatusText);
    return r;
}
