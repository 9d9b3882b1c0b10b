#pragma once
// Local playback of a sample buffer on the PC's audio output: one stream at
// a time; a new playback stops the old one first. Without the loop flag the
// signal plays once and the stream then plays silence until it is stopped;
// with it the signal repeats until stopped.
//
// The output calls back on its own thread for samples. The player plays a
// copy of the caller's samples, so the caller may refill its buffer at any
// time; position, finished flag and sample counter pass between the two
// threads as atomics, and the copy is replaced only while no stream runs.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "audio/u_audio_out.h"

class Tplayer {
public:
    Tplayer() = default;
    ~Tplayer();
    Tplayer(const Tplayer&) = delete;
    Tplayer& operator=(const Tplayer&) = delete;

    // Plays samples[start, end) at rate (positions past the samples play
    // as 0). False, after the message "Konnte Stream nicht starten.", when
    // the output could not start a stream.
    bool Play(const std::vector<int16_t>& samples, bool loop, int rate, size_t end, size_t start = 0);
    void Stop();

    bool Playing() const { return playing; }
    // One pass without the loop flag is over (or there was nothing to play).
    bool Finished() const { return feed.finished.load(std::memory_order_acquire); }
    // Index of the next sample to play.
    size_t Position() const { return feed.pos.load(std::memory_order_acquire); }
    // Samples handed to the output since the last Play, silence included.
    uint64_t Delivered() const { return feed.delivered.load(std::memory_order_acquire); }

    // Output devices found at audio start-up; for information only.
    std::vector<std::string> devices;

private:
    struct Tblock {
        std::vector<int16_t> samples;  // [0, end) of the caller's samples, as far as they go
        size_t start = 0;
        size_t end = 0;
        bool loop = false;
    };

    class Tfeed : public Taudio_source {
    public:
        void Fill(int16_t* out, size_t n) noexcept override;
        std::atomic<const Tblock*> block{nullptr};
        std::atomic<size_t> pos{0};
        std::atomic<bool> finished{false};
        std::atomic<uint64_t> delivered{0};
    };

    Tfeed feed;
    std::unique_ptr<Tblock> block;  // what feed.block points at
    std::unique_ptr<Taudio_stream> stream;
    bool playing = false;
};
