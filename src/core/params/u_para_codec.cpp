/*
 * Converts between a parameter's value bytes and the fields of its edit panel. PanelForType
 * chooses the panel from the item type. FillFields splits a value text, as ValueText formats it,
 * into that panel's fields. EncodeFields parses and range-checks the fields into a copy of the old
 * bytes and returns either the new bytes or a translated refusal. The key filters and the rights
 * helpers support the same editor: CheckRights vets the two rights lists, and EditedRights returns
 * the old nibble unless the lists were changed.
 */
#include "params/u_para_codec.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "params/u_rights.h"
#include "shell/u_misc.h"
#include "shell/u_translate.h"

namespace {

// Ten hex digits are 40 bits, which is exactly the five bytes that the code branch of EncodeFields
// writes.
constexpr size_t CODE_DIGITS = 10;

// A decimal number of at most a few digits, with a minus only where allowed.
bool ParseNumber(const std::string& text, bool allowMinus, int& v) {
    // Refuses empty text and anything longer than seven characters, so even "9999999" stays well
    // inside int before TryStrToInt is called.
    if (text.empty() || text.size() > 7) return false;
    size_t i = 0;
    if (text[0] == '-') {
        if (!allowMinus) return false;
        i = 1;
    }
    // A lone "-" has no digits and is refused here.
    if (i >= text.size()) return false;
    for (size_t k = i; k < text.size(); ++k)
        if (!std::isdigit(static_cast<unsigned char>(text[k]))) return false;
    return TryStrToInt(text, v);
}

// The range a type can hold at all.
void TypeRange(uint8_t type, int& lo, int& hi) {
    // Type 1 is the only signed range and type 7 the only two-byte range; every other type,
    // including unknown ones, gets 0..255.
    switch (type) {
    case 1: lo = -128; hi = 127; break;
    case 7: lo = 0; hi = 65535; break;
    default: lo = 0; hi = 255; break;
    }
}

// Packs two decimal digits into one byte, e.g. 59 → 5*16+9 = 0x59; callers pass at most 59 here.
uint8_t ToBcd(int v) { return static_cast<uint8_t>((v / 10) * 16 + v % 10); }

// A text shorter than expected leaves the later fields empty rather than throwing, and
// EncodeFields then refuses those empty fields.
std::string Sub(const std::string& s, size_t pos, size_t n) { return pos < s.size() ? s.substr(pos, n) : std::string(); }

TeditResult Refuse(std::string why) {
    TeditResult r;
    r.error = std::move(why);
    return r;
}

// Fields in 0..hi[i] (lo[i] below); bytes in order, BCD when asked.
template <size_t N>
TeditResult EncodeTwoDigitFields(const std::array<std::string, N>& f, const std::array<int, N>& lo,
                                 const std::array<int, N>& hi, bool bcd, Tvalue value) {
    // The first bad field refuses the whole edit; earlier fields were written only into the local
    // copy `value`, so the caller's bytes stay untouched.
    for (size_t i = 0; i < N; ++i) {
        int v = 0;
        if (!ParseNumber(f[i], false, v) || v < lo[i] || v > hi[i]) {
            return Refuse(tr("Ungültige Eingabe!") + " " + (f[i].empty() ? std::string("\"\"") : f[i]) + " (" +
                          std::to_string(lo[i]) + ".." + std::to_string(hi[i]) + ")");
        }
        // With bcd an hour of 23 is stored as 0x23, without it as 23 (0x17).
        value[i] = bcd ? ToBcd(v) : static_cast<uint8_t>(v);
    }
    TeditResult r;
    r.ok = true;
    r.value = value;
    return r;
}

}  // namespace

TeditPanel PanelForType(uint8_t type) {
    switch (type) {
    case 0: case 1: case 2: case 7: return TeditPanel::Normal;
    case 3: return TeditPanel::Time;
    case 4: return TeditPanel::Code;
    case 5: return TeditPanel::DateTime;
    case 6: return TeditPanel::Enum;
    default: return TeditPanel::None;
    }
}

std::string ValueText(bool is_dsp, const Tpara_item& it) {
    if (!is_dsp && it.type == 3) return FormatBcdTimeWindow(it.value.data());
    return Tpara::FormatValue(it.type, it.enum_text, it.value.data());
}

TeditFields FillFields(const Tpara_item& it, const std::string& text) {
    TeditFields f;
    switch (PanelForType(it.type)) {
    case TeditPanel::Time:
        // "hh:mm-hh:mm"
        for (size_t i = 0; i < 4; ++i) f.time[i] = Sub(text, 3 * i, 2);
        break;
    case TeditPanel::DateTime: {
        // "dd.mm.yy  hh:mm:ss"
        const size_t at[6] = {0, 3, 6, 10, 13, 16};
        for (size_t i = 0; i < 6; ++i) f.dateTime[i] = Sub(text, at[i], 2);
        break;
    }
    case TeditPanel::Code: f.code = text; break;
    case TeditPanel::Enum: {
        Tenum e;
        e.Parse(it.enum_text);
        // Tenum numbers its entries from 1 while enumIndex counts from 0; the first entry whose
        // text equals the shown text is selected, and an empty text selects nothing.
        for (int i = 1; i <= e.count; ++i) {
            f.enumTexts.push_back(e.texts[static_cast<size_t>(i)]);
            if (f.enumIndex < 0 && !text.empty() && e.texts[static_cast<size_t>(i)] == text) f.enumIndex = i - 1;
        }
        break;
    }
    case TeditPanel::Normal: f.number = text; break;
    case TeditPanel::None: break;
    }
    return f;
}

TeditResult EncodeFields(bool is_dsp, const Tpara_item& it, const TeditFields& f, const Tvalue& old) {
    // Starting from the old bytes keeps the bytes a type does not write, e.g. byte 1 for a
    // one-byte number.
    Tvalue value = old;
    switch (PanelForType(it.type)) {
    case TeditPanel::Normal: {
        int lo = 0, hi = 0;
        TypeRange(it.type, lo, hi);
        int v = 0;
        // Only type 1 lets the minus through; for other types "-5" is refused as not a number.
        if (!ParseNumber(f.number, it.type == 1, v)) return Refuse(tr("Bitte eine Zahl eingeben!"));
        // The item's own limits narrow the type's range; limits the type
        // cannot hold do not widen it.
        const int min = std::max(lo, it.min), max = std::min(hi, it.max);
        if (v < min || v > max)
            return Refuse(tr("Der Wert liegt außerhalb der Grenzen:") + " " + std::to_string(min) + " .. " +
                          std::to_string(max));
        // Type 7 is stored low byte first, so 1000 becomes 0xE8 then 0x03; for type 1, -5 & 0xFF
        // stores 251.
        value[0] = static_cast<uint8_t>(v & 0xFF);
        if (it.type == 7) value[1] = static_cast<uint8_t>((v >> 8) & 0xFF);
        break;
    }
    case TeditPanel::Time:
        // The controller keeps its time windows in BCD, the DSP board in binary.
        return EncodeTwoDigitFields<4>(f.time, {0, 0, 0, 0}, {23, 59, 23, 59}, !is_dsp, value);
    case TeditPanel::DateTime:
        return EncodeTwoDigitFields<6>(f.dateTime, {1, 1, 0, 0, 0, 0}, {31, 12, 99, 23, 59, 59}, false, value);
    case TeditPanel::Code: {
        // The same message covers a wrong length and a non-hex character.
        if (f.code.empty() || f.code.size() > CODE_DIGITS) return Refuse(tr("Der Code muss 1 bis 10 Hex-Ziffern haben!"));
        uint64_t v = 0;
        for (char c : f.code) {
            const char u = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            if (!std::isxdigit(static_cast<unsigned char>(u)))
                return Refuse(tr("Der Code muss 1 bis 10 Hex-Ziffern haben!"));
            // Example: "1a" becomes "1A" and gives 1*16 + 10 = 26.
            v = v * 16 + static_cast<uint64_t>(u <= '9' ? u - '0' : u - 'A' + 10);
        }
        // Most significant byte first.
        for (size_t i = 0; i < 5; ++i) value[i] = static_cast<uint8_t>(v >> (8 * (4 - i)));
        break;
    }
    case TeditPanel::Enum: {
        // No entry selected stores 0, as a value without entry shows nothing.
        int key = 0;
        // The selected entry's key, not its text, is stored; it must be a non-negative decimal of
        // at most 255.
        if (f.enumIndex >= 0) {
            Tenum e;
            e.Parse(it.enum_text);
            const int i = f.enumIndex + 1;
            if (i > e.count || !ParseNumber(e.keys[static_cast<size_t>(i)], false, key) || key > 255)
                return Refuse(tr("Ungültige Auswahl!"));
        }
        value[0] = static_cast<uint8_t>(key);
        break;
    }
    // Types above 7 have no panel, and their bytes are never changed.
    case TeditPanel::None: return Refuse(tr("Dieser Parameter kann nicht bearbeitet werden!"));
    }
    TeditResult r;
    r.ok = true;
    r.value = value;
    return r;
}

// Checks single keys only; where the minus lands is checked later by ParseNumber, which refuses it
// anywhere but first.
char FilterNumberKey(char c, bool signedType) {
    if (std::isdigit(static_cast<unsigned char>(c))) return c;
    if (signedType && c == '-') return c;
    return 0;
}

// Lower-case a-f come back upper-case, e.g. 'c' → 'C', so the code field only ever holds
// upper-case digits.
char FilterCodeKey(char c) {
    const char u = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return (std::isdigit(static_cast<unsigned char>(u)) || (u >= 'A' && u <= 'F')) ? u : 0;
}

// Levels are cumulative: level 3 shows both lists and level 2 only the installer's.
TrightsLayout RightsLayout(int level) {
    TrightsLayout l;
    l.installer = level >= 2;
    l.clerk = level >= 3;
    return l;
}

// An installer code at or below the clerk's always passes; a higher one is refused with a
// level-specific message at levels 2 and 3, and passes below level 2.
std::string CheckRights(int level, int clerkCode, int installerCode) {
    if (installerCode <= clerkCode) return std::string();
    if (level >= 3) return tr("Monteursrechte können nicht höher sein als Sachbearbeiter-Rechte");
    if (level == 2) return tr("Dieses Zugriffsrecht ist nicht gestattet!");
    return std::string();
}

// Returning `old` unchanged keeps the stored nibble byte-identical when neither list was touched.
uint8_t EditedRights(uint8_t old, int shownClerk, int shownInstaller, int clerkCode, int installerCode) {
    if (clerkCode == shownClerk && installerCode == shownInstaller) return old;
    return RightsNibble(clerkCode, installerCode);
}
