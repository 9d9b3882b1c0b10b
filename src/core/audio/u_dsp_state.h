#pragma once
// What the DSP service windows show, decoded from the blocks the polling job
// read: the first-generation state block (command 8) and level table
// (command 30), and the second generation's A level from DSP 1's extended
// status. The state block is length checked: a field the answer did not
// carry shows "?" and is never read past the answer.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

constexpr int DSP_STATE_ROWS = 17;     // status values per channel
constexpr size_t DSP_STATE_SIZE = 47;  // bytes of a complete state block
constexpr int LEVEL_VALUES = 26;
constexpr int SPECTRUM_BANDS = 21;
constexpr uint8_t NO_SIMULATION_PAIR = 0xFF;

class TdspState {
public:
    TdspState() = default;
    // The answer payload of command 8.
    TdspState(const uint8_t* payload, size_t length);
    // The block as the device object keeps it: the payload followed by the
    // frame's check byte, which is no part of it.
    static TdspState FromHeldBlock(const std::vector<uint8_t>& held);

    size_t Length() const { return bytes.size(); }
    // Row 1..17 of the status grid: channel 2 ("Master") and channel 1 ("Slave").
    std::optional<int> Master(int row) const;
    std::optional<int> Slave(int row) const;
    std::optional<bool> Regulated() const;
    // Signal type t (0..4) runs on channel c (0, 1): one of the two pairs names it.
    bool Running(int t, int c) const;
    std::optional<int> InputProcessTime() const;   // trunc(raw / 625 * 1000)
    std::optional<int> OutputProcessTime() const;
    std::optional<int> OverflowCounter() const;
    std::optional<int> RetriggerErrors() const;

private:
    std::optional<int> Byte(size_t at) const;
    std::optional<int> Word(size_t at) const;
    std::vector<uint8_t> bytes;
};

// A number, or "?" for a value the block did not carry.
std::string NumberOrUnknown(const std::optional<int>& v);

// A level in tenths of a dB as a bar position 0..600 (30.0 to 90.0 dB).
int LevelBar(int tenths);
// The same as text with one decimal and " dB", unclamped ("25.0 dB").
std::string LevelText(int tenths);
// Raw process time of the state block in the unit the status window shows.
int ProcessTime(int raw);

// The second generation's A level: the unsigned word at offset 16 of DSP 1's
// extended status block (22 bytes).
int PlusALevel(const std::array<uint8_t, 22>& extStatus);

// The level meter's picture: 21 bars, A and L bars with their texts.
struct TlevelView {
    std::array<int, SPECTRUM_BANDS> spectrum{};
    int aBar = 0, lBar = 0;
    std::string aText, lText;
};
TlevelView LevelViewGen1(const std::array<uint16_t, LEVEL_VALUES>& levels);
TlevelView LevelViewPlus(const std::array<uint8_t, 22>& extStatus);

// The rows of the status window's grids, texts already decimal or "?".
struct TstatusView {
    std::array<std::string, DSP_STATE_ROWS> master, slave;
    std::array<std::string, 4> second;  // input/output process time, overflow, retrigger
    std::array<std::string, LEVEL_VALUES> filters;
};
TstatusView StatusView(const TdspState& s, const std::array<uint16_t, LEVEL_VALUES>& levels);
