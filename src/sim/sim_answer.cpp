/*
 * Builds the simulated device and turns its answers into wire bytes. MakeDevice picks the
 * generation 1 or generation 2 unit from the state and wraps it in Techo_device, which answers
 * CMD_ECHO itself and forwards every other request. The Tanswer factories fill one of three kinds.
 * Encode frames an answer with the frame helpers and can spoil its check so that the receiver sees
 * a bad frame.
 */
#include "sim_device.h"

#include "link/u_frame.h"

std::unique_ptr<Tdevice> MakeGen1Device(Tsim_state& state);
std::unique_ptr<Tdevice> MakeGen2Device(Tsim_state& state);

namespace {

// The simulator's own line test in front of the unit: binary command
// CMD_ECHO comes back with its payload unchanged, whatever the unit's state.
class Techo_device : public Tdevice {
public:
    explicit Techo_device(std::unique_ptr<Tdevice> u) : unit(std::move(u)) {}
    Tanswers Handle(const Trequest& r) override {
        // Only binary requests are echoed; an ASCII or text request with this command number goes
        // on to the unit.
        if (r.kind == Trequest::Tkind::Binary && r.cmd == CMD_ECHO) return {Tanswer::Binary(r.cmd, r.payload)};
        return unit->Handle(r);
    }

private:
    std::unique_ptr<Tdevice> unit;
};

}  // namespace

std::unique_ptr<Tdevice> MakeDevice(Tsim_state& state) {
    // Any generation other than 1 gets the generation 2 device.
    return std::make_unique<Techo_device>(state.generation == 1 ? MakeGen1Device(state) : MakeGen2Device(state));
}

Tanswer Tanswer::Binary(uint8_t cmd, std::vector<uint8_t> payload) {
    Tanswer a;
    a.kind = Tkind::Binary;
    a.cmd = cmd;
    a.payload = std::move(payload);
    return a;
}

Tanswer Tanswer::Ascii(const std::string& prefix, uint8_t cmd, std::vector<uint8_t> payload) {
    // Reuses Binary for the command and payload, then overrides the kind.
    Tanswer a = Binary(cmd, std::move(payload));
    a.kind = Tkind::Ascii;
    a.prefix = prefix;
    return a;
}

Tanswer Tanswer::Line(std::string text) {
    Tanswer a;
    a.kind = Tkind::Text;
    a.text = std::move(text);
    return a;
}

std::vector<uint8_t> Tanswer::Encode(bool corrupt) const {
    switch (kind) {
    case Tkind::Binary: {
        std::vector<uint8_t> out = frame::EncodeBinary(cmd, payload.data(), payload.size());
        // XOR with a nonzero value always changes the last byte, so the check byte can never still
        // match.
        if (corrupt) out.back() ^= 0x5A;
        return out;
    }
    case Tkind::Ascii: {
        std::string line = frame::EncodeAscii(prefix, cmd, payload.data(), payload.size());
        if (corrupt) {
            // The correct checksum plus one, which wraps at 8 bits and so always differs, is
            // written as two hex digits over characters 2 and 3 of the line.
            const std::string wrong = frame::HexByte(static_cast<uint8_t>(frame::AsciiChecksum(line) + 1));
            line[2] = wrong[0];
            line[3] = wrong[1];
        }
        return {line.begin(), line.end()};
    }
    case Tkind::Text: break;
    }
    // Plain text lines are the raw text plus a carriage return, with no check; corrupt has no
    // effect on them.
    std::vector<uint8_t> out(text.begin(), text.end());
    out.push_back(frame::CR);
    return out;
}
