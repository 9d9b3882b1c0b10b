#include "sim_gen1_params.h"

#include <algorithm>

namespace {

constexpr uint8_t CMD_READ = 1, CMD_WRITE = 2, CMD_ACCESS = 18, CMD_HOLD = 22, CMD_STATUS = 35, CMD_COMMIT = 99;
constexpr uint8_t CMD_DSP_READ = 16, CMD_DSP_WRITE = 17, CMD_DSP_STORE = 37;
constexpr uint8_t ACCEPTED = 1, REFUSED = 2;
// Group, item, rights, then the value bytes, then four reserved bytes.
constexpr size_t WRITE_HEAD = 3, WRITE_TAIL = 4;
// The DSP board always takes two value bytes.
constexpr size_t DSP_VALUE_BYTES = 2;
// Access level frame: nine code bytes, then the level.
constexpr size_t ACCESS_PAYLOAD = 10;
// The count of a read is one byte.
constexpr size_t MAX_READ_ITEMS = 255;
// Below this firmware number the DSP board cannot take parameters while lowering runs.
constexpr int CURRENT_VOLUME_FIRMWARE = 2;

// Whether a level may write an item: the administrator (3) always; the clerk
// (2) when the item gives clerks full access (2 or 3 in bits 2..3); the
// installer (1) when clerk and installer fields are both full, and never a
// new access nibble. No level, or level 0, writes nothing.
bool MayWrite(int level, uint8_t stored, uint8_t wanted) {
    const bool clerkFull = (stored & 0b1000) != 0;
    const bool installerFull = (stored & 0b0010) != 0;
    const bool sameRights = (wanted & 0x0F) == (stored & 0x0F);
    switch (level) {
    case 3: return true;
    case 2: return clerkFull;
    case 1: return clerkFull && installerFull && sameRights;
    default: return false;
    }
}

// Third field of a main firmware version "NN.NN.NNx".
int FirmwareNumber(const std::string& version) {
    if (version.size() < 8) return 0;
    return (version[6] - '0') * 10 + (version[7] - '0');
}

}  // namespace

bool Tparam_unit::IsControllerCommand(uint8_t cmd) {
    return cmd == CMD_READ || cmd == CMD_WRITE || cmd == CMD_ACCESS || cmd == CMD_HOLD || cmd == CMD_STATUS ||
           cmd == CMD_COMMIT;
}

bool Tparam_unit::IsDspCommand(uint8_t cmd) {
    return cmd == CMD_DSP_READ || cmd == CMD_DSP_WRITE || cmd == CMD_DSP_STORE;
}

Tanswers Tparam_unit::Controller(const Trequest& r) {
    const std::vector<uint8_t>& in = r.payload;
    switch (r.cmd) {
    case CMD_READ: return ReadAll(p.lic, "ca", CMD_READ);
    case CMD_WRITE: return WriteController(in);
    case CMD_ACCESS:
        if (in.size() != ACCESS_PAYLOAD) return {};
        p.accessLevel = in.back();
        return {Tanswer::Ascii("ca", CMD_ACCESS, {in.back()})};
    case CMD_HOLD: return {Tanswer::Ascii("ca", CMD_HOLD, {ACCEPTED})};
    case CMD_STATUS: {
        // [group, value of the item, value of the next item]: 108/4 gives the
        // lowering byte and 108/5, 108/11 the summer-time switch and 108/12.
        if (in.size() != 2) return {};
        const int g = in[0], i = in[1];
        return {Tanswer::Ascii("ca", CMD_STATUS, {in[0], ParamByte(p.lic, g, i), ParamByte(p.lic, g, i + 1)})};
    }
    case CMD_COMMIT:
        if (in.size() != p.commitGuard.size() || !std::equal(in.begin(), in.end(), p.commitGuard.begin())) return {};
        ++p.commits;
        return {Tanswer::Ascii("ca", CMD_COMMIT, {ACCEPTED})};
    default: return {};
    }
}

Tanswers Tparam_unit::Dsp(const Trequest& r) {
    switch (r.cmd) {
    case CMD_DSP_READ: return ReadAll(p.dsp, "cb", CMD_DSP_READ);
    case CMD_DSP_WRITE: return WriteDsp(r.payload);
    case CMD_DSP_STORE:
        // Takes over the parameters just written.
        ++p.dspStores;
        return {Tanswer::Ascii("cb", CMD_DSP_STORE, {})};
    default: return {};
    }
}

// [N], then N frames of their own: [group, item, rights, value bytes by type].
Tanswers Tparam_unit::ReadAll(const Tparam_store& store, const std::string& prefix, uint8_t cmd) const {
    const size_t n = std::min(store.size(), MAX_READ_ITEMS);
    Tanswers out{Tanswer::Ascii(prefix, cmd, {static_cast<uint8_t>(n)})};
    for (auto it = store.begin(); out.size() <= n; ++it) {
        std::vector<uint8_t> frame = {static_cast<uint8_t>(it->first.first), static_cast<uint8_t>(it->first.second),
                                      it->second.rights};
        frame.insert(frame.end(), it->second.value.begin(), it->second.value.end());
        out.push_back(Tanswer::Ascii(prefix, cmd, std::move(frame)));
    }
    return out;
}

Tanswers Tparam_unit::WriteController(const std::vector<uint8_t>& in) {
    if (in.size() < WRITE_HEAD) return {};
    const auto it = p.lic.find({in[0], in[1]});
    if (it == p.lic.end()) return Refuse(false, in, "unknown");
    Tparam_item& item = it->second;
    const size_t n = ParamTypeBytes(item.type);
    if (in.size() != WRITE_HEAD + n + WRITE_TAIL) return {};
    if (!MayWrite(p.accessLevel, item.rights, in[2])) return Refuse(false, in, "access");
    const uint8_t before = item.value.empty() ? 0 : item.value[0];
    item.value.assign(in.begin() + WRITE_HEAD, in.begin() + static_cast<std::ptrdiff_t>(WRITE_HEAD + n));
    item.rights = in[2] & 0x0F;
    if (it->first == std::make_pair(STATUS_GROUP, ITEM_MAINTENANCE)) {
        CountMaintenance(before, item.value[0]);
        p.maintenanceHistory.push_back({item.value[0] == 0, st.counters.received});
    }
    Record(false, in, n, true, "");
    return {Tanswer::Ascii("ca", CMD_WRITE, {ACCEPTED})};
}

Tanswers Tparam_unit::WriteDsp(const std::vector<uint8_t>& in) {
    if (in.size() != WRITE_HEAD + DSP_VALUE_BYTES + WRITE_TAIL) return {};
    if (DspLocked()) return Refuse(true, in, "lowering");
    const auto it = p.dsp.find({in[0], in[1]});
    if (it == p.dsp.end()) return Refuse(true, in, "unknown");
    Tparam_item& item = it->second;
    // Byte 1 is meaningful for 16-bit items only; the others keep one byte.
    const size_t n = std::min(item.type == 7 ? DSP_VALUE_BYTES : size_t{1}, item.value.size());
    std::copy(in.begin() + WRITE_HEAD, in.begin() + static_cast<std::ptrdiff_t>(WRITE_HEAD + n), item.value.begin());
    item.rights = in[2] & 0x0F;
    Record(true, in, DSP_VALUE_BYTES, true, "");
    return {Tanswer::Ascii("cb", CMD_DSP_WRITE, {ACCEPTED})};
}

// While lowering runs, firmware without current-volume support keeps the
// DSP board's parameters fixed.
bool Tparam_unit::DspLocked() const {
    return ParamByte(p.lic, STATUS_GROUP, ITEM_LOWERING) != 0 &&
           FirmwareNumber(st.controller.mainVersion) < CURRENT_VOLUME_FIRMWARE;
}

Tanswers Tparam_unit::Refuse(bool dsp, const std::vector<uint8_t>& in, const std::string& why) {
    // What lies between the head and the four reserved bytes is the value.
    const size_t n = in.size() >= WRITE_HEAD + WRITE_TAIL ? in.size() - WRITE_HEAD - WRITE_TAIL : in.size() - WRITE_HEAD;
    Record(dsp, in, n, false, why);
    return {Tanswer::Ascii(dsp ? "cb" : "ca", dsp ? CMD_DSP_WRITE : CMD_WRITE, {REFUSED})};
}

void Tparam_unit::Record(bool dsp, const std::vector<uint8_t>& in, size_t valueBytes, bool accepted,
                         const std::string& why) {
    Twrite_record w;
    w.dsp = dsp;
    w.group = in[0];
    w.item = in[1];
    w.rights = in[2];
    w.value.assign(in.begin() + WRITE_HEAD, in.begin() + static_cast<std::ptrdiff_t>(WRITE_HEAD + valueBytes));
    w.accepted = accepted;
    w.refusal = why;
    p.writes.push_back(std::move(w));
}

void Tparam_unit::CountMaintenance(uint8_t before, uint8_t after) {
    if (before != 0 && after == 0) ++p.maintenanceOn;
    if (before == 0 && after != 0) ++p.maintenanceOff;
}
