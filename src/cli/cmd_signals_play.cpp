// signals play: plays a slot or a file on this computer's sound output, once
// or over and over (--loop) until --seconds have passed or Ctrl+C.
#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <thread>

#include "cmd_signals_play.h"
#include "audio/u_audio_data.h"
#include "audio/u_local_audio.h"
#include "shell/u_misc.h"
#include "u_sdl_audio_out.h"
#include "audio/u_sigfile.h"
#include "audio/u_wav_read.h"
#include "shell/u_translate.h"

namespace {
// Set by the SIGINT handler and polled by WaitAndStop; it is reset at the start of each wait.
std::atomic<bool> interrupted{false};
void OnInterrupt(int) { interrupted = true; }

constexpr const char* PREFIX = "ptconsole-cli signals: ";

// Compares a lower-cased copy, so "TONE.WAV" matches ".wav".
bool EndsWith(const std::string& s, const char* suffix) {
    const std::string low = [&] {
        std::string t = s;
        for (char& c : t) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return t;
    }();
    const std::string suf = suffix;
    return low.size() >= suf.size() && low.compare(low.size() - suf.size(), suf.size(), suf) == 0;
}

// Opens the sound output; its messages name the reason of a failure.
bool StartOutput(std::ostream& err) {
    UseSdlAudio();
    if (AudioStartUp()) return true;
    err << PREFIX << "the sound output does not start (no audio device? SDL_AUDIODRIVER=dummy plays into nothing)\n";
    return false;
}

// Waits until one pass is over, or with loop until the time is up or Ctrl+C.
int WaitAndStop(Tplayer& player, const TplayOptions& p) {
    // Installs the handler only for the wait and keeps the previous one so it can be put back
    // afterwards.
    interrupted = false;
    auto previous = std::signal(SIGINT, OnInterrupt);
    // end is computed even when seconds is 0; the loop branch then ignores it and waits for
    // Ctrl+C.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(p.seconds);
    // Polls every 20 ms: with --loop --seconds 5 it stops about 5 s after start, at most one poll
    // late; without loop it ends when the player reports Finished.
    while (!interrupted && (p.loop ? (p.seconds <= 0 || std::chrono::steady_clock::now() < end) : !player.Finished()))
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // Stops before the old handler returns, so a Ctrl+C during Stop still only sets the flag; the
    // result is 0 for an interrupt too.
    player.Stop();
    std::signal(SIGINT, previous);
    return 0;
}

std::string Describe(size_t samples, int rate, bool loop) {
    return std::to_string(samples) + " samples at " + std::to_string(rate) + " Hz" + (loop ? ", looped" : "");
}
}  // namespace

int PlayFile(const std::string& file, const TplayOptions& p, std::ostream& out, std::ostream& err) {
    // The kind is chosen by extension only; the content is checked by the readers below.
    const bool wav = EndsWith(file, ".wav"), sig = EndsWith(file, ".sig");
    if (!wav && !sig) {
        err << PREFIX << "play takes a slot (1..5, FS, FSB, OS, SS, QT), a .wav or a .sig file, not " << file << "\n";
        return 2;
    }
    std::error_code ec;
    // The error_code form does not throw; a directory or a missing path both get "no such file".
    if (!std::filesystem::is_regular_file(file, ec)) {
        err << PREFIX << file << ": no such file\n";
        return 1;
    }
    // A .sig file is loaded into a temporary slot and played like a unit slot, pause included.
    if (sig) {
        Tsignal slot;
        std::string why;
        if (!LoadSigFile(slot, file, &why)) {
            err << PREFIX << "cannot read " << file << (why.empty() ? "" : ": " + why) << "\n";
            return 1;
        }
        return PlaySlot(slot, p, out, err);
    }
    Twave wave;
    if (!ReadWav(wave, file)) {
        // The reader has shown what is wrong with the file.
        err << PREFIX << file << " is not a WAV file this program plays\n";
        return 1;
    }
    if (!StartOutput(err)) return 1;
    Tplayer& player = Audio().player;
    // The WAV plays at its own rate; a refusal by the player returns 1 with no message here.
    if (!player.Play(wave.samples, p.loop, wave.rate, wave.samples.size())) return 1;
    out << "playing " << file << ": " << Describe(wave.samples.size(), wave.rate, p.loop) << "\n";
    return WaitAndStop(player, p);
}

int PlaySlot(Tsignal& sig, const TplayOptions& p, std::ostream& out, std::ostream& err) {
    if (!sig.Present()) {
        err << PREFIX << "slot " << sig.seq_no + 1 << " (" << tr(SignalGridLabel(sig.seq_no)) << ") is empty\n";
        return 1;
    }
    if (!StartOutput(err)) return 1;
    if (!PlaySignalSlot(sig, TIME_SLOTS, p.loop)) {
        err << PREFIX << (sig.seq.typ == TYP_TONE ? "the tone sequence yields no samples\n"
                                                  : "the sound output does not play the signal\n");
        return 1;
    }
    // Read after PlaySignalSlot, so the first counts describe the wave built for playback, while
    // the bracket gives the slot's own count at the first-generation rate.
    const Twave& wave = Audio().wave;
    out << "playing " << sig.seq.name << ": " << Describe(wave.samples.size(), wave.rate, p.loop) << " (signal "
        << sig.seq.samples << " samples at " << RATE_GEN1 << " Hz, pause " << sig.seq.pause << " ms)\n";
    return WaitAndStop(Audio().player, p);
}
