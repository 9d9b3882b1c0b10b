#pragma once
// Windows-1252 <-> UTF-8 at the boundary of the device-format text files.
// Inside the program every text is UTF-8.
#include <string>

namespace cp1252 {

// Every byte has a character: 0x00..0x7F and 0xA0..0xFF are their own code
// points, 0x80..0x9F the Windows-1252 letters (euro sign, quotes, Š, Ž ...);
// the five bytes 1252 leaves unassigned (0x81, 0x8D, 0x8F, 0x90, 0x9D) become
// the C1 control of the same number, so a round trip keeps them.
std::string ToUtf8(const std::string& text);

// A code point that has no Windows-1252 byte (and every malformed UTF-8
// sequence, one per bad byte) becomes the replacement character; lossless
// is set to false when that happened, true otherwise.
std::string FromUtf8(const std::string& text, char replacement = '?', bool* lossless = nullptr);

}  // namespace cp1252
