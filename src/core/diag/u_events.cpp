// The event memory of DSP 1: the device commands and the flows of the event window.
#include "diag/u_events.h"

#include <algorithm>
#include <filesystem>

#include "diag/u_events_export.h"
#include "link/u_job.h"
#include "plus/u_px710_plus.h"
#include "shell/u_clock.h"
#include "shell/u_dialog.h"
#include "shell/u_logger.h"
#include "shell/u_translate.h"

namespace {
constexpr uint8_t CMD_NEWEST_EVENTS = 40;
constexpr uint8_t CMD_READ_EVENT = 42;
constexpr uint8_t CMD_DELETE_EVENTS = 52;
constexpr uint8_t CMD_STATUS = 12;
constexpr int EVENT_TIMEOUT_MS = 300;
// Each command-40 entry is five bytes: the word at offset 0, then three single bytes at offsets 2,
// 3 and 4.
constexpr int RING_ENTRY_BYTES = 5;
}  // namespace

Tevents::Tevents(Tpx710_plus& p) : plus(p) {}

// Both outputs are reset first, so a false return never leaves an earlier record behind; the index
// must fit the 16-bit word of the command.
bool Tevents::ReadEvent(int index, Tevent_record& rec, bool& delivered) {
    delivered = false;
    rec = Tevent_record{};
    if (index < 0 || index > 0xFFFF) return false;
    // The job stays paused for the whole call, so its poll commands cannot interleave with this
    // command and its answer.
    TjobPause pause(plus.job);
    Tdsp1& d = plus.dsp1;
    d.BeginCommand(CMD_READ_EVENT);
    d.AddWord(static_cast<uint16_t>(index));
    int len = 0;
    if (!d.SendCommand(EVENT_TIMEOUT_MS, len)) {
        Log("Tevents.ReadEvent: no answer for event " + std::to_string(index));
        return false;
    }
    // A frame carries at most 255 payload bytes; the record is taken from
    // inside the answer only.
    std::array<uint8_t, 256> answer{};
    // A length beyond the buffer is cut to 256 and a negative one becomes 0, which
    // DecodeEventAnswer reads as NoEvent.
    len = std::clamp(len, 0, static_cast<int>(answer.size()));
    d.GetBytes(0, answer.data(), len);
    switch (DecodeEventAnswer(answer.data(), len, rec)) {
    case Tevent_answer::NoEvent: return true;
    case Tevent_answer::Cut:
        Log("Tevents.ReadEvent: the answer for event " + std::to_string(index) + " ends inside its header (" +
            std::to_string(len) + " bytes)");
        rec = Tevent_record{};
        return false;
    case Tevent_answer::Event: break;
    }
    // Only logged: a short record is still delivered. For example n = 20 with 15 data bytes in the
    // answer gives kept = 15, and the rest stay 0.
    if (rec.kept < std::min(static_cast<int>(rec.n), EVENT_DATA_ROOM))
        Log("Tevents.ReadEvent: event " + std::to_string(index) + " announces " + std::to_string(rec.n) +
            " data bytes, the answer holds " + std::to_string(rec.kept));
    delivered = true;
    return true;
}

// The unit's answer is not inspected; a received answer counts as the confirmation.
bool Tevents::DeleteEvents() {
    TjobPause pause(plus.job);
    Tdsp1& d = plus.dsp1;
    d.BeginCommand(CMD_DELETE_EVENTS);
    int len = 0;
    const bool ok = d.SendCommand(EVENT_TIMEOUT_MS, len);
    if (!ok) Log("Tevents.DeleteEvents: the unit did not confirm the delete");
    return ok;
}

// No TjobPause here, since the polling job calls this itself; the lock is taken only once the
// answer is in, so Ring() waits only for the copy.
bool Tevents::ReadNewEvents() {
    Tdsp1& d = plus.dsp1;
    d.BeginCommand(CMD_NEWEST_EVENTS);
    int len = 0;
    if (!d.SendCommand(EVENT_TIMEOUT_MS, len)) return false;
    // Example: a 12-byte answer gives entries at offsets 0 and 5; bytes 10 and 11 are dropped.
    std::lock_guard<std::mutex> lock(ringMtx);
    // Whole entries only; a trailing fragment is no entry.
    for (int at = 0; at + RING_ENTRY_BYTES <= len; at += RING_ENTRY_BYTES)
        ring.Add({d.GetWord(at), d.GetByte(at + 2), d.GetByte(at + 3), d.GetByte(at + 4)});
    return true;
}

// count stays unchanged on failure; the answer must reach both bytes of the little-endian count,
// offsets 132 and 133.
bool Tevents::ReadEventCount(int& count) {
    TjobPause pause(plus.job);
    Tdsp1& d = plus.dsp1;
    d.BeginCommand(CMD_STATUS);
    int len = 0;
    if (!d.SendCommand(EVENT_TIMEOUT_MS, len) || len < EVENT_COUNT_OFFSET + 2) return false;
    count = d.GetWord(EVENT_COUNT_OFFSET);
    return true;
}

// A copy taken under the lock, so the caller never sees a half-added entry from the polling
// thread.
Tevent_ring Tevents::Ring() const {
    std::lock_guard<std::mutex> lock(ringMtx);
    return ring;
}

void Tevents::ClearRing() {
    std::lock_guard<std::mutex> lock(ringMtx);
    ring = Tevent_ring{};
}

// count is clamped to the 16-bit index range of ReadEvent. One pause spans the whole loop, so the
// poll cannot run between two events; the pauses inside ReadEvent nest in it.
Tevents_read Tevents::Read(int count) {
    rows.clear();
    count = std::clamp(count, 0, 0xFFFF);
    TjobPause pause(plus.job);
    TdialogPort& dlg = Dialog();
    dlg.ProgressStart(0, count, tr("lese Ereignisse..."));
    for (int i = 0; i < count; ++i) {
        // Checked before each event, so every row already added stays when the user cancels.
        if (dlg.ProgressCancelled()) {
            dlg.ProgressHide();
            Log("Tevents.Read: cancelled after " + std::to_string(i) + " of " + std::to_string(count) + " events");
            return Tevents_read::Cancelled;
        }
        // Index 0 is the newest event and gets nr = count: with count 5 the rows are numbered 5,
        // 4, 3, 2, 1, with gaps where an answer was "no event".
        Tevent_record rec;
        bool delivered = false;
        // Any failed event ends the whole read; rows gathered so far remain in rows.
        if (!ReadEvent(i, rec, delivered)) {
            dlg.ProgressHide();
            ShowMessageBox(tr("Fehler beim lesen"), tr("Fehler"), MB_OK | MB_ICONERROR);
            return Tevents_read::Failed;
        }
        // "No event" delivers no record: nothing to show for it.
        if (delivered) rows.push_back({count - i, EventText(rec), EventDate(rec), EventTime(rec)});
        dlg.ProgressSetPosition(i + 1);
    }
    dlg.ProgressHide();
    return Tevents_read::Done;
}

// MB_DEFBUTTON2 makes No the default button, so Enter declines. The rows are kept when the unit
// does not confirm.
Tevents_delete Tevents::Delete() {
    if (ShowMessageBox(tr("Alle Ereignisse im Gerät löschen?"), tr("Frage"),
                       MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES)
        return Tevents_delete::Declined;
    if (!DeleteEvents()) {
        ShowMessageBox(tr("Die Ereignisse konnten nicht gelöscht werden"), tr("Fehler"), MB_OK | MB_ICONERROR);
        return Tevents_delete::Failed;
    }
    rows.clear();
    return Tevents_delete::Deleted;
}

bool Tevents::ExportToExcel() { return Export(true); }

bool Tevents::ExportToCsv() { return Export(false); }

// The shared flow for both formats: save dialog, own overwrite question, writer, then a message
// either way.
bool Tevents::Export(bool xlsx) {
    TfileDialog d;
    d.title = xlsx ? tr("Export nach Excel...") : tr("Export als CSV-Datei...");
    d.filter = xlsx ? tr("Excel-Dateien|*.xlsx") : tr("CSV-Dateien|*.csv");
    d.defaultExt = xlsx ? "xlsx" : "csv";
    d.dialogAsksOverwrite = false;  // the question below
    std::string name;
    // A cancelled dialog or an empty name ends quietly, without any message.
    if (!Dialog().SaveFile(d, name) || name.empty()) return false;
    std::error_code ec;
    // If exists fails it reports false and sets ec, so no question is asked and the writer's own
    // checks decide.
    if (std::filesystem::exists(name, ec) &&
        ShowMessageBox(tr("Datei existiert bereits. Darf Sie überschrieben werden?"), tr("Frage"),
                       MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES)
        return false;
    std::string error;
    // Only the workbook gets a title line stamped with the current wall time; the CSV file starts
    // with the header.
    const bool written =
        xlsx ? WriteEventsXlsx(rows, name, Clock().WallNow(), error) : WriteEventsCsv(rows, name, error);
    if (!written) {
        // The technical reason goes only to the log; the user sees the general message.
        Log(std::string("Tevents.") + (xlsx ? "ExportToExcel: " : "ExportToCsv: ") + error);
        ShowMessageBox(xlsx ? tr("Die Excel-Datei konnte nicht geschrieben werden")
                            : tr("Die CSV-Datei konnte nicht geschrieben werden"),
                       tr("Fehler"), MB_OK | MB_ICONERROR);
        return false;
    }
    ShowMessageBox(xlsx ? tr("Excel-Datei wurde erstellt") : tr("CSV-Datei wurde erstellt"), tr("Hinweis"),
                   MB_OK | MB_ICONINFORMATION);
    return true;
}
