#pragma once
// The byte link under the protocol: serial port, pseudo-terminal, Bluetooth,
// or an in-memory pair in unit tests.
#include <chrono>
#include <cstdint>

class Tlink {
public:
    virtual ~Tlink() = default;
    // One read of whatever is waiting, at most max bytes; never blocks; 0 when nothing waits.
    virtual uint16_t Read(uint8_t* buf, uint16_t max) = 0;
    // Discards unread input, then writes the bytes.
    virtual void Write(const uint8_t* buf, uint16_t count) = 0;
    // Sleeps until input may be waiting or the time has passed. True when input is waiting.
    virtual bool WaitReadable(std::chrono::milliseconds timeout) = 0;
    // The line hung up or failed (unit unplugged, simulator ended): no answer
    // can come until the link is opened again, so waiting or repeating is useless.
    virtual bool Gone() const { return false; }
};
