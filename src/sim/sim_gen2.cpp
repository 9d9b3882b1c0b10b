// PX710-PLUS: DSP 1 answers binary frames directly; DSP 2 is reached through
// DSP 1's tunnel command 100 (DSP 1's application forwards it, its boot
// loader does not). Both have a boot loader (sim_plus_boot.h). The controller
// commands of the first generation (text frames and plain text) get no answer.
#include "sim_clock.h"
#include "sim_device.h"
#include "link/u_frame.h"

namespace {

constexpr uint8_t CMD_TUNNEL = 100;
// What a signal processor in its bootloader answers to command 1.
const std::vector<uint8_t> BOOTLOADER_ID = {11, 0};

// Command 1, long form: version, application running, firmware major, minor
// and revision (16 bits each), date text from byte 8 ended by a 0, hardware
// version at 29, minimum program build at 30.
std::vector<uint8_t> LongIdentification(const Tplus_dsp_state& d) {
    std::vector<uint8_t> p(32, 0);
    p[0] = static_cast<uint8_t>(d.version);
    p[1] = 1;
    PutWord(p, 2, d.fw.major);
    PutWord(p, 4, d.fw.minor);
    PutWord(p, 6, d.fw.revision);
    for (size_t i = 0; i < d.fwDate.size() && 8 + i < 29; ++i) p[8 + i] = static_cast<uint8_t>(d.fwDate[i]);
    p[29] = static_cast<uint8_t>(d.hwVersion);
    PutWord(p, 30, static_cast<uint16_t>(d.minBuild));
    return p;
}

class Tgen2_device : public Tdevice {
public:
    explicit Tgen2_device(Tsim_state& s) : st(s), d1(s.dsp1), d2(s.dsp2) {}

    Tanswers Handle(const Trequest& r) override {
        if (r.kind != Trequest::Tkind::Binary) return {};
        const auto p = Dsp1(r.cmd, r.payload);
        if (!p) return {};
        return {Tanswer::Binary(r.cmd, *p)};
    }

private:
    using Tpayload = std::optional<std::vector<uint8_t>>;

    Tpayload Dsp1(uint8_t cmd, const std::vector<uint8_t>& in) {
        if (cmd == 6) {
            // Only what the store command kept survives a restart.
            RestartParaBlocks(d1.paraBlocks);
            d1.boot = !PlusApplicationValid(d1.flash);
            return std::vector<uint8_t>{};
        }
        if (d1.boot) return cmd == 1 ? Tpayload(BOOTLOADER_ID) : PlusFlashCommand(d1.flash, true, cmd, in);
        if (LockedElsewhere(cmd, in)) {
            ++d1.paraBlocks.lockRefusals;
            return std::nullopt;
        }
        switch (cmd) {
        case 1: return LongIdentification(d1);
        case 2: return PlusFlashCommand(d1.flash, false, cmd, in);
        case 12: return Dsp1Status();
        case 18: {
            std::vector<uint8_t> p(22, 0);
            PutWord(p, 16, d1.aLevel);
            return p;
        }
        case 35: {
            if (in.size() != 1 || in[0] > 5) return std::nullopt;
            std::vector<uint8_t> p(60, 0);
            p[0] = in[0];
            p[58] = d1.channelBits[in[0]];
            return p;
        }
        case 59:
            if (in.size() != 1 || in[0] > 1) return std::nullopt;
            d1.updateState = in[0];
            return std::vector<uint8_t>{};
        case CMD_TUNNEL: return Tunnel(in);
        default:
            if (IsParaBlockCommand(cmd)) return ParaBlockCommand(d1.paraBlocks, cmd, in);
            if (IsSeqStoreCommand(cmd)) return SeqStoreCommand(d1.signals, d1.sampleCheck, cmd, in);
            if (IsEventCommand(cmd)) return EventCommand(d1.events, d1.eventCount, cmd, in);
            return std::nullopt;
        }
    }

    // Another master holds the output lock: the program can neither take the
    // lock (56 with any flag set; releasing its own flags is answered) nor
    // change parameter blocks or the sequence store.
    bool LockedElsewhere(uint8_t cmd, const std::vector<uint8_t>& in) const {
        bool held = false;
        for (uint8_t f : d1.foreignLock) held = held || f != 0;
        if (!held) return false;
        if (cmd == 56) {
            for (uint8_t f : in)
                if (f != 0) return true;
            return false;
        }
        return IsTransferCommand(cmd);
    }

    // The payload is a whole binary frame for DSP 2; its answer comes back
    // behind one status byte. A damaged inner frame or a silent DSP 2 gets no answer.
    Tpayload Tunnel(const std::vector<uint8_t>& in) {
        size_t len = 0;
        if (frame::ScanBinary(in.data(), in.size(), len) != frame::Tscan::Valid || len != in.size()) {
            ++st.counters.rejected;
            return std::nullopt;
        }
        const uint8_t cmd = in[1];
        ++st.counters.received["dsp2:" + std::to_string(cmd)];
        if (!d2.present) return std::nullopt;
        const Tpayload inner = Dsp2(cmd, std::vector<uint8_t>(in.begin() + 3, in.end() - 1));
        if (!inner) return std::nullopt;
        std::vector<uint8_t> p{1};
        p.insert(p.end(), inner->begin(), inner->end());
        return p;
    }

    Tpayload Dsp2(uint8_t cmd, const std::vector<uint8_t>& in) {
        if (cmd == 6) {
            d2.boot = !PlusApplicationValid(d2.flash);
            return std::vector<uint8_t>{};
        }
        if (d2.boot) return cmd == 1 ? Tpayload(BOOTLOADER_ID) : PlusFlashCommand(d2.flash, true, cmd, in);
        switch (cmd) {
        case 1: return LongIdentification(d2);
        case 2: return PlusFlashCommand(d2.flash, false, cmd, in);
        case 12: return Dsp2Status();
        case 19:
            // Year - 2000, month, day, hour, minute, second.
            if (in.size() != 6 || !SetDeviceTime(st.clock, 2000 + in[0], in[1], in[2], in[3], in[4], in[5]))
                return std::nullopt;
            return std::vector<uint8_t>{};
        default: return std::nullopt;
        }
    }

    // Byte 0 operating state, 132..133 number of stored events, 158..159 the
    // word that changes whenever the sample memory changes.
    std::vector<uint8_t> Dsp1Status() const {
        std::vector<uint8_t> p(184, 0);
        p[0] = static_cast<uint8_t>(d1.opState);
        PutWord(p, 132, d1.eventCount);
        PutWord(p, 158, d1.sampleCheck);
        return p;
    }

    // Bytes 104..112: hour, minute, second, year - 2000, month, day,
    // power-on resets, temperature + 60, clock present.
    std::vector<uint8_t> Dsp2Status() const {
        std::vector<uint8_t> p(158, 0);
        const auto clock = PlusClockStatus(st.clock, d2.powerOnResets, d2.temperature);
        for (size_t i = 0; i < clock.size(); ++i) p[104 + i] = clock[i];
        return p;
    }

    Tsim_state& st;
    Tdsp1_state& d1;
    Tdsp2_state& d2;
};

}  // namespace

std::unique_ptr<Tdevice> MakeGen2Device(Tsim_state& state) { return std::make_unique<Tgen2_device>(state); }
