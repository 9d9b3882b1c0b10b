#pragma once
// The event memory of the simulated PX710-PLUS on DSP 1: read one event
// (42, index 0 = the newest), delete all (52), and the newest events since the
// last poll (40). The number of stored events is DSP 1's status word 132,
// kept equal to the store whenever the store changes.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

// One frame carries 255 payload bytes; the answer header takes 9 of them.
constexpr size_t SIM_EVENT_MAX_DATA = 246;
// The unit keeps at most this many events (its count is one 16-bit word).
constexpr size_t SIM_EVENT_MAX = 65535;
// Newest-event entries the unit keeps for the poll; older ones are dropped.
constexpr size_t SIM_EVENT_FRESH_MAX = 100;

struct Tsim_event {
    uint8_t type = 1;                  // 1 reset, 2 error, 4 firmware change
    std::array<uint8_t, 6> time{};     // hour, minute, second, year - 2000, month, day (binary)
    std::vector<uint8_t> data;         // the data bytes sent
    int announced = -1;                // n sent in the answer; -1: the size of data
};

struct Tsim_events {
    std::vector<Tsim_event> events;                  // newest first, as command 42 indexes them
    std::vector<std::array<uint8_t, 5>> fresh;       // logged since the last command 40, oldest first
    uint32_t logged = 0;                             // events ever logged: the running number of the next one
    bool refuseDelete = false;                       // command 52 gets no answer
    uint64_t deletes = 0;                            // confirmed deletes
};

bool IsEventCommand(uint8_t cmd);
// The answer payload of command 40, 42 or 52, or no answer. count is the status word 132.
std::optional<std::vector<uint8_t>> EventCommand(Tsim_events& s, uint16_t& count, uint8_t cmd,
                                                 const std::vector<uint8_t>& in);
// Logs e as the newest event and queues its entry for the poll.
void LogEvent(Tsim_events& s, uint16_t& count, const Tsim_event& e);
// Replaces the store by n plausible events of every kind, with times going
// back from the end of November 2026 (the same n gives the same events).
void SeedEvents(Tsim_events& s, uint16_t& count, int n);

// dsp1["events"] = {"list": [...], "fresh": [...], "logged", "refuseDelete", "deletes"}.
void EventsToJson(const Tsim_events& s, nlohmann::json& dsp1);
// Takes dsp1["events"] when present. Without "eventCount" beside it the
// count follows the list; with it the status may claim another count.
bool EventsFromJson(const nlohmann::json& dsp1, Tsim_events& s, uint16_t& count, std::string& error);
