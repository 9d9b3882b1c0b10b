#pragma once
// The audio output on SDL2: every stream is an SDL audio device opened on
// the default output at the stream's rate, mono 16-bit, pulled by SDL's
// audio thread; SDL converts to whatever the hardware takes. SDL_AUDIODRIVER
// chooses the driver ("disk" writes exactly what was played to
// SDL_DISKAUDIOFILE, "dummy" plays nowhere).
#include "audio/u_audio_out.h"

class Tsdl_audio_out : public Taudio_out {
public:
    Tsdl_audio_out() = default;
    ~Tsdl_audio_out() override;
    Tsdl_audio_out(const Tsdl_audio_out&) = delete;
    Tsdl_audio_out& operator=(const Tsdl_audio_out&) = delete;

    bool VersionOk() const override;
    std::vector<std::string> DeviceNames() override;
    bool Init(int rate) override;
    void Free() override;
    std::string ErrorCode() const override { return error; }
    std::unique_ptr<Taudio_stream> CreateStream(int rate, Taudio_source& source) override;

private:
    bool Subsystem();
    bool started = false;  // the SDL audio subsystem is initialised by this object
    std::string error;
};

// Installs one process-wide SDL2 output as AudioOut() (first call) and returns it.
Taudio_out& UseSdlAudio();
