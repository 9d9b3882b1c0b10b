// signals play: plays a slot or a file on this computer's sound output, once
// or over and over (--loop) until --seconds have passed or Ctrl+C.
#include <atomic>
#include <chrono>
#include <csignal>
#include <thread>

#include "cmd_signals_play.h"
#include "audio/u_audio_data.h"
#include "audio/u_local_audio.h"
#include "shell/u_misc.h"
#include "u_sdl_audio_out.h"
#include "audio/u_sigfile.h"
#include "audio/u_synth.h"
#include "audio/u_wav_read.h"

namespace {
std::atomic<bool> interrupted{false};
void OnInterrupt(int) { interrupted = true; }

bool EndsWith(const std::string& s, const char* suffix) {
    const std::string low = [&] {
        std::string t = s;
        for (char& c : t) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return t;
    }();
    const std::string suf = suffix;
    return low.size() >= suf.size() && low.compare(low.size() - suf.size(), suf.size(), suf) == 0;
}

// The samples of a slot at the first-generation rate; a tone slot is synthesized.
bool SlotSamples(Tsignal& sig, std::vector<int16_t>& samples, std::ostream& err) {
    if (!sig.Present()) {
        err << "ptconsole-cli signals: the slot is empty\n";
        return false;
    }
    if (sig.seq.typ == TYP_TONE && !SynthesizeSignal(sig)) {
        err << "ptconsole-cli signals: the tone sequence yields no samples\n";
        return false;
    }
    samples = sig.wave;
    if (samples.size() > sig.seq.samples) samples.resize(sig.seq.samples);
    return !samples.empty();
}
}  // namespace

int PlaySamples(const std::vector<int16_t>& samples, int rate, const TplayOptions& p, std::ostream& out,
                std::ostream& err) {
    UseSdlAudio();
    if (!AudioStartUp()) return 1;
    Tplayer& player = Audio().player;
    if (!player.Play(samples, p.loop, rate, samples.size())) return 1;
    out << "playing " << samples.size() << " samples at " << rate << " Hz" << (p.loop ? ", looped" : "") << "\n";
    interrupted = false;
    auto previous = std::signal(SIGINT, OnInterrupt);
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(p.seconds > 0 ? p.seconds * 1000 : 0);
    while (!interrupted && (p.loop ? (p.seconds <= 0 || std::chrono::steady_clock::now() < end) : !player.Finished()))
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    player.Stop();
    std::signal(SIGINT, previous);
    (void)err;
    return 0;
}

int PlayFile(const std::string& file, const TplayOptions& p, std::ostream& out, std::ostream& err) {
    if (EndsWith(file, ".wav")) {
        Twave wave;
        if (!ReadWav(wave, file)) return 1;  // the reader told the user why
        return PlaySamples(wave.samples, wave.rate, p, out, err);
    }
    if (EndsWith(file, ".sig")) {
        Tsignal sig;
        std::string why;
        if (!LoadSigFile(sig, file, &why)) {
            err << "ptconsole-cli signals: cannot read " << file << (why.empty() ? "" : ": " + why) << "\n";
            return 1;
        }
        std::vector<int16_t> samples;
        if (!SlotSamples(sig, samples, err)) return 1;
        return PlaySamples(samples, RATE_GEN1, p, out, err);
    }
    err << "ptconsole-cli signals: play takes a .wav or .sig file, or a slot\n";
    return 2;
}

int PlaySlot(Tsignal& sig, const TplayOptions& p, std::ostream& out, std::ostream& err) {
    std::vector<int16_t> samples;
    if (!SlotSamples(sig, samples, err)) return 1;
    return PlaySamples(samples, RATE_GEN1, p, out, err);
}
