// The three-second clock comparison as a table of (PC time, device time,
// state) -> action, for both generations, and its questions word for word.
#include <gtest/gtest.h>

#include <string>

#include "diag/u_clock_check.h"

namespace {
// Fields go in the order year, month, day, hour, minute, second, and every time in the table is
// read that way.
Tdate_time At(int y, int mo, int d, int h, int mi, int s) { return {y, mo, d, h, mi, s}; }

// Most cases use this PC time. The boundary cases sit exactly 180 s from it, so 14:26:07 and
// 14:20:07 must ask, while 14:26:06 and 14:20:08 stay quiet.
const Tdate_time NOW = At(2024, 3, 5, 14, 23, 7);

// A connected PX710-PLUS whose DSP 2 reported `device`, read after the last resume.
TclockState Plus(const Tdate_time& device) {
    TclockState s;
    s.connected = true;
    s.plus = true;
    s.plusStatusFresh = true;
    s.plusClock.present = true;
    // Validity is derived from the date itself. An impossible date such as 30 February therefore
    // gives an invalid clock, and the table expects no question for it.
    s.plusClock.valid = ValidDateTime(device);
    s.plusClock.time = device;
    return s;
}

// A connected PX710 whose controller's clock read `device` at the last update.
TclockState First(const Tdate_time& device, bool fault = false) {
    TclockState s;
    s.connected = true;
    s.rtcPresent = true;
    s.licPresent = true;
    // A default Tdate_time here stands for no reading since the resume. The table expects no
    // question then, even with the fault bit set.
    s.last = device;
    s.errorFlag = fault;
    return s;
}

// Returns a copy of the state with one change applied. Each case then differs from its helper's
// base by a single field, which shows the one condition that silences the check.
template <class F>
TclockState With(TclockState s, F change) {
    change(s);
    return s;
}
}  // namespace

TEST(ClockCheck, TableOfTimesAndStates) {
    using A = TclockAction;
    struct Case {
        const char* what;
        Tdate_time now;
        TclockState state;
        A action;
    };
    // The cases meant to stay quiet use a device time a year or more off, so a None result proves
    // that the named condition blocks the check. The new-year case is exactly 3:00 apart across
    // the year boundary, and the PLUS case also proves that the PX710 fields are ignored for it.
    const Case cases[] = {
        // PX710-PLUS: the 3-minute limit either way.
        {"plus in time", NOW, Plus(NOW), A::None},
        {"plus 2:59 ahead", NOW, Plus(At(2024, 3, 5, 14, 26, 6)), A::None},
        {"plus 3:00 ahead", NOW, Plus(At(2024, 3, 5, 14, 26, 7)), A::AskDeviation},
        {"plus 2:59 behind", NOW, Plus(At(2024, 3, 5, 14, 20, 8)), A::None},
        {"plus 3:00 behind", NOW, Plus(At(2024, 3, 5, 14, 20, 7)), A::AskDeviation},
        {"plus a year off", NOW, Plus(At(2023, 3, 5, 14, 23, 7)), A::AskDeviation},
        {"plus over the new year", At(2025, 1, 1, 0, 1, 0), Plus(At(2024, 12, 31, 23, 58, 0)), A::AskDeviation},
        {"plus over midnight, in time", At(2025, 1, 1, 0, 0, 30), Plus(At(2024, 12, 31, 23, 59, 50)), A::None},
        {"plus without clock", NOW, With(Plus(At(2023, 1, 1, 0, 0, 0)), [](auto& s) { s.plusClock.present = false; }),
         A::None},
        {"plus with an invalid date", NOW, Plus(At(2024, 2, 30, 14, 23, 7)), A::None},
        {"plus status from before the resume", NOW,
         With(Plus(At(2023, 1, 1, 0, 0, 0)), [](auto& s) { s.plusStatusFresh = false; }), A::None},
        {"plus while a transfer runs", NOW, With(Plus(At(2023, 1, 1, 0, 0, 0)), [](auto& s) { s.jobHalted = true; }),
         A::None},
        {"plus with the timer off", NOW, With(Plus(At(2023, 1, 1, 0, 0, 0)), [](auto& s) { s.timerOn = false; }),
         A::None},
        {"plus not connected", NOW, With(Plus(At(2023, 1, 1, 0, 0, 0)), [](auto& s) { s.connected = false; }),
         A::None},
        {"plus ignores the PX710 values", NOW,
         With(Plus(NOW), [](auto& s) { s.last = At(2020, 1, 1, 0, 0, 0), s.errorFlag = true, s.rtcPresent = true; }),
         A::None},
        // PX710: deviation first, then the fault bit.
        {"px710 in time", NOW, First(At(2024, 3, 5, 14, 23, 0)), A::None},
        {"px710 2:59 behind", NOW, First(At(2024, 3, 5, 14, 20, 8)), A::None},
        {"px710 3:00 behind", NOW, First(At(2024, 3, 5, 14, 20, 7)), A::AskDeviation},
        {"px710 3:00 ahead", NOW, First(At(2024, 3, 5, 14, 26, 7)), A::AskDeviation},
        {"px710 fault bit", NOW, First(NOW, true), A::AskErrorFlag},
        {"px710 fault bit and far off", NOW, First(At(2024, 3, 4, 14, 23, 7), true), A::AskDeviation},
        {"px710 no reading since the resume", NOW, First(Tdate_time{}, true), A::None},
        {"px710 without clock", NOW,
         With(First(At(2020, 1, 1, 0, 0, 0), true), [](auto& s) { s.rtcPresent = false; }), A::None},
        {"px710 controller absent", NOW,
         With(First(At(2020, 1, 1, 0, 0, 0), true), [](auto& s) { s.licPresent = false; }), A::None},
        {"px710 while a transfer runs", NOW,
         With(First(At(2020, 1, 1, 0, 0, 0), true), [](auto& s) { s.jobHalted = true; }), A::None},
        {"px710 with the timer off", NOW,
         With(First(At(2020, 1, 1, 0, 0, 0), true), [](auto& s) { s.timerOn = false; }), A::None},
        {"px710 not connected", NOW,
         With(First(At(2020, 1, 1, 0, 0, 0), true), [](auto& s) { s.connected = false; }), A::None},
        {"nothing connected", NOW, TclockState{}, A::None},
    };
    // The case's name is streamed into the failure message, so a failing row names itself.
    for (const Case& c : cases) EXPECT_EQ(ClockCheck(c.now, c.state), c.action) << c.what;
}

TEST(ClockCheck, QuestionsWordForWord) {
    // Compared byte for byte, including the umlauts and the carriage return that separates the
    // statement from the question. None gives an empty string.
    EXPECT_EQ(ClockQuestion(TclockAction::AskDeviation),
              "Geräte-Zeit (RTC) weicht mehr als 3 Minuten von der PC-Zeit ab.\rRTC mit PC synchronisieren?");
    EXPECT_EQ(ClockQuestion(TclockAction::AskErrorFlag),
              "walkbeacon meldet möglichen Fehler der Geräte-Zeit.\rRTC mit PC synchronisieren?");
    EXPECT_EQ(ClockQuestion(TclockAction::None), "");
}
