#pragma once
// The bracket-section text format of the signal files: an ordered list of
// named sections, each a number, a string or a byte array.
//
//   [Name0]        section header; the name is case-sensitive
//   3              kind: 0 8-bit, 1 16-bit, 2 32-bit, 3 string, 4 byte array
//   Signal 1       the value (kind 4: decimal bytes, each followed by ",";
//   ...            a line break after byte 0, 20, 40 ... and after the last)
//   [END]
//
// On disk the text is Windows-1252 with CR LF lines; names and strings are
// UTF-8 in memory. The reader takes CR LF and LF and is as tolerant as the
// devices' own tools: see Tcontainer::Parse.
#include <cstdint>
#include <string>
#include <vector>

enum Tsection_kind : uint8_t {
    SECTION_BYTE = 0,
    SECTION_WORD = 1,
    SECTION_LONG = 2,
    SECTION_STRING = 3,
    SECTION_BYTES = 4,
};

struct Tsection_item {
    std::string name;
    uint8_t kind = SECTION_BYTE;
    uint32_t value = 0;          // kinds 0..2
    std::string text;            // kind 3
    std::vector<uint8_t> data;   // kind 4
};

class Tsections {
public:
    // A container holds at most this many sections.
    static constexpr size_t MAX_SECTIONS = 100;
    // Largest byte array: a full signal slot of 16-bit samples.
    static constexpr size_t MAX_ARRAY_BYTES = 2 * 26460000u;
    // Longest line the reader takes (the writer's lines hold at most 20 numbers).
    static constexpr size_t MAX_LINE_BYTES = 16u << 20;

    void Clear() { items.clear(); }
    size_t Count() const { return items.size(); }
    const Tsection_item& Item(size_t i) const { return items[i]; }
    void Swap(Tsections& other) noexcept { items.swap(other.items); }

    // Each appends a new section; false when the list is full.
    bool AddByte(const std::string& name, uint8_t value);
    bool AddWord(const std::string& name, uint16_t value);
    bool AddLong(const std::string& name, uint32_t value);
    bool AddString(const std::string& name, const std::string& value);
    // Writes count bytes at offset into the array of the last section named
    // name (a new byte-array section when there is none), growing it as
    // needed. False when the list is full or the array would pass MAX_ARRAY_BYTES.
    bool AddBytes(const std::string& name, size_t offset, const uint8_t* data, size_t count);

    // Index of the last section with exactly this name, or -1.
    int Find(const std::string& name) const;
    // Each copies the value of the last section with that name into dest and
    // returns true; a missing name leaves dest unchanged.
    bool GetByte(const std::string& name, uint8_t& dest) const;
    bool GetWord(const std::string& name, uint16_t& dest) const;
    bool GetLong(const std::string& name, uint32_t& dest) const;
    bool GetString(const std::string& name, std::string& dest) const;
    bool GetBytes(const std::string& name, std::vector<uint8_t>& dest) const;
    // The byte array of the last section with that name without a copy; nullptr when missing.
    const std::vector<uint8_t>* Bytes(const std::string& name) const;

protected:
    friend class Tsection_reader;
    bool Append(Tsection_item item);
    Tsection_item* FindItem(const std::string& name);
    const Tsection_item* FindItem(const std::string& name) const;

    std::vector<Tsection_item> items;
};

class Tcontainer : public Tsections {
public:
    // The whole file as written: Windows-1252, CR LF, ending with "[END]".
    std::string Text() const;
    // Writes Text() atomically. False (error set) when the file could not be written.
    bool Save(const std::string& path, std::string* error = nullptr) const;

    // Reads the sections of text (Windows-1252, CR LF or LF). On success the
    // list holds exactly what the text says; on failure (more than
    // MAX_SECTIONS sections, an array past MAX_ARRAY_BYTES, a line past
    // MAX_LINE_BYTES) it is unchanged and error says why.
    //
    // A line holding both "[" and "]" opens the section named by the text
    // between the first of each, wherever it appears. The next line with a
    // number gives the kind. Then: kind 3 takes the next line as it is;
    // kinds 0..2 the first number of the next line that has one; kind 4 adds
    // the low byte of every number of every following line to the array,
    // from offset 0 of this header on; other kinds ignore their lines. Numbers:
    // blanks are skipped, digits accumulate, any other character ends a
    // number (an empty one counts as 0), the end of the line ends a non-empty one.
    bool Parse(const std::string& text, std::string* error = nullptr);
    // Parse on the file's content, read in blocks. A file that does not exist
    // gives false with an empty error and leaves the list unchanged.
    bool Load(const std::string& path, std::string* error = nullptr);
};
