// The event memory of the PX710-PLUS against the simulated unit over a
// pseudo-terminal: the whole memory read newest first, answers without an
// event and overlong records, the cancel button, a unit that vanishes, the
// delete with its question, the newest events of the poll and the workbook
// export with its overwrite question.
#include <filesystem>

#include "signal_sim.h"
#include "diag/u_events.h"
#include "link/u_job.h"
#include "shell/u_inifile.h"

using nlohmann::json;

namespace {

// Builds one event as the simulator stores it: the type, six time fields and the data bytes. The
// time fields are hour, minute, second, year after 2000, month and day, so {8, 30, 0, 26, 11, 2}
// shows as "02:11:2026" and "08:30:00".
json Event(int type, std::vector<int> time, std::vector<int> data) {
    return {{"type", type}, {"time", time}, {"data", data}};
}

// Three events, newest first: a firmware update, an error 9, a reset.
json ThreeEvents() {
    return json::array({Event(4, {8, 30, 0, 26, 11, 2}, {1, 37}), Event(2, {23, 59, 59, 25, 12, 31}, {4, 1, 0, 0}),
                        Event(1, {0, 0, 0, 0, 1, 1}, {})});
}

// json::update replaces whole keys at the "dsp1" level, so an extra "events" key replaces the list
// given here; EventsDelete therefore passes the list again inside its own "events".
json Unit(json list, json extra = json::object()) {
    json d1 = {{"events", {{"list", list}}}};
    d1.update(extra);
    return {{"dsp1", d1}};
}

// Counts the pauses of the polling job and how deep they nest.
struct CountingJob : Tjob {
    // Each pause raises depth and each Continue lowers it, so a depth of 0 after a read, a cancel
    // or a failure shows that every pause was ended.
    void Stop() override {
        ++stops;
        ++depth;
    }
    void Continue() override {
        ++continues;
        --depth;
    }
    int stops = 0, continues = 0, depth = 0;
};

// A save dialog that proposes a file name.
struct ExportDialog : CancellingDialog {
    // Keeps the dialog's settings for the filter checks; an empty target stands for a cancelled
    // save dialog and returns false without a name.
    bool SaveFile(const TfileDialog& d, std::string& name) override {
        asked = d;
        if (target.empty()) return false;
        name = target;
        return true;
    }
    std::string target;
    TfileDialog asked;
};

struct Events : SignalSim {
    // Starts a generation-2 unit and hangs the counting job on the PLUS interface, so the event
    // reads pause and resume it.
    void StartWith(const json& state, std::vector<std::string> args = {}) {
        Start(2, state, args);
        plus->job = &job;
    }
    CountingJob job;
    std::unique_ptr<Tevents> events = std::make_unique<Tevents>(*plus);
};

}  // namespace

// The status reports three events, Read(3) sends command 42 once per event and numbers the rows
// from the count down, newest first.
TEST_F(Events, WholeMemoryReadNewestFirstWithTheCountOfTheStatus) {
    StartWith(Unit(ThreeEvents()));
    int count = -1;
    ASSERT_TRUE(events->ReadEventCount(count));
    EXPECT_EQ(count, 3);
    ASSERT_EQ(events->Read(count), Tevents_read::Done);
    // The third row shows the all-zero time: year field 0 gives 2000, and month and day 1 give
    // "01:01:2000".
    const std::vector<Tevent_row> expected = {
        {3, "Firmware V37 wurde aktualisiert", "02:11:2026", "08:30:00"},
        {2, "F  9 :DSP1-Signal-Überlappung RG", "31:12:2025", "23:59:59"},
        {1, "Geräte-Reset", "01:01:2000", "00:00:00"},
    };
    EXPECT_EQ(events->rows, expected);
    EXPECT_EQ(dialog.captions, std::vector<std::string>{"lese Ereignisse..."});
    EXPECT_EQ(dialog.lastMax, 3);
    EXPECT_EQ(dialog.lastPosition, 3);
    EXPECT_TRUE(dialog.Messages().empty());
    // At least one pause, and as many resumes as pauses.
    EXPECT_GT(job.stops, 0);
    EXPECT_EQ(job.stops, job.continues);
    const json dump = Stop();
    EXPECT_EQ(Received(dump, "bin:42"), 3u);
    // The unit still holds all three events after the read.
    EXPECT_EQ(dump["dsp1"]["events"]["list"].size(), 3u) << "reading deletes nothing";
}

// Forty seeded events: each row must carry a known text and a plausible date and time.
TEST_F(Events, SeededUnitDeliversEveryKindWithRealTimes) {
    StartWith(json::object(), {"--events", "40"});
    int count = 0;
    ASSERT_TRUE(events->ReadEventCount(count));
    ASSERT_EQ(count, 40);
    ASSERT_EQ(events->Read(count), Tevents_read::Done);
    ASSERT_EQ(events->rows.size(), 40u);
    int resets = 0, errors = 0, firmware = 0;
    for (size_t i = 0; i < events->rows.size(); ++i) {
        const Tevent_row& r = events->rows[i];
        // Row i carries number 40 - i, so the last row is number 1.
        EXPECT_EQ(r.nr, 40 - static_cast<int>(i));
        resets += r.text == "Geräte-Reset";
        // rfind(prefix, 0) == 0 tests the start of the text; an error only counts if its text has
        // no ":?" in it.
        errors += r.text.rfind("F ", 0) == 0 && r.text.find(":?") == std::string::npos;
        firmware += r.text.rfind("Firmware V", 0) == 0;
        int d = 0, mo = 0, y = 0, h = 0, mi = 0, s = 0;
        ASSERT_EQ(std::sscanf(r.date.c_str(), "%d:%d:%d", &d, &mo, &y), 3) << r.date;
        ASSERT_EQ(std::sscanf(r.time.c_str(), "%d:%d:%d", &h, &mi, &s), 3) << r.time;
        EXPECT_TRUE(d >= 1 && d <= 31 && mo >= 1 && mo <= 12 && y >= 2000 && y <= 2026) << r.date;
        EXPECT_TRUE(h <= 23 && mi <= 59 && s <= 59) << r.time;
    }
    EXPECT_GT(resets, 0);
    EXPECT_GT(errors, 0);
    EXPECT_GT(firmware, 0);
    EXPECT_EQ(resets + errors + firmware, 40) << "every seeded event has a known text";
}

// Five requests go out, but only three answers carry an event; numbering still starts at the
// status count, so the first row is number 5.
TEST_F(Events, AnswersWithoutAnEventAddNoRow) {
    // The status claims five events, the memory holds three.
    StartWith(Unit(ThreeEvents(), {{"eventCount", 5}}));
    int count = 0;
    ASSERT_TRUE(events->ReadEventCount(count));
    ASSERT_EQ(count, 5);
    ASSERT_EQ(events->Read(count), Tevents_read::Done);
    ASSERT_EQ(events->rows.size(), 3u);
    EXPECT_EQ(events->rows[0].nr, 5);
    EXPECT_EQ(events->rows[2].text, "Geräte-Reset");
    EXPECT_EQ(Received(Stop(), "bin:42"), 5u);
}

// Each record keeps the smallest of its announced length n, the bytes sent and EVENT_DATA_ROOM:
// 240 sent gives EVENT_DATA_ROOM, n = 255 with two bytes gives 2, and n = 1 with two bytes gives
// 1.
TEST_F(Events, OverlongAndShortRecordsStayInsideTheirBounds) {
    std::vector<int> big(240);
    for (size_t i = 0; i < big.size(); ++i) big[i] = 0xFF;
    big[0] = 0x00, big[1] = 0x00, big[2] = 0x08, big[3] = 0x00;  // error 20
    json list = json::array({Event(2, {1, 2, 3, 26, 4, 5}, big), Event(2, {1, 2, 3, 26, 4, 5}, {0x10, 0}),
                             Event(4, {1, 2, 3, 26, 4, 5}, {1, 12})});
    list[1]["n"] = 255;  // announces far more than it sends
    list[2]["n"] = 1;    // announces less than it sends
    StartWith(Unit(list));
    Tevent_record rec;
    bool delivered = false;
    ASSERT_TRUE(events->ReadEvent(0, rec, delivered));
    ASSERT_TRUE(delivered);
    EXPECT_EQ(rec.n, 240);
    EXPECT_EQ(rec.kept, EVENT_DATA_ROOM);
    EXPECT_EQ(EventText(rec), "F 20 :DSP2-Prüfsumme CPU-Flash");
    ASSERT_TRUE(events->ReadEvent(1, rec, delivered));
    EXPECT_EQ(rec.kept, 2);
    EXPECT_EQ(EventText(rec), "F  5 :DSP1-Zugriff-Parameter");
    ASSERT_TRUE(events->ReadEvent(2, rec, delivered));
    EXPECT_EQ(rec.kept, 1);
    EXPECT_EQ(EventText(rec), "Firmware V0 wurde aktualisiert") << "a byte beyond n is not taken";
    // A fourth index has no event: delivered is false and the record stays empty with type 0.
    ASSERT_TRUE(events->ReadEvent(3, rec, delivered));
    EXPECT_FALSE(delivered);
    EXPECT_EQ(rec.type, 0);
}

// Cancelling at the fourth step ends with rows 20, 19, 18 and 17 and four requests sent, with no
// message and the job resumed.
TEST_F(Events, CancelEndsTheReadAndKeepsTheRowsSoFar) {
    StartWith(json::object(), {"--events", "20"});
    dialog.cancelAfter = 4;
    EXPECT_EQ(events->Read(20), Tevents_read::Cancelled);
    ASSERT_EQ(events->rows.size(), 4u);
    EXPECT_EQ(events->rows.back().nr, 17);
    EXPECT_TRUE(dialog.Messages().empty());
    EXPECT_EQ(job.depth, 0);
    EXPECT_EQ(Received(Stop(), "bin:42"), 4u);
}

// The simulator is killed before the read, so the first request fails, no row is added and the job
// is not left paused.
TEST_F(Events, AVanishedUnitEndsTheReadWithItsMessage) {
    StartWith(Unit(ThreeEvents()));
    sim->Kill();
    EXPECT_EQ(events->Read(3), Tevents_read::Failed);
    EXPECT_TRUE(events->rows.empty());
    EXPECT_TRUE(dialog.Said("Fehler beim lesen", "Fehler"));
    EXPECT_EQ(job.depth, 0);
}

namespace {

// One delete scenario: the answer to the question, whether the unit refuses, the expected result,
// the events left and whether command 52 was sent.
struct DeleteCase {
    int answer;
    bool refuse;
    Tevents_delete result;
    size_t left;    // rows and stored events after the delete
    bool sent;      // command 52 reached the unit
};

struct EventsDelete : Events {
    // Reads all three events first, answers the question in advance, deletes, then counts again
    // from the unit to see what it really kept.
    void Run(const DeleteCase& c) {
        StartWith(Unit(ThreeEvents(), {{"events", {{"list", ThreeEvents()}, {"refuseDelete", c.refuse}}}}));
        ASSERT_EQ(events->Read(3), Tevents_read::Done);
        dialog.Answer(c.answer);
        EXPECT_EQ(events->Delete(), c.result);
        EXPECT_EQ(events->rows.size(), c.left);
        const std::vector<RecordedMessage> said = dialog.Messages();
        ASSERT_FALSE(said.empty());
        EXPECT_EQ(said[0].text, "Alle Ereignisse im Gerät löschen?");
        EXPECT_EQ(said[0].caption, "Frage");
        // The low four bits of the flags hold the button set, which must be Yes/No.
        EXPECT_EQ(said[0].flags & 0x0F, MB_YESNO);
        EXPECT_TRUE(said[0].flags & MB_DEFBUTTON2) << "No is the default";
        EXPECT_EQ(dialog.Said("Die Ereignisse konnten nicht gelöscht werden", "Fehler"), c.refuse);
        int count = -1;
        ASSERT_TRUE(events->ReadEventCount(count));
        EXPECT_EQ(count, static_cast<int>(c.left));
        EXPECT_EQ(job.depth, 0);
        const json dump = Stop();
        EXPECT_EQ(dump["dsp1"]["events"]["list"].size(), c.left);
        EXPECT_EQ(Received(dump, "bin:52") > 0, c.sent);
        // The unit counts a delete only when it carries it out; a refused one receives command 52
        // but counts nothing.
        EXPECT_EQ(dump["dsp1"]["events"]["deletes"].get<int>(), c.result == Tevents_delete::Deleted ? 1 : 0);
    }
};

}  // namespace

TEST_F(EventsDelete, ConfirmedDeleteEmptiesUnitAndList) { Run({IDYES, false, Tevents_delete::Deleted, 0, true}); }

TEST_F(EventsDelete, DeclinedDeleteSendsNothing) { Run({IDNO, false, Tevents_delete::Declined, 3, false}); }

// The unit receives the command but keeps its three events, so Delete reports Failed and the list
// stays as it was.
TEST_F(EventsDelete, UnconfirmedDeleteKeepsTheListAndSaysSo) { Run({IDYES, true, Tevents_delete::Failed, 3, true}); }

// Sixty events need three polls: the first frame brings 51 entries, the second the last 9, and the
// third adds nothing.
TEST_F(Events, NewestEventsFillTheRingInWholeEntries) {
    StartWith(json::object(), {"--events", "60"});
    ASSERT_TRUE(events->ReadNewEvents());
    EXPECT_EQ(events->Ring().added, 51u) << "one frame carries 51 entries";
    ASSERT_TRUE(events->ReadNewEvents());
    ASSERT_TRUE(events->ReadNewEvents());
    const Tevent_ring ring = events->Ring();
    EXPECT_EQ(ring.added, 60u);
    EXPECT_EQ(ring.position, 60);
    const json dump = Stop();
    // The oldest of the sixty comes first, with its running number 0 and its type.
    const json& oldest = dump["dsp1"]["events"]["list"][59];
    EXPECT_EQ(ring.entries[0].word, 0);
    EXPECT_EQ(ring.entries[0].b1, oldest["type"].get<int>());
    EXPECT_EQ(ring.entries[59].word, 59);
    // The entry after the sixty stays default-initialised.
    EXPECT_EQ(ring.entries[60], Tevent_ring_entry{});
    // After the polls the unit has no events left that have not been delivered.
    EXPECT_TRUE(dump["dsp1"]["events"]["fresh"].empty());
    events->ClearRing();
    EXPECT_EQ(events->Ring().added, 0u);
}

namespace {

// One export format: the file name, the save dialog's filter and extension, and the texts for
// success and failure.
struct ExportCase {
    bool xlsx;
    const char* file;
    const char* filter;
    const char* ext;
    const char* done;
    const char* failed;
};

// Runs without a simulator: the export writes only the rows already in memory, through its own
// dialog and a temporary home.
void ExportFlow(const ExportCase& c) {
    TempHome home;
    ExportDialog dialog;
    Tpx710 px;
    Tpx710_plus plus(px.proto);
    Tevents events(plus);
    auto run = [&] { return c.xlsx ? events.ExportToExcel() : events.ExportToCsv(); };
    events.rows = {{1, "Geräte-Reset", "01:01:2000", "00:00:00"}};
    dialog.target = home.Home() + "/" + c.file;

    // A new file: written without a question.
    ASSERT_TRUE(run());
    EXPECT_EQ(dialog.asked.filter, c.filter);
    EXPECT_EQ(dialog.asked.defaultExt, c.ext);
    // A new file gets only the success message and no overwrite question.
    ASSERT_EQ(dialog.Messages().size(), 1u);
    EXPECT_TRUE(dialog.Said(c.done, "Hinweis"));
    std::string first;
    ASSERT_TRUE(ReadWholeFile(dialog.target, first));

    // It exists now: No leaves it as it is, Yes writes it again.
    events.rows.push_back({2, "Geräte-Reset", "02:01:2000", "00:00:00"});
    dialog.Answer(IDNO);
    // With No the export returns false and the file keeps its first content.
    EXPECT_FALSE(run());
    std::string after;
    ASSERT_TRUE(ReadWholeFile(dialog.target, after));
    EXPECT_EQ(after, first);
    ASSERT_EQ(dialog.Messages().size(), 2u);
    EXPECT_EQ(dialog.Messages()[1].text, "Datei existiert bereits. Darf Sie überschrieben werden?");
    EXPECT_EQ(dialog.Messages()[1].caption, "Frage");
    EXPECT_TRUE(dialog.Messages()[1].flags & MB_DEFBUTTON2);
    dialog.Answer(IDYES);
    EXPECT_TRUE(run());
    ASSERT_TRUE(ReadWholeFile(dialog.target, after));
    // With Yes the second row is written, so the content differs.
    EXPECT_NE(after, first);

    // A folder that does not exist: nothing written, and the user is told.
    dialog.target = home.Home() + "/nowhere/" + c.file;
    EXPECT_FALSE(run());
    EXPECT_TRUE(dialog.Said(c.failed, "Fehler"));
    // The missing folder is not created.
    EXPECT_FALSE(std::filesystem::exists(home.Home() + "/nowhere"));

    // Cancelled save dialog: nothing at all.
    const size_t said = dialog.Messages().size();
    dialog.target.clear();
    EXPECT_FALSE(run());
    // A cancelled save dialog adds no message.
    EXPECT_EQ(dialog.Messages().size(), said);
}

}  // namespace

TEST(EventsExportFlow, WorkbookAsksBeforeOverwritingAndReportsTheWrite) {
    ExportFlow({true, "liste.xlsx", "Excel-Dateien|*.xlsx", "xlsx", "Excel-Datei wurde erstellt",
                "Die Excel-Datei konnte nicht geschrieben werden"});
}

TEST(EventsExportFlow, CsvAsksBeforeOverwritingAndReportsTheWrite) {
    ExportFlow({false, "liste.csv", "CSV-Dateien|*.csv", "csv", "CSV-Datei wurde erstellt",
                "Die CSV-Datei konnte nicht geschrieben werden"});
}
