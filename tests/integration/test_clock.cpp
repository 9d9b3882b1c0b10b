// The clocks of both generations against the simulated unit: reading and
// setting them through the device objects, and the clock timer's check in a
// running session, where a clock that drifts away asks exactly once.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "signal_sim.h"
#include "diag/u_clock_check.h"
#include "diag/u_rtc.h"
#include "link/u_rs232.h"
#include "session/u_clock_watch.h"
#include "session/u_device_session.h"
#include "shell/u_dialog.h"
#include "shell/u_setting.h"

using namespace std::chrono_literals;
using nlohmann::json;

namespace {
// Tests the unit clock of both generations against the simulator: directly through the clock
// objects, and in a running session where the clock watch decides when to ask the user.
// ClockObjects uses SignalSim's connected objects: TRTC on the first generation's protocol, and
// the decoded dsp2 status block on the second. ClockSession starts a simulator and a device
// session, lets it search the unit and start its polling job, then calls the watch's Tick from the
// test thread. A scripted dialog answers and records every message, and the dump shows which clock
// commands arrived and the clock's final offset.
const std::string DEVIATION =
    "Geräte-Zeit (RTC) weicht mehr als 3 Minuten von der PC-Zeit ab.\rRTC mit PC synchronisieren?";
const std::string FAULT = "walkbeacon meldet möglichen Fehler der Geräte-Zeit.\rRTC mit PC synchronisieren?";
const std::string SET_FAILED = "Die Geräte-Zeit (RTC) konnte nicht gesetzt werden.";
// A first-generation main firmware that knows the clock (KNr 30 and up).
const std::vector<std::string> GEN1_RTC = {"--gen", "1", "--main-version", "01.36.30a"};

Tdate_time PcNow() { return LocalDateTime(std::chrono::system_clock::now()); }

// Positive when the given time is ahead of the PC: a unit 600 s ahead gives about 600.
int64_t SecondsFromPc(const Tdate_time& t) { return CivilSeconds(t) - CivilSeconds(PcNow()); }

// A missing received section and a missing key both count as 0.
uint64_t Received(const json& dump, const std::string& key) {
    return dump.contains("received") && dump["received"].contains(key) ? dump["received"][key].get<uint64_t>() : 0;
}

// Puts the generation arguments first. Gen1 uses the main firmware version that has the clock.
std::vector<std::string> Plus(std::vector<std::string> more) {
    more.insert(more.begin(), {"--gen", "2"});
    return more;
}

std::vector<std::string> Gen1(std::vector<std::string> more) {
    more.insert(more.begin(), GEN1_RTC.begin(), GEN1_RTC.end());
    return more;
}

// The device objects on the unit, as SignalSim connects them.
struct ClockObjects : SignalSim {
    // Identifies dsp2, reads its status and decodes the clock from the status block. It uses
    // EXPECT because it returns a value. If no valid clock is found, it still returns whatever
    // time was decoded.
    Tdate_time PlusTime() {
        EXPECT_TRUE(plus->dsp2.Identify());
        EXPECT_TRUE(plus->dsp2.ReadStatus());
        const TplusClock c = DecodePlusClock(plus->dsp2.StatusBlock.data(), plus->dsp2.StatusBlock.size());
        EXPECT_TRUE(c.present && c.valid);
        return c.time;
    }
};
}  // namespace

TEST_F(ClockObjects, FirstGenerationReadsTheControllersClock) {
    // The unit's clock runs 600 s ahead. The 2 s slack covers the time between the simulator's
    // start and the read.
    Start(1, json::object(), {"--clock-offset", "600", "--main-version", "01.36.30a"});
    TRTC rtc(px->proto);
    const std::string raw = rtc.ReadRawDateTime();
    Tdate_time t;
    ASSERT_TRUE(RtcParseDateTime(raw, t)) << raw;
    EXPECT_NEAR(static_cast<double>(SecondsFromPc(t)), 600.0, 2.0);
    EXPECT_EQ(TRTC::FormatDateTime(raw).size(), 14u);
    EXPECT_EQ(rtc.ReadStatus(), "0000");
    rtc.DetectPresence(true);
    EXPECT_TRUE(rtc.IsPresent(true));
    rtc.UpdateData();
    const TrtcReading r = rtc.Reading();
    EXPECT_EQ(r.statusText, "0000");
    EXPECT_FALSE(r.errorFlag);
    ASSERT_TRUE(r.last.Known());
    EXPECT_NEAR(static_cast<double>(SecondsFromPc(r.last)), 600.0, 2.0);
    EXPECT_EQ(r.dateTimeText, TRTC::FormatDateTime(RtcBytesText(RtcFrameBytes(r.last).data(), RTC_BYTES)));
    // ResetReading forgets the last time but keeps the status text.
    rtc.ResetReading();
    EXPECT_FALSE(rtc.Reading().last.Known()) << "a resumed job reads anew";
    EXPECT_EQ(rtc.Reading().statusText, "0000");
}

TEST_F(ClockObjects, FirstGenerationFaultBitAndNoClock) {
    // With --clock-error the status reads 8000. Setting the clock must clear it, both as read back
    // and in the dump.
    Start(1, json::object(), {"--clock-error"});
    TRTC rtc(px->proto);
    EXPECT_EQ(rtc.ReadStatus(), "8000");
    rtc.DetectPresence(true);
    rtc.UpdateData();
    EXPECT_TRUE(rtc.HasErrorFlag());
    EXPECT_TRUE(rtc.Reading().errorFlag);
    ASSERT_TRUE(rtc.SetDateTime(PcNow()));
    EXPECT_EQ(rtc.ReadStatus(), "0000") << "setting the clock clears the fault";
    EXPECT_FALSE(Stop()["clock"]["errorFlag"].get<bool>());
    // The first simulator goes before the second starts on the same port.
    sim.reset();

    Start(1, json::object(), {"--no-clock"});
    TRTC none(px->proto);
    EXPECT_EQ(none.ReadRawDateTime(), RTC_ZERO_TEXT);
    none.DetectPresence(true);
    EXPECT_FALSE(none.IsPresent(true));
    EXPECT_TRUE(none.IsPresent(false));
    none.UpdateData();
    EXPECT_EQ(none.Reading().dateTimeText, "?");
    EXPECT_FALSE(none.Reading().last.Known());
}

TEST_F(ClockObjects, FirstGenerationSetSendsBcdAndTheUnitRunsOnFromThere) {
    Start(1);
    TRTC rtc(px->proto);
    ASSERT_TRUE(rtc.SetDateTime({2024, 3, 5, 14, 23, 7}));
    Tdate_time t;
    ASSERT_TRUE(RtcParseDateTime(rtc.ReadRawDateTime(), t));
    // The unit runs on after the set, so the time read back is compared within 2 s.
    EXPECT_NEAR(static_cast<double>(CivilSeconds(t) - CivilSeconds({2024, 3, 5, 14, 23, 7})), 0.0, 2.0);
    const json dump = Stop();
    EXPECT_EQ(Received(dump, "ac:26"), 1u);
    // The dump's device time is cut to its first 15 characters, ending at the tens of minutes, so
    // a few seconds more still match: 14:23:07 stays 14:2x.
    EXPECT_EQ(dump["clock"]["deviceTime"].get<std::string>().substr(0, 15), "2024-03-05T14:2");
}

TEST_F(ClockObjects, SecondGenerationReadsAndSetsDsp2sClock) {
    Start(2, json::object(), {"--clock-offset", "-300", "--temperature", "-20", "--dsp2-version", "46"});
    EXPECT_NEAR(static_cast<double>(SecondsFromPc(PlusTime())), -300.0, 2.0);
    const TplusClock c = DecodePlusClock(plus->dsp2.StatusBlock.data(), plus->dsp2.StatusBlock.size());
    EXPECT_EQ(c.temperature, -20);
    EXPECT_EQ(c.powerOnResets, 3);
    // The time set is two seconds before midnight, so the time read back may fall on the next day.
    // Comparing whole seconds, not fields, allows for that.
    ASSERT_TRUE(SetDeviceClock(*plus, {2031, 7, 4, 23, 59, 58}));
    const Tdate_time after = PlusTime();
    EXPECT_NEAR(static_cast<double>(CivilSeconds(after) - CivilSeconds({2031, 7, 4, 23, 59, 58})), 0.0, 2.0);
    // 2031 is no leap year, so February 29 does not exist. The dsp2:19 count below stays at 1,
    // from the valid set alone.
    EXPECT_FALSE(SetDeviceClock(*plus, {2031, 2, 29, 0, 0, 0})) << "a date that does not exist is not sent";
    const json dump = Stop();
    EXPECT_EQ(Received(dump, "dsp2:19"), 1u);
    const std::vector<int> status = dump["dsp2"]["clockStatus"].get<std::vector<int>>();
    ASSERT_EQ(status.size(), 9u);
    // Fields 3 and 4 hold 31 and 7, matching the year 2031 and July of the set.
    EXPECT_EQ(status[3], 31);
    EXPECT_EQ(status[4], 7);
    EXPECT_EQ(status[7], 40) << "temperature + 60";
    EXPECT_EQ(status[8], 1);
}

TEST_F(ClockObjects, SecondGenerationWithoutClock) {
    Start(2, json::object(), {"--no-clock"});
    ASSERT_TRUE(plus->dsp2.Identify());
    ASSERT_TRUE(plus->dsp2.ReadStatus());
    EXPECT_FALSE(DecodePlusClock(plus->dsp2.StatusBlock.data(), plus->dsp2.StatusBlock.size()).present);
}

namespace {
// A running program: the session searched the unit at start and its polling
// job runs; the test thread plays the user-interface thread with the clock timer.
struct ClockSession : ::testing::Test {
    static constexpr int COM = 6;

    // Order: simulator, port setting, session, then the search at start inside a flow that ends at
    // the closing brace, then the polling job.
    void Run(std::vector<std::string> args) {
        sim = std::make_unique<SimProcess>(args, COM, home.Home());
        ASSERT_TRUE(sim->Started());
        Setting().ComPort = COM;
        session = std::make_unique<Tdevice_session>();
        {
            const auto flow = session->Begin("start");
            ASSERT_TRUE(session->SearchAtStart(flow));
        }
        session->StartJob();
    }

    Tclock_watch& Watch() { return session->ClockWatch(); }

    // Ticks (faster than the window's timer) until one asks; the tick that did.
    TclockTick TickUntilAsked(std::chrono::milliseconds limit = 20s) {
        // Ticks every 50 ms until a tick asks or the limit passes. On timeout the EXPECT fails and
        // the last, empty tick is returned.
        TclockTick asked;
        EXPECT_TRUE(WaitFor(
            [&] {
                asked = Watch().Tick();
                return asked.action != TclockAction::None;
            },
            limit, [] { std::this_thread::sleep_for(50ms); }));
        return asked;
    }

    // Ticks for the time given; how many of them asked.
    int QuestionsWithin(std::chrono::milliseconds span) {
        int n = 0;
        const auto end = std::chrono::steady_clock::now() + span;
        while (std::chrono::steady_clock::now() < end) {
            if (Watch().Tick().action != TclockAction::None) ++n;
            std::this_thread::sleep_for(50ms);
        }
        return n;
    }

    // Counts recorded messages with exactly this text and caption; each match adds 1.
    int Said(const std::string& text, const std::string& caption) const {
        int n = 0;
        for (const RecordedMessage& m : dialog.Messages()) n += m.text == text && m.caption == caption;
        return n;
    }

    // The session goes first so its job stops using the port. Then the port is closed and the
    // simulator stopped for its dump.
    json End() {
        session.reset();
        Rs232().Close();
        return sim->StopAndDump();
    }

    TempHome home;
    ScriptedDialog dialog;
    std::unique_ptr<SimProcess> sim;
    std::unique_ptr<Tdevice_session> session;
};
}  // namespace

TEST_F(ClockSession, DriftingPlusClockAsksExactlyOnceAndNoKeepsTheTimerOff) {
    // 10 seconds a second: the clock passes the 3 minutes about a second after the start.
    Run(Plus({"--clock-offset", "170", "--clock-drift", "600"}));
    // The answer is queued before any tick, so the first question gets No.
    dialog.Answer(IDNO);
    const TclockTick asked = TickUntilAsked();
    EXPECT_EQ(asked.action, TclockAction::AskDeviation);
    EXPECT_EQ(asked.answer, IDNO);
    EXPECT_FALSE(asked.showSystemInfo);
    EXPECT_FALSE(Watch().TimerOn()) << "after No the timer stays off";
    EXPECT_EQ(QuestionsWithin(2s), 0);
    ASSERT_EQ(dialog.Messages().size(), 1u);
    EXPECT_EQ(Said(DEVIATION, "Frage"), 1);
    EXPECT_EQ(dialog.Messages()[0].flags & MB_YESNO, MB_YESNO);
    const json dump = End();
    EXPECT_EQ(Received(dump, "dsp2:19"), 0u) << "No sets nothing";
    // The clock kept drifting, so it ends more than 180 s, the 3 minutes, away from the PC.
    EXPECT_GE(dump["clock"]["offsetSeconds"].get<int64_t>(), 180);
}

TEST_F(ClockSession, PlusYesSetsTheClockAndTheCheckGoesOnQuietly) {
    // 15 minutes behind, well past the limit. Yes sets the clock, and the status read afterwards
    // agrees with the PC, so nothing is asked again.
    Run(Plus({"--clock-offset", "-900"}));
    dialog.Answer(IDYES);
    const TclockTick asked = TickUntilAsked();
    EXPECT_EQ(asked.action, TclockAction::AskDeviation);
    EXPECT_TRUE(asked.setOk);
    EXPECT_TRUE(Watch().TimerOn());
    // The status read before the set no longer counts; the fresh ones agree with the PC.
    EXPECT_EQ(QuestionsWithin(2s), 0);
    const TclockView v = Watch().View();
    EXPECT_TRUE(v.plus);
    EXPECT_TRUE(v.present);
    ASSERT_TRUE(v.deviceKnown);
    EXPECT_NEAR(static_cast<double>(v.differenceSeconds), 0.0, 2.0);
    EXPECT_EQ(v.temperature, 25);
    EXPECT_TRUE(v.canSynchronise);
    EXPECT_EQ(dialog.Messages().size(), 1u);
    const json dump = End();
    EXPECT_EQ(Received(dump, "dsp2:19"), 1u);
    EXPECT_NEAR(static_cast<double>(dump["clock"]["offsetSeconds"].get<int64_t>()), 0.0, 2.0);
}

TEST_F(ClockSession, PlusCheckWaitsWhileTheJobIsHalted) {
    Run(Plus({"--clock-offset", "600"}));
    // Waits until the job's snapshot shows dsp2 running. No question comes while the job is
    // stopped, and one comes once it continues.
    ASSERT_TRUE(WaitFor([&] { return session->Snapshot().dsp2Running; }));
    dialog.Answer(IDNO);
    session->Job().Stop();
    EXPECT_EQ(QuestionsWithin(1s), 0) << "a transfer runs";
    session->Job().Continue();
    EXPECT_EQ(TickUntilAsked().action, TclockAction::AskDeviation);
    EXPECT_EQ(Said(DEVIATION, "Frage"), 1);
}

TEST_F(ClockSession, FirstGenerationAsksAboutTheDeviationSetsAndShowsTheSystemWindow) {
    // 400 s ahead on the first generation. After Yes the tick also asks to show the system window.
    Run(Gen1({"--clock-offset", "400"}));
    dialog.Answer(IDYES);
    const TclockTick asked = TickUntilAsked();
    EXPECT_EQ(asked.action, TclockAction::AskDeviation);
    EXPECT_TRUE(asked.setOk);
    EXPECT_TRUE(asked.showSystemInfo);
    EXPECT_TRUE(Watch().TimerOn());
    EXPECT_TRUE(Watch().Rtc().Reading().present);
    EXPECT_EQ(QuestionsWithin(2s), 0);
    const TclockView v = Watch().View();
    EXPECT_FALSE(v.plus);
    ASSERT_TRUE(v.deviceKnown);
    EXPECT_NEAR(static_cast<double>(v.differenceSeconds), 0.0, 2.0);
    EXPECT_EQ(v.statusText, "0000");
    EXPECT_EQ(Said(DEVIATION, "Frage"), 1);
    const json dump = End();
    EXPECT_EQ(Received(dump, "ac:26"), 1u);
    EXPECT_NEAR(static_cast<double>(dump["clock"]["offsetSeconds"].get<int64_t>()), 0.0, 2.0);
}

TEST_F(ClockSession, FirstGenerationFaultBitAsksItsOwnQuestion) {
    // The fault flag asks its own question with FAULT's text, not the deviation text.
    Run(Gen1({"--clock-error"}));
    dialog.Answer(IDYES);
    const TclockTick asked = TickUntilAsked();
    EXPECT_EQ(asked.action, TclockAction::AskErrorFlag);
    EXPECT_TRUE(asked.setOk);
    EXPECT_EQ(QuestionsWithin(2s), 0) << "the set cleared the fault";
    EXPECT_EQ(Said(FAULT, "Frage"), 1);
    EXPECT_FALSE(End()["clock"]["errorFlag"].get<bool>());
}

TEST_F(ClockSession, FirstGenerationWithoutClockFirmwareIsNotAsked) {
    // KNr 5: the controller's firmware predates the clock.
    Run({"--gen", "1", "--main-version", "01.35.05a", "--clock-offset", "900"});
    // The job's copy: the device object belongs to the polling thread meanwhile.
    ASSERT_TRUE(WaitFor([&] { return session->Snapshot().versionMain != "?"; }));
    EXPECT_EQ(QuestionsWithin(1500ms), 0);
    // The clock was never checked on this firmware, and the dump shows no clock read commands.
    EXPECT_FALSE(Watch().Rtc().Reading().checked);
    const json dump = End();
    EXPECT_EQ(Received(dump, "ac:25"), 0u);
    EXPECT_EQ(Received(dump, "ac:27"), 0u);
}

namespace {
// Pulls the cable while the question is open.
class KillingDialog : public ScriptedDialog {
public:
    // Kills the simulator when the question opens, before answering, so the set after a Yes finds
    // no unit.
    int MessageBox(const std::string& text, const std::string& caption, int flags) override {
        if (caption == "Frage" && sim) sim->Kill();
        return ScriptedDialog::MessageBox(text, caption, flags);
    }
    SimProcess* sim = nullptr;
};
}  // namespace

TEST(ClockSessionFailure, AFailedSetIsReportedOnceAndTheCheckRestsUntilTheNextConnection) {
    // Port 7 keeps this test apart from the fixture's port 6.
    constexpr int COM = 7;
    TempHome home;
    KillingDialog dialog;
    auto first = std::make_unique<SimProcess>(std::vector<std::string>{"--gen", "2", "--clock-offset", "600"}, COM,
                                              home.Home());
    ASSERT_TRUE(first->Started());
    Setting().ComPort = COM;
    Tdevice_session s;
    {
        const auto flow = s.Begin("start");
        ASSERT_TRUE(s.SearchAtStart(flow));
    }
    s.StartJob();
    dialog.sim = first.get();
    dialog.Answer(IDYES);
    TclockTick asked;
    ASSERT_TRUE(WaitFor([&] { return (asked = s.ClockWatch().Tick()).action != TclockAction::None; }, 20s,
                        [] { std::this_thread::sleep_for(50ms); }));
    EXPECT_FALSE(asked.setOk);
    EXPECT_FALSE(s.ClockWatch().TimerOn());
    int messages = 0;
    for (const RecordedMessage& m : dialog.Messages()) messages += m.text == SET_FAILED && m.caption == "Fehler";
    EXPECT_EQ(messages, 1);
    // Twenty ticks 50 ms apart, about a second, must all stay quiet after the failed set.
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(s.ClockWatch().Tick().action, TclockAction::None);
        std::this_thread::sleep_for(50ms);
    }
    EXPECT_EQ(dialog.Messages().size(), 2u) << "one question, one report";

    // The unit comes back (another one on the same port): the check runs again there.
    dialog.sim = nullptr;
    first.reset();
    SimProcess second({"--gen", "2", "--clock-offset", "600"}, COM, home.Home());
    ASSERT_TRUE(second.Started());
    dialog.Answer(IDNO);
    // 30 s allows for the session to reach the new unit and read its clock before it asks.
    ASSERT_TRUE(WaitFor([&] { return (asked = s.ClockWatch().Tick()).action != TclockAction::None; }, 30s,
                        [] { std::this_thread::sleep_for(50ms); }));
    EXPECT_EQ(asked.answer, IDNO);
    EXPECT_EQ(dialog.Messages().size(), 3u);
    // The job ends and the port closes before s leaves scope.
    s.EndJob();
    Rs232().Close();
}
