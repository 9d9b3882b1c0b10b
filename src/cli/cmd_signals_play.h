#pragma once
// Local playback for the signals command.
#include <ostream>
#include <string>
#include <vector>

#include "audio/u_audio_data.h"

struct TplayOptions {
    bool loop = false;
    int seconds = 0;  // with loop: stop after this long (0: until Ctrl+C)
};

// A ".wav" file as it is (its own rate, once or looped), or a ".sig" file as
// a slot. 0, 1 (failed, err says why) or 2 (not a file the command plays).
int PlayFile(const std::string& file, const TplayOptions& p, std::ostream& out, std::ostream& err);
// A slot as the audio window plays it: its samples and its pause, brought to
// 44100 per second; once, or over and over with --loop.
int PlaySlot(Tsignal& sig, const TplayOptions& p, std::ostream& out, std::ostream& err);
