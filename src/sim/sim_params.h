#pragma once
// The two parameter stores of the PX710: the controller's (groups 100 and up)
// and the DSP board's (groups below 100). Each item has a type (it decides how
// many value bytes travel), its value bytes and its access nibble.
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

struct Tparam_item {
    uint8_t type = 0;               // 0..7, from the parameter definitions
    std::vector<uint8_t> value;     // ParamTypeBytes(type) bytes
    uint8_t rights = 15;            // clerk bits 2..3, installer bits 0..1
};

// Keyed (group, item): a read sends the items in this order.
using Tparam_store = std::map<std::pair<int, int>, Tparam_item>;

struct Twrite_record {
    bool dsp = false;
    int group = 0;
    int item = 0;
    std::vector<uint8_t> value;     // the value bytes as they came over the line
    int rights = 0;                 // the rights byte as it came
    bool accepted = false;
    std::string refusal;            // "access", "unknown" or "lowering" when refused
};

// One accepted write of the maintenance switch 108/1, with what the unit had
// received up to and with it (the counters' keys: "bin:13", "ac:2" ...), so
// that a test sees which frames came while the switch was set.
struct Tmaintenance_step {
    bool on = false;
    std::map<std::string, uint64_t> received;
};

struct Tparams_state {
    Tparam_store lic;
    Tparam_store dsp;
    int accessLevel = -1;           // last level of command 18; -1: none transmitted
    uint64_t maintenanceOn = 0;     // 108/1 went from 1 to 0
    uint64_t maintenanceOff = 0;    // and back
    std::vector<Tmaintenance_step> maintenanceHistory;  // every set and release, in order
    uint64_t commits = 0;           // accepted commit commands
    uint64_t dspStores = 0;         // DSP command 37
    std::vector<Twrite_record> writes;
    std::array<uint8_t, 4> commitGuard{0x5A, 0xA5, 0xC3, 0x3C};
};

// Controller addresses with a meaning of their own.
constexpr int STATUS_GROUP = 108;
constexpr int ITEM_MAINTENANCE = 1;   // 0 = maintenance on, 1 = normal operation
constexpr int ITEM_LOWERING = 4;      // lowering byte, bit n = DSP channel n
constexpr int ITEM_SUMMER_TIME = 11;  // automatic summer-time switch
// The lowering byte that --lowering sets: the release signal (channel 0) is lowered.
constexpr uint8_t LOWERING_ON = 0x01;

// Value bytes of a type: 0, 1, 2, 6 one, 3 four (time window), 4 five
// (40-bit code), 5 six (date and time), 7 two (16 bits, low byte first).
// 0 for a type above 7.
size_t ParamTypeBytes(int type);
// Value byte 0 of an item, 0 when the store does not hold it.
uint8_t ParamByte(const Tparam_store& store, int group, int item);
// Sets value byte 0; an item the store lacks is added as type 0 with rights 15.
void SetParamByte(Tparam_store& store, int group, int item, uint8_t value);
// "108/4" <-> (108, 4); false for anything else.
std::string ParamKey(int group, int item);
bool ParseParamKey(const std::string& key, int& group, int& item);
