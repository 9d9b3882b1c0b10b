/*
 * Keeps an ordered list of named sections, at most MAX_SECTIONS long, and writes it out in the
 * bracket-section format. The Add calls always append, even for a name already present. Every
 * lookup scans from the end, so the newest section of a name hides older ones. Text turns each
 * section into header, kind and value lines in list order and ends with [END]; Save writes that
 * text to the file.
 */
#include "audio/u_container.h"

#include <array>
#include <cerrno>
#include <cstring>

#include "shell/u_cp1252.h"
#include "shell/u_inifile.h"

// ---- Sections ----------------------------------------------------------------

bool Tsections::Append(Tsection_item item) {
    if (items.size() >= MAX_SECTIONS) return false;
    items.push_back(std::move(item));
    return true;
}

bool Tsections::AddByte(const std::string& name, uint8_t value) {
    return Append(Tsection_item{name, SECTION_BYTE, value, {}, {}});
}

bool Tsections::AddWord(const std::string& name, uint16_t value) {
    return Append(Tsection_item{name, SECTION_WORD, value, {}, {}});
}

bool Tsections::AddLong(const std::string& name, uint32_t value) {
    return Append(Tsection_item{name, SECTION_LONG, value, {}, {}});
}

bool Tsections::AddString(const std::string& name, const std::string& value) {
    return Append(Tsection_item{name, SECTION_STRING, 0, value, {}});
}

bool Tsections::AddBytes(const std::string& name, size_t offset, const uint8_t* data, size_t count) {
    // The test is written as count > MAX - offset so that offset + count cannot overflow. Offset 0
    // with count 0 only creates the section, and a gap past the current end is zero-filled by
    // resize.
    if (offset > MAX_ARRAY_BYTES || count > MAX_ARRAY_BYTES - offset) return false;
    // The last section of that name is reused, whatever its kind.
    Tsection_item* item = FindItem(name);
    if (!item) {
        if (!Append(Tsection_item{name, SECTION_BYTES, 0, {}, {}})) return false;
        item = &items.back();
    }
    if (item->data.size() < offset + count) item->data.resize(offset + count);
    if (count) std::memcpy(item->data.data() + offset, data, count);
    return true;
}

Tsection_item* Tsections::FindItem(const std::string& name) {
    // Scans backwards, so the last section of a name wins.
    for (size_t i = items.size(); i-- > 0;)
        if (items[i].name == name) return &items[i];
    return nullptr;
}

const Tsection_item* Tsections::FindItem(const std::string& name) const {
    // The const lookup reuses the non-const scan, which changes nothing.
    return const_cast<Tsections*>(this)->FindItem(name);
}

int Tsections::Find(const std::string& name) const {
    const Tsection_item* item = FindItem(name);
    return item ? static_cast<int>(item - items.data()) : -1;
}

bool Tsections::GetByte(const std::string& name, uint8_t& dest) const {
    const Tsection_item* item = FindItem(name);
    // The value is narrowed to the requested width: a stored 300 reads as 44 here.
    if (item) dest = static_cast<uint8_t>(item->value);
    return item != nullptr;
}

bool Tsections::GetWord(const std::string& name, uint16_t& dest) const {
    const Tsection_item* item = FindItem(name);
    if (item) dest = static_cast<uint16_t>(item->value);
    return item != nullptr;
}

bool Tsections::GetLong(const std::string& name, uint32_t& dest) const {
    const Tsection_item* item = FindItem(name);
    if (item) dest = item->value;
    return item != nullptr;
}

bool Tsections::GetString(const std::string& name, std::string& dest) const {
    const Tsection_item* item = FindItem(name);
    if (item) dest = item->text;
    return item != nullptr;
}

bool Tsections::GetBytes(const std::string& name, std::vector<uint8_t>& dest) const {
    const Tsection_item* item = FindItem(name);
    if (item) dest = item->data;
    return item != nullptr;
}

const std::vector<uint8_t>* Tsections::Bytes(const std::string& name) const {
    const Tsection_item* item = FindItem(name);
    return item ? &item->data : nullptr;
}

// ---- Writer --------------------------------------------------------------------

namespace {

// "0," .. "255,": the byte arrays are most of a signal file.
struct Tbyte_texts {
    // Each entry holds a byte's decimal text and its comma, at most four characters, with the real
    // length in len.
    std::array<std::array<char, 4>, 256> text{};
    std::array<uint8_t, 256> len{};
    Tbyte_texts() {
        for (int b = 0; b < 256; ++b) {
            const std::string s = std::to_string(b) + ",";
            std::memcpy(text[b].data(), s.data(), s.size());
            len[b] = static_cast<uint8_t>(s.size());
        }
    }
};

void AppendBytes(std::string& out, const std::vector<uint8_t>& data) {
    static const Tbyte_texts texts;
    // Room for the longest form: four characters a byte, a line break every twenty and one more.
    const size_t start = out.size();
    // For 45 bytes this reserves 180 characters, plus 2 * (45 / 20 + 2) = 8 for the line breaks
    // after bytes 0, 20 and 40 and the closing one.
    out.resize(start + 4 * data.size() + 2 * (data.size() / 20 + 2));
    char* w = out.data() + start;
    for (size_t i = 0; i < data.size(); ++i) {
        const uint8_t b = data[i];
        // All four characters are copied, but w moves on only by the real length, so the spare
        // ones are overwritten next or cut off by the final resize.
        std::memcpy(w, texts.text[b].data(), 4);
        w += texts.len[b];
        // The first line holds one byte, every further line twenty.
        if (i % 20 == 0) {
            *w++ = '\r';
            *w++ = '\n';
        }
    }
    *w++ = '\r';
    *w++ = '\n';
    out.resize(static_cast<size_t>(w - out.data()));
}

size_t SizeEstimate(const std::vector<Tsection_item>& items) {
    size_t n = 16;
    // This is only a size guess for reserve: about four characters a byte, some for breaks, and 24
    // for each header and kind line.
    for (const auto& s : items) n += s.name.size() + s.text.size() + 24 + s.data.size() * 4 + s.data.size() / 10;
    return n;
}

}  // namespace

std::string Tcontainer::Text() const {
    std::string out;
    out.reserve(SizeEstimate(items));
    for (const auto& s : items) {
        out += "[";
        // Names and strings are UTF-8 in memory and go out as Windows-1252.
        out += cp1252::FromUtf8(s.name);
        out += "]\r\n";
        out += std::to_string(s.kind);
        out += "\r\n";
        switch (s.kind) {
        case SECTION_BYTE:
        case SECTION_WORD:
        case SECTION_LONG:
            out += std::to_string(s.value);
            out += "\r\n";
            break;
        case SECTION_STRING:
            out += cp1252::FromUtf8(s.text);
            out += "\r\n";
            break;
        case SECTION_BYTES:
            AppendBytes(out, s.data);
            break;
        // Other kinds keep their header and kind line but write no value.
        default:
            break;
        }
    }
    out += "[END]\r\n";
    return out;
}

bool Tcontainer::Save(const std::string& path, std::string* error) const {
    // The error text is taken from errno as the failed write left it.
    if (WriteFileAtomic(path, Text())) return true;
    if (error) *error = "cannot write " + path + ": " + std::strerror(errno);
    return false;
}
