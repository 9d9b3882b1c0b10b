// PX710: the DSP board answers binary frames (and "bc" text frames), the
// controller answers "ac" text frames and the plain text commands.
#include "sim_clock.h"
#include "sim_device.h"
#include "sim_gen1_params.h"

namespace {

// Marks a free signal slot in the state block: a slot is a type byte at 35 or 37 plus a channel
// byte after it, and only the type byte is tested, while clearing sets both bytes.
constexpr uint8_t NO_SIMULATION = 0xFF;

// Routes each request to the DSP board, the parameter unit or the controller; every field refers
// into the one Tsim_state, so what a command changes is seen by later requests and by the
// parameter unit.
class Tgen1_device : public Tdevice {
public:
    explicit Tgen1_device(Tsim_state& s) : st(s), dsp(s.dsp), lic(s.controller), params(s) {}

    // An empty list means no answer; that covers text frames to a DSP in its bootloader, any
    // controller frame or line while the controller is absent, and every frame a handler refuses.
    Tanswers Handle(const Trequest& r) override {
        switch (r.kind) {
        case Trequest::Tkind::Binary: return One(Dsp(r));
        case Trequest::Tkind::AsciiDsp:
            // The bootloader knows no text frames.
            return !dsp.boot && Tparam_unit::IsDspCommand(r.cmd) ? params.Dsp(r) : Tanswers{};
        case Trequest::Tkind::AsciiLic:
            if (!lic.present) return {};
            return Tparam_unit::IsControllerCommand(r.cmd) ? params.Controller(r) : One(Controller(r));
        case Trequest::Tkind::Text:
            if (!lic.present) return {};
            // Lines starting with "fw" go to the controller's update bootloader with the CR
            // restored; an fwx line accepted there can change the versions that verm and verc
            // report.
            if (r.keyword.rfind("fw", 0) == 0)
                return One(Line(LicBootLine(lic.update, r.keyword + '\r', lic.mainVersion, lic.coVersion)));
            return One(TextCommand(r.keyword));
        }
        return {};
    }

private:
    static Tanswers One(std::optional<Tanswer> a) { return a ? Tanswers{*a} : Tanswers{}; }
    static std::optional<Tanswer> Line(std::optional<std::string> text) {
        return text ? std::optional<Tanswer>(Tanswer::Line(std::move(*text))) : std::nullopt;
    }

    // Commands 1, 2, 3, 6 and 7 are answered in bootloader and application alike, all others only
    // by the application; command 1 gives byte 0 as 0 in the bootloader and 1 in the application,
    // then the version.
    std::optional<Tanswer> Dsp(const Trequest& r) {
        const auto ack = Tanswer::Binary(r.cmd, {});
        switch (r.cmd) {
        case 1: return Tanswer::Binary(1, {static_cast<uint8_t>(dsp.boot ? 0 : 1), static_cast<uint8_t>(dsp.version)});
        case 2:
        case 3:
        case 6:
        case 7: {
            auto p = DspBootCommand(dsp.flash, dsp.boot, r.cmd, r.payload);
            if (!p) return std::nullopt;
            return Tanswer::Binary(r.cmd, std::move(*p));
        }
        default: break;
        }
        // The bootloader knows nothing but identification, erase, program, restart and stop.
        if (dsp.boot) return std::nullopt;
        switch (r.cmd) {
        // The state block goes out whole, including byte 34 set by command 41 and the signal slots
        // at 35 to 38 set by command 34.
        case 8: return Tanswer::Binary(8, {dsp.stateBlock.begin(), dsp.stateBlock.end()});
        case 30: {
            std::vector<uint8_t> p(2 * dsp.levels.size());
            for (size_t i = 0; i < dsp.levels.size(); ++i) PutWord(p, 2 * i, dsp.levels[i]);
            return Tanswer::Binary(30, std::move(p));
        }
        case 34:
            if (r.payload.size() != 3 || !Simulate(r.payload[0], r.payload[1], r.payload[2])) return std::nullopt;
            return ack;
        case 41:
            if (r.payload.size() != 1) return std::nullopt;
            // Only a payload of 1 sets the flag; 0, 2 or any other value clears it.
            dsp.stateBlock[34] = r.payload[0] == 1 ? 1 : 0;
            return ack;
        case 15:
            // Codec selector 64 or 65, register, value.
            if (r.payload.size() != 3 || (r.payload[0] != 64 && r.payload[0] != 65)) return std::nullopt;
            (r.payload[0] == 64 ? dsp.codec0 : dsp.codec1)[r.payload[1]] = r.payload[2];
            return ack;
        case 18:
            // Exactly two bytes per system parameter, low byte first: bytes 0x34, 0x12 give
            // 0x1234; any other length changes nothing and gets no answer.
            if (r.payload.size() != 2 * dsp.sysParams.size()) return std::nullopt;
            for (size_t i = 0; i < dsp.sysParams.size(); ++i)
                dsp.sysParams[i] = static_cast<uint16_t>(r.payload[2 * i] | (r.payload[2 * i + 1] << 8));
            return ack;
        case 19: {
            std::vector<uint8_t> p(2 * dsp.sysParams.size());
            for (size_t i = 0; i < dsp.sysParams.size(); ++i) PutWord(p, 2 * i, dsp.sysParams[i]);
            return Tanswer::Binary(19, std::move(p));
        }
        case 35:
            if (r.payload.size() != 2) return std::nullopt;
            return Query(r.payload[0], r.payload[1]);
        default: break;
        }
        // Commands left over are offered to the sample flash; one it refuses, like any unknown
        // command, gets no answer.
        if (IsSampleFlashCommand(r.cmd)) {
            auto p = SampleFlashCommand(dsp.signals, r.cmd, r.payload);
            if (p) return Tanswer::Binary(r.cmd, std::move(*p));
        }
        return std::nullopt;
    }

    // Answer [item, byte 1, byte 2] of a query item.
    Tanswer Query(uint8_t item, uint8_t selector) const {
        // Unmatched pairs answer zeros, e.g. item 6 with selector 1 gives [6, 0, 0]; item 1 to 4
        // with selector 2 reads values[item - 1], item 5 with selector 3 reads values[4].
        uint8_t b1 = 0, b2 = 0;
        if (item == 6 && selector == 10) {
            b1 = dsp.activeMaskA;
            b2 = dsp.activeMaskB;
        } else if (item == 6 && selector == 9) {
            b1 = dsp.shutdownMask;
            b2 = dsp.loweringMask;
        } else if ((item >= 1 && item <= 4 && selector == 2) || (item == 5 && selector == 3)) {
            b1 = dsp.values[item - 1u];
        }
        return Tanswer::Binary(35, {item, b1, b2});
    }

    // Signal type t (0..4) on channel c (0, 1) on (s = 1) or off; t = 5 stops
    // channel c (2: both). A channel plays one signal at a time; two run at most.
    bool Simulate(uint8_t t, uint8_t c, uint8_t s) {
        // Example with both slots free: on (2, 0, 1) fills 35/36 with 2/0, on (3, 1, 1) fills
        // 37/38, and on (4, 0, 1) first clears 35/36, then refills it with 4/0. Since switching on
        // first clears the channel's own slot, slots filled only here leave one slot free when it
        // is chosen.
        auto& b = dsp.stateBlock;
        auto clear = [&](size_t at) { b[at] = b[at + 1] = NO_SIMULATION; };
        if (t == 5) {
            if (c > 2) return false;
            for (size_t at : {35u, 37u})
                if (b[at] != NO_SIMULATION && (c == 2 || b[at + 1] == c)) clear(at);
            return true;
        }
        if (t > 4 || c > 1) return false;
        for (size_t at : {35u, 37u})
            if (b[at] != NO_SIMULATION && b[at + 1] == c && (s == 1 || b[at] == t)) clear(at);
        if (s != 1) return true;
        const size_t at = b[35] == NO_SIMULATION ? 35 : 37;
        b[at] = t;
        b[at + 1] = c;
        return true;
    }

    // Answers the "ac" commands the parameter unit does not take; any other command gets no
    // answer.
    std::optional<Tanswer> Controller(const Trequest& r) {
        switch (r.cmd) {
        case 14: return Tanswer::Ascii("ca", 14, {lic.id.begin(), lic.id.end()});
        case 25: {
            const auto b = Gen1ClockBytes(st.clock);
            return Tanswer::Ascii("ca", 25, {b.begin(), b.end()});
        }
        case 26: {
            if (r.payload.size() != 8) return std::nullopt;
            int v[8] = {};
            bool ok = true;
            // Because ok is evaluated last, every byte is decoded even after one fails. Byte 0 is
            // the second, 1 the minute, 2 the hour, 5 the day, 6 the month and 7 the year after
            // 2000, while bytes 3 and 4 only have to decode. The frame is acknowledged even when
            // the clock is left unchanged.
            for (size_t i = 0; i < 8; ++i) ok = FromBcd(r.payload[i], v[i]) && ok;
            if (ok) SetDeviceTime(st.clock, 2000 + v[7], v[6], v[5], v[2], v[1], v[0]);
            return Tanswer::Ascii("ca", 26, {});
        }
        case 27: {
            const auto b = Gen1ClockStatus(st.clock);
            return Tanswer::Ascii("ca", 27, {b.begin(), b.end()});
        }
        default: return std::nullopt;
        }
    }

    // The program takes the version 17 characters after "verm" (15 after
    // "verc"), the bootloader version 6 after "vam", everything after the
    // first ":" as hardware list and everything but "stme: " as error state.
    std::optional<Tanswer> TextCommand(const std::string& k) const {
        // With coSilent set, the co firmware's two queries get no answer at all.
        if (lic.coSilent && (k == "verc" || k == "stce")) return std::nullopt;
        if (k == "verm") return Tanswer::Line("verm: Main-FW V. " + lic.mainVersion + (lic.mainSuffix128 ? "_128" : ""));
        if (k == "verc") return Tanswer::Line("verc: Co-FW V. " + lic.coVersion);
        if (k == "vam") return Tanswer::Line("vam: V" + lic.bootVersion);
        if (k == "stme") return Tanswer::Line("stme: " + lic.errorMain);
        if (k == "stce") return Tanswer::Line("stce: " + lic.errorCo);
        // Any other keyword is echoed with the hardware text, e.g. "nvmm" gives "nvmm: " followed
        // by lic.hw.
        return Tanswer::Line(k + ": " + lic.hw);  // nvmm read addr=10 len=10
    }

    Tsim_state& st;
    Tgen1_dsp_state& dsp;
    Tcontroller_state& lic;
    // Built over the same Tsim_state, so its lowering lock reads the main version that the fw
    // update path here can change.
    Tparam_unit params;
};

}  // namespace

// Each call builds a new device holding references into the caller's state, which must outlive it;
// two devices over one state share all of it.
std::unique_ptr<Tdevice> MakeGen1Device(Tsim_state& state) { return std::make_unique<Tgen1_device>(state); }
