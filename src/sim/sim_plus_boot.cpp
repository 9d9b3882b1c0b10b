/*
 * Models a signal processor's program flash as 16-bit words, with the page erase and row program
 * commands, a check that an application is present, and a JSON snapshot of the flash. Each
 * three-byte item fills two words: the even word takes the second and third bytes, and the odd
 * word takes the first. Both commands refuse any range that touches the boot area below word 4096
 * or runs past the end. Loading from JSON decodes rows through the same SetItem that programming
 * uses.
 */
#include "sim_plus_boot.h"

#include <algorithm>
#include <cstdio>

namespace {
uint32_t Address(const std::vector<uint8_t>& p) {
    // Three big-endian bytes: {0x05, 0x50, 0x00} gives word 0x55000.
    return static_cast<uint32_t>(p[0]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[2];
}

// One instruction: the even word from the second and third byte, the odd
// word's low byte from the first; an item of all ones leaves both erased.
void SetItem(Tplus_boot_state& s, uint32_t at, const uint8_t* item) {
    const bool erased = item[0] == 0xFF && item[1] == 0xFF && item[2] == 0xFF;
    s.flash[at] = static_cast<uint16_t>(item[1] << 8 | item[2]);
    // After programming, the odd word's high byte reads 0 unless the whole item is FF FF FF. In
    // that case 0xFFFF keeps the row counting as erased.
    s.flash[at + 1] = erased ? 0xFFFF : item[0];
}

bool Erase(Tplus_boot_state& s, const std::vector<uint8_t>& p) {
    if (p.size() != 3) return false;
    const uint32_t at = Address(p);
    // 0x1000 (4096) is the first page allowed, 0x1200 fails the 1024-word alignment, and the last
    // page must end by word 350336.
    if (at % SIM_PLUS_SECTOR_WORDS != 0 || at < SIM_PLUS_BOOT_WORDS || at + SIM_PLUS_SECTOR_WORDS > SIM_PLUS_WORDS) return false;
    std::fill(s.flash.begin() + at, s.flash.begin() + at + SIM_PLUS_SECTOR_WORDS, 0xFFFF);
    ++s.erases;
    return true;
}

bool Program(Tplus_boot_state& s, const std::vector<uint8_t>& p) {
    // Four header bytes (three of address, then a count that must be 64) followed by 64 items of
    // three bytes, 196 bytes in all.
    if (p.size() != 4 + 3 * 64 || p[3] != 64) return false;
    const uint32_t at = Address(p);
    // A row is 128 words, two per item, so the address must be a multiple of 128.
    if (at % SIM_PLUS_ROW_WORDS != 0 || at < SIM_PLUS_BOOT_WORDS || at + SIM_PLUS_ROW_WORDS > SIM_PLUS_WORDS) return false;
    for (uint32_t w = at; w < at + SIM_PLUS_ROW_WORDS; ++w)
        if (s.flash[w] != 0xFFFF) return false;  // flash takes a program only where it was erased
    for (uint32_t i = 0; i < 64; ++i) SetItem(s, at + 2 * i, &p[4 + 3 * i]);
    ++s.programs;
    return true;
}

bool RowErased(const Tplus_boot_state& s, uint32_t row) {
    const auto first = s.flash.begin() + row * SIM_PLUS_ROW_WORDS;
    return std::all_of(first, first + SIM_PLUS_ROW_WORDS, [](uint16_t w) { return w == 0xFFFF; });
}

std::string RowHex(const Tplus_boot_state& s, uint32_t row) {
    std::string hex;
    char b[8];
    for (uint32_t w = row * SIM_PLUS_ROW_WORDS; w < (row + 1) * SIM_PLUS_ROW_WORDS; w += 2) {
        // Writes each item back in the order it was received: the odd word's low byte, then the
        // even word's high and low bytes. That gives six hex digits per item and 384 per row, the
        // form PlusFlashFromJson reads.
        std::snprintf(b, sizeof b, "%02X%02X%02X", s.flash[w + 1] & 0xFF, s.flash[w] >> 8, s.flash[w] & 0xFF);
        hex += b;
    }
    return hex;
}
}  // namespace

void InstallPlusApplication(Tplus_boot_state& s) {
    // Writing 0 to the first word of the first application row and to the mark page is all
    // PlusApplicationValid needs.
    s.flash[SIM_PLUS_BOOT_WORDS] = 0x0000;
    s.flash[SIM_PLUS_MARK_PAGE] = 0x0000;
}

bool PlusApplicationValid(const Tplus_boot_state& s) {
    const auto page = s.flash.begin() + SIM_PLUS_MARK_PAGE;
    return !RowErased(s, SIM_PLUS_BOOT_WORDS / SIM_PLUS_ROW_WORDS) &&
           !std::all_of(page, page + SIM_PLUS_SECTOR_WORDS, [](uint16_t w) { return w == 0xFFFF; });
}

std::optional<std::vector<uint8_t>> PlusFlashCommand(Tplus_boot_state& s, bool boot, uint8_t cmd,
                                                     const std::vector<uint8_t>& payload) {
    if (cmd == 2 && Erase(s, payload)) return std::vector<uint8_t>{};
    if (cmd == 3 && boot && Program(s, payload)) return std::vector<uint8_t>{};
    return std::nullopt;
}

nlohmann::json PlusFlashToJson(const Tplus_boot_state& s) {
    nlohmann::json rows = nlohmann::json::object();
    for (uint32_t row = 0; row < SIM_PLUS_ROWS; ++row)
        if (!RowErased(s, row)) rows[std::to_string(row)] = RowHex(s, row);
    return {{"erases", s.erases}, {"programs", s.programs}, {"applicationValid", PlusApplicationValid(s)}, {"rows", rows}};
}

bool PlusFlashFromJson(const nlohmann::json& j, Tplus_boot_state& s, std::string& error) {
    if (!j.is_object()) return (error = "flash: object expected", false);
    if (!j.contains("rows")) return true;
    if (!j["rows"].is_object()) return (error = "flash.rows: object expected", false);
    // When "rows" is given, the flash is erased first, so rows not listed come back erased; the
    // counters are not read back.
    std::fill(s.flash.begin(), s.flash.end(), 0xFFFF);
    for (const auto& [key, value] : j["rows"].items()) {
        // At most 4 digits keeps stoul in range; the row limit is checked next.
        if (key.empty() || key.size() > 4 || key.find_first_not_of("0123456789") != std::string::npos)
            return (error = "flash.rows: row numbers expected", false);
        const unsigned long row = std::stoul(key);
        if (row >= SIM_PLUS_ROWS || !value.is_string() || value.get<std::string>().size() != 384)
            return (error = "flash.rows." + key + ": 384 hex digits of a row expected", false);
        const std::string hex = value.get<std::string>();
        if (hex.find_first_not_of("0123456789ABCDEFabcdef") != std::string::npos)
            return (error = "flash.rows." + key + ": hex digits expected", false);
        for (uint32_t i = 0; i < 64; ++i) {
            uint8_t item[3];
            for (int k = 0; k < 3; ++k) item[k] = static_cast<uint8_t>(std::stoul(hex.substr(6 * i + 2 * k, 2), nullptr, 16));
            SetItem(s, static_cast<uint32_t>(row * SIM_PLUS_ROW_WORDS + 2 * i), item);
        }
    }
    return true;
}
