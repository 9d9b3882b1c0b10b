#pragma once
// How the second-generation unit encodes the values the program edits in its
// parameter blocks: option lists (a choice stores the position of its text, a
// number the integer written in the text times a factor), clock times, the
// speaker output codes with the two switched-output flags, and the packed
// operating-voltage ranges of the six inputs. Pure functions, no device.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

// The option lists of the configuration values.
enum class Tplus_list {
    Duration,       // "dauernd", "1s" .. "60s"; choice: 0 = continuous, n = n seconds
    Level,          // "30" .. "90" dB; number, tenths of a dB
    Elevation,      // "-20" .. "20" dB; number, tenths of a dB (a signed word)
    Ramp,           // "0" .. "100" dB/s; number, tenths
    LoweringLevel,  // "0" .. "55" dB; number, tenths
    Control,        // "deaktiviert", "OPT_1", "OPT_2", "OPT_3", "zeitgesteuert"
    Millis,         // "0ms" .. "5000ms" in steps of 100; number
    Seconds,        // "1s" .. "60s"; number
    Notch,          // "inaktiv", "400Hz" .. "5000Hz" in steps of 20; number ("inaktiv" = 0)
    InputLogic,     // "low", "high"
    SwitchMode,     // "Aktivierung", "Deaktivierung"
    Networking,     // "VDT", "GDT/GS", "VDT/GDT/GS"
    ContactLogic,   // "Schliesser", "Öffner"
    Extension,      // "nein", "ja"
    FeedbackMode,   // "inaktiv", "Blinken 0.5Hz" .. "Blinken 5.0Hz", "Dauerlicht", "Dunkelschaltung"
    FeedbackInput,  // "Rückmeldungseingang", "QDT", "iQDT", "QDTS", "QDTE"
    FsActivation,   // "aus", "Grünsignal", "Vernetzung", "GDT/GS", "VDT", "GDT/GS/VDT"
    OsActivation,   // "aus", "permanent ohne FS", "permanent mit FS"
    SsActivation,   // "aus", "OPT_1", "OPT_2", "OPT_3"
    QsActivation,   // "aus", "GDT/GS", "VDT", "GDT/GS/VDT"
    VibActivation,  // "aus", "Grünsignal", "GDT/GS", "VDT", "GDT/GS/VDT"
    GreenFlashing,  // "aus", "ein"
    Opt3Function,   // "Normal", "Rot-Funktion"
    Speaker,        // the eight speaker texts (see SpeakerChoice)
    VoltageRange,   // "24V", "40V", "230V", "40V Dimming", "230V Dimming"
};

// The texts of a list, in the order of their positions.
const std::vector<std::string>& OptionTexts(Tplus_list list);
// Number lists store the integer of the text; all others the position.
bool IsNumberList(Tplus_list list);
// The factor a number list multiplies the integer of its text by (1 for choices).
int OptionFactor(Tplus_list list);
// The integer written in an option text: only "-" and "0".."9" count, in
// order; a text without digits counts as 0 ("inaktiv", "-").
int OptionNumber(const std::string& text);
// The image word of the option at position; a position outside the list gives
// the word of position 0. Speaker: the speaker code of the position.
int16_t OptionValue(Tplus_list list, int position);
// The position that shows the image word; a word that matches no option shows
// the first one (0). Voltage-range words are clamped into the list instead
// (3-bit codes 5..7 show the last range). Not for Speaker (see SpeakerPosition).
int OptionPosition(Tplus_list list, int16_t value);

// ------------------------------------------------------------ clock times

// Hours * 100 + minutes: 22:30 is 2230.
uint16_t ClockWord(int hour, int minute);
// The time a clock word holds; false (and 00:00) when it is no time of day.
bool ClockOfWord(int16_t word, int& hour, int& minute);

// ------------------------------------------------------------ speakers

// Speaker output codes: which of the two outputs a signal uses.
constexpr uint16_t SPEAKER_OFF = 0;
constexpr uint16_t SPEAKER_SWITCHED = 1;            // the switched output only
constexpr uint16_t SPEAKER_CROSSING = 2;            // the crossing speaker ("Furt") only
constexpr uint16_t SPEAKER_CROSSING_SWITCHED = 3;   // both
constexpr int SPEAKER_POSITIONS = 8;

// What one of the eight speaker texts stores: the signal's code and the
// switched-output flags it sets (internal speaker, sidewalk speaker).
struct Tspeaker_choice {
    uint16_t code = SPEAKER_OFF;
    bool internal = false;
    bool sidewalk = false;
    bool operator==(const Tspeaker_choice&) const = default;
};
// Position outside 0..7: position 0 ("aus").
Tspeaker_choice SpeakerChoice(int position);
// The text position a code shows with the two shared flags; any code other
// than 0..3 shows "aus".
int SpeakerPosition(int16_t code, bool internal, bool sidewalk);
// Bit 0 of a code (codes 1 and 3) means that the signal feeds the switched output.
inline bool UsesSwitchedOutput(int16_t code) { return (code & 1) != 0; }

// ------------------------------------------------------------ voltage ranges

constexpr int VOLTAGE_INPUTS = 6;     // operating voltage, green release, optical feedback, OPT 1..3
constexpr int VOLTAGE_RANGES = 5;
constexpr uint16_t VOLTAGE_PACKED = 0x8000;  // bit 15 of index 18: the word carries five fields
// The range codes of the six inputs, in the order above.
using Tvoltage_ranges = std::array<int, VOLTAGE_INPUTS>;

// The 3-bit code of a range field, clamped into the list.
int ClampVoltageRange(unsigned code);
// Index 17 (input 1 in bits 0-2) and index 18 (0: every input as index 17;
// else inputs 2..6 in bits 0-2, 3-5, 6-8, 9-11, 12-14). Word 18 is unsigned:
// its bit 15 marks the packed form. Codes outside the list are clamped.
Tvoltage_ranges UnpackVoltageRanges(uint16_t word17, uint16_t word18);
// The two words for six ranges: index 17 keeps its bits 3-15 from old17,
// index 18 is always packed with bit 15 set. Codes are clamped into the list.
void PackVoltageRanges(const Tvoltage_ranges& ranges, uint16_t old17, uint16_t& word17, uint16_t& word18);
// The inputs have individual ranges: index 18 is not 0 and one of its five
// fields differs from bits 0-2 of index 17 (the raw fields are compared).
bool IndividualVoltageRanges(uint16_t word17, uint16_t word18);

// The fixed minimum and maximum operating voltage of a range, in volts.
struct Tvoltage_limits {
    int min = 0;
    int max = 0;
};
Tvoltage_limits VoltageLimits(int range);  // clamped into the list
// "20 V": how the window shows a limit.
std::string VoltageText(int volts);

// ------------------------------------------------------------ catalogue

// How a catalogued word is read.
enum class Tplus_kind {
    Option,     // one of the lists above
    Clock,      // hours * 100 + minutes
    Flag,       // 0 or 1 (the switched-output flags, derived, never sent)
    Voltage1,   // index 17: range of input 1 (or of the device)
    Voltages,   // index 18: packed ranges of inputs 2..6
};

struct Tplus_param {
    int block = 0;
    int index = 0;
    Tplus_kind kind = Tplus_kind::Option;
    Tplus_list list = Tplus_list::Duration;  // for Option
    const char* meaning = "";
    bool editable = true;                    // error and lowering times of the outputs are not
};

// Every value the program edits, by block and index.
const std::vector<Tplus_param>& PlusCatalogue();
// nullptr when the program gives the word no meaning.
const Tplus_param* FindPlusParam(int block, int index);
