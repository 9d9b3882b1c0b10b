#pragma once
// The first generation's local audio: one player and one sample buffer for
// the whole run, used for previews and for importing WAV files.
#include "audio/u_player.h"
#include "audio/u_wave.h"

struct Taudio {
    Tplayer player;
    Twave wave;
};

Taudio& Audio();

// Opens the audio output at program start (the main window runs it while it
// is being created; the program ends when it fails). Checks the output
// library's version, lists the devices into Audio().player.devices and
// prepares the default device at 44100 samples per second. Every failure is
// reported to the user first.
bool AudioStartUp();

// Plays a signal slot on the PC, over and over until stopped (once with
// loop false): a tone slot is synthesized first (slot_count as for
// SynthesizeSignal; false when that yields nothing); its samples at 21930 per
// second and its pause go into the local buffer, which is resampled to 44100
// and played.
bool PlaySignalSlot(Tsignal& slot, int slot_count = TIME_SLOTS, bool loop = true);
