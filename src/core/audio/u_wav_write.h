#pragma once
// Writing mono 16-bit PCM WAV files with the canonical 44-byte header
// (RIFF, "fmt " of 16 bytes, "data"), the layout every reader here expects.
#include <cstdint>
#include <string>
#include <vector>

// The whole file: header and samples, little-endian.
std::string WavBytes(const std::vector<int16_t>& samples, uint32_t rate);
// Writes WavBytes atomically; false when the file could not be written.
bool WriteWavFile(const std::string& path, const std::vector<int16_t>& samples, uint32_t rate);
