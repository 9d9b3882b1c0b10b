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

int PlaySamples(const std::vector<int16_t>& samples, int rate, const TplayOptions& p, std::ostream& out,
                std::ostream& err);
int PlayFile(const std::string& file, const TplayOptions& p, std::ostream& out, std::ostream& err);
int PlaySlot(Tsignal& sig, const TplayOptions& p, std::ostream& out, std::ostream& err);
