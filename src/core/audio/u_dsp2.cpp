/*
 * DSP 2's status block and clock command, both sent tunnelled through DSP 1 because the
 * constructor passes true.
 */
#include "audio/u_dsp2.h"

Tdsp2::Tdsp2(Tproto& p) : Tproto_dsp(p, true) {}

bool Tdsp2::ReadStatus() {
    BeginCommand(12);
    int len = 0;
    if (!SendCommand(300, len) || len < static_cast<int>(StatusBlock.size())) return false;
    GetBytes(0, StatusBlock.data(), static_cast<int>(StatusBlock.size()));
    return true;
}

bool Tdsp2::SetClock(int year, int month, int day, int hour, int minute, int second) {
    // Only the year is range checked, so that year - 2000 fits its byte; the other values go out
    // as their low bytes.
    if (year < 2000 || year > 2255) return false;
    BeginCommand(19);
    for (int v : {year - 2000, month, day, hour, minute, second}) AddByte(static_cast<uint8_t>(v));
    int len = 0;
    return SendCommand(300, len);
}
