#pragma once
// The boot loader of a PX710's DSP: its program flash in 16-bit words, sector
// erase and row programming (commands 2 and 3), stop (7) and restart (6). A
// restart starts the application only when it was not stopped, its first
// page is programmed and the marker sits at word 0xA800; otherwise the DSP
// stays in its boot loader (identification byte 0 = 0).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

constexpr uint32_t SIM_DSP_WORDS = 0x55800 / 2;
constexpr uint32_t SIM_DSP_BOOT_WORDS = 4096;
constexpr uint32_t SIM_DSP_SECTOR_WORDS = 1024;
constexpr uint32_t SIM_DSP_MARKER_WORD = 0xA800;

struct Tdsp_boot_state {
    std::vector<uint16_t> flash = std::vector<uint16_t>(SIM_DSP_WORDS, 0xFFFF);
    uint32_t marker = 0xA55A3C;  // what the boot loader looks for
    bool stopped = false;        // the application was stopped: the next restart stays
    int erases = 0;              // sectors erased
    int programs = 0;            // program commands taken (rows and the marker)
};

// A unit as delivered: an application in place, marked.
void InstallApplication(Tdsp_boot_state& s);
bool ApplicationValid(const Tdsp_boot_state& s);

// Commands 2, 3, 6 and 7. boot: the DSP runs its boot loader (updated by 6
// and 7). The answer's payload, or nothing for a request the boot loader
// refuses (a wrong length, an address outside the application, a program
// into words that are not erased, 2 and 3 while the application runs).
std::optional<std::vector<uint8_t>> DspBootCommand(Tdsp_boot_state& s, bool& boot, uint8_t cmd,
                                                   const std::vector<uint8_t>& payload);

// "flash": the marker, the counters and every row that is not erased, as the
// hex of its 64 items (three bytes each, as they are programmed).
nlohmann::json DspFlashToJson(const Tdsp_boot_state& s);
bool DspFlashFromJson(const nlohmann::json& j, Tdsp_boot_state& s, std::string& error);
