// DSP 1's sequence store of the PX710-PLUS. Answers that carry an ok byte
// (24, 25, 26, 28, 29) say 1 for done and 0 for refused.
#include <algorithm>

#include "sim_signals.h"

namespace {

using Tpayload = std::optional<std::vector<uint8_t>>;
const std::vector<uint8_t> EMPTY;

// Offsets in the 58-byte descriptor.
constexpr size_t D2_ID = 0, D2_TYPE = 2, D2_SAMPLES = 8;

std::vector<uint8_t> Ok(bool ok) { return {static_cast<uint8_t>(ok ? 1 : 0)}; }

uint16_t IdOf(const Tsim_desc2& d) { return Le16(d.data() + D2_ID); }

// Index of the live descriptor carrying id, or -1.
int Find(const Tseq_store_state& s, uint16_t id) {
    for (size_t i = 0; i < SIM_DESC2_COUNT; ++i)
        if (s.desc[i][D2_TYPE] != 0 && IdOf(s.desc[i]) == id) return static_cast<int>(i);
    return -1;
}

int Used(const Tseq_store_state& s, int type = -1) {
    int n = 0;
    for (const Tsim_desc2& d : s.desc) n += d[D2_TYPE] != 0 && (type < 0 || d[D2_TYPE] == type);
    return n;
}

// The samples of a deleted sequence stay until the clean-up.
void Remove(Tseq_store_state& s, size_t index) {
    const uint16_t id = IdOf(s.desc[index]);
    s.desc[index].fill(0);
    s.prepared.erase(id);
    s.fresh.erase(id);
    if (s.samples.count(id)) s.deleted.insert(id);
}

// Command 25. The store's three limits: 20 sequences, 4 of a type, and an ID
// from the type's range that no sequence carries yet (type 6 has no range).
bool Add(Tseq_store_state& s, const std::vector<uint8_t>& in) {
    const int type = in[D2_TYPE];
    const uint16_t id = Le16(in.data() + D2_ID);
    if (type < 1 || type > 6 || Used(s) >= static_cast<int>(SIM_DESC2_COUNT) || Used(s, type) >= SIM_MAX_PER_TYPE ||
        Find(s, id) >= 0)
        return false;
    uint16_t low = 0, high = 0;
    if (SimSeqIdRange(type, low, high) && (id < low || id > high)) return false;
    for (Tsim_desc2& d : s.desc) {
        if (d[D2_TYPE] != 0) continue;
        std::copy(in.begin(), in.end(), d.begin());
        s.prepared.erase(id);
        if (s.erasedAll && !s.spent.count(id)) s.fresh.insert(id);
        return true;
    }
    return false;
}

// Command 28: ID, count c, sample offset, c samples. Only into erased memory
// (erased for this ID with command 30, or the whole memory erased with 46
// before the descriptor came), once the erase work is done, and within the
// descriptor's count.
bool Write(Tseq_store_state& s, uint16_t& check, const std::vector<uint8_t>& in) {
    if (in.size() < 8) return false;
    const uint16_t id = Le16(in.data()), c = Le16(in.data() + 2);
    const uint32_t offset = Le32(in.data() + 4);
    const int at = Find(s, id);
    const bool erased = s.prepared.count(id) || s.fresh.count(id);
    if (in.size() != 8u + 2u * c || c == 0 || c > SIM_MAX_WRITE || at < 0 || !erased || s.erasePending != 0)
        return false;
    const uint32_t count = Le32(s.desc[static_cast<size_t>(at)].data() + D2_SAMPLES);
    if (offset > count || count - offset < c) return false;
    if (!s.prepared.count(id)) s.spent.insert(id);
    std::vector<int16_t>& v = s.samples[id];
    // Memory that was erased and not written reads as all ones.
    if (v.size() < offset + c) v.resize(offset + c, -1);
    for (uint16_t i = 0; i < c; ++i) v[offset + i] = static_cast<int16_t>(Le16(in.data() + 8 + 2 * i));
    ++check;
    return true;
}

// Command 29: ID, count c, sample offset; answer: ok byte, c samples.
std::vector<uint8_t> ReadSamples(const Tseq_store_state& s, const std::vector<uint8_t>& in) {
    if (in.size() != 8) return Ok(false);
    const uint16_t id = Le16(in.data()), c = Le16(in.data() + 2);
    const uint32_t offset = Le32(in.data() + 4);
    const int at = Find(s, id);
    if (at < 0 || c > SIM_MAX_READ) return Ok(false);
    const uint32_t count = Le32(s.desc[static_cast<size_t>(at)].data() + D2_SAMPLES);
    if (offset > count || count - offset < c) return Ok(false);
    std::vector<uint8_t> p = Ok(true);
    p.resize(1 + 2u * c);
    const auto it = s.samples.find(id);
    for (uint16_t i = 0; i < c; ++i) {
        const bool stored = it != s.samples.end() && offset + i < it->second.size();
        SetLe16(p.data() + 1 + 2 * i, static_cast<uint16_t>(stored ? it->second[offset + i] : -1));
    }
    return p;
}

// Command 27: byte 0 sequences in use, byte 1 the capacity, word 10 the erase
// work still pending. Each poll lets the erase advance by one unit first.
std::vector<uint8_t> Status(Tseq_store_state& s) {
    if (s.erasePending > 0) --s.erasePending;
    std::vector<uint8_t> p(12, 0);
    p[0] = static_cast<uint8_t>(Used(s));
    p[1] = static_cast<uint8_t>(SIM_DESC2_COUNT);
    SetLe16(p.data() + 10, s.erasePending);
    return p;
}

void AddWork(Tseq_store_state& s, int units) {
    s.erasePending = static_cast<uint16_t>(std::min(0xFFFF, s.erasePending + units));
}

}  // namespace

bool SimSeqIdRange(int type, uint16_t& low, uint16_t& high) {
    static const uint16_t ranges[5][2] = {{2, 9}, {10, 19}, {22, 29}, {30, 39}, {40, 49}};
    if (type < 1 || type > 5) return false;
    low = ranges[type - 1][0];
    high = ranges[type - 1][1];
    return true;
}

bool IsSeqStoreCommand(uint8_t cmd) {
    return (cmd >= 23 && cmd <= 30) || cmd == 43 || cmd == 45 || cmd == 46 || cmd == 56;
}

Tpayload SeqStoreCommand(Tseq_store_state& s, uint16_t& check, uint8_t cmd, const std::vector<uint8_t>& in) {
    switch (cmd) {
    case 23:
        if (in.size() != 1 || in[0] >= SIM_DESC2_COUNT) return std::nullopt;
        return std::vector<uint8_t>(s.desc[in[0]].begin(), s.desc[in[0]].end());
    case 24: {
        if (in.size() != 2 + SIM_DESC2_SIZE) return Ok(false);
        const int at = Find(s, Le16(in.data()));
        if (at < 0 || in[2 + D2_TYPE] == 0) return Ok(false);
        std::copy(in.begin() + 2, in.end(), s.desc[static_cast<size_t>(at)].begin());
        return Ok(true);
    }
    case 25: return Ok(in.size() == SIM_DESC2_SIZE && Add(s, in));
    case 26: {
        const int at = in.size() == 2 ? Find(s, Le16(in.data())) : -1;
        if (at >= 0) Remove(s, static_cast<size_t>(at));
        return Ok(at >= 0);
    }
    case 27: return in.empty() ? Tpayload(Status(s)) : std::nullopt;
    case 28: return Ok(Write(s, check, in));
    case 29: return ReadSamples(s, in);
    case 30: {
        // Only a sequence that exists has memory to prepare.
        if (in.size() != 2 || Find(s, Le16(in.data())) < 0) return std::nullopt;
        const uint16_t id = Le16(in.data());
        s.samples.erase(id);
        s.deleted.erase(id);
        s.prepared.insert(id);
        AddWork(s, s.erasePolls);
        ++check;
        return EMPTY;
    }
    case 43:
        if (!in.empty()) return std::nullopt;
        for (uint16_t id : s.deleted)
            if (Find(s, id) < 0) s.samples.erase(id);
        if (!s.deleted.empty()) ++check;
        s.deleted.clear();
        return EMPTY;
    case 45:
        if (!in.empty()) return std::nullopt;
        for (size_t i = 0; i < SIM_DESC2_COUNT; ++i)
            if (s.desc[i][D2_TYPE] != 0) Remove(s, i);
        return EMPTY;
    case 46:
        // The whole memory: twice the work of one sequence.
        if (!in.empty()) return std::nullopt;
        s.samples.clear();
        s.prepared.clear();
        s.deleted.clear();
        s.erasedAll = true;
        s.fresh.clear();
        s.spent.clear();
        AddWork(s, 2 * s.erasePolls);
        ++check;
        return EMPTY;
    case 56:
        if (in.size() != 6) return std::nullopt;
        std::copy(in.begin(), in.end(), s.outputLock.begin());
        ++s.lockChanges;
        return EMPTY;
    default: return std::nullopt;
    }
}
