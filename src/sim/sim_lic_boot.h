#pragma once
// The boot loader of a PX710's controller: the update lines of the main
// processor's and the co-processor's images (docs/controller-update.md).
// A line numbered 1 starts a run; every line must be the next one (a
// repeated line is answered again without being done twice); "fwb" erases
// an image, "fwd" writes into it, "fwe" checks it, "fwx" starts the new
// firmware. Until "fwx" the controller stays in its boot loader.
#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

constexpr uint32_t SIM_LIC_MAIN_BYTES = 0x40000;
constexpr uint32_t SIM_LIC_CO_BYTES = 0x10000;

struct Tlic_image {
    std::map<uint32_t, uint8_t> bytes;   // programmed bytes; erased ones are absent
    bool complete = true;                // as delivered, or "fwe" checked it; false once "fwb" erased it
    std::string version;                 // the nine characters at 0x80 of a complete image
};

struct Tlic_boot_state {
    bool bootLoader = false;             // an update began and was not closed by "fwx"
    Tlic_image main, co;
    // The run in progress (not kept in the state file: a run starts at line 1).
    unsigned long last = 0;              // number of the last line done
    std::string lastAnswer;
    char open = 0;                       // 'M' or 'C' while an image takes data
    uint32_t announced = 0;              // size given by "fwb"
    uint32_t received = 0;
    uint32_t crc = 0;
    bool written[2] = {false, false};    // images completed in this run
};

// One update line (with its CR) to the boot loader; the answer line without
// its CR, or nothing for a line that is no update line.
std::optional<std::string> LicBootLine(Tlic_boot_state& s, const std::string& line, std::string& mainVersion,
                                       std::string& coVersion);

// "update": bootLoader, and per image complete, version and the programmed
// bytes as runs {"at": "0000A000", "hex": "..."}.
nlohmann::json LicBootToJson(const Tlic_boot_state& s);
bool LicBootFromJson(const nlohmann::json& j, Tlic_boot_state& s, std::string& error);
