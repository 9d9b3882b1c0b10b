/*
 * Converts between Windows-1252 bytes and UTF-8. ToUtf8 maps each byte to a code point, using the
 * table for 0x80..0x9F, and writes it out as UTF-8. FromUtf8 decodes one UTF-8 sequence at a time
 * and looks the code point up in reverse. It writes the replacement byte for anything that has no
 * byte.
 */
#include "shell/u_cp1252.h"

#include <cstdint>

namespace {

// Code points of the bytes 0x80..0x9F; the unassigned ones map to themselves.
constexpr char32_t HIGH_CONTROLS[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// At most three bytes are written, enough for every code point ToUtf8 produces; example: 0x20AC
// gives E2 82 AC.
void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// -1 when the code point has no byte.
int ByteOf(char32_t cp) {
    // Direct bytes are checked first, then the 32 table entries are searched in order, so the C1
    // controls kept in the table map back to their own byte.
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<int>(cp);
    for (int i = 0; i < 32; ++i)
        if (HIGH_CONTROLS[i] == cp) return 0x80 + i;
    return -1;
}

// Decodes one UTF-8 sequence at text[pos]; advances pos. Returns -1 for a
// malformed sequence (pos then advances by one byte).
int32_t DecodeUtf8(const std::string& text, size_t& pos) {
    const auto b0 = static_cast<uint8_t>(text[pos]);
    int len = 0;
    char32_t cp = 0;
    char32_t minimum = 0;
    if (b0 < 0x80) {
        ++pos;
        return b0;
    } else if ((b0 & 0xE0) == 0xC0) {
        len = 2; cp = b0 & 0x1F; minimum = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        len = 3; cp = b0 & 0x0F; minimum = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        len = 4; cp = b0 & 0x07; minimum = 0x10000;
    } else {
        ++pos;
        return -1;
    }
    // A sequence cut off by the end of the text counts as malformed.
    if (pos + len > text.size()) {
        ++pos;
        return -1;
    }
    for (int i = 1; i < len; ++i) {
        const auto b = static_cast<uint8_t>(text[pos + i]);
        if ((b & 0xC0) != 0x80) {
            // Every malformed path advances by one byte only, so the next byte is tried as a new
            // start.
            ++pos;
            return -1;
        }
        cp = (cp << 6) | (b & 0x3F);
    }
    // Overlong forms, values past U+10FFFF and surrogates are rejected; example: C0 80 decodes to
    // 0, which is below the minimum of 0x80.
    if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++pos;
        return -1;
    }
    pos += len;
    return static_cast<int32_t>(cp);
}

}  // namespace

namespace cp1252 {

std::string ToUtf8(const std::string& text) {
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    for (char c : text) {
        const auto b = static_cast<uint8_t>(c);
        if (b >= 0x80 && b <= 0x9F)
            AppendUtf8(out, HIGH_CONTROLS[b - 0x80]);
        else
            AppendUtf8(out, b);
    }
    return out;
}

std::string FromUtf8(const std::string& text, char replacement, bool* lossless) {
    std::string out;
    out.reserve(text.size());
    bool exact = true;
    size_t pos = 0;
    while (pos < text.size()) {
        const int32_t cp = DecodeUtf8(text, pos);
        // A decode error and an unmapped code point are handled alike, with one replacement each.
        const int b = cp < 0 ? -1 : ByteOf(static_cast<char32_t>(cp));
        if (b < 0) {
            out += replacement;
            exact = false;
        } else {
            out += static_cast<char>(b);
        }
    }
    if (lossless) *lossless = exact;
    return out;
}

}  // namespace cp1252
