#pragma once
// The record container of the second-generation parameter-set and firmware
// files (".px710p"): a plain sequence of records, nothing before the first
// and nothing after the last, all numbers little-endian.
//
//   offset 0  1 byte   record type (1..5, see Tpara_record)
//          1  2 bytes  record id, unsigned
//          3  4 bytes  data length n, unsigned
//          7  n bytes  data
//
// A parameter set holds type 3 (when parameters are saved), type 2 and one
// type 4 per used sequence (when signals are saved) and the trailer (type 5)
// last. A firmware file holds two type-1 records.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "audio/u_audio_data.h"

enum Tpara_record : uint8_t {
    PARA_REC_FIRMWARE = 1,  // id 0: DSP 1 flash image, id 1: DSP 2
    PARA_REC_SEQ_TABLE = 2,  // id 0: the 20 sequence descriptors of 58 bytes
    PARA_REC_BLOCKS = 3,     // id 0: the 50 parameter blocks of 102 bytes, block 1 first
    PARA_REC_SAMPLES = 4,    // id = sequence id: 16-bit samples at 23438 per second
    PARA_REC_TRAILER = 5,    // id 0: program version and voltage-editing flag
};

constexpr size_t PARA_RECORD_HEADER = 7;
constexpr size_t PARA_BLOCK_BYTES = 102;
constexpr size_t PARA_BLOCK_COUNT = 50;
constexpr size_t PARA_IMAGE_BYTES = PARA_BLOCK_BYTES * PARA_BLOCK_COUNT;  // 5100
constexpr size_t PARA_SEQ_TABLE_BYTES = 20 * 58;                         // 1160
constexpr size_t PARA_FIRMWARE_BYTES = 1403928;
constexpr size_t PARA_TRAILER_BYTES = 9;
// Release assumed for a file without trailer: older than every release that
// stores the switched-output flags.
constexpr uint16_t PARA_RELEASE_WITHOUT_TRAILER = 49;

// The largest file the reader takes: both firmware images, the table, the
// image, twenty full sample slots and the trailer, each with its header.
constexpr uint64_t PARA_SET_MAX_BYTES =
    2 * (PARA_RECORD_HEADER + PARA_FIRMWARE_BYTES) + (PARA_RECORD_HEADER + PARA_SEQ_TABLE_BYTES) +
    (PARA_RECORD_HEADER + PARA_IMAGE_BYTES) + 20 * (PARA_RECORD_HEADER + 2 * uint64_t{SIGNAL_CAPACITY}) +
    (PARA_RECORD_HEADER + PARA_TRAILER_BYTES);

// Major, minor and release number of a program version.
struct Tprogram_version {
    uint16_t major = 0;
    uint16_t minor = 0;  // 99 marks a test (beta) build
    uint16_t release = 0;
    bool operator==(const Tprogram_version&) const = default;
};

// The first three of the dot-separated numbers of text ("4.21.54.0"); false
// when text does not start with three numbers of at most 16 bits.
bool ParseProgramVersion(const std::string& text, Tprogram_version& version);
// This program's own version, from the project version of the build.
Tprogram_version ProgramVersion();

// The trailer as loaded. Without one (or with one shorter or longer than its
// 9 bytes): not valid, release 49, extended mode 0.
struct Tpara_trailer {
    bool valid = false;     // byte 0 is 1
    uint16_t major = 0;
    uint16_t minor = 0;
    uint16_t release = PARA_RELEASE_WITHOUT_TRAILER;
    uint8_t extended = 0;   // byte 8: the saving login had voltage editing
    bool operator==(const Tpara_trailer&) const = default;
};

// The 9 trailer bytes: 1, major, minor, release (16 bits each), 0, then 1
// when voltage editing was on.
std::vector<uint8_t> EncodeParaTrailer(const Tprogram_version& version, bool voltage_editing);

class Tpara_set {
public:
    // ---- writing. The stream only ever holds whole records.
    void Clear();
    // Starts a record of type 1..4 (the trailer is added by the save only);
    // false for any other type. Nothing reaches the stream before WriteData.
    bool BeginRecord(uint8_t type, uint16_t id);
    // Appends the record begun last: header, the 32-bit length n, n bytes.
    // False (stream unchanged, the begun record dropped) without a begun
    // record or when n needs more than 32 bits or the stream would pass
    // PARA_SET_MAX_BYTES.
    bool WriteData(const uint8_t* data, size_t n);
    bool WriteData(std::span<const uint8_t> data) { return WriteData(data.data(), data.size()); }
    // Samples as a type-4 record, low byte first.
    bool WriteSamples(uint16_t id, std::span<const int16_t> samples);

    // ---- lookup. Records are searched from the start of the stream; a record
    // counts only when its header and all of its data lie inside the stream.
    // On success the read position is at the record's data and length (when
    // given) holds its data length; otherwise the position stays.
    bool FindRecord(uint8_t type, uint16_t id, uint32_t* length = nullptr);
    bool FindSamples(uint16_t id, uint32_t* length = nullptr) { return FindRecord(PARA_REC_SAMPLES, id, length); }
    // Copies n bytes from the read position and moves past them; false (and
    // nothing copied) when fewer than n bytes remain.
    bool ReadData(uint8_t* dest, size_t n);
    // The data of the first record (type, id) when it is exactly expected
    // bytes long; false (out unchanged) when missing or of another length.
    bool ReadRecord(uint8_t type, uint16_t id, size_t expected, std::vector<uint8_t>& out);
    // The samples of record (4, id), at most capacity of them (a slot holds
    // no more); an odd last byte is not a sample. False when there is no record.
    bool ReadSamples(uint16_t id, std::vector<int16_t>& out, uint32_t capacity = SIGNAL_CAPACITY);

    // True when the stream is one or more whole records of which the last
    // ends exactly at the end of the stream; false when it is empty, when a
    // record runs past the end or when bytes too few for a header are left.
    bool Validate() const { return ValidateBytes(stream); }
    static bool ValidateBytes(std::span<const uint8_t> bytes);
    // Where record (type, id) lies in bytes: the offset of its data and its
    // length, under the same rule as FindRecord.
    static bool FindIn(std::span<const uint8_t> bytes, uint8_t type, uint16_t id, uint64_t& data_offset,
                       uint32_t& length);

    // ---- files
    // The file content: the stream and a new trailer with version and the
    // voltage-editing flag of the saving login. The container stays as it is.
    std::vector<uint8_t> ToBytes(bool voltage_editing, const Tprogram_version& version = ProgramVersion()) const;
    // Writes ToBytes atomically: a failed save returns false (error says
    // why) and leaves the previous file as it was.
    bool SaveToFile(const std::string& path, bool voltage_editing, std::string* error = nullptr,
                    const Tprogram_version& version = ProgramVersion()) const;
    // Takes bytes as the stream and decodes the trailer. Refused (false,
    // error says why, container and trailer unchanged) unless bytes are whole
    // records of types 1..5 that end exactly at the end; empty input too.
    bool LoadFromBytes(std::span<const uint8_t> bytes, std::string* error = nullptr);
    // LoadFromBytes on the file's content. A missing or unreadable file, or
    // one larger than PARA_SET_MAX_BYTES, is refused the same way.
    bool LoadFromFile(const std::string& path, std::string* error = nullptr);

    const Tpara_trailer& Trailer() const { return trailer; }
    const std::vector<uint8_t>& Stream() const { return stream; }
    bool Empty() const { return stream.empty(); }

private:
    std::vector<uint8_t> stream;
    uint64_t pos = 0;  // read position
    Tpara_trailer trailer;
    bool begun = false;
    uint8_t begunType = 0;
    uint16_t begunId = 0;
};
