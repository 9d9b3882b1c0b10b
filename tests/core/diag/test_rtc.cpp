// The clock bytes of both generations: the controller's BCD frames, its status
// with the fault bit, DSP 2's status bytes, and the date arithmetic under them.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "test_support.h"
#include "diag/u_rtc.h"
#include "link/u_proto.h"

namespace {
// At takes year, month, day, hour, minute and second in that order, so each table row below reads
// like a calendar entry.
Tdate_time At(int y, int mo, int d, int h, int mi, int s) { return {y, mo, d, h, mi, s}; }

// Show puts the date text before the time text, so a failing row names the time it was built from.
std::string Show(const Tdate_time& t) { return DateText(t) + " " + TimeText(t); }
}  // namespace

// The rows fix the frame's byte order: seconds, minutes, hours, a zero byte, the weekday, day,
// month and year mod 100, each packed as BCD. For example, 14:23:07 on 5 March 2024 gives 0x07,
// 0x23, 0x14, 0x00, then 0x02 for a Tuesday, 0x05, 0x03 and 0x24. Monday counts as 1 and Sunday as
// 7, as the 2023-12-31 and 2026-12-14 rows show.
TEST(RtcFrame, SetCommandBytesAreBcdWithTheWeekday) {
    struct Case {
        Tdate_time t;
        std::array<uint8_t, RTC_BYTES> bytes;
    };
    const Case cases[] = {
        {At(2024, 3, 5, 14, 23, 7), {0x07, 0x23, 0x14, 0x00, 0x02, 0x05, 0x03, 0x24}},   // a Tuesday
        {At(2023, 12, 31, 23, 59, 59), {0x59, 0x59, 0x23, 0x00, 0x07, 0x31, 0x12, 0x23}}, // Sunday is 7
        {At(2000, 1, 1, 0, 0, 0), {0x00, 0x00, 0x00, 0x00, 0x06, 0x01, 0x01, 0x00}},      // a Saturday
        {At(2024, 2, 29, 9, 5, 0), {0x00, 0x05, 0x09, 0x00, 0x04, 0x29, 0x02, 0x24}},     // leap day, Thursday
        {At(2099, 12, 31, 12, 0, 30), {0x30, 0x00, 0x12, 0x00, 0x04, 0x31, 0x12, 0x99}},  // year mod 100
        {At(2026, 12, 14, 8, 0, 0), {0x00, 0x00, 0x08, 0x00, 0x01, 0x14, 0x12, 0x26}},    // a Monday
    };
    // RtcFrameBytes returns a whole RTC_BYTES array, so one comparison checks every byte of the
    // frame.
    for (const Case& c : cases) EXPECT_EQ(RtcFrameBytes(c.t), c.bytes) << Show(c.t);
}

// Each answer passes through three steps: its hex text, the display built from that text, and the
// time parsed from that text. The display copies characters from the text, so a non-BCD digit such
// as 1A still shows as received.
TEST(RtcFrame, ReadAnswerBecomesTextDisplayAndTime) {
    struct Case {
        std::vector<uint8_t> answer;
        std::string text;      // 16 hex characters, byte 0 first
        std::string display;   // as the windows show it
        bool valid;
        Tdate_time time;
    };
    // The display takes day, month and year from bytes 5, 6 and 7 and hour and minute from bytes 2
    // and 1, and it leaves the seconds out. That is why the row with the seconds byte 0x61 still
    // shows a normal display while its parse is refused. Year byte 0x99 parses to 2099, so the
    // century is always 2000.
    const Case cases[] = {
        {{0x00, 0x23, 0x14, 0x00, 0x03, 0x05, 0x03, 0x24}, "0023140003050324", "05.03.24 14:23", true,
         At(2024, 3, 5, 14, 23, 0)},
        {{0x59, 0x59, 0x23, 0x00, 0x07, 0x31, 0x12, 0x99}, "5959230007311299", "31.12.99 23:59", true,
         At(2099, 12, 31, 23, 59, 59)},
        // A minute byte that is no BCD: shown as received, no time.
        {{0x00, 0x1A, 0x14, 0x00, 0x03, 0x05, 0x03, 0x24}, "001A140003050324", "05.03.24 14:1A", false, {}},
        // A date that does not exist, an hour past the day, a month 13.
        {{0x00, 0x00, 0x10, 0x00, 0x01, 0x30, 0x02, 0x24}, "0000100001300224", "30.02.24 10:00", false, {}},
        {{0x00, 0x00, 0x24, 0x00, 0x01, 0x01, 0x01, 0x24}, "0000240001010124", "01.01.24 24:00", false, {}},
        {{0x00, 0x00, 0x10, 0x00, 0x01, 0x01, 0x13, 0x24}, "0000100001011324", "01.13.24 10:00", false, {}},
        {{0x61, 0x00, 0x10, 0x00, 0x01, 0x01, 0x01, 0x24}, "6100100001010124", "01.01.24 10:00", false, {}},
        // No clock (or no answer): all zeros.
        {{0, 0, 0, 0, 0, 0, 0, 0}, RTC_ZERO_TEXT, "?", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // RtcBytesText writes each byte as two upper-case hex digits, byte 0 first, which gives
        // the 16-character text.
        EXPECT_EQ(RtcBytesText(c.answer.data(), static_cast<int>(c.answer.size())), c.text);
        EXPECT_EQ(RtcFormatDateTime(c.text), c.display);
        // The time is preset to 1999-01-01 01:01:01, so each refused row can prove that a failed
        // parse leaves its output untouched.
        Tdate_time t = At(1999, 1, 1, 1, 1, 1);
        EXPECT_EQ(RtcParseDateTime(c.text, t), c.valid);
        if (c.valid) EXPECT_EQ(t, c.time);
        else EXPECT_EQ(t, At(1999, 1, 1, 1, 1, 1)) << "a refused text leaves the time alone";
    }
    // A text shorter than a whole answer is shown unchanged and gives no time.
    Tdate_time t;
    // Eight characters are half of a full answer, and the formatter passes such a text through
    // unchanged.
    EXPECT_EQ(RtcFormatDateTime("00231400"), "00231400");
    EXPECT_FALSE(RtcParseDateTime("00231400", t));
}

// The status text prints the last byte first, so {0x12, 0xFF} becomes "FF12". The fault bit
// therefore sits in the first two characters: "8000" and "9A01" report a fault, while "0080" and
// "7FFF" do not.
TEST(RtcStatus, TextIsLastByteFirstAndBitSevenOfTheLastByteIsTheFault) {
    struct Case {
        std::array<uint8_t, 2> answer;
        std::string text;
        bool fault;
    };
    const Case cases[] = {
        {{0x00, 0x00}, "0000", false}, {{0x00, 0x80}, "8000", true}, {{0x80, 0x00}, "0080", false},
        {{0x12, 0xFF}, "FF12", true},  {{0xFF, 0x7F}, "7FFF", false}, {{0x01, 0x9A}, "9A01", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RtcStatusText(c.answer.data(), 2), c.text);
        // RtcErrorFlag reads the fault from the text alone, which is why a malformed text such as
        // "8G00" has to be refused there.
        EXPECT_EQ(RtcErrorFlag(c.text), c.fault) << c.text;
    }
    // Unknown or malformed status texts never report a fault.
    for (const char* text : {"?", "", "800", "80000", "G000", "8G00", "8x00"}) EXPECT_FALSE(RtcErrorFlag(text)) << text;
}

// GetDateTime logs a refused text only once, and repeats of it stay silent until a valid text
// resets that state. After the valid time in between, the next bad text logs again, giving two
// lines. All-zero and short texts return an unknown time without any log line, so the count under
// the prefix stays at 2.
TEST(RtcObject, InvalidTimeIsLoggedOnceUntilAValidOneComes) {
    TempHome home;  // the protocol object reads and writes the settings
    LogCapture log;
    Tproto proto;
    TRTC rtc(proto);
    const std::string bad = "001A140003050324";
    // The test expects the log line to be exactly this prefix followed by the refused text.
    const std::string line = "TRTC.GetDateTime(): Invalid date/time received from RTC: " + bad;
    EXPECT_FALSE(rtc.GetDateTime(bad).Known());
    EXPECT_FALSE(rtc.GetDateTime(bad).Known());
    EXPECT_EQ(log.Count(line), 1);
    EXPECT_EQ(rtc.GetDateTime("0023140003050324"), At(2024, 3, 5, 14, 23, 0));
    EXPECT_FALSE(rtc.GetDateTime(bad).Known());
    EXPECT_EQ(log.Count(line), 2) << "a valid time in between allows the next log line";
    // Unknown is no error: nothing is logged for an all-zero or short text.
    EXPECT_FALSE(rtc.GetDateTime(RTC_ZERO_TEXT).Known());
    EXPECT_FALSE(rtc.GetDateTime("0023").Known());
    EXPECT_EQ(log.CountPrefix("TRTC.GetDateTime()"), 2);
}

// Presence is answered per mode: offline the clock counts as present, online only after
// DetectPresence has run. Reset brings the reading back to unchecked, with "?" texts and an
// unknown last time.
TEST(RtcObject, PresenceAndResetWithoutAUnit) {
    TempHome home;
    Tproto proto;
    TRTC rtc(proto);
    EXPECT_TRUE(rtc.IsPresent(false)) << "offline the clock counts as there";
    EXPECT_FALSE(rtc.IsPresent(true)) << "online it is unknown until detected";
    rtc.DetectPresence(false);
    const TrtcReading r = rtc.Reading();
    EXPECT_TRUE(r.checked);
    EXPECT_TRUE(r.present);
    EXPECT_TRUE(rtc.IsPresent(true));
    rtc.Reset();
    const TrtcReading after = rtc.Reading();
    EXPECT_FALSE(after.checked);
    EXPECT_FALSE(after.present);
    EXPECT_EQ(after.statusText, "?");
    EXPECT_EQ(after.dateTimeText, "?");
    EXPECT_FALSE(after.last.Known());
    // SetDateTime returns false before sending anything. 30 February fails the date check, and
    // 2100 would go out as the same year byte as 2000.
    EXPECT_FALSE(rtc.SetDateTime(At(2024, 2, 30, 0, 0, 0))) << "a date that does not exist is never sent";
    EXPECT_FALSE(rtc.SetDateTime(At(2100, 1, 1, 0, 0, 0))) << "the year travels as year mod 100";
}

// The bytes from PLUS_CLOCK_STATUS hold, in order, hour, minute, second, year minus 2000, month,
// day, power-on resets, a temperature byte and a presence byte, all binary rather than BCD. The
// temperature is the byte minus 60: 85 gives 25, 40 gives -20, 0 gives -60 and 255 gives 195. A
// zero presence byte means no clock. A present clock with an impossible field is still decoded
// into time, but valid stays false.
TEST(PlusClock, StatusBytes104To112) {
    struct Case {
        const char* what;
        std::array<uint8_t, 9> bytes;  // 104..112
        bool present, valid;
        Tdate_time time;
        int resets, temperature;
    };
    const Case cases[] = {
        {"running", {14, 23, 7, 24, 3, 5, 3, 85, 1}, true, true, At(2024, 3, 5, 14, 23, 7), 3, 25},
        {"cold", {0, 0, 0, 0, 1, 1, 0, 40, 1}, true, true, At(2000, 1, 1, 0, 0, 0), 0, -20},
        {"coldest and most resets", {23, 59, 59, 255, 12, 31, 255, 0, 7}, true, true, At(2255, 12, 31, 23, 59, 59), 255,
         -60},
        {"hottest byte", {12, 0, 0, 26, 6, 1, 1, 255, 1}, true, true, At(2026, 6, 1, 12, 0, 0), 1, 195},
        {"no clock", {0, 0, 0, 0, 0, 0, 9, 70, 0}, false, false, At(2000, 0, 0, 0, 0, 0), 9, 10},
        {"month 0", {10, 0, 0, 24, 0, 5, 0, 60, 1}, true, false, At(2024, 0, 5, 10, 0, 0), 0, 0},
        {"31 April", {10, 0, 0, 24, 4, 31, 0, 60, 1}, true, false, At(2024, 4, 31, 10, 0, 0), 0, 0},
        {"minute 60", {10, 60, 0, 24, 4, 1, 0, 60, 1}, true, false, At(2024, 4, 1, 10, 60, 0), 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The rest of the 158-byte block stays zero, so only the nine clock bytes can change the
        // result.
        std::array<uint8_t, 158> status{};
        for (size_t i = 0; i < c.bytes.size(); ++i) status[PLUS_CLOCK_STATUS + i] = c.bytes[i];
        const TplusClock k = DecodePlusClock(status.data(), status.size());
        EXPECT_EQ(k.present, c.present);
        EXPECT_EQ(k.valid, c.valid);
        EXPECT_EQ(k.time, c.time);
        EXPECT_EQ(k.powerOnResets, c.resets);
        EXPECT_EQ(k.temperature, c.temperature);
    }
    // TemperatureText keeps the minus sign and puts "°C" directly after the number.
    EXPECT_EQ(TemperatureText(25), "25°C");
    EXPECT_EQ(TemperatureText(-20), "-20°C");
    // A block too short to hold the clock bytes holds no clock.
    std::array<uint8_t, 112> shortBlock;
    shortBlock.fill(1);
    EXPECT_FALSE(DecodePlusClock(shortBlock.data(), shortBlock.size()).present);
    // A null block with a full length also reports no clock.
    EXPECT_FALSE(DecodePlusClock(nullptr, 158).present);
}

// TimeText pads each field to two digits, and DateText pads the year to four digits (987 becomes
// "0987").
TEST(DateTime, TextsWeekdaysAndDifferences) {
    EXPECT_EQ(TimeText(At(2024, 3, 5, 4, 3, 9)), "04:03:09");
    EXPECT_EQ(DateText(At(2024, 3, 5, 4, 3, 9)), "05.03.2024");
    EXPECT_EQ(DateText(At(987, 1, 2, 0, 0, 0)), "02.01.0987");
    struct Case {
        Tdate_time a, b;
        int64_t seconds;  // a - b
    };
    const Case cases[] = {
        {At(2024, 3, 5, 14, 26, 7), At(2024, 3, 5, 14, 23, 7), 180},
        {At(2025, 1, 1, 0, 1, 0), At(2024, 12, 31, 23, 58, 0), 180},
        {At(2024, 3, 1, 0, 0, 0), At(2024, 2, 28, 0, 0, 0), 2 * 86400},  // leap year
        {At(2023, 3, 1, 0, 0, 0), At(2023, 2, 28, 0, 0, 0), 86400},
        {At(2000, 1, 1, 0, 0, 0), At(2000, 1, 1, 0, 2, 59), -179},
        {At(2100, 3, 1, 0, 0, 0), At(2100, 2, 28, 0, 0, 0), 86400},  // 2100 is no leap year
    };
    // CivilSeconds counts from 1970-01-01 00:00:00, so a plain subtraction spans midnight, the
    // year's end and leap days. For example, 2025-01-01 00:01 minus 2024-12-31 23:58 is three
    // minutes, or 180 seconds. 2100 is treated as a common year, by the Gregorian century rule.
    for (const Case& c : cases) EXPECT_EQ(CivilSeconds(c.a) - CivilSeconds(c.b), c.seconds) << Show(c.a);
    EXPECT_EQ(CivilSeconds(At(1970, 1, 1, 0, 0, 0)), 0);
    // The weekday runs from Monday as 1 to Sunday as 7, so 1970-01-01, a Thursday, gives 4.
    for (auto [t, w] : {std::pair{At(2024, 3, 5, 0, 0, 0), 2}, {At(2024, 3, 10, 0, 0, 0), 7}, {At(1970, 1, 1, 0, 0, 0), 4},
                        {At(2026, 12, 13, 0, 0, 0), 7}, {At(2026, 12, 14, 0, 0, 0), 1}})
        EXPECT_EQ(Weekday(t), w) << Show(t);
    // Each date here breaks one field: 29 February in a common year, month 13, day 0, hour 24,
    // minute 60, second 60, 31 April, or a negative hour.
    for (const Tdate_time& bad : {At(2023, 2, 29, 0, 0, 0), At(2024, 13, 1, 0, 0, 0), At(2024, 1, 0, 0, 0, 0),
                                  At(2024, 1, 1, 24, 0, 0), At(2024, 1, 1, 0, 60, 0), At(2024, 1, 1, 0, 0, 60),
                                  At(2024, 4, 31, 0, 0, 0), At(2024, 1, 1, -1, 0, 0)})
        EXPECT_FALSE(ValidDateTime(bad)) << Show(bad);
    EXPECT_TRUE(ValidDateTime(At(2024, 2, 29, 23, 59, 59)));
}
