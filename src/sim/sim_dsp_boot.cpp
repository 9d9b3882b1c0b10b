/*
 * Simulates the DSP boot loader's flash as a vector of 16-bit words in which each pair of words
 * holds one three-byte instruction item. DspBootCommand dispatches erase and program, which act
 * only while the boot flag is set, and restart and stop, which change that flag and the stopped
 * state. ApplicationValid decides whether a restart leaves the boot loader. The JSON pair dumps
 * and reloads the rows that are not erased as hex items in programming order, using the same
 * SetItem packing as Program.
 */
#include "sim_dsp_boot.h"

#include <cstdio>

namespace {
// 128 words hold 64 items, so a row's hex is 64 × 6 = 384 digits.
constexpr uint32_t ROW_WORDS = 128;

// A 24-bit big-endian word address from the first three payload bytes, e.g. 00 A8 00 gives 0xA800.
// Callers check that the payload has at least three bytes.
uint32_t Address(const std::vector<uint8_t>& p) {
    return static_cast<uint32_t>(p[0]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[2];
}

uint32_t MarkerAt(const Tdsp_boot_state& s) {
    const uint16_t w0 = s.flash[SIM_DSP_MARKER_WORD], w1 = s.flash[SIM_DSP_MARKER_WORD + 1];
    // 24 bits: the low 16 from the first word, bits 16 to 23 from the low byte of the next. For
    // marker 0xA55A3C, InstallApplication stores 0x5A3C and 0x00A5, and this reads back 0xA55A3C.
    return static_cast<uint32_t>(w1 & 0xFF) << 16 | w0;
}

// One instruction: the even word from the second and third byte, the odd
// word's low byte from the first; an item of all ones leaves both erased.
void SetItem(Tdsp_boot_state& s, uint32_t at, const uint8_t* item) {
    // E.g. item A5 5A 3C gives even word 0x5A3C and odd word 0x00A5. FF FF FF leaves both words
    // 0xFFFF, while FF 00 00 gives an odd word of 0x00FF, which counts as programmed.
    const bool erased = item[0] == 0xFF && item[1] == 0xFF && item[2] == 0xFF;
    s.flash[at] = static_cast<uint16_t>(item[1] << 8 | item[2]);
    s.flash[at + 1] = erased ? 0xFFFF : item[0];
}

bool Erase(Tdsp_boot_state& s, const std::vector<uint8_t>& p) {
    if (p.size() != 3) return false;
    const uint32_t at = Address(p);
    // Only the start of a sector inside the application area is accepted, e.g. 4096 is the first
    // erasable sector and 5120 the next. SIM_DSP_WORDS is a whole 171 sectors, so the fill never
    // runs past the end.
    if (at % SIM_DSP_SECTOR_WORDS != 0 || at < SIM_DSP_BOOT_WORDS || at >= SIM_DSP_WORDS) return false;
    std::fill(s.flash.begin() + at, s.flash.begin() + at + SIM_DSP_SECTOR_WORDS, 0xFFFF);
    ++s.erases;
    return true;
}

bool Program(Tdsp_boot_state& s, const std::vector<uint8_t>& p) {
    if (p.size() < 4) return false;
    // n is the item count from the fourth byte (at most 255); each item takes 3 payload bytes and
    // 2 words.
    const uint32_t at = Address(p), n = p[3];
    // E.g. at = 0x1000 with n = 2 needs a payload of exactly 10 bytes and writes words 0x1000 to
    // 0x1003.
    if (p.size() != 4 + 3 * n || n == 0 || at % 2 != 0 || at < SIM_DSP_BOOT_WORDS || at + 2 * n > SIM_DSP_WORDS) return false;
    // Flash takes a program only where it was erased; the marker's place
    // is the boot loader's own and taken any time.
    const bool marker = at == SIM_DSP_MARKER_WORD;
    // The loop condition skips the erased check entirely when the program targets the marker.
    for (uint32_t w = at; w < at + 2 * n && !marker; ++w)
        if (s.flash[w] != 0xFFFF) return false;
    // Writing starts only after every check has passed, so a refused program changes nothing.
    for (uint32_t i = 0; i < n; ++i) SetItem(s, at + 2 * i, &p[4 + 3 * i]);
    // A marked application was programmed anew: the stop is over.
    if (marker) s.stopped = false;
    // Counts every accepted program, the marker included.
    ++s.programs;
    return true;
}

std::string RowHex(const Tdsp_boot_state& s, uint32_t row) {
    std::string hex;
    char b[8];
    for (uint32_t w = row * ROW_WORDS; w < (row + 1) * ROW_WORDS; w += 2) {
        // Prints the odd word's low byte, then the even word's high and low bytes: the reverse of
        // SetItem, so an erased item prints FFFFFF and loads back erased.
        std::snprintf(b, sizeof b, "%02X%02X%02X", s.flash[w + 1] & 0xFF, s.flash[w] >> 8, s.flash[w] & 0xFF);
        hex += b;
    }
    return hex;
}
}  // namespace

void InstallApplication(Tdsp_boot_state& s) {
    // A non-erased first application word satisfies ApplicationValid's first check; the marker is
    // split the way MarkerAt reads it.
    s.flash[SIM_DSP_BOOT_WORDS] = 0x0000;
    s.flash[SIM_DSP_MARKER_WORD] = static_cast<uint16_t>(s.marker & 0xFFFF);
    s.flash[SIM_DSP_MARKER_WORD + 1] = static_cast<uint16_t>(s.marker >> 16);
}

bool ApplicationValid(const Tdsp_boot_state& s) {
    // Both must hold: the first application word is programmed and the stored marker equals
    // s.marker. Changing s.marker, e.g. from JSON, therefore invalidates an installed application.
    return s.flash[SIM_DSP_BOOT_WORDS] != 0xFFFF && MarkerAt(s) == s.marker;
}

std::optional<std::vector<uint8_t>> DspBootCommand(Tdsp_boot_state& s, bool& boot, uint8_t cmd,
                                                   const std::vector<uint8_t>& payload) {
    switch (cmd) {
    case 2:
        // nullopt means no answer: refused while the application runs or when Erase rejects the
        // payload.
        if (!boot || !Erase(s, payload)) return std::nullopt;
        return std::vector<uint8_t>{};
    case 3:
        if (!boot || !Program(s, payload)) return std::nullopt;
        return std::vector<uint8_t>{};
    case 6:
        // The restart stays in the boot loader when the application is stopped or invalid. Only
        // programming the marker, or loading JSON, clears stopped.
        boot = s.stopped || !ApplicationValid(s);
        return std::vector<uint8_t>{};
    case 7:
        // Stop acts only while the application runs; inside the boot loader it is answered and
        // changes nothing.
        if (!boot) s.stopped = true;
        return std::vector<uint8_t>{};
    default: return std::nullopt;
    }
}

nlohmann::json DspFlashToJson(const Tdsp_boot_state& s) {
    char marker[8];
    std::snprintf(marker, sizeof marker, "%06X", s.marker);
    nlohmann::json rows = nlohmann::json::object();
    for (uint32_t row = 0; row < SIM_DSP_WORDS / ROW_WORDS; ++row) {
        bool erased = true;
        // A row is skipped when all of its 128 words are erased; the keys are decimal row numbers.
        for (uint32_t w = row * ROW_WORDS; w < (row + 1) * ROW_WORDS && erased; ++w) erased = s.flash[w] == 0xFFFF;
        if (!erased) rows[std::to_string(row)] = RowHex(s, row);
    }
    // applicationValid and the two counters are written for reading only; DspFlashFromJson does
    // not load them.
    return {{"marker", marker}, {"stopped", s.stopped}, {"erases", s.erases}, {"programs", s.programs},
            {"applicationValid", ApplicationValid(s)}, {"rows", rows}};
}

bool DspFlashFromJson(const nlohmann::json& j, Tdsp_boot_state& s, std::string& error) {
    // The comma expression stores the message and returns false.
    if (!j.is_object()) return (error = "flash: object expected", false);
    if (j.contains("marker")) {
        const auto& m = j["marker"];
        if (!m.is_string() || m.get<std::string>().size() != 6 ||
            m.get<std::string>().find_first_not_of("0123456789ABCDEFabcdef") != std::string::npos)
            return (error = "flash.marker: 6 hex digits expected", false);
        s.marker = static_cast<uint32_t>(std::stoul(m.get<std::string>(), nullptr, 16));
    }
    if (j.contains("stopped")) {
        if (!j["stopped"].is_boolean()) return (error = "flash.stopped: true or false expected", false);
        s.stopped = j["stopped"].get<bool>();
    }
    // Without "rows" the flash is kept. With them the whole flash is erased first, so any row not
    // listed ends up erased.
    if (!j.contains("rows")) return true;
    if (!j["rows"].is_object()) return (error = "flash.rows: object expected", false);
    std::fill(s.flash.begin(), s.flash.end(), 0xFFFF);
    for (const auto& [key, value] : j["rows"].items()) {
        // At most four digits, so stoul cannot overflow; the next check limits the row to below
        // 1368.
        if (key.empty() || key.size() > 4 || key.find_first_not_of("0123456789") != std::string::npos)
            return (error = "flash.rows: row numbers expected", false);
        const unsigned long row = std::stoul(key);
        if (row >= SIM_DSP_WORDS / ROW_WORDS || !value.is_string() || value.get<std::string>().size() != 384)
            return (error = "flash.rows." + key + ": 384 hex digits of a row expected", false);
        const std::string hex = value.get<std::string>();
        if (hex.find_first_not_of("0123456789ABCDEFabcdef") != std::string::npos)
            return (error = "flash.rows." + key + ": hex digits expected", false);
        // Each of the 64 items is six hex digits, unpacked into three bytes and stored with the
        // same packing that Program uses.
        for (uint32_t i = 0; i < 64; ++i) {
            uint8_t item[3];
            for (int k = 0; k < 3; ++k) item[k] = static_cast<uint8_t>(std::stoul(hex.substr(6 * i + 2 * k, 2), nullptr, 16));
            SetItem(s, static_cast<uint32_t>(row * ROW_WORDS + 2 * i), item);
        }
    }
    return true;
}
