#pragma once
// Command layer of the second-generation signal processors. DSP 1 is reached
// directly; DSP 2 through a tunnel command (100) to DSP 1 that carries a
// complete inner frame.
#include <cstdint>
#include <string>

class Tproto;

constexpr uint8_t CMD_TUNNEL = 100;

class Tproto_dsp {
public:
    Tproto_dsp(Tproto& proto, bool tunnelled);
    virtual ~Tproto_dsp() = default;

    void BeginCommand(uint8_t command);
    void AddByte(uint8_t b);
    void AddBytes(const uint8_t* p, int count);
    void AddWord(uint16_t w);
    void AddLong(uint32_t l);
    // Sends the prepared command and waits at most timeoutMs for the answer.
    // len receives the answer payload length (after the tunnel adjustment).
    bool SendCommand(int timeoutMs, int& len);
    // The line to the unit hung up or failed: asking again is useless.
    bool LinkGone() const;
    uint8_t GetByte(int offset) const;
    void GetBytes(int offset, uint8_t* dst, int count) const;
    uint16_t GetWord(int offset) const;

    bool Identify();
    bool IsVersionAtLeast(unsigned major, unsigned minor) const;

    uint8_t Version = 0;
    bool AppRunning = false;
    const bool Tunnelled;
    uint16_t FwMajor = 0, FwMinor = 0, FwRevision = 0;
    std::string FwDate;
    uint16_t MinProgramBuild = 0;
    bool Present = false;

protected:
    Tproto& proto;
};
