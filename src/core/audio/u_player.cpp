/*
 * Plays a private copy of a sample block through an output stream whose callback, Fill, runs on
 * the output's thread. Play stops the old stream, publishes the new block and counters, and only
 * then creates the stream. Stop ends the stream before it drops the block, so Fill does not read a
 * block that has been freed.
 */
#include "audio/u_player.h"

#include <algorithm>

#include "shell/u_dialog.h"
#include "shell/u_logger.h"
#include "shell/u_translate.h"

void Tplayer::Tfeed::Fill(int16_t* out, size_t n) noexcept {
    const Tblock* b = block.load(std::memory_order_acquire);
    size_t p = pos.load(std::memory_order_relaxed);
    bool done = finished.load(std::memory_order_relaxed) || b == nullptr;
    for (size_t i = 0; i < n; ++i) {
        if (done) {
            out[i] = 0;
            continue;
        }
        out[i] = p < b->samples.size() ? b->samples[p] : 0;
        // Example: with start 0 and end 5, the position returns to 0 after sample 4; without loop,
        // every later sample is 0.
        if (++p >= b->end) {  // past the last sample of the signal: back to the start
            p = b->start;
            done = !b->loop;
        }
    }
    pos.store(p, std::memory_order_release);
    finished.store(done, std::memory_order_release);
    delivered.fetch_add(n, std::memory_order_release);
}

Tplayer::~Tplayer() { Stop(); }

bool Tplayer::Play(const std::vector<int16_t>& samples, bool loop, int rate, size_t end, size_t start) {
    Stop();  // from here on the output does not call feed until the new stream starts
    auto b = std::make_unique<Tblock>();
    // end may exceed the caller's samples; Fill plays those positions as 0.
    b->samples.assign(samples.begin(), samples.begin() + static_cast<ptrdiff_t>(std::min(end, samples.size())));
    b->start = start;
    b->end = end;
    b->loop = loop;
    feed.pos.store(start, std::memory_order_relaxed);
    // An empty range counts as finished from the start.
    feed.finished.store(start >= end, std::memory_order_relaxed);
    feed.delivered.store(0, std::memory_order_relaxed);
    feed.block.store(b.get(), std::memory_order_release);
    block = std::move(b);

    stream = AudioOut().CreateStream(rate, feed);
    playing = true;
    if (stream && stream->Play()) return true;
    Log("Tplayer.Play: no stream at " + std::to_string(rate) + " per second: " + AudioOut().ErrorCode());
    Stop();
    ShowMessageBox(tr("Konnte Stream nicht starten."), tr("Hinweis"), MB_OK | MB_ICONINFORMATION);
    return false;
}

void Tplayer::Stop() {
    playing = false;
    if (stream) {
        stream->Stop();
        stream.reset();
    }
    // No stream calls feed any more: the copy can go.
    feed.block.store(nullptr, std::memory_order_release);
    block.reset();
}
