#pragma once
// The boot loaders of a PX710-PLUS's signal processors: program flash in
// 16-bit words, page erase (2) and row programming (3) of 64 items, and the
// restart (6). A restart starts the application when there is one: its first
// row programmed and its last page (word 0x55000, which the program erases
// through the running application before an update) not erased; otherwise
// the processor stays in its boot loader.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

constexpr uint32_t SIM_PLUS_ROWS = 2737;
constexpr uint32_t SIM_PLUS_ROW_WORDS = 128;
constexpr uint32_t SIM_PLUS_WORDS = SIM_PLUS_ROWS * SIM_PLUS_ROW_WORDS;
constexpr uint32_t SIM_PLUS_BOOT_WORDS = 4096;
constexpr uint32_t SIM_PLUS_SECTOR_WORDS = 1024;
constexpr uint32_t SIM_PLUS_MARK_PAGE = 0x55000;

struct Tplus_boot_state {
    std::vector<uint16_t> flash = std::vector<uint16_t>(SIM_PLUS_WORDS, 0xFFFF);
    int erases = 0;        // pages erased
    int programs = 0;      // rows programmed
};

// A unit as delivered: an application in place.
void InstallPlusApplication(Tplus_boot_state& s);
bool PlusApplicationValid(const Tplus_boot_state& s);

// Commands 2 and 3: the answer's payload, or nothing for a request that is
// refused (a wrong length, an address outside the application, a program into
// words that are not erased, a program while the application runs; the
// application erases pages as the boot loader does).
std::optional<std::vector<uint8_t>> PlusFlashCommand(Tplus_boot_state& s, bool boot, uint8_t cmd,
                                                     const std::vector<uint8_t>& payload);

// "flash": the counters, whether an application is there, and every row
// that is not erased as the hex of its 64 items (as they are programmed).
nlohmann::json PlusFlashToJson(const Tplus_boot_state& s);
bool PlusFlashFromJson(const nlohmann::json& j, Tplus_boot_state& s, std::string& error);
