/*
 * Reads a WAV file into a scratch buffer, band-stop filters it when asked and resamples it to
 * RATE_GEN1. It then fills seq from the result. The caller's wave and seq change only after the
 * read succeeds.
 */
#include "audio/u_wave_import.h"

#include <algorithm>

#include "audio/u_bandstop.h"
#include "audio/u_resample.h"
#include "audio/u_wav_read.h"

bool BuildWaveSequence(Twave& wave, const std::string& path, const Twave_import& p, Tsequence& seq) {
    // A local buffer, so a failed read leaves the caller's wave as it was.
    Twave w;
    if (!ReadWav(w, path)) return false;
    if (p.filter) FilterWave(w);
    Resample(w, RATE_GEN1);
    seq.name = p.name;
    seq.typ = TYP_WAVE;
    seq.pause = static_cast<uint16_t>(std::clamp(p.pause, 0, 0xFFFF));
    seq.gain = static_cast<uint8_t>(std::clamp(p.gain, 0, GAIN_MAX));
    seq.present = 1;
    seq.amplitude.fill(0);
    seq.frequency.fill(0);
    seq.matrix.fill(0);
    seq.samples = static_cast<uint32_t>(w.Count());
    // Milliseconds at the device rate, capped at 0xFFFF to fit the 16-bit field.
    seq.length = static_cast<uint16_t>(std::min<uint64_t>(SamplesToMs(w.Count(), RATE_GEN1), 0xFFFF));
    wave = std::move(w);
    return true;
}
