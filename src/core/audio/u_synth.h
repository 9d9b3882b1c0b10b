#pragma once
// Tone synthesis: a tone sequence (up to eight sine voices switched in 50 ms
// time slots) becomes 16-bit samples. Every run of consecutive slots of a
// voice adds one sine burst that starts at phase 0 and ends one sample past
// its last slot:
//   start = round((l0-1)*50*rate/1000), n = round((l1-l0+1)*50*rate/1000) + 1,
//   sample e = trunc(sin(2*pi*f*e/rate) * round(amplitude*32767/100)),
// added to what is there and limited to -32768..32767 (round: ties to even).
// Bursts never write past the end of the signal.
#include <cstdint>
#include <vector>

#include "audio/u_audio_data.h"

// For saving and transmitting a first-generation slot: 21930 per second into
// the slot's own samples, cleared over its sample count (which stays as it
// is). slot_count is the number of time slots the first-generation editor
// works with (100; 0 right after a change between online and offline).
// Fails, leaving the slot untouched, when no voice is active or no time slot
// bit is set within slot_count.
bool SynthesizeSignal(Tsignal& sig, int slot_count = TIME_SLOTS);

// Local preview of the first generation: 44100 per second, as long as 50 ms
// times the last time slot with any bit. Fails (out unchanged) when no voice
// is active or no slot has a bit. clip is set when a sum had to be limited.
bool SynthesizePreview(const Tsequence& seq, std::vector<int16_t>& out, bool& clip);

// Second generation (preview and upload): 44100 per second; the length ends
// at the last non-empty slot before the first three empty slots that follow
// a non-empty one (slots 1..99). Within the last two periods of a burst
// (period = 44100 / f, whole samples) the burst ends at its first rising zero
// crossing, so that no burst is cut in the middle of a wave.
bool SynthesizePlus(const Tsequence& seq, std::vector<int16_t>& out, bool& clip);
