#pragma once
// The units' battery clocks. A PX710 keeps its clock on the controller and
// answers text frames with eight BCD bytes; a PX710-PLUS keeps it on DSP 2,
// whose status block carries the time and which command 19 sets.
#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

class Tproto;
class Tjob;
class Tpx710_plus;

// A civil date and time as the clocks count it: local time, no zone.
struct Tdate_time {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    // Year 0 stands for "unknown" (a unit's clock never reads before 2000).
    bool Known() const { return year != 0; }
    bool operator==(const Tdate_time&) const = default;
};

// The date exists (30 February does not) and the time lies within the day.
bool ValidDateTime(const Tdate_time& t);
// Seconds of the civil date and time since 1 January 1970, zone ignored: two
// local clocks compare without any daylight-saving shift.
int64_t CivilSeconds(const Tdate_time& t);
// 1 = Monday .. 7 = Sunday.
int Weekday(const Tdate_time& t);
// The local date and time of the PC at t.
Tdate_time LocalDateTime(std::chrono::system_clock::time_point t);
// "hh:mm:ss" and "dd.mm.yyyy", two digits with leading zero, four for the year.
std::string TimeText(const Tdate_time& t);
std::string DateText(const Tdate_time& t);

// ---- first generation: the controller's clock bytes
// Second, minute, hour, 0, weekday, day, month, year mod 100, each BCD.
constexpr int RTC_BYTES = 8;
inline const std::string RTC_ZERO_TEXT = "0000000000000000";
// Each byte as two upper-case hex digits, byte 0 first. With BCD bytes the
// pairs read as decimal numbers.
std::string RtcBytesText(const uint8_t* bytes, int count);
// The bytes command 26 sends for t.
std::array<uint8_t, RTC_BYTES> RtcFrameBytes(const Tdate_time& t);
// The status answer as hex text, last byte first.
std::string RtcStatusText(const uint8_t* bytes, int count);
// Bit 7 of the status answer's last byte, from a 4-digit status text.
bool RtcErrorFlag(const std::string& statusText);
// "dd.mm.yy hh:mm" of a raw text; "?" for the all-zero text (no clock, no
// answer); a text shorter than 16 characters unchanged.
std::string RtcFormatDateTime(const std::string& raw);
// The date and time a raw text stands for; false when a pair is no decimal
// number or the date does not exist.
bool RtcParseDateTime(const std::string& raw, Tdate_time& t);

// ---- second generation: DSP 2's status block
constexpr size_t PLUS_CLOCK_STATUS = 104;   // first of the clock bytes 104..112
constexpr size_t PLUS_CLOCK_STATUS_END = 113;
struct TplusClock {
    bool present = false;    // byte 112 non-zero
    bool valid = false;      // bytes 104..109 form an existing date and time
    Tdate_time time;         // as sent, also when not valid
    int powerOnResets = 0;   // byte 110
    int temperature = 0;     // byte 111 - 60, degrees Celsius
};
// Too short a block gives a clock that is not present.
TplusClock DecodePlusClock(const uint8_t* status, size_t size);
// "25°C".
std::string TemperatureText(int celsius);
// Command 19 to DSP 2 with the year - 2000, month, day, hour, minute and
// second of t (no weekday, no milliseconds). Pauses the polling job. True
// when DSP 2 confirmed.
bool SetDeviceClock(Tpx710_plus& plus, const Tdate_time& t);

// What the clock object last learnt, as one consistent copy.
struct TrtcReading {
    bool checked = false;           // presence determined for this connection
    bool present = false;           // the date/time answer was not all zeros
    std::string statusText = "?";
    std::string dateTimeText = "?";
    Tdate_time last;                // the device's date and time at the last update; unknown: !Known()
    bool errorFlag = false;         // of statusText
};

// The first-generation clock. UpdateData runs on the polling thread and the
// rest on the user-interface thread; the fields are kept under a lock of
// their own, and windows read them through Reading().
class TRTC {
public:
    explicit TRTC(Tproto& proto);
    TRTC(const TRTC&) = delete;
    TRTC& operator=(const TRTC&) = delete;

    // Presence unknown, texts "?" (on every change between online and offline).
    void Reset();
    // With a unit connected the clock is present when its date/time answer
    // is not all zeros; without one it counts as present.
    void DetectPresence(bool connected);
    // Present while a unit is connected online; true otherwise.
    bool IsPresent(bool connectedOnline) const;

    // Command 27: the status as hex text, last byte first; "?" on failure.
    std::string ReadStatus();
    // Command 25: the 16-character text; all zeros on failure.
    std::string ReadRawDateTime();
    static std::string FormatDateTime(const std::string& raw) { return RtcFormatDateTime(raw); }
    // The date and time of raw, unknown for the all-zero text, a short one or
    // an invalid one; an invalid one is logged once until a valid one comes.
    Tdate_time GetDateTime(const std::string& raw);
    bool HasErrorFlag() const;
    // Status, display text and last date/time from the unit (polling thread).
    void UpdateData();
    // Command 26 with t; pauses the polling job. True when the controller answered.
    bool SetDateTime(const Tdate_time& t);
    // The last reading is unknown (the job resumed: what it read before may be old).
    void ResetReading();
    TrtcReading Reading() const;

    // The polling job, paused around the set command; set by its owner.
    Tjob* job = nullptr;

private:
    Tproto& proto;
    mutable std::mutex mtx;
    bool ErrorLogged = false;
    bool Checked = false;
    bool Present = false;
    std::string StatusText = "?";
    std::string DateTimeText = "?";
    Tdate_time LastDateTime;
};
