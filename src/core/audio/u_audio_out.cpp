/*
 * Holds the process's audio output, falling back to an output that never starts or plays when none
 * is installed.
 */
#include "audio/u_audio_out.h"

#include <atomic>

namespace {

class Tno_audio_out : public Taudio_out {
public:
    bool VersionOk() const override { return true; }
    std::vector<std::string> DeviceNames() override { return {}; }
    bool Init(int) override { return false; }
    void Free() override {}
    std::string ErrorCode() const override { return "no audio output installed"; }
    std::unique_ptr<Taudio_stream> CreateStream(int, Taudio_source&) override { return nullptr; }
};

// Atomic, so an install on one thread and a lookup on another see the whole pointer.
std::atomic<Taudio_out*> installed{nullptr};

}  // namespace

// Reads the pointer once, so a concurrent SetAudioOut cannot switch outputs mid-call.
Taudio_out& AudioOut() {
    static Tno_audio_out none;
    Taudio_out* out = installed.load();
    return out ? *out : none;
}

void SetAudioOut(Taudio_out* out) { installed.store(out); }
