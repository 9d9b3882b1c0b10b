#pragma once
// The simulated unit: requests in, answer frames out.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sim_splitter.h"
#include "sim_state.h"

struct Tanswer {
    enum class Tkind { Binary, Ascii, Text };
    Tkind kind = Tkind::Binary;
    uint8_t cmd = 0;
    std::vector<uint8_t> payload;
    std::string prefix;   // text frames: "ca" or "cb"
    std::string text;     // text commands: the line without its carriage return

    static Tanswer Binary(uint8_t cmd, std::vector<uint8_t> payload);
    static Tanswer Ascii(const std::string& prefix, uint8_t cmd, std::vector<uint8_t> payload);
    static Tanswer Line(std::string text);

    // Binary and text frames carry a check; plain text lines do not.
    bool Framed() const { return kind != Tkind::Text; }
    // The bytes on the wire; corrupt spoils the check byte or checksum.
    std::vector<uint8_t> Encode(bool corrupt) const;
};

// The frames a request makes the unit send, in order; empty: it stays silent.
// Most requests get one frame; a parameter read gets the count and then one
// frame per item.
using Tanswers = std::vector<Tanswer>;

class Tdevice {
public:
    virtual ~Tdevice() = default;
    virtual Tanswers Handle(const Trequest& r) = 0;
};

// Simulator-only diagnostic command: the answer carries the request's payload.
// Neither generation uses this number.
constexpr uint8_t CMD_ECHO = 0x7E;

// The device of the state's generation; it works on the state in place.
// CMD_ECHO is answered in front of it.
std::unique_ptr<Tdevice> MakeDevice(Tsim_state& state);

// Little-endian helpers for answer payloads.
inline void PutWord(std::vector<uint8_t>& v, size_t at, uint16_t w) {
    v[at] = static_cast<uint8_t>(w & 0xFF);
    v[at + 1] = static_cast<uint8_t>(w >> 8);
}
