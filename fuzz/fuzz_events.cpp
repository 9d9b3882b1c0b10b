// Event records arrive from the unit (command 42); the decoder must keep every
// record inside its room and the answer, and the texts must come out for any
// bytes. An event is delivered only from a complete header; kept never
// exceeds what the answer held, what the unit announced or the room.
#include <algorithm>
#include <string>

#include "diag/u_events.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const int len = static_cast<int>(std::min<size_t>(size, 4096));
    Tevent_record rec;
    const Tevent_answer a = DecodeEventAnswer(data, len, rec);
    if (a == Tevent_answer::Event) {
        if (len < EVENT_ANSWER_HEADER) __builtin_trap();
        if (rec.kept < 0 || rec.kept > EVENT_DATA_ROOM || rec.kept > rec.n || rec.kept > len - EVENT_ANSWER_HEADER)
            __builtin_trap();
        for (int i = rec.kept; i < EVENT_DATA_ROOM; ++i)
            if (rec.data[static_cast<size_t>(i)] != 0) __builtin_trap();
        const int number = ErrorNumber(EventErrorMask(rec));
        if (number < 0 || number > 32) __builtin_trap();
        if (EventText(rec).empty() || EventDate(rec).size() < 10 || EventTime(rec).size() < 8) __builtin_trap();
    } else if (a == Tevent_answer::NoEvent) {
        if (len > 0 && data[0] != 0) __builtin_trap();
    } else if (len >= EVENT_ANSWER_HEADER || len == 0 || data[0] == 0) {
        __builtin_trap();
    }
    return 0;
}
