#pragma once
// Standard base64 (RFC 4648, with padding) for the password table and the
// stored password. The decoder is strict: a text it accepts is exactly what
// Base64Encode writes for some bytes.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

std::string Base64Encode(const uint8_t* data, size_t n);
inline std::string Base64Encode(const std::vector<uint8_t>& data) { return Base64Encode(data.data(), data.size()); }
// nullopt on a length that is not a multiple of 4, a foreign character,
// misplaced padding or non-zero bits under the padding.
std::optional<std::vector<uint8_t>> Base64Decode(const std::string& text);
