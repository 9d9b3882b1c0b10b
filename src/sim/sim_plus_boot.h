#pragma once
// The boot loaders of a PX710-PLUS's signal processors: program flash in
// 16-bit words, page erase (2) and row programming (3) of 64 items, and the
// restart (6). A restart always starts the boot loader; when the first
// command after it is an identification (1) within the boot loader's waiting
// time, the processor stays there. Any other command, or one that comes too
// late, starts the application, if there is one (its first row programmed);
// otherwise the processor stays in its boot loader.
#include <chrono>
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
constexpr std::chrono::milliseconds SIM_PLUS_BOOT_WAIT{2500};

struct Tplus_boot_state {
    std::vector<uint16_t> flash = std::vector<uint16_t>(SIM_PLUS_WORDS, 0xFFFF);
    bool waiting = false;  // restarted; the boot loader waits for its first command
    std::chrono::steady_clock::time_point restartAt{};
    int erases = 0;        // pages erased
    int programs = 0;      // rows programmed
};

// A unit as delivered: an application in place.
void InstallPlusApplication(Tplus_boot_state& s);
bool PlusApplicationValid(const Tplus_boot_state& s);

// Decides, before a command is handled, whether a waiting boot loader stays
// (boot true) or starts the application.
void PlusBootBeforeCommand(Tplus_boot_state& s, bool& boot, uint8_t cmd);
// Command 6: into the boot loader, which waits for its first command.
void PlusBootRestart(Tplus_boot_state& s, bool& boot);
// Commands 2 and 3 in the boot loader: the answer's payload, or nothing for a
// request it refuses (a wrong length, an address outside the application,
// a program into words that are not erased).
std::optional<std::vector<uint8_t>> PlusBootCommand(Tplus_boot_state& s, uint8_t cmd, const std::vector<uint8_t>& payload);

// "flash": the counters, whether an application is there, and every row
// that is not erased as the hex of its 64 items (as they are programmed).
nlohmann::json PlusFlashToJson(const Tplus_boot_state& s);
bool PlusFlashFromJson(const nlohmann::json& j, Tplus_boot_state& s, std::string& error);
