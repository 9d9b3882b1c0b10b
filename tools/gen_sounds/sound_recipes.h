#pragma once
// How each delivered default signal is made. Waves are 44100 per second,
// mono, 16 bits; tone sequences are signal slots written as ".sig" files.
#include <cstdint>
#include <string>
#include <vector>

#include "audio/u_audio_data.h"

constexpr int WAVE_RATE = RATE_LOCAL;

// 880 Hz release tone pulsed at pulse_hz: the tone fills the part of each
// period that the pause (which the device appends) leaves free. overtones
// adds harmonics 2 to 4.
std::vector<int16_t> PulsedTone(double pulse_hz, int pause_ms, bool overtones);
// A struck metal bar: a short noise transient and four inharmonic partials
// decaying over length_ms. smooth keeps only the partials below 7 kHz and
// decays more slowly, for the first generation's smaller loudspeaker.
std::vector<int16_t> MetalClick(int length_ms, bool smooth);
// A short high tick: 1760 Hz with its octave, fast attack, exponential decay.
std::vector<int16_t> HighTick(int length_ms);

// A tone voice: frequency in Hz and amplitude in percent.
struct Tvoice {
    uint16_t hz;
    uint8_t percent;
};
// A tone signal for slot seq_no: the voices sound together in time slots
// 1..slots, followed by pause_ms. rate: device rate its sample count is given at.
Tsignal ToneSignal(const std::string& name, int seq_no, const std::vector<Tvoice>& voices, int slots,
                   int pause_ms, int rate);
