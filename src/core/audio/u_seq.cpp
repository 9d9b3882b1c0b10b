// Commands and table of the second-generation sequence store. Sample
// transfers: u_seq_samples.cpp.
#include "audio/u_seq.h"

#include "audio/u_proto_dsp.h"
#include "link/u_proto.h"

namespace {
constexpr int T_COMMAND = 300;   // ms
constexpr int T_WRITE = 2000;    // ms: a block of samples goes into flash
}  // namespace

bool SeqIdRange(int type, uint16_t& low, uint16_t& high) {
    // Row type - 1 holds the lowest and highest ID, so type 3 gives 22..29. IDs 0, 1, 20 and 21
    // belong to no type.
    static const uint16_t ranges[5][2] = {{2, 9}, {10, 19}, {22, 29}, {30, 39}, {40, 49}};
    if (type < 1 || type > 5) return false;
    low = ranges[type - 1][0];
    high = ranges[type - 1][1];
    return true;
}

Tseq::Tseq(Tproto_dsp& d) : dsp(d) {}

// Answer byte 0 must be 1 for the operation to count as done.
Tseq_answer Tseq::SendOk(int timeoutMs) {
    int len = 0;
    // A failed transfer or an empty answer counts as failed, and any first byte other than 1
    // counts as refused. Callers can thus tell a line fault from a store that said no.
    if (!dsp.SendCommand(timeoutMs, len) || len < 1) return Tseq_answer::failed;
    return dsp.GetByte(0) == 1 ? Tseq_answer::done : Tseq_answer::refused;
}

bool Tseq::ReadDescriptor(int index, Tdesc2& out) {
    // Only places 0..DESC2_COUNT-1 are asked for; any other index fails without a command.
    if (index < 0 || index >= static_cast<int>(DESC2_COUNT)) return false;
    dsp.BeginCommand(23);
    dsp.AddByte(static_cast<uint8_t>(index));
    int len = 0;
    // A short answer is rejected before copying, so out keeps its old bytes.
    if (!dsp.SendCommand(T_COMMAND, len) || len < static_cast<int>(DESC2_SIZE)) return false;
    dsp.GetBytes(0, out.data(), static_cast<int>(DESC2_SIZE));
    return true;
}

Tseq_answer Tseq::Rewrite(uint16_t id, const Tdesc2& desc) {
    dsp.BeginCommand(24);
    dsp.AddWord(id);
    dsp.AddBytes(desc.data(), static_cast<int>(desc.size()));
    // table_changed is set whatever the answer turns out to be; only a complete ReadTable clears
    // it again.
    table_changed = true;
    return SendOk(T_COMMAND);
}

Tseq_answer Tseq::Add(const Tdesc2& desc) {
    dsp.BeginCommand(25);
    dsp.AddBytes(desc.data(), static_cast<int>(desc.size()));
    table_changed = true;
    return SendOk(T_COMMAND);
}

Tseq_answer Tseq::Remove(uint16_t id) {
    dsp.BeginCommand(26);
    dsp.AddWord(id);
    table_changed = true;
    return SendOk(T_COMMAND);
}

bool Tseq::ReadStatus() {
    // The protocol does not repeat this command by itself (it also polls a
    // running erase), but asking for the status changes nothing: a lost or
    // spoilt answer is asked for again, as often as the protocol repeats others.
    for (int attempt = 0; attempt <= PROTO_RETRIES && !(attempt > 0 && dsp.LinkGone()); ++attempt) {
        dsp.BeginCommand(27);
        int len = 0;
        if (!dsp.SendCommand(T_COMMAND, len) || len < static_cast<int>(status.size())) continue;
        dsp.GetBytes(0, status.data(), static_cast<int>(status.size()));
        return true;
    }
    return false;
}

Tseq_answer Tseq::WriteBlock(uint16_t id, uint32_t offset, const int16_t* p, uint16_t n) {
    dsp.BeginCommand(28);
    dsp.AddWord(id);
    // Payload: ID, sample count, 32-bit sample offset, then each sample as a 16-bit word.
    dsp.AddWord(n);
    dsp.AddLong(offset);
    for (uint16_t i = 0; i < n; ++i) dsp.AddWord(static_cast<uint16_t>(p[i]));
    return SendOk(T_WRITE);
}

Tseq_answer Tseq::ReadBlock(uint16_t id, uint32_t offset, uint16_t n, int16_t* out) {
    dsp.BeginCommand(29);
    dsp.AddWord(id);
    dsp.AddWord(n);
    dsp.AddLong(offset);
    int len = 0;
    if (!dsp.SendCommand(T_COMMAND, len) || len < 1) return Tseq_answer::failed;
    if (dsp.GetByte(0) != 1) return Tseq_answer::refused;
    // An answer without all the samples asked for is no answer.
    if (len < 1 + 2 * n) return Tseq_answer::failed;
    // The samples start right after the ok byte, so sample i is the word at 1 + 2i.
    for (uint16_t i = 0; i < n; ++i) out[i] = static_cast<int16_t>(dsp.GetWord(1 + 2 * i));
    return Tseq_answer::done;
}

namespace {
// For these commands the answer carries nothing that is used: success only means that an answer
// came. A payloadWord below 0 sends an empty payload.
bool Plain(Tproto_dsp& dsp, uint8_t command, int payloadWord = -1) {
    dsp.BeginCommand(command);
    if (payloadWord >= 0) dsp.AddWord(static_cast<uint16_t>(payloadWord));
    int len = 0;
    return dsp.SendCommand(T_COMMAND, len);
}
}  // namespace

bool Tseq::PrepareSamples(uint16_t id) { return Plain(dsp, 30, id); }
bool Tseq::CleanUp() { return Plain(dsp, 43); }
bool Tseq::ClearTable() {
    table_changed = true;
    return Plain(dsp, 45);
}
bool Tseq::EraseAllSamples() { return Plain(dsp, 46); }

bool Tseq::SetOutputLock(bool on) {
    dsp.BeginCommand(56);
    for (int i = 0; i < 6; ++i) dsp.AddByte(on ? 1 : 0);
    int len = 0;
    return dsp.SendCommand(T_COMMAND, len);
}

bool Tseq::ReadTable() {
    // The table is read into a local copy first, so a failure part-way leaves table, table_valid
    // and table_changed as they were.
    Tdesc2_table read{};
    for (size_t i = 0; i < DESC2_COUNT; ++i)
        if (!ReadDescriptor(static_cast<int>(i), read[i])) return false;
    // A table read without its status counts as failed too, so Pending always matches a table that
    // was accepted.
    if (!ReadStatus()) return false;
    table = read;
    table_valid = true;
    table_changed = false;
    return true;
}

int Tseq::UsedCount() const {
    int n = 0;
    for (const Tdesc2& d : table) n += d[DESC2_TYPE] != 0;
    return n;
}

int Tseq::TypeCount(int type) const {
    // Type 0 marks an empty place, so it is never counted.
    if (type == 0) return 0;
    int n = 0;
    for (const Tdesc2& d : table) n += d[DESC2_TYPE] == type;
    return n;
}

uint16_t Tseq::FreeId(int type) const {
    uint16_t low = 0, high = 0;
    if (!SeqIdRange(type, low, high)) return 0;
    // The loop counts down, so the highest free ID wins: for type 1 with 9 and 8 taken, it returns
    // 7. The lowest low is 2, so the unsigned id never wraps below 0.
    for (uint16_t id = high; id >= low; --id) {
        bool carried = false;
        // Empty places (type 0) are passed over even if their bytes decode to this ID.
        for (const Tdesc2& d : table) carried = carried || (d[DESC2_TYPE] != 0 && DecodeDesc2(d).id == id);
        if (!carried) return id;
    }
    return 0;
}

int Tseq::FindId(uint16_t id) const {
    int found = -1;
    for (size_t i = 0; i < DESC2_COUNT; ++i)
        if (table[i][DESC2_TYPE] != 0 && DecodeDesc2(table[i]).id == id) found = static_cast<int>(i);
    return found;
}
