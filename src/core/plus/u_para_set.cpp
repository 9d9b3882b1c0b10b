// The record container of the ".px710p" files: building, searching and
// checking the stream. Reading and writing files: u_para_set_io.cpp.
#include "plus/u_para_set.h"

#include <algorithm>
#include <cstring>

#include "pt_version.h"

namespace {

// Little-endian: the bytes 0x02, 0x01 read as 0x0102.
uint16_t Word(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

uint32_t Long(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

void PutWord(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

void PutLong(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// One step of the walk: the record at pos, when its header and data lie
// inside bytes. All arithmetic in 64 bits against what is left, so a length
// near 2^32 cannot wrap past the end.
struct Tstep {
    uint8_t type = 0;
    uint16_t id = 0;
    uint32_t length = 0;
    uint64_t data = 0;  // offset of the data
};

// The header is the type byte, the LE16 id and the LE32 length that WriteData writes. A length of
// 0xFFFFFFFF with 50 bytes left fails here instead of wrapping the next offset.
bool RecordAt(std::span<const uint8_t> bytes, uint64_t pos, Tstep& r) {
    const uint64_t size = bytes.size();
    // pos past the end is rejected first, so size - pos cannot underflow.
    if (pos > size || size - pos < PARA_RECORD_HEADER) return false;
    const uint8_t* p = bytes.data() + pos;
    r.type = p[0];
    r.id = Word(p + 1);
    r.length = Long(p + 3);
    r.data = pos + PARA_RECORD_HEADER;
    // A record of length 0 is allowed, even when it ends exactly at the last byte.
    return r.length <= size - r.data;
}

}  // namespace

// Takes three dot-separated decimal numbers, each at most 65535: "2.10.4" gives {2, 10, 4}, while
// "2.10", "2..4" and "70000.0.0" fail. Characters after the third number are not examined.
bool ParseProgramVersion(const std::string& text, Tprogram_version& version) {
    uint16_t parts[3] = {};
    size_t i = 0;
    for (int k = 0; k < 3; ++k) {
        if (k > 0) {
            if (i >= text.size() || text[i] != '.') return false;
            ++i;
        }
        uint32_t v = 0;
        const size_t start = i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
            v = v * 10 + static_cast<uint32_t>(text[i] - '0');
            if (v > UINT16_MAX) return false;
            ++i;
        }
        if (i == start) return false;
        parts[k] = static_cast<uint16_t>(v);
    }
    // version changes only on success.
    version = {parts[0], parts[1], parts[2]};
    return true;
}

Tprogram_version ProgramVersion() {
    // The string is parsed once, on the first call. Its result is not checked, so a string that
    // does not parse leaves the default-constructed value.
    static const Tprogram_version v = [] {
        Tprogram_version parsed;
        ParseProgramVersion(PT_VERSION_STRING, parsed);
        return parsed;
    }();
    return v;
}

// Nine bytes: a 1, the three version parts as LE16 each, a 0, then the voltage-editing flag, which
// LoadFromBytes reads back from byte 8.
std::vector<uint8_t> EncodeParaTrailer(const Tprogram_version& version, bool voltage_editing) {
    std::vector<uint8_t> t;
    t.reserve(PARA_TRAILER_BYTES);
    t.push_back(1);
    PutWord(t, version.major);
    PutWord(t, version.minor);
    PutWord(t, version.release);
    t.push_back(0);
    t.push_back(voltage_editing ? 1 : 0);
    return t;
}

void Tpara_set::Clear() {
    stream.clear();
    // shrink_to_fit also asks to release the buffer, not only to empty it.
    stream.shrink_to_fit();
    pos = 0;
    trailer = Tpara_trailer{};
    begun = false;
}

bool Tpara_set::BeginRecord(uint8_t type, uint16_t id) {
    // A type outside FIRMWARE..SAMPLES leaves nothing begun, so the following WriteData fails.
    begun = type >= PARA_REC_FIRMWARE && type <= PARA_REC_SAMPLES;
    begunType = type;
    begunId = id;
    return begun;
}

bool Tpara_set::WriteData(const uint8_t* data, size_t n) {
    if (!begun) return false;
    const uint64_t size = stream.size();
    // min keeps the subtraction from wrapping even when the stream is already past
    // PARA_SET_MAX_BYTES. An n above UINT32_MAX could not fit the LE32 length.
    if (n > UINT32_MAX || PARA_RECORD_HEADER + uint64_t{n} > PARA_SET_MAX_BYTES - std::min(size, PARA_SET_MAX_BYTES)) {
        begun = false;  // the record is dropped whole, never written later by another WriteData
        return false;
    }
    stream.reserve(stream.size() + PARA_RECORD_HEADER + n);
    stream.push_back(begunType);
    PutWord(stream, begunId);
    PutLong(stream, static_cast<uint32_t>(n));
    // n may be 0; the record is then only its header.
    if (n) stream.insert(stream.end(), data, data + n);
    // Each BeginRecord allows one WriteData; a second call fails.
    begun = false;
    return true;
}

bool Tpara_set::WriteSamples(uint16_t id, std::span<const int16_t> samples) {
    std::vector<uint8_t> bytes;
    bytes.reserve(samples.size() * 2);
    // Each sample is stored as its two's-complement bit pattern, low byte first.
    for (const int16_t s : samples) PutWord(bytes, static_cast<uint16_t>(s));
    return BeginRecord(PARA_REC_SAMPLES, id) && WriteData(bytes);
}

bool Tpara_set::FindIn(std::span<const uint8_t> bytes, uint8_t type, uint16_t id, uint64_t& data_offset,
                       uint32_t& length) {
    Tstep r;
    // The walk stops at the first record that does not fit, so records after it are never found.
    // Among duplicates, the first match wins.
    for (uint64_t at = 0; RecordAt(bytes, at, r); at = r.data + r.length) {
        if (r.type == type && r.id == id) {
            data_offset = r.data;
            length = r.length;
            return true;
        }
    }
    return false;
}

bool Tpara_set::ValidateBytes(std::span<const uint8_t> bytes) {
    if (bytes.empty()) return false;
    Tstep r;
    uint64_t at = 0;
    while (RecordAt(bytes, at, r)) at = r.data + r.length;
    // Valid only when the records end exactly at the last byte; trailing bytes too short for a
    // header fail.
    return at == bytes.size();
}

bool Tpara_set::FindRecord(uint8_t type, uint16_t id, uint32_t* length) {
    uint64_t data = 0;
    uint32_t n = 0;
    if (!FindIn(stream, type, id, data, n)) return false;
    // pos is left at the record's data for the following ReadData.
    pos = data;
    if (length) *length = n;
    return true;
}

bool Tpara_set::ReadData(uint8_t* dest, size_t n) {
    const uint64_t size = stream.size();
    // pos is checked first, so size - pos cannot underflow.
    if (pos > size || n > size - pos) return false;
    if (n) std::memcpy(dest, stream.data() + pos, n);
    pos += n;
    return true;
}

bool Tpara_set::ReadRecord(uint8_t type, uint16_t id, size_t expected, std::vector<uint8_t>& out) {
    uint32_t n = 0;
    // The length must equal expected exactly; out stays untouched on any failure.
    if (!FindRecord(type, id, &n) || n != expected) return false;
    std::vector<uint8_t> data(n);
    if (!ReadData(data.data(), n)) return false;
    out.swap(data);
    return true;
}

bool Tpara_set::ReadSamples(uint16_t id, std::vector<int16_t>& out, uint32_t capacity) {
    uint32_t n = 0;
    if (!FindSamples(id, &n)) return false;
    // An odd byte is dropped and at most capacity samples are kept. For example, 9 bytes with
    // capacity 3 give 3 samples, yet pos still moves past all 9 bytes.
    const uint32_t count = std::min(n / 2, capacity);
    std::vector<int16_t> samples(count);
    // This relies on pos pointing at the record's data after FindSamples.
    const uint8_t* p = stream.data() + pos;
    for (uint32_t i = 0; i < count; ++i) samples[i] = static_cast<int16_t>(Word(p + 2 * i));
    pos += n;
    out.swap(samples);
    return true;
}

std::vector<uint8_t> Tpara_set::ToBytes(bool voltage_editing, const Tprogram_version& version) const {
    std::vector<uint8_t> out;
    out.reserve(stream.size() + PARA_RECORD_HEADER + PARA_TRAILER_BYTES);
    out = stream;
    // The trailer record, with id 0, goes only into the returned copy; stream stays without it.
    out.push_back(PARA_REC_TRAILER);
    PutWord(out, 0);
    PutLong(out, PARA_TRAILER_BYTES);
    const auto t = EncodeParaTrailer(version, voltage_editing);
    out.insert(out.end(), t.begin(), t.end());
    return out;
}

bool Tpara_set::LoadFromBytes(std::span<const uint8_t> bytes, std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    if (bytes.empty()) return fail("the file is empty");
    if (bytes.size() > PARA_SET_MAX_BYTES) return fail("the file is larger than any parameter set");
    Tstep r;
    uint64_t at = 0;
    // This first pass checks the whole input before anything changes, so a failed load leaves the
    // set as it was.
    while (at < bytes.size()) {
        if (bytes.size() - at < PARA_RECORD_HEADER)
            return fail("the file ends inside a record header at byte " + std::to_string(at));
        // The type first: a file of another kind is named as such, not as a cut one.
        const uint8_t type = bytes[at];
        if (type < PARA_REC_FIRMWARE || type > PARA_REC_TRAILER)
            return fail("not a parameter-set file: record type " + std::to_string(type) + " at byte " +
                        std::to_string(at));
        if (!RecordAt(bytes, at, r))
            return fail("the record at byte " + std::to_string(at) + " runs past the end of the file");
        at = r.data + r.length;
    }

    Tpara_trailer t;
    uint64_t data = 0;
    uint32_t n = 0;
    // A trailer counts only with id 0 and the exact trailer length, and it is marked valid only
    // when its first byte is 1. Otherwise t keeps its default values.
    if (FindIn(bytes, PARA_REC_TRAILER, 0, data, n) && n == PARA_TRAILER_BYTES) {
        const uint8_t* p = bytes.data() + data;
        t.valid = p[0] == 1;
        t.major = Word(p + 1);
        t.minor = Word(p + 3);
        t.release = Word(p + 5);
        t.extended = p[8];
    }
    // The stream keeps every record, the trailer record included.
    stream.assign(bytes.begin(), bytes.end());
    pos = 0;
    trailer = t;
    begun = false;
    if (error) error->clear();
    return true;
}
