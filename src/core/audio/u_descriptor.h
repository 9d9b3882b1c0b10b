#pragma once
// The sequence descriptors the devices keep for their signals: the 160-byte
// record of the first generation (one per signal type) and the 58-byte record
// of the second generation (a table of 20), and how that table fills the
// signal slots. Multi-byte values are little-endian; names are Windows-1252
// bytes on the device and UTF-8 here.
#include <array>
#include <cstdint>
#include <string>

#include "audio/u_audio_data.h"

// A name as a device keeps it: at most max_chars Windows-1252 characters
// (UTF-8 again here).
std::string DeviceName(const std::string& name, size_t max_chars);
// At most max_chars device characters of name, zero-padded to width bytes.
void PutDeviceName(uint8_t* p, size_t width, const std::string& name, size_t max_chars);

// ---- First generation ------------------------------------------------------

constexpr size_t DESC1_SIZE = 160;
// Limits applied when reading: erased flash (all 0xFF) must not point past the
// 2 MB sample flash.
constexpr uint32_t DESC1_MAX_SAMPLES = 0xFFF00;
constexpr uint32_t DESC1_MAX_ADDRESS = 0x1FFE00;

using Tdesc1 = std::array<uint8_t, DESC1_SIZE>;

// The name goes out with at most 19 characters and a 0 in byte 19.
Tdesc1 EncodeDesc1(const Tsequence& seq);
// Fills every descriptor field of seq; the version text is not part of the
// descriptor and stays as it is. Sample count and address are clamped.
void DecodeDesc1(const Tdesc1& raw, Tsequence& seq);

// ---- Second generation -----------------------------------------------------

constexpr size_t DESC2_SIZE = 58;
constexpr size_t DESC2_COUNT = 20;
constexpr size_t DESC2_NAME_BYTES = 20;

// Byte offsets in a second-generation descriptor.
constexpr size_t DESC2_ID = 0;       // 16 bits, unsigned
constexpr size_t DESC2_TYPE = 2;     // 0 = empty, 1..5 = slot + 1, 6 = USER
constexpr size_t DESC2_ACTIVE = 4;   // 1 for the descriptors that map to slots
constexpr size_t DESC2_GAIN = 6;     // 16 bits, signed, tenths of a dB
constexpr size_t DESC2_SAMPLES = 8;  // 32 bits
constexpr size_t DESC2_PAUSE = 12;   // 32 bits, samples at 23438 per second
constexpr size_t DESC2_NAME = 18;    // 20 bytes, zero-padded

using Tdesc2 = std::array<uint8_t, DESC2_SIZE>;
using Tdesc2_table = std::array<Tdesc2, DESC2_COUNT>;

// The fields of a second-generation descriptor that the program uses.
struct Tdesc2_fields {
    uint16_t id = 0;
    uint8_t type = 0;
    uint8_t active = 0;
    int16_t gain = 0;       // tenths of a dB
    uint32_t samples = 0;
    uint32_t pause = 0;     // samples at 23438 per second
    std::string name;       // UTF-8
};

Tdesc2_fields DecodeDesc2(const Tdesc2& raw);
// Writes the fields into raw and leaves the bytes the program does not use
// (3, 5, 16..17, 38..57) as they are. The name takes at most name_max
// characters (20 for a new descriptor, 19 when the program renames one, so
// that a terminating 0 follows) and the rest of the 20 name bytes become 0.
void WriteDesc2Fields(Tdesc2& raw, const Tdesc2_fields& fields, size_t name_max);
// A new descriptor: the fields above and 0 in every other byte.
Tdesc2 EncodeDesc2(const Tdesc2_fields& fields, size_t name_max = DESC2_NAME_BYTES);

// gain index * 10 - 200.
int16_t GainIndexToTenths(int gain_index);
// tenths / 10 truncated toward zero, + 20, limited to 0..40.
uint8_t GainTenthsToIndex(int16_t tenths);
// round(pause ms * 23438 / 1000), ties to even.
uint32_t PauseMsToSamples2(uint16_t pause_ms);

// The slot's properties from descriptor index of a table: name, present, wave
// type, sample count, length and pause in ms, gain index, ID and index.
// from_device and the samples stay as they are.
void MapDescriptor(const Tdesc2_fields& f, size_t index, Tsignal& s);
// After the table was read: clears the present flag of all five slots, then
// fills slot type-1 from every descriptor of type 1..5 whose active flag is 1
// (a later descriptor of the same type wins). The samples-loaded flags stay.
void MapDescriptors(const Tdesc2_table& table, Taudio_data& audio);
