#pragma once
// The audio output of the PC: a mono 16-bit stream whose samples a callback
// supplies, on the default device. Core code talks to this interface only;
// the adapter (SDL2 on Linux) lives in its own target and is installed by
// the front end.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Supplies the samples of a stream. Fill runs on the output's own thread;
// it must not block, allocate or throw.
class Taudio_source {
public:
    virtual ~Taudio_source() = default;
    virtual void Fill(int16_t* out, size_t n) noexcept = 0;
};

class Taudio_stream {
public:
    // Stops the stream; the source is not called any more afterwards.
    virtual ~Taudio_stream() = default;
    // Starts (or resumes) the stream; false when the output refused.
    virtual bool Play() = 0;
    // Pauses the stream. Returns when the source is not being called and
    // will not be called again until the next Play.
    virtual void Stop() = 0;
};

class Taudio_out {
public:
    virtual ~Taudio_out() = default;
    // True when the output library is the one this program was built for.
    virtual bool VersionOk() const = 0;
    // Names of the output devices; empty when there are none or they cannot
    // be listed (ErrorCode says why).
    virtual std::vector<std::string> DeviceNames() = 0;
    // Prepares the default device for streams at rate samples per second.
    virtual bool Init(int rate) = 0;
    // Releases what DeviceNames and Init took.
    virtual void Free() = 0;
    // The output's last error ("" when none).
    virtual std::string ErrorCode() const = 0;
    // A new stream at rate fed by source, not yet playing; nullptr on
    // failure (ErrorCode says why). source must outlive the stream.
    virtual std::unique_ptr<Taudio_stream> CreateStream(int rate, Taudio_source& source) = 0;
};

// The process's audio output. Until a front end installs one, an output
// without any device (start-up fails, nothing plays).
Taudio_out& AudioOut();
// Installs an output (not owned); nullptr restores the one without device.
void SetAudioOut(Taudio_out* out);
