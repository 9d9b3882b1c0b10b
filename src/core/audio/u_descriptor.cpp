/*
 * Converts signal descriptors between their raw byte images and program fields for two device
 * generations. All multi-byte numbers are little-endian, and names are Windows-1252, zero-padded.
 * The first-generation image is encoded from and decoded into a Tsequence at fixed offsets. The
 * second-generation image is decoded into Tdesc2_fields, and MapDescriptors spreads a whole table
 * of those over the audio slots, turning sample counts into milliseconds and gain in tenths into a
 * gain index.
 */
#include "audio/u_descriptor.h"

#include <algorithm>
#include <cstring>

#include "shell/u_cp1252.h"

namespace {

void Put16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

void Put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// p[1] is promoted to int before the shift, so the high byte is kept.
uint16_t Get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

uint32_t Get32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

// The first max_chars device characters of name, zero-padded to width bytes.
void PutName(uint8_t* p, size_t width, const std::string& name, size_t max_chars) {
    const std::string bytes = cp1252::FromUtf8(name);
    std::memset(p, 0, width);
    // One device character is one byte, so max_chars caps bytes; the bytes past the copy stay
    // zero.
    std::memcpy(p, bytes.data(), std::min({bytes.size(), max_chars, width}));
}

// Up to the first 0 of width bytes.
std::string GetName(const uint8_t* p, size_t width) {
    const auto* end = static_cast<const uint8_t*>(std::memchr(p, 0, width));
    // Without a zero, the full width is the name.
    const size_t n = end ? static_cast<size_t>(end - p) : width;
    return cp1252::ToUtf8(std::string(reinterpret_cast<const char*>(p), n));
}

// Offsets of the first-generation descriptor.
constexpr size_t D1_NAME = 0, D1_LENGTH = 20, D1_SAMPLES = 22, D1_ADDRESS = 26, D1_PAUSE = 30, D1_RESERVED = 32,
                 D1_GAIN = 33, D1_TYP = 34, D1_PRESENT = 35, D1_MATRIX = 36, D1_AMPLITUDE = 136, D1_FREQUENCY = 144;
constexpr size_t D1_NAME_BYTES = 20;

}  // namespace

std::string DeviceName(const std::string& name, size_t max_chars) {
    const std::string bytes = cp1252::FromUtf8(name);
    // Shows a name as the device would keep it: cut to max_chars Windows-1252 characters, then
    // turned back into UTF-8.
    return cp1252::ToUtf8(bytes.substr(0, std::min(bytes.size(), max_chars)));
}

void PutDeviceName(uint8_t* p, size_t width, const std::string& name, size_t max_chars) {
    PutName(p, width, name, max_chars);
}

Tdesc1 EncodeDesc1(const Tsequence& seq) {
    Tdesc1 raw{};
    uint8_t* p = raw.data();
    // At most 19 characters go into 20 zeroed bytes, so the stored name always ends with a zero.
    PutName(p + D1_NAME, D1_NAME_BYTES, seq.name, D1_NAME_BYTES - 1);
    Put16(p + D1_LENGTH, seq.length);
    Put32(p + D1_SAMPLES, seq.samples);
    Put32(p + D1_ADDRESS, seq.address);
    Put16(p + D1_PAUSE, seq.pause);
    p[D1_RESERVED] = seq.reserved;
    p[D1_GAIN] = seq.gain;
    p[D1_TYP] = seq.typ;
    p[D1_PRESENT] = seq.present;
    std::copy(seq.matrix.begin(), seq.matrix.end(), p + D1_MATRIX);
    std::copy(seq.amplitude.begin(), seq.amplitude.end(), p + D1_AMPLITUDE);
    for (int v = 0; v < VOICES; ++v) Put16(p + D1_FREQUENCY + 2 * v, seq.frequency[v]);
    return raw;
}

void DecodeDesc1(const Tdesc1& raw, Tsequence& seq) {
    const uint8_t* p = raw.data();
    seq.name = GetName(p + D1_NAME, D1_NAME_BYTES);
    seq.length = Get16(p + D1_LENGTH);
    // Decoded sample counts and addresses are clamped to the first generation's limits.
    seq.samples = std::min(Get32(p + D1_SAMPLES), DESC1_MAX_SAMPLES);
    seq.address = std::min(Get32(p + D1_ADDRESS), DESC1_MAX_ADDRESS);
    seq.pause = Get16(p + D1_PAUSE);
    seq.reserved = p[D1_RESERVED];
    seq.gain = p[D1_GAIN];
    seq.typ = p[D1_TYP];
    seq.present = p[D1_PRESENT];
    std::copy(p + D1_MATRIX, p + D1_MATRIX + TIME_SLOTS, seq.matrix.begin());
    std::copy(p + D1_AMPLITUDE, p + D1_AMPLITUDE + VOICES, seq.amplitude.begin());
    for (int v = 0; v < VOICES; ++v) seq.frequency[v] = Get16(p + D1_FREQUENCY + 2 * v);
}

Tdesc2_fields DecodeDesc2(const Tdesc2& raw) {
    const uint8_t* p = raw.data();
    Tdesc2_fields f;
    f.id = Get16(p + DESC2_ID);
    f.type = p[DESC2_TYPE];
    f.active = p[DESC2_ACTIVE];
    // The gain is stored as a 16-bit two's-complement value in tenths.
    f.gain = static_cast<int16_t>(Get16(p + DESC2_GAIN));
    f.samples = Get32(p + DESC2_SAMPLES);
    f.pause = Get32(p + DESC2_PAUSE);
    f.name = GetName(p + DESC2_NAME, DESC2_NAME_BYTES);
    return f;
}

// Bytes that the fields do not cover keep what raw already held; EncodeDesc2 starts from zeros.
void WriteDesc2Fields(Tdesc2& raw, const Tdesc2_fields& f, size_t name_max) {
    uint8_t* p = raw.data();
    Put16(p + DESC2_ID, f.id);
    p[DESC2_TYPE] = f.type;
    p[DESC2_ACTIVE] = f.active;
    Put16(p + DESC2_GAIN, static_cast<uint16_t>(f.gain));
    Put32(p + DESC2_SAMPLES, f.samples);
    Put32(p + DESC2_PAUSE, f.pause);
    PutName(p + DESC2_NAME, DESC2_NAME_BYTES, f.name, name_max);
}

Tdesc2 EncodeDesc2(const Tdesc2_fields& fields, size_t name_max) {
    Tdesc2 raw{};
    WriteDesc2Fields(raw, fields, name_max);
    return raw;
}

// Index 0 gives -200 tenths and index 25 gives 50.
int16_t GainIndexToTenths(int gain_index) { return static_cast<int16_t>(gain_index * 10 - 200); }

uint8_t GainTenthsToIndex(int16_t tenths) {
    // C++ division truncates toward zero: -15 / 10 == -1.
    const int index = tenths / 10 + GAIN_ZERO;
    return static_cast<uint8_t>(std::clamp(index, 0, GAIN_MAX));
}

uint32_t PauseMsToSamples2(uint16_t pause_ms) { return static_cast<uint32_t>(MsToSamples(pause_ms, RATE_GEN2)); }

namespace {
uint16_t Ms16(uint64_t samples) {
    // Saturates at 65535 ms, so a long sample count cannot wrap in the 16-bit field.
    return static_cast<uint16_t>(std::min<uint64_t>(SamplesToMs(samples, RATE_GEN2), UINT16_MAX));
}
}  // namespace

void MapDescriptor(const Tdesc2_fields& f, size_t index, Tsignal& s) {
    s.seq.name = f.name;
    s.seq.present = 1;
    // The device keeps sample data only; a tone drawn here was synthesized before upload.
    s.seq.typ = TYP_WAVE;
    s.seq.samples = f.samples;
    s.seq.length = Ms16(f.samples);
    s.seq.pause = Ms16(f.pause);
    s.seq.gain = GainTenthsToIndex(f.gain);
    s.seq_id = f.id;
    // The position in the table is kept, narrowed to 16 bits.
    s.desc_index = static_cast<uint16_t>(index);
}

void MapDescriptors(const Tdesc2_table& table, Taudio_data& audio) {
    // Every slot is first marked absent, so a slot that no descriptor matches ends up empty.
    for (auto& s : audio.slot) s.seq.present = 0;
    for (size_t i = 0; i < table.size(); ++i) {
        const Tdesc2_fields f = DecodeDesc2(table[i]);
        // Type 1 fills slot 0. Entries of any other type, or not active, are skipped, and a later
        // entry of the same type overwrites an earlier one.
        if (f.type < 1 || f.type > SIGNAL_SLOTS || f.active != 1) continue;
        Tsignal& s = audio.slot[f.type - 1];
        MapDescriptor(f, i, s);
        s.from_device = true;
    }
}
