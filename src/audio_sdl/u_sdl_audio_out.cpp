#include "u_sdl_audio_out.h"

#include <SDL.h>

#include <cstring>

#include "shell/u_logger.h"

namespace {

constexpr Uint16 BUFFER_SAMPLES = 1024;  // about 23 ms at 44100

void FillFromSource(void* user, Uint8* stream, int len) {
    static_cast<Taudio_source*>(user)->Fill(reinterpret_cast<int16_t*>(stream), static_cast<size_t>(len) / 2);
}

void FillSilence(void*, Uint8* stream, int len) { std::memset(stream, 0, static_cast<size_t>(len)); }

SDL_AudioSpec MonoS16(int rate, SDL_AudioCallback callback, void* user) {
    SDL_AudioSpec s{};
    s.freq = rate;
    s.format = AUDIO_S16SYS;
    s.channels = 1;
    s.samples = BUFFER_SAMPLES;
    s.callback = callback;
    s.userdata = user;
    return s;
}

// SDL's own diagnostics go to the program's log, not to the terminal.
void LogSdl(void*, int, SDL_LogPriority, const char* message) { Log(std::string("SDL: ") + message); }

std::string SdlError(const char* fallback) {
    const char* e = SDL_GetError();
    return e && *e ? e : fallback;
}

class Tsdl_stream : public Taudio_stream {
public:
    explicit Tsdl_stream(SDL_AudioDeviceID dev) : dev(dev) {}
    // Closing joins SDL's audio thread: no callback runs after it.
    ~Tsdl_stream() override { SDL_CloseAudioDevice(dev); }
    bool Play() override {
        SDL_PauseAudioDevice(dev, 0);
        return SDL_GetAudioDeviceStatus(dev) == SDL_AUDIO_PLAYING;
    }
    // SDL changes the pause state under the device lock that its thread
    // holds while it runs the callback.
    void Stop() override { SDL_PauseAudioDevice(dev, 1); }

private:
    SDL_AudioDeviceID dev;
};

}  // namespace

Tsdl_audio_out::~Tsdl_audio_out() { Free(); }

bool Tsdl_audio_out::Subsystem() {
    if (started) return true;
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, "ptConsole");
    SDL_LogSetOutputFunction(LogSdl, nullptr);
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        error = SdlError("SDL audio does not start");
        return false;
    }
    started = true;
    return true;
}

bool Tsdl_audio_out::VersionOk() const {
    SDL_version v;
    SDL_GetVersion(&v);
    return v.major == SDL_MAJOR_VERSION;
}

std::vector<std::string> Tsdl_audio_out::DeviceNames() {
    if (!Subsystem()) return {};
    const int n = SDL_GetNumAudioDevices(0);
    // -1: the driver cannot list its devices; the default device may still open.
    if (n < 0) return {"default"};
    std::vector<std::string> names;
    for (int i = 0; i < n; ++i)
        if (const char* name = SDL_GetAudioDeviceName(i, 0)) names.emplace_back(name);
    if (names.empty()) error = SdlError("no audio output device");
    return names;
}

bool Tsdl_audio_out::Init(int rate) {
    if (!Subsystem()) return false;
    // Opening the default device once proves that streams can play; each
    // stream then opens its own at its own rate.
    SDL_AudioSpec want = MonoS16(rate, FillSilence, nullptr);
    const SDL_AudioDeviceID dev = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
    if (dev == 0) {
        error = SdlError("the default audio device does not open");
        return false;
    }
    SDL_CloseAudioDevice(dev);
    return true;
}

void Tsdl_audio_out::Free() {
    if (!started) return;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    started = false;
}

std::unique_ptr<Taudio_stream> Tsdl_audio_out::CreateStream(int rate, Taudio_source& source) {
    if (rate <= 0 || !Subsystem()) return nullptr;
    SDL_AudioSpec want = MonoS16(rate, FillFromSource, &source);
    const SDL_AudioDeviceID dev = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
    if (dev == 0) {
        error = SdlError("the audio device does not open");
        return nullptr;
    }
    return std::make_unique<Tsdl_stream>(dev);
}

Taudio_out& UseSdlAudio() {
    static Tsdl_audio_out out;
    SetAudioOut(&out);
    return out;
}
