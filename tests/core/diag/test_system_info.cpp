// The rows of the two system-information windows.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

#include "diag/u_system_info.h"
#include "params/u_px710.h"
#include "session/u_clock_watch.h"
#include "shell/u_access.h"
#include "shell/u_setting.h"
#include "test_support.h"

namespace {
// Values keeps only the value column, in row order, so one vector comparison checks a whole
// window.
std::vector<std::string> Values(const std::vector<Tinfo_row>& rows) {
    std::vector<std::string> v;
    for (const Tinfo_row& r : rows) v.push_back(r.value);
    return v;
}

// Local goes through std::mktime, so the time_t stands for local wall-clock time, which the rows
// format back. tm_year counts from 1900 and tm_mon from 0, and a tm_isdst of -1 lets mktime decide
// on daylight saving.
std::time_t Local(int y, int mo, int d, int h, int mi) {
    std::tm t{};
    t.tm_year = y - 1900;
    t.tm_mon = mo - 1;
    t.tm_mday = d;
    t.tm_hour = h;
    t.tm_min = mi;
    t.tm_isdst = -1;
    return std::mktime(&t);
}
}  // namespace

// Without a unit, the three firmware rows show the offline versions with an "O: " prefix: two from
// the settings and one from the DSP's OfflineVersion. The eight rows after them show "?", and the
// last row formats the given time_t as dd.mm.yy hh:mm. The clock texts claim a running clock, yet
// no row shows them and the clock controls stay off.
TEST(SystemInfo, WithoutAUnitTheOfflineVersionsAndQuestionMarks) {
    TempHome home;
    Setting().OfflineMain = "01.25.31";
    Setting().OfflineCo = "01.20.02";
    Tpx710 px;
    px.dsp.OfflineVersion = 42;
    Tsystem_info info;
    const Tclock_texts clock{true, "läuft", "13.12.26 10:00:00"};
    const std::vector<Tinfo_row> rows = info.Rows(px, clock, Local(2026, 12, 3, 9, 5));
    ASSERT_EQ(rows.size(), 12u);
    EXPECT_EQ(rows[0].label, "Firmware Main");
    EXPECT_EQ(rows[11].label, "PC-Zeit");
    EXPECT_EQ(Values(rows), (std::vector<std::string>{"O: 01.25.31", "O: 01.20.02", "O: 42", "?", "?", "?", "?", "?",
                                                      "?", "?", "?", "03.12.26 09:05"}));
    EXPECT_FALSE(Tsystem_info::ClockControlsEnabled(px, clock)) << "no unit";
}

// A DSP in boot mode shows its version with a "B" prefix. The firmware log line is written once
// per connection, so the second Rows call adds nothing until ResetConnection.
TEST(SystemInfo, ADspInItsBootLoaderAndTheFirmwareLoggedOncePerConnection) {
    TempHome home;
    LogCapture log;
    Tpx710 px;
    px.dsp.connected = true;
    px.dsp.BootMode = true;
    px.dsp.Version = 12;
    Tsystem_info info;
    const Tclock_texts clock{};
    EXPECT_EQ(info.Rows(px, clock, 0)[2].value, "B12");
    info.Rows(px, clock, 0);
    EXPECT_EQ(log.CountPrefix("Firmware DSP: "), 1);
    EXPECT_TRUE(log.Contains("Firmware DSP: B12"));
    info.ResetConnection();
    px.dsp.BootMode = false;
    EXPECT_EQ(info.Rows(px, clock, 0)[2].value, "12");
    EXPECT_EQ(log.CountPrefix("Firmware DSP: "), 2);
    // With only the DSP connected, the access-level row stays "?".
    EXPECT_EQ(info.Rows(px, clock, 0)[8].value, "?") << "the access level only with the controller";
    EXPECT_FALSE(Tsystem_info::ClockControlsEnabled(px, clock)) << "no clock";
    // The controls need a connected unit and a true first clock field; empty clock texts do not
    // stop them.
    EXPECT_TRUE(Tsystem_info::ClockControlsEnabled(px, Tclock_texts{true, "", ""}));
}

// The hardware row turns hwVersion 21 into "2.1", 0 into "(?.?)" and 255 into "(--)". The CPU-Temp
// row is the byte minus 60 (101 gives "41 °C", with a space unlike TemperatureText), and the clock
// row uses a four-digit year 2000 plus year. In the boot loader, the firmware row reads
// "Bootloader" and the rows after it read "?", yet the clock button stays on. Without a
// connection, every row reads "?" and the button is off.
TEST(SystemInfo, PlusRows) {
    struct Case {
        const char* name;
        Tplus_info_input in;
        std::vector<std::string> values;
        bool clockButton;
    };
    Tplus_info_input full;
    full.connected = full.appRunning = full.clockPresent = true;
    full.hwVersion = 21;
    full.fwMajor = 2;
    full.fwMinor = 3;
    full.fwRevision = 117;
    full.fwDate = "Mar 03 2025";
    full.temperatureByte = 101;
    full.day = 4;
    full.month = 7;
    full.year = 26;
    full.hour = 9;
    full.minute = 5;
    full.second = 0;
    // Each variant copies the full input and changes only the fields named below it.
    Tplus_info_input noClock = full, hw0 = full, hw255 = full, boot = full, gone = full, bootGone = full;
    noClock.clockPresent = false;
    hw0.hwVersion = 0;
    hw255.hwVersion = 255;
    boot.appRunning = false;
    gone.connected = false;
    bootGone.appRunning = bootGone.connected = false;
    const Case cases[] = {
        {"everything", full, {"PX710-PLUS 2.1", "2.3", "117", "Mar 03 2025", "41 °C", "04.07.2026 09:05:00"}, true},
        {"no clock", noClock, {"PX710-PLUS 2.1", "2.3", "117", "Mar 03 2025", "?", "?"}, false},
        {"hardware 0", hw0, {"PX710-PLUS (?.?)", "2.3", "117", "Mar 03 2025", "41 °C", "04.07.2026 09:05:00"}, true},
        {"hardware 255", hw255, {"PX710-PLUS (--)", "2.3", "117", "Mar 03 2025", "41 °C", "04.07.2026 09:05:00"}, true},
        {"boot loader", boot, {"PX710-PLUS (?.?)", "Bootloader", "?", "?", "?", "?"}, true},
        {"not connected", gone, {"?", "?", "?", "?", "?", "?"}, false},
        {"boot loader, not connected", bootGone, {"?", "?", "?", "?", "?", "?"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<Tinfo_row> rows = PlusInfoRows(c.in);
        ASSERT_EQ(rows.size(), 6u);
        EXPECT_EQ(rows[4].label, "CPU-Temp");
        EXPECT_EQ(Values(rows), c.values);
        EXPECT_EQ(PlusClockButtonEnabled(c.in), c.clockButton);
    }
}

// TakeDsp2Status reads bytes 104 to 112 of the block: 95 gives "35 °C", and year byte 26 gives
// 2026. A 112-byte block ends before byte 112 and leaves clockPresent false. A zero at byte 112
// clears clockPresent on an input that had it set.
TEST(SystemInfo, Dsp2StatusBytesAndAShortBlock) {
    std::vector<uint8_t> status(158, 0);
    const uint8_t clock[] = {23, 59, 58, 26, 12, 31, 7, 95, 1};  // bytes 104..112
    std::copy(std::begin(clock), std::end(clock), status.begin() + 104);
    Tplus_info_input in;
    in.connected = in.appRunning = true;
    TakeDsp2Status(in, status.data(), status.size());
    ASSERT_TRUE(in.clockPresent);
    const std::vector<Tinfo_row> rows = PlusInfoRows(in);
    EXPECT_EQ(rows[4].value, "35 °C");
    EXPECT_EQ(rows[5].value, "31.12.2026 23:59:58");
    Tplus_info_input shortBlock;
    shortBlock.connected = shortBlock.appRunning = true;
    TakeDsp2Status(shortBlock, status.data(), 112);
    EXPECT_FALSE(shortBlock.clockPresent);
    status[112] = 0;
    TakeDsp2Status(in, status.data(), status.size());
    EXPECT_FALSE(in.clockPresent);
}

// The clock window of a PX710-PLUS: the unit's rows need its clock, the PC's
// time is always shown.
TEST(SystemInfo, ClockWindowRows) {
    // Rows are label and value, with the time before the date and two spaces between them. Without
    // a clock, only the PC row keeps its value and the other three rows show "?".
    TclockView v;
    v.pc = {2026, 12, 13, 9, 5, 7};
    v.device = {2024, 3, 5, 14, 23, 0};
    v.temperature = -20;
    v.powerOnResets = 12;
    struct Tcase {
        bool present;
        std::vector<std::string> values;
    };
    const Tcase cases[] = {
        {true, {"14:23:00  05.03.2024", "09:05:07  13.12.2026", "-20°C", "12"}},
        {false, {"?", "09:05:07  13.12.2026", "?", "?"}},
    };
    for (const Tcase& c : cases) {
        v.present = c.present;
        const std::vector<Tinfo_row> rows = ClockWindowRows(v);
        ASSERT_EQ(rows.size(), 4u);
        const char* labels[] = {"Gerätezeit", "PC Systemzeit", "Temp", "Power ON Reset"};
        for (size_t i = 0; i < 4; ++i) {
            EXPECT_EQ(rows[i].label, labels[i]);
            EXPECT_EQ(rows[i].value, c.values[i]) << labels[i] << " present=" << c.present;
        }
    }
}
