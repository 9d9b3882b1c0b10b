/*
 * Converts between stored parameter values and the option lists shown for them. Texts builds each
 * list's display texts once. OptionValue maps a list position to the stored 16-bit value, and
 * OptionPosition maps a stored value back to a position. Both take one of three routes: the
 * speaker rows, a number list (the text's number scaled by OptionFactor), or the plain index.
 * Clock words, speaker choices and voltage-range words have their own helpers. PlusCatalogue gives
 * each block and index the list or kind it uses, and FindPlusParam looks entries up in it.
 */
#include "plus/u_plus_encoding.h"

#include <algorithm>

#include "shell/u_translate.h"

namespace {

using Ttexts = std::vector<std::string>;

// from, from + step, ... to, each followed by unit.
Ttexts Numbers(int from, int to, int step, const std::string& unit) {
    Ttexts t;
    // Both ends are inclusive, and to is reached only when to - from is a multiple of step. For
    // example, Numbers(0, 5000, 100, "ms") yields 51 texts, from "0ms" to "5000ms".
    for (int v = from; v <= to; v += step) t.push_back(std::to_string(v) + unit);
    return t;
}

// The first text takes position 0 and shifts every number up by one. In the duration list,
// position 0 is "dauernd" and position 1 is "1s".
Ttexts Prefixed(const std::string& first, Ttexts rest) {
    rest.insert(rest.begin(), first);
    return rest;
}

// Positions: 0 is inactive, 1..10 blink at 0.5 to 5.0 Hz in half-hertz steps, 11 is steady light
// and 12 is dark switching.
Ttexts FeedbackModes() {
    Ttexts t{N_("inaktiv")};
    // The rate is written from tenths with integer division and remainder, so 15 becomes "1.5" and
    // 50 becomes "5.0".
    for (int tenths = 5; tenths <= 50; tenths += 5)
        t.push_back("Blinken " + std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + "Hz");
    t.push_back(N_("Dauerlicht"));
    t.push_back(N_("Dunkelschaltung"));
    return t;
}

// Each list is built on the first call and then kept, so the returned references stay valid. For
// lists that are not number lists, the position in the list is the stored value.
const Ttexts& Texts(Tplus_list list) {
    static const Ttexts duration = Prefixed(N_("dauernd"), Numbers(1, 60, 1, "s"));
    static const Ttexts level = Numbers(30, 90, 1, "");
    static const Ttexts elevation = Numbers(-20, 20, 1, "");
    static const Ttexts ramp = Numbers(0, 100, 1, "");
    static const Ttexts lowering = Numbers(0, 55, 1, "");
    static const Ttexts control{N_("deaktiviert"), N_("OPT_1"), N_("OPT_2"), N_("OPT_3"), N_("zeitgesteuert")};
    static const Ttexts millis = Numbers(0, 5000, 100, "ms");
    static const Ttexts seconds = Numbers(1, 60, 1, "s");
    // Position 0 is inactive and positions 1..231 are 400 to 5000 Hz in 20 Hz steps, 232 texts in
    // all.
    static const Ttexts notch = Prefixed(N_("inaktiv"), Numbers(400, 5000, 20, "Hz"));
    static const Ttexts logic{N_("low"), N_("high")};
    static const Ttexts mode{N_("Aktivierung"), N_("Deaktivierung")};
    static const Ttexts networking{N_("VDT"), N_("GDT/GS"), N_("VDT/GDT/GS")};
    static const Ttexts contact{N_("Schliesser"), N_("Öffner")};
    static const Ttexts extension{N_("nein"), N_("ja")};
    static const Ttexts feedbackMode = FeedbackModes();
    static const Ttexts feedbackInput{N_("Rückmeldungseingang"), N_("QDT"), N_("iQDT"), N_("QDTS"), N_("QDTE")};
    static const Ttexts fs{N_("aus"), N_("Grünsignal"), N_("Vernetzung"), N_("GDT/GS"), N_("VDT"), N_("GDT/GS/VDT")};
    static const Ttexts os{N_("aus"), N_("permanent ohne FS"), N_("permanent mit FS")};
    static const Ttexts ss{N_("aus"), N_("OPT_1"), N_("OPT_2"), N_("OPT_3")};
    static const Ttexts qs{N_("aus"), N_("GDT/GS"), N_("VDT"), N_("GDT/GS/VDT")};
    static const Ttexts vib{N_("aus"), N_("Grünsignal"), N_("GDT/GS"), N_("VDT"), N_("GDT/GS/VDT")};
    static const Ttexts green{N_("aus"), N_("ein")};
    static const Ttexts opt3{N_("Normal"), N_("Rot-Funktion")};
    static const Ttexts speaker{N_("aus"),           N_("Furt"),          N_("Gehweg"),         N_("intern"),
                                N_("Furt, intern"), N_("Furt, Gehweg"), N_("Gehweg, intern"), N_("Furt, Gehweg, intern")};
    static const Ttexts voltage{N_("24V"), N_("40V"), N_("230V"), N_("40V Dimming"), N_("230V Dimming")};
    switch (list) {
    case Tplus_list::Duration: return duration;
    case Tplus_list::Level: return level;
    case Tplus_list::Elevation: return elevation;
    case Tplus_list::Ramp: return ramp;
    case Tplus_list::LoweringLevel: return lowering;
    case Tplus_list::Control: return control;
    case Tplus_list::Millis: return millis;
    case Tplus_list::Seconds: return seconds;
    case Tplus_list::Notch: return notch;
    case Tplus_list::InputLogic: return logic;
    case Tplus_list::SwitchMode: return mode;
    case Tplus_list::Networking: return networking;
    case Tplus_list::ContactLogic: return contact;
    case Tplus_list::Extension: return extension;
    case Tplus_list::FeedbackMode: return feedbackMode;
    case Tplus_list::FeedbackInput: return feedbackInput;
    case Tplus_list::FsActivation: return fs;
    case Tplus_list::OsActivation: return os;
    case Tplus_list::SsActivation: return ss;
    case Tplus_list::QsActivation: return qs;
    case Tplus_list::VibActivation: return vib;
    case Tplus_list::GreenFlashing: return green;
    case Tplus_list::Opt3Function: return opt3;
    case Tplus_list::Speaker: return speaker;
    case Tplus_list::VoltageRange: return voltage;
    }
    return control;  // not reached: every list is named above
}

// Speaker rows: code, internal flag, sidewalk flag.
constexpr Tspeaker_choice SPEAKER_ROWS[SPEAKER_POSITIONS] = {
    {SPEAKER_OFF, false, false},
    {SPEAKER_CROSSING, false, false},
    {SPEAKER_SWITCHED, false, true},
    {SPEAKER_SWITCHED, true, false},
    {SPEAKER_CROSSING_SWITCHED, true, false},
    {SPEAKER_CROSSING_SWITCHED, false, true},
    {SPEAKER_SWITCHED, true, true},
    {SPEAKER_CROSSING_SWITCHED, true, true},
};

// Lowest and highest volts per range, in the order of the voltage texts. For example, range 2
// ("230V") allows 173 to 253 V.
constexpr Tvoltage_limits LIMITS[VOLTAGE_RANGES] = {{20, 30}, {30, 50}, {173, 253}, {21, 50}, {130, 253}};

}  // namespace

const std::vector<std::string>& OptionTexts(Tplus_list list) { return Texts(list); }

bool IsNumberList(Tplus_list list) {
    switch (list) {
    case Tplus_list::Level:
    case Tplus_list::Elevation:
    case Tplus_list::Ramp:
    case Tplus_list::LoweringLevel:
    case Tplus_list::Millis:
    case Tplus_list::Seconds:
    case Tplus_list::Notch: return true;
    default: return false;
    }
}

int OptionFactor(Tplus_list list) {
    switch (list) {
    // Levels and level rates are kept in tenths of a dB.
    case Tplus_list::Level:
    case Tplus_list::Elevation:
    case Tplus_list::Ramp:
    case Tplus_list::LoweringLevel: return 10;
    default: return 1;
    }
}

// Keeps only minus signs and digits, so "400Hz" gives 400, "-20" gives -20 and "dauernd" gives 0.
// The six-character limit keeps the result far from int overflow.
int OptionNumber(const std::string& text) {
    std::string kept;
    for (char c : text)
        if (c == '-' || (c >= '0' && c <= '9')) kept += c;
    // The texts of the lists carry at most one sign and five digits; anything
    // that is not a number after the filter counts as 0.
    if (kept.empty() || kept.size() > 6) return 0;
    int sign = 1;
    size_t at = 0;
    if (kept[0] == '-') {
        sign = -1;
        at = 1;
    }
    // A lone "-" is no number.
    if (at == kept.size()) return 0;
    int v = 0;
    for (; at < kept.size(); ++at) {
        // A minus anywhere after the first character makes the whole text 0.
        if (kept[at] == '-') return 0;
        v = v * 10 + (kept[at] - '0');
    }
    return sign * v;
}

// A position outside the list falls back to position 0. Example: Level position 5 is the text
// "35", stored as 35 * 10 = 350 tenths of a dB. Elevation position 0 gives -200, and Notch
// position 0 ("inaktiv") gives 0.
int16_t OptionValue(Tplus_list list, int position) {
    const Ttexts& texts = Texts(list);
    if (position < 0 || position >= static_cast<int>(texts.size())) position = 0;
    if (list == Tplus_list::Speaker) return static_cast<int16_t>(SPEAKER_ROWS[position].code);
    if (!IsNumberList(list)) return static_cast<int16_t>(position);
    return static_cast<int16_t>(OptionNumber(texts[static_cast<size_t>(position)]) * OptionFactor(list));
}

// Inverse of OptionValue. A value that no position produces maps to position 0. For example, Level
// 355 matches no text and yields position 0, the 30 dB entry.
int OptionPosition(Tplus_list list, int16_t value) {
    // Only the low 3 bits hold the range code. Codes past the last range take the last range.
    if (list == Tplus_list::VoltageRange) return ClampVoltageRange(static_cast<uint16_t>(value) & 7u);
    // The two flags are passed as false, so this gives only positions 0, 1, 3 or 4. Telling the
    // others apart needs the flags and SpeakerPosition.
    if (list == Tplus_list::Speaker) return SpeakerPosition(value, false, false);
    const int count = static_cast<int>(Texts(list).size());
    if (!IsNumberList(list)) return value >= 0 && value < count ? value : 0;
    // A linear search that rebuilds each candidate's value. Notch value 0 matches position 0
    // ("inaktiv") before any frequency.
    for (int p = 0; p < count; ++p)
        if (OptionValue(list, p) == value) return p;
    return 0;
}

// Stored as decimal hours * 100 + minutes, so 7:05 becomes 705. Out-of-range input is clamped
// first, so 25:70 becomes 2359.
uint16_t ClockWord(int hour, int minute) {
    hour = std::clamp(hour, 0, 23);
    minute = std::clamp(minute, 0, 59);
    return static_cast<uint16_t>(hour * 100 + minute);
}

bool ClockOfWord(int16_t word, int& hour, int& minute) {
    hour = minute = 0;
    // Refuses negative words and words with hour above 23 or minute above 59. For example, 1275
    // fails and leaves both outputs at 0.
    if (word < 0 || word / 100 > 23 || word % 100 > 59) return false;
    hour = word / 100;
    minute = word % 100;
    return true;
}

Tspeaker_choice SpeakerChoice(int position) {
    // An invalid position reads as row 0, speaker off.
    if (position < 0 || position >= SPEAKER_POSITIONS) position = 0;
    return SPEAKER_ROWS[position];
}

int SpeakerPosition(int16_t code, bool internal, bool sidewalk) {
    switch (code) {
    case SPEAKER_CROSSING: return 1;
    // SWITCHED with only the sidewalk flag gives row 2. With both flags it gives row 6, and with
    // the internal flag alone or no flag it gives row 3.
    case SPEAKER_SWITCHED: return internal && sidewalk ? 6 : sidewalk ? 2 : 3;
    // Same choice for CROSSING_SWITCHED, giving rows 7, 5 or 4. Any code not named here is
    // position 0.
    case SPEAKER_CROSSING_SWITCHED: return internal && sidewalk ? 7 : sidewalk ? 5 : 4;
    default: return 0;
    }
}

int ClampVoltageRange(unsigned code) { return static_cast<int>(std::min(code, unsigned{VOLTAGE_RANGES - 1})); }

// Input 1's range is the low 3 bits of word17. Inputs 2 onward take consecutive 3-bit fields of
// word18 from bit 0 upward. A word18 of 0 gives every input input 1's range; for example, word17
// ending in 2 and word18 0 give all inputs range 2.
Tvoltage_ranges UnpackVoltageRanges(uint16_t word17, uint16_t word18) {
    Tvoltage_ranges r{};
    const unsigned first = word17 & 7u;
    r[0] = ClampVoltageRange(first);
    for (int i = 1; i < VOLTAGE_INPUTS; ++i)
        r[static_cast<size_t>(i)] =
            ClampVoltageRange(word18 == 0 ? first : (word18 >> (3 * (i - 1))) & 7u);
    return r;
}

// All bits of old17 except its low 3 are kept. Negative ranges are taken as 0 and oversized ones
// as the last range.
void PackVoltageRanges(const Tvoltage_ranges& ranges, uint16_t old17, uint16_t& word17, uint16_t& word18) {
    word17 = static_cast<uint16_t>((old17 & ~7u) | static_cast<unsigned>(ClampVoltageRange(
                                                        static_cast<unsigned>(std::max(ranges[0], 0)))));
    // word18 starts from VOLTAGE_PACKED, and each input from 2 onward ORs its clamped code into
    // field 3 * (i - 1).
    unsigned packed = VOLTAGE_PACKED;
    for (int i = 1; i < VOLTAGE_INPUTS; ++i)
        packed |= static_cast<unsigned>(ClampVoltageRange(static_cast<unsigned>(std::max(ranges[static_cast<size_t>(i)], 0))))
                  << (3 * (i - 1));
    word18 = static_cast<uint16_t>(packed);
}

// True only when word18 is nonzero and at least one of its fields holds a code other than word17's
// low 3 bits. The codes are compared unclamped.
bool IndividualVoltageRanges(uint16_t word17, uint16_t word18) {
    if (word18 == 0) return false;
    const unsigned first = word17 & 7u;
    for (int i = 0; i < VOLTAGE_INPUTS - 1; ++i)
        if (((word18 >> (3 * i)) & 7u) != first) return true;
    return false;
}

Tvoltage_limits VoltageLimits(int range) {
    // Negative ranges read as range 0 and larger ones as the last range.
    return LIMITS[ClampVoltageRange(static_cast<unsigned>(std::max(range, 0)))];
}

std::string VoltageText(int volts) { return std::to_string(volts) + " V"; }

const std::vector<Tplus_param>& PlusCatalogue() {
    // Built once on first use; the returned reference stays valid.
    static const std::vector<Tplus_param> catalogue = [] {
        using K = Tplus_kind;
        using L = Tplus_list;
        std::vector<Tplus_param> c;
        auto option = [&](int block, int index, L list, const char* meaning, bool editable = true) {
            c.push_back({block, index, K::Option, list, meaning, editable});
        };
        // Entries of a non-option kind get Duration as their list and are always editable.
        auto other = [&](int block, int index, K kind, const char* meaning) {
            c.push_back({block, index, kind, L::Duration, meaning, true});
        };
        // Signal blocks: 1 release, 3 orientation, 4 special, 5 acknowledgement.
        for (int b : {1, 3, 4, 5}) {
            // Block 5 has no entries for indices 10, 12, 13, 14 and 16, and only block 1 has index
            // 27.
            const bool full = b != 5;  // the acknowledgement signal lacks the level ramp, run time and boost
            if (full) option(b, 10, L::Level, "minimum level (dB)");
            option(b, 11, L::Level, "maximum level (dB)");
            if (full) {
                option(b, 12, L::Ramp, "maximum rise (dB/s)");
                option(b, 13, L::Ramp, "maximum fall (dB/s)");
                option(b, 14, L::Duration, "run time");
            }
            option(b, 15, L::Speaker, "speaker output code");
            if (full) option(b, 16, L::Elevation, "level boost (dB)");
            option(b, 17, L::Control, "lowering control");
            option(b, 18, L::LoweringLevel, "lowering level (dB)");
            option(b, 19, L::InputLogic, "lowering input logic");
            other(b, 20, K::Clock, "lowering start time");
            other(b, 21, K::Clock, "lowering stop time");
            option(b, 22, L::Control, "(de)activation control");
            option(b, 23, L::SwitchMode, "(de)activation mode");
            option(b, 24, L::InputLogic, "(de)activation input logic");
            other(b, 25, K::Clock, "(de)activation start time");
            other(b, 26, K::Clock, "(de)activation stop time");
            if (b == 1) option(b, 27, L::Networking, "networking output");
        }
        option(11, 5, L::Duration, "vibrator run time");
        for (int o = 0; o < 3; ++o) {
            static const char* gdt[3] = {"output 1: pulse time GDT/GS (ms)", "output 2: pulse time GDT/GS (ms)",
                                         "output 3: pulse time GDT/GS (ms)"};
            static const char* vdt[3] = {"output 1: pulse time VDT (ms)", "output 2: pulse time VDT (ms)",
                                         "output 3: pulse time VDT (ms)"};
            static const char* err[3] = {"output 1: error time (ms)", "output 2: error time (ms)",
                                         "output 3: error time (ms)"};
            static const char* low[3] = {"output 1: lowering time (ms)", "output 2: lowering time (ms)",
                                         "output 3: lowering time (ms)"};
            static const char* logic[3] = {"output 1: contact logic", "output 2: contact logic",
                                           "output 3: contact logic"};
            // Each output owns five consecutive indices: 1..5, 6..10 and 11..15. Its error and
            // lowering times are listed as not editable.
            const int base = 1 + 5 * o;
            option(12, base, L::Millis, gdt[o]);
            option(12, base + 1, L::Millis, vdt[o]);
            option(12, base + 2, L::Millis, err[o], false);
            option(12, base + 3, L::Millis, low[o], false);
            option(12, base + 4, L::ContactLogic, logic[o]);
        }
        option(12, 21, L::Extension, "signal extension (GDT/VDT)");
        other(12, 22, K::Flag, "switched output drives the internal speaker");
        other(12, 23, K::Flag, "switched output drives the sidewalk speaker");
        option(13, 1, L::FeedbackMode, "optical feedback mode");
        option(13, 2, L::FeedbackInput, "optical feedback activation");
        option(13, 3, L::Seconds, "time to confirmation (s)");
        option(13, 4, L::InputLogic, "feedback input logic");
        option(14, 1, L::FsActivation, "release signal activation");
        option(14, 3, L::OsActivation, "orientation signal activation");
        option(14, 4, L::SsActivation, "special signal activation");
        option(14, 5, L::QsActivation, "acknowledgement signal activation");
        option(14, 7, L::VibActivation, "vibrator activation");
        option(14, 8, L::GreenFlashing, "green flashing");
        option(14, 9, L::Opt3Function, "function of optional input 3");
        option(14, 10, L::Notch, "band-stop filter 1 (Hz)");
        option(14, 11, L::Notch, "band-stop filter 2 (Hz)");
        option(14, 12, L::Notch, "band-stop filter 3 (Hz)");
        other(14, 17, K::Voltage1, "operating-voltage range of input 1 (or of the device)");
        other(14, 18, K::Voltages, "operating-voltage ranges of inputs 2 to 6");
        return c;
    }();
    return catalogue;
}

const Tplus_param* FindPlusParam(int block, int index) {
    // A linear search over the catalogue. It returns nullptr when no entry has that block and
    // index, for example block 2.
    for (const Tplus_param& p : PlusCatalogue())
        if (p.block == block && p.index == index) return &p;
    return nullptr;
}
