// The commands of the first-generation sample flash and the small operations
// on its descriptor table. Storing and reading samples: u_sample_flash_io.cpp.
#include "audio/u_sample_flash.h"

#include <exception>

#include "link/u_job.h"
#include "audio/u_descriptor.h"
#include "shell/u_misc.h"
#include "link/u_proto.h"

namespace {
// Reply timeouts. Sample reads and the stop command use the short one. Descriptor read, write,
// delete and change use the table one. Erase, programming and commit use the longest.
constexpr auto T_SHORT = std::chrono::milliseconds(300);
constexpr auto T_TABLE = std::chrono::milliseconds(500);
constexpr auto T_FLASH = std::chrono::milliseconds(1000);
}  // namespace

Tsample_flash::Tsample_flash(Tproto& p, std::function<Tjob*()> j) : proto(p), job(std::move(j)) {}

// Every command starts here. The payload is emptied so nothing of the previous command goes out
// again; the Add calls then fill it after the timeout and command byte are set.
void Tsample_flash::Begin(uint8_t command, std::chrono::milliseconds timeout) {
    proto.ClearPayload();
    proto.RxTimeout = timeout;
    proto.cmd = command;
}

// An exception from the transfer becomes a report naming where it happened and a false result, so
// callers only ever see true or false.
bool Tsample_flash::Send(const char* where) {
    try {
        return proto.Transceive(MODE_BINARY, HEADER_PC_DSP);
    } catch (const std::exception& e) {
        ReportException(where, e.what());
        return false;
    }
}

bool Tsample_flash::EraseSector(uint32_t address) {
    // Payload: the 32-bit sector address, then one 0 byte.
    Begin(12, T_FLASH);
    proto.AddLong(address);
    proto.AddByte(0);
    return Send("Tdsp.EraseFlashSector");
}

bool Tsample_flash::WriteBytes(uint32_t address, const uint8_t* p, uint8_t n) {
    Begin(13, T_FLASH);
    // Payload order differs from erase: the byte count first, then the address, then the n data
    // bytes.
    proto.AddByte(n);
    proto.AddLong(address);
    for (uint8_t i = 0; i < n; ++i) proto.AddByte(p[i]);
    return Send("Tdsp.WriteFlash");
}

bool Tsample_flash::ReadBytes(uint32_t address, uint8_t n, uint8_t* out) {
    Begin(14, T_SHORT);
    proto.AddByte(n);
    proto.AddLong(address);
    // An answer with fewer than n bytes fails before any byte is copied, so out is left untouched.
    if (!Send("Tdsp.ReadFlash") || proto.rec_count < n) return false;
    for (uint8_t i = 0; i < n; ++i) out[i] = proto.GetByte(i);
    return true;
}

bool Tsample_flash::ReadDescriptor(int index, Tsequence& seq) {
    // Indexes outside 0..SIGNAL_SLOTS-1 fail without sending anything.
    if (index < 0 || index >= SIGNAL_SLOTS) return false;
    Begin(21, T_TABLE);
    proto.AddByte(static_cast<uint8_t>(index));
    // A short answer would leave half of an older descriptor.
    if (!Send("Tdsp.ReadSequence") || proto.rec_count < static_cast<int>(DESC1_SIZE)) return false;
    Tdesc1 raw{};
    for (size_t i = 0; i < DESC1_SIZE; ++i) raw[i] = proto.GetByte(static_cast<int>(i));
    DecodeDesc1(raw, seq);
    return true;
}

bool Tsample_flash::WriteDescriptor(int index, const Tsequence& seq) {
    if (index < 0 || index >= SIGNAL_SLOTS) return false;
    Begin(22, T_TABLE);
    proto.AddByte(static_cast<uint8_t>(index));
    for (uint8_t b : EncodeDesc1(seq)) proto.AddByte(b);
    return Send("Tdsp.WriteSequence");
}

bool Tsample_flash::DeleteSequence(int index) {
    if (index < 0 || index >= SIGNAL_SLOTS) return false;
    Begin(23, T_TABLE);
    proto.AddByte(static_cast<uint8_t>(index));
    return Send("Tdsp.DeleteSequence");
}

bool Tsample_flash::CommitTable() {
    Begin(24, T_FLASH);
    return Send("Tdsp.CommitSequences");
}

bool Tsample_flash::ChangeSequence(int index, const std::string& name, uint8_t gain, uint16_t pause) {
    if (index < 0 || index >= SIGNAL_SLOTS) return false;
    constexpr size_t NAME_BYTES = 20;
    uint8_t field[NAME_BYTES];
    // The name goes into a fixed 20-byte field with at most 19 characters, and every one of the 20
    // bytes is sent.
    PutDeviceName(field, NAME_BYTES, name, NAME_BYTES - 1);
    Begin(27, T_TABLE);
    proto.AddByte(static_cast<uint8_t>(index));
    for (uint8_t b : field) proto.AddByte(b);
    proto.AddByte(gain);
    // The pause goes as a 16-bit word after the gain byte.
    proto.AddWord(pause);
    return Send("Tdsp.ChangeSequence");
}

bool Tsample_flash::StopSimulation() {
    Begin(34, T_SHORT);
    for (int i = 0; i < 3; ++i) proto.AddByte(0);
    return Send("Tdsp.StopSimulation");
}

bool Tsample_flash::ReadTable() {
    // The polling job is held paused while the five descriptors are read, so its traffic is not
    // mixed into these commands.
    TjobPause pause(job ? job() : nullptr);
    for (int i = 0; i < SIGNAL_SLOTS; ++i)
        if (!ReadDescriptor(i, table[static_cast<size_t>(i)])) return false;
    return true;
}

bool Tsample_flash::Delete(int index) {
    TjobPause pause(job ? job() : nullptr);
    // The result of stopping is ignored: the deletion is sent whether or not the stop was
    // answered.
    StopSimulation();
    return DeleteSequence(index);
}

bool Tsample_flash::Change(int index, const std::string& name, uint16_t pause_ms, uint8_t gain, Tsequence& rec) {
    TjobPause pause(job ? job() : nullptr);
    if (!ChangeSequence(index, name, gain, pause_ms)) return false;
    // The cached record is touched only after the DSP answered, and it takes the name cut to 19
    // characters, as the DSP received it.
    rec.name = DeviceName(name, 19);
    rec.pause = pause_ms;
    rec.gain = gain;
    return true;
}
