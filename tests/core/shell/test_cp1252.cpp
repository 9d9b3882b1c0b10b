/*
 * Checks conversion between Windows-1252 bytes and UTF-8 in both directions. Every one of the 256
 * bytes must survive a round trip, and the letters used in the device files must map to their
 * UTF-8 forms. UTF-8 characters that have no 1252 byte, and broken sequences, become the given
 * replacement character, and the optional lossless flag reports that something was replaced.
 */
#include <gtest/gtest.h>

#include "shell/u_cp1252.h"

namespace {

TEST(Cp1252Test, EveryByteRoundTrips) {
    std::string all;
    for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
    const std::string utf8 = cp1252::ToUtf8(all);
    // Starts false, so the assertion proves that FromUtf8 sets the flag to true rather than merely
    // leaving it alone.
    bool lossless = false;
    EXPECT_EQ(cp1252::FromUtf8(utf8, '?', &lossless), all);
    EXPECT_TRUE(lossless);
}

TEST(Cp1252Test, LettersOfTheDeviceFiles) {
    const struct {
        const char* cp1252;
        const char* utf8;
    } cases[] = {
        {"L\xE4nge in ms", "Länge in ms"},
        {"\xC4\xD6\xDC\xE4\xF6\xFC\xDF", "ÄÖÜäöüß"},
        {"\x80 \x84\x93 \x8A\x9E \x96 \xB0" "C", "€ „“ Šž – °C"},
        {"\x81\x8D\x8F\x90\x9D", "\xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D"},  // unassigned: C1 controls
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(cp1252::ToUtf8(c.cp1252), c.utf8);
        EXPECT_EQ(cp1252::FromUtf8(c.utf8), c.cp1252);
    }
}

TEST(Cp1252Test, CharactersWithoutAByteAreReplaced) {
    const struct {
        const char* utf8;
        const char* cp1252;
    } cases[] = {
        {"Łódź", "?\xF3" "d?"},               // Polish letters outside 1252
        {"a\xF0\x9F\x94\x8A" "b", "a?b"},     // a 4-byte sequence is one character
        {"x\xC3", "x?"},                      // cut sequence
        {"\xC3\x28", "?("},                   // bad continuation byte
        {"\xC0\xAF", "??"},                   // overlong form
        {"\xED\xA0\x80", "???"},              // surrogate
        {"\xE2\x82\xAC", "\x80"},             // the euro sign has a byte
    };
    for (const auto& c : cases) {
        // Starts true, so any replacement must actively clear it.
        bool lossless = true;
        EXPECT_EQ(cp1252::FromUtf8(c.utf8, '?', &lossless), c.cp1252) << c.utf8;
        // Of all the inputs, only the euro sign has a 1252 byte for every character, so it alone
        // may leave the flag true.
        EXPECT_EQ(lossless, std::string(c.utf8) == "\xE2\x82\xAC") << c.utf8;
    }
    // The second argument chooses the replacement character, here '_' instead of '?'.
    EXPECT_EQ(cp1252::FromUtf8("Ł", '_'), "_");
}

}  // namespace
