// The event records of DSP 1 and their texts.
#include <algorithm>
#include <cstdio>

#include "diag/u_events.h"
#include "shell/u_translate.h"

// A null pointer, a length of 0 or less, or a zero first byte all read as NoEvent and leave rec
// zeroed.
Tevent_answer DecodeEventAnswer(const uint8_t* answer, int len, Tevent_record& rec) {
    rec = Tevent_record{};
    if (!answer || len <= 0 || answer[0] == 0) return Tevent_answer::NoEvent;
    // Every byte is taken only from inside the answer; what it lacks stays 0.
    auto at = [&](int i) -> uint8_t { return i < len ? answer[i] : 0; };
    rec.type = at(1);
    rec.n = at(2);
    rec.hour = at(3);
    rec.minute = at(4);
    rec.second = at(5);
    rec.year = at(6);
    rec.month = at(7);
    rec.day = at(8);
    // Example: a 6-byte answer fills type, n, hour, minute and second; year, month and day stay 0,
    // and Cut is returned.
    if (len < EVENT_ANSWER_HEADER) return Tevent_answer::Cut;
    // kept is the least of announced, room and arrived: n = 120 with 130 bytes after the header
    // keeps 101; n = 10 with only 4 bytes after it keeps 4.
    rec.kept = std::min({static_cast<int>(rec.n), EVENT_DATA_ROOM, len - EVENT_ANSWER_HEADER});
    std::copy_n(answer + EVENT_ANSWER_HEADER, rec.kept, rec.data.begin());
    return Tevent_answer::Event;
}

// Data bytes beyond kept are 0, so a record with fewer than four data bytes gives a mask of only
// the bytes that came.
uint32_t EventErrorMask(const Tevent_record& rec) {
    return static_cast<uint32_t>(rec.data[0]) | static_cast<uint32_t>(rec.data[1]) << 8 |
           static_cast<uint32_t>(rec.data[2]) << 16 | static_cast<uint32_t>(rec.data[3]) << 24;
}

// The upward scan keeps the last set bit, so the highest one wins: mask 0x0105 gives 9.
int ErrorNumber(uint32_t mask) {
    int number = 0;
    for (int bit = 0; bit < 32; ++bit)
        if (mask & (uint32_t{1} << bit)) number = bit + 1;
    return number;
}

std::string ErrorText(int number) {
    // Numbers 15 and 16 are unused; some texts end with a blank, as the unit's
    // documentation writes them.
    static const char* const texts[24] = {
        nullptr,
        N_("DSP1-RTOS "),
        N_("DSP1-DSP-COM "),
        N_("DSP1-CODEC-COM"),
        N_("DSP1-FLASH-COM"),
        N_("DSP1-Zugriff-Parameter"),
        N_("DSP1-Zugriff-Kalibrierdaten"),
        N_("DSP1-Zugriff Ereignis-Speicher "),
        N_("DSP1-Zugriff Sequenz-Speicher"),
        N_("DSP1-Signal-Überlappung RG"),
        N_("DSP1-VD-Modul"),
        N_("DSP1-Prüfsumme Sequenz"),
        N_("DSP1-Codec-Funktion"),
        N_("DSP1-Prüfsumme CPU-Flash"),
        N_("DSP1-Software-Version"),
        nullptr,
        nullptr,
        N_("DSP2-RTOS"),
        N_("DSP2-DSP-COM"),
        N_("DSP2-VD-Modul"),
        N_("DSP2-Prüfsumme CPU-Flash"),
        N_("DSP2-Vibrator-Ansteuerung"),
        N_("DSP2-880Hz-Erkennung bei Rot"),
        N_("DSP2-ungültige Hardwareversion"),
    };
    // 0 (an empty mask) and the null entries 15 and 16 fall back to "?" like out-of-range numbers.
    if (number < 1 || number > 23 || !texts[number]) return tr("?");
    return tr(texts[number]);
}

namespace {
std::string Format3(int a, int b, int c) {
    char buf[40];
    // "%.2d" pads to at least two digits: 5 becomes "05", while a year such as 2024 keeps all four
    // digits.
    std::snprintf(buf, sizeof buf, "%.2d:%.2d:%.2d", a, b, c);
    return buf;
}
}  // namespace

std::string EventText(const Tevent_record& rec) {
    switch (rec.type) {
    case EVENT_RESET: return tr("Geräte-Reset");
    case EVENT_ERROR: {
        const int number = ErrorNumber(EventErrorMask(rec));
        char buf[16];
        // "%2d" pads to width two with a blank: error 9 gives "F  9 :", error 17 gives "F 17 :".
        std::snprintf(buf, sizeof buf, "F %2d :", number);
        return buf + ErrorText(number);
    }
    case EVENT_FIRMWARE: {
        // data[1] is the version number; data[0] == 1 means updated, and any other value means
        // deleted.
        const std::string version = std::to_string(rec.data[1]);
        return tr("Firmware V") + version + (rec.data[0] == 1 ? tr(" wurde aktualisiert") : tr(" wurde gelöscht"));
    }
    default: return tr("?");
    }
}

// The record keeps the year minus 2000, so year 24 prints as 2024, e.g. "05:03:2024".
std::string EventDate(const Tevent_record& rec) { return Format3(rec.day, rec.month, 2000 + rec.year); }

std::string EventTime(const Tevent_record& rec) { return Format3(rec.hour, rec.minute, rec.second); }

int EventCountOf(const std::array<uint8_t, 184>& status) {
    // Low byte first: bytes 0x2C and 0x01 at offsets 132 and 133 give 300.
    return status[EVENT_COUNT_OFFSET] | status[EVENT_COUNT_OFFSET + 1] << 8;
}

void Tevent_ring::Add(const Tevent_ring_entry& e) {
    entries[static_cast<size_t>(position)] = e;
    // The oldest entry is overwritten once 100 have been added: position 99 wraps to 0, while
    // added keeps counting.
    position = (position + 1) % EVENT_RING_SIZE;
    ++added;
}

bool EventsCanRead(bool dsp1Present, bool dsp1AppRunning) { return dsp1Present && dsp1AppRunning; }

bool EventsCanDelete(bool dsp1Present, bool dsp1AppRunning, int eventCount) {
    return EventsCanRead(dsp1Present, dsp1AppRunning) && eventCount > 0;
}
