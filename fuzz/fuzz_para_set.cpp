// Parameter-set and firmware files (".px710p") go through this reader: a
// refused input leaves the container as it was, a taken one holds whole
// records that can be found, read and written back.
#include <string>

#include "fuzz_scratch.h"
#include "plus/u_para_set.h"

namespace {

// Reads every record the walk finds, the way the device object does.
void ReadAll(Tpara_set& s) {
    const auto& bytes = s.Stream();
    uint64_t at = 0;
    while (bytes.size() - at >= PARA_RECORD_HEADER) {
        const uint8_t type = bytes[at];
        const auto id = static_cast<uint16_t>(bytes[at + 1] | (bytes[at + 2] << 8));
        uint64_t data = 0;
        uint32_t length = 0;
        if (!Tpara_set::FindIn(bytes, type, id, data, length)) __builtin_trap();
        uint32_t found = 0;
        if (!s.FindRecord(type, id, &found) || found != length) __builtin_trap();
        std::vector<uint8_t> got;
        if (!s.ReadRecord(type, id, length, got) || got.size() != length) __builtin_trap();
        std::vector<int16_t> samples;
        // A small slot: the cap, not the record, bounds what is read.
        if (s.ReadSamples(id, samples, 64) && samples.size() > 64) __builtin_trap();
        const uint32_t own = static_cast<uint32_t>(bytes[at + 3]) | (static_cast<uint32_t>(bytes[at + 4]) << 8) |
                             (static_cast<uint32_t>(bytes[at + 5]) << 16) |
                             (static_cast<uint32_t>(bytes[at + 6]) << 24);
        at += PARA_RECORD_HEADER + uint64_t{own};
    }
    if (at != bytes.size()) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> input(data, size);
    Tpara_set s;
    if (!s.BeginRecord(PARA_REC_BLOCKS, 0) || !s.WriteData(std::vector<uint8_t>{1, 2, 3})) __builtin_trap();
    const auto before = s.Stream();

    std::string error;
    const bool ok = s.LoadFromBytes(input, &error);
    if (ok && !Tpara_set::ValidateBytes(input)) __builtin_trap();
    if (!ok) {
        if (error.empty() || s.Stream() != before) __builtin_trap();
        return 0;
    }
    if (s.Stream().size() != size || !s.Validate()) __builtin_trap();
    ReadAll(s);

    // The file path reads the same content the same way.
    Tpara_set fromFile;
    if (!fromFile.LoadFromFile(FuzzFile("set.px710p", data, size), &error)) __builtin_trap();
    if (fromFile.Stream() != s.Stream() || !(fromFile.Trailer() == s.Trailer())) __builtin_trap();

    // What is written is read back: the stream and a new trailer after it.
    const auto out = s.ToBytes(true, {4, 21, 54});
    Tpara_set again;
    if (!again.LoadFromBytes(out, &error) || out.size() != size + PARA_RECORD_HEADER + PARA_TRAILER_BYTES)
        __builtin_trap();
    return 0;
}
