#pragma once
// The event memory of a PX710-PLUS on DSP 1: resets, errors and firmware
// changes with their time stamps. The decoders are plain functions on one
// record; Tevents holds the device operations (read one event, delete all,
// the newest events of the poll) and the flows of the event window: read the
// whole memory into rows, delete it, export the rows.
#include <array>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

class Tpx710_plus;

// Room of one record for data bytes; a longer record keeps its first 101.
constexpr int EVENT_DATA_ROOM = 101;
// Bytes of a command-42 answer before the data: the "event follows" byte,
// type, n and the six bytes of the time stamp.
constexpr int EVENT_ANSWER_HEADER = 9;
// DSP 1 status word (little-endian) holding the number of stored events.
constexpr int EVENT_COUNT_OFFSET = 132;
// Entries of the ring of newest events.
constexpr int EVENT_RING_SIZE = 100;

enum Tevent_type : uint8_t {
    EVENT_RESET = 1,
    EVENT_ERROR = 2,
    EVENT_FIRMWARE = 4,
};

// One event as command 42 delivers it. The time stamp bytes are binary.
struct Tevent_record {
    uint8_t type = 0;
    uint8_t n = 0;  // data bytes the unit announced
    uint8_t hour = 0, minute = 0, second = 0;
    uint8_t year = 0;  // year - 2000
    uint8_t month = 0, day = 0;
    std::array<uint8_t, EVENT_DATA_ROOM> data{};
    // Data bytes that arrived and were kept: at most n, at most the room and
    // at most what the answer held. Bytes beyond stay 0.
    int kept = 0;
};

// How a command-42 answer reads.
enum class Tevent_answer {
    Event,    // a record
    NoEvent,  // byte 0 is 0 (or the answer is empty): nothing delivered
    Cut,      // byte 0 says an event follows, but the answer ends inside the header
};

// Decodes an answer of len bytes. rec starts zeroed every time; it holds a
// record only for Event (for Cut it holds the header bytes that came).
Tevent_answer DecodeEventAnswer(const uint8_t* answer, int len, Tevent_record& rec);

// The error mask of an error event: data bytes 0..3, little-endian.
uint32_t EventErrorMask(const Tevent_record& rec);
// Position (1..32) of the highest set bit; 0 when no bit is set.
int ErrorNumber(uint32_t mask);
// The text of error number 1..23 (translated); "?" for every other number.
std::string ErrorText(int number);

// "Geräte-Reset", "F  9 :<error text>", "Firmware V37 wurde aktualisiert" or
// "... wurde gelöscht", "?" for an unknown type (translated).
std::string EventText(const Tevent_record& rec);
// Day, month and four-digit year: "05:03:2024".
std::string EventDate(const Tevent_record& rec);
// Hour, minute, second: "14:05:09".
std::string EventTime(const Tevent_record& rec);

// The number of stored events in a DSP 1 status block (184 bytes).
int EventCountOf(const std::array<uint8_t, 184>& status);

// One row of the event list. nr counts down from the event count: the first
// event read (the newest) has the highest number.
struct Tevent_row {
    int nr = 0;
    std::string text, date, time;
    bool operator==(const Tevent_row&) const = default;
};

// One entry of the newest-events answer (command 40); the program keeps them
// without interpreting them.
struct Tevent_ring_entry {
    uint16_t word = 0;
    uint8_t b1 = 0, b2 = 0, b3 = 0;
    bool operator==(const Tevent_ring_entry&) const = default;
};

// The ring of newest events: 100 entries at a running position that wraps
// from 99 to 0.
struct Tevent_ring {
    std::array<Tevent_ring_entry, EVENT_RING_SIZE> entries{};
    int position = 0;  // where the next entry goes
    uint64_t added = 0;  // entries added since the ring was cleared
    void Add(const Tevent_ring_entry& e);
};

// The read button: DSP 1 answers and runs its application.
bool EventsCanRead(bool dsp1Present, bool dsp1AppRunning);
// The delete button additionally needs stored events.
bool EventsCanDelete(bool dsp1Present, bool dsp1AppRunning, int eventCount);

enum class Tevents_read { Done, Failed, Cancelled };
enum class Tevents_delete { Deleted, Declined, Failed };

class Tevents {
public:
    explicit Tevents(Tpx710_plus& plus);
    Tevents(const Tevents&) = delete;
    Tevents& operator=(const Tevents&) = delete;

    // ---- device operations; each pauses the polling job (nestable)
    // Command 42 for event index (0 = newest). True when the unit answered
    // with a record or with "no event" (delivered says which); false for no
    // answer or an answer cut inside its header.
    bool ReadEvent(int index, Tevent_record& rec, bool& delivered);
    // Command 52: true when the unit confirmed that everything is deleted.
    bool DeleteEvents();
    // Command 40: the newest events into the ring. Called by the polling job
    // on its own thread (no pause there).
    bool ReadNewEvents();
    // Command 12: the number of stored events from DSP 1's status.
    bool ReadEventCount(int& count);

    // ---- flows of the event window (dialogue through Dialog())
    // Clears the rows, then reads count events with the progress window
    // "lese Ereignisse..." (its cancel ends the read, the rows read so far
    // stay). A failed read says "Fehler beim lesen". An answer "no event"
    // adds no row.
    Tevents_read Read(int count);
    // Asks first; sends command 52 only after Yes and clears the rows only
    // when the unit confirmed. A failed delete is reported.
    Tevents_delete Delete();
    // The save dialog for ".xlsx", the overwrite question and the messages;
    // true when the workbook was written.
    bool ExportToExcel();
    // The same for a CSV file (".csv").
    bool ExportToCsv();

    // The rows of the last read, in the order read.
    std::vector<Tevent_row> rows;

    // A copy of the ring (the polling thread writes it).
    Tevent_ring Ring() const;
    // A new connection: the ring starts empty at position 0.
    void ClearRing();

private:
    bool Export(bool xlsx);

    Tpx710_plus& plus;
    mutable std::mutex ringMtx;
    Tevent_ring ring;
};
