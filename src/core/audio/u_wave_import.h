#pragma once
// A first-generation wave signal from a WAV file: read into the local
// buffer, band-stop filtered for the signal types whose loudspeaker path
// needs it, and resampled to the device rate of 21930 per second.
#include <string>

#include "audio/u_audio_data.h"
#include "audio/u_wave.h"

struct Twave_import {
    std::string name;
    int pause = 100;        // ms
    int gain = GAIN_ZERO;   // index 0..40
    bool filter = false;    // Freigabe, Freigabe Grün Blinken and Orientierung
};

// On success seq describes the wave (typ 0, present, no tone data; samples
// and length at 21930) and wave holds its samples; the fields of seq that
// a wave does not set (version, address, reserved) stay. On failure (the
// reader has told the user) seq and wave are unchanged.
bool BuildWaveSequence(Twave& wave, const std::string& path, const Twave_import& p, Tsequence& seq);
