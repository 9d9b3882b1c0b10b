#pragma once
// The service commands of the first-generation DSP board: the eight system
// parameters (read 19, write 18), the signal simulation (34), the level
// regulation (41) and a codec register (15). Each runs with the polling job
// paused around it.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class Tpx710;

constexpr int SYS_PARA_COUNT = 8;
using TsysParas = std::array<int16_t, SYS_PARA_COUNT>;

// Names of the eight rows, in order (the program's own texts, untranslated).
const std::array<const char*, SYS_PARA_COUNT>& SysParaNames();

// Reads the eight values; false (and nothing filled) on no answer or an
// answer shorter than 16 bytes. Values beyond the eighth are not taken.
bool ReadSystemParameters(Tpx710& px, TsysParas& values);
bool WriteSystemParameters(Tpx710& px, const TsysParas& values);

// The cells of the "Wert" column as values: nullopt and the row (0-based) of
// the first cell that is not a signed 16-bit number.
std::optional<TsysParas> ParseSystemParameterCells(const std::vector<std::string>& cells, int& badRow);

// Command 34: signal type t (0..4, 5 stops) on channel c, s 1 on / 0 off.
bool SimulateSignal(Tpx710& px, uint8_t t, uint8_t c, uint8_t s);
// Command 41: level regulation on or off.
bool SetRegulation(Tpx710& px, bool on);
// Command 15: codec 0 is selector 64, any other 65.
bool WriteCodecRegister(Tpx710& px, int codec, uint8_t reg, uint8_t value);
uint8_t CodecSelector(int codec);
