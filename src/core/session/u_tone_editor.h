#pragma once
// The rules of the tone sequence editor, for both generations: up to eight
// sine voices (frequency and amplitude) switched on or off in 50 ms time
// slots. The window shows the grid and the fields; this class holds their
// values, checks the cells, builds the sequence, and saves, loads and commits
// it. Messages and questions go through the dialogue port.
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "audio/u_audio_data.h"

class Twave_plus;

// Frequency range the editor accepts, and the band of the standard tone
// (880 Hz +- 50 Hz) outside which it warns.
constexpr int TONE_FREQ_MIN = 800;
constexpr int TONE_FREQ_MAX = 5000;
constexpr int TONE_DIN_LOW = 830;
constexpr int TONE_DIN_HIGH = 930;
constexpr int TONE_AMP_MAX = 100;
// Time slots of a first-generation unit whose firmware knows no extended tones.
constexpr int TONE_SLOTS_OLD = 40;
// Grid columns before the time slots: voice number, frequency, amplitude.
constexpr int TONE_COL_FREQ = 1;
constexpr int TONE_COL_AMP = 2;
constexpr int TONE_COL_FIRST_SLOT = 3;

// How a cell value fared.
enum class Tcell_verdict { Accepted, Warned, Rejected };

// Parses a pause text: its decimal value when it is digits only and fits
// 0..65535, fallback otherwise (empty text included).
int ParseTonePause(const std::string& text, int fallback);
// Time slots a ".sig" file's marks fill on a first-generation editor: 100
// when its version text has 8 characters, exactly two '.' and a third field
// of at least 4, else 40.
int SigFileSlots(const std::string& version);
// A pause field after OK: an empty text and "0" become "1".
std::string NormalisedPause(const std::string& text);
// Freigabe (type 0) and Orientierung (type 2) with a pause of 99 ms or less
// (a text that is not a number counts as 0) ask whether to go on, with the
// given caption; true when the pause is long enough or the answer was yes.
bool ShortPauseOK(int type, const std::string& pause, const std::string& caption);

// What a commit needs from the unit; unset members count as failures.
struct Ttone_device {
    // Runs body as one device conversation; false, without running it, while
    // another conversation holds the unit. Unset: body runs directly.
    std::function<bool(const std::function<void()>& body)> Conversation;
    // First generation: the controller's maintenance switch.
    std::function<bool(bool on)> SetMaintenance;
    // First generation: a slot into the unit's sample flash.
    std::function<bool(Tsignal& slot)> TransmitSlot;
    // Second generation: the working buffer stored as the signal of
    // descriptor type 1..5 (offline only the buffer changes).
    std::function<bool(Twave_plus& work, const std::string& name, uint16_t pause, uint8_t gain, int type)>
        StoreSignal;

    // First generation, as one conversation: fill (may be empty) puts the
    // signal into the slot, then the slot goes into the flash with the
    // maintenance switch on around it. False when the conversation could not
    // start (fill did not run); transmitted tells whether the unit took it.
    bool TransmitUnderMaintenance(Tsignal& slot, const std::function<void()>& fill, bool& transmitted) const;
};

// Time slots the first-generation synthesis of stored tone signals runs over:
// 0 after a change between online and offline (tones not loaded), 100 again
// on the next update of the main window or when the editor opens.
int Gen1ToneSlots();
void SetGen1ToneSlots(int count);

// The commits bound to the units of a session, each one device conversation.
class Tdevice_session;
Ttone_device ToneDevice(Tdevice_session& session);

class Ttone_editor {
public:
    // plus: the second-generation editor.
    explicit Ttone_editor(bool plus) : plus(plus) {}

    // Opening the window. First generation: type 1..5, online remembered;
    // extended: the unit's firmware knows 100 time slots (else 40).
    // Second generation: type 0..5 (0 opens on the first entry).
    void Open(bool online, int type, bool extended = true);
    // All marks cleared.
    void Reset();
    // A click on voice 1..8, time slot 1..100; false outside the grid.
    bool Toggle(int voice, int slot);
    bool Marked(int voice, int slot) const;

    // A cell of column 1 (frequency) or 2 (amplitude) about to take value.
    // An empty value passes; a rejected one was reported. language: the
    // user-interface language ("de" shows the first generation's warning).
    Tcell_verdict ValidateCell(int column, const std::string& value, const std::string& language) const;
    // A checked value into voice 1..8's cell (column 1 or 2); false when the
    // value was rejected (the cell keeps its old value).
    bool SetCell(int column, int voice, const std::string& value, const std::string& language);

    // An empty pause and "0" become "1".
    void NormalisePause();
    // The sequence of the grid and fields; "Ungültige Sequenz" and false
    // when no marked slot holds an active voice.
    bool Build(Tsequence& out) const;
    // The local preview: the pause normalised, the sequence built and
    // synthesized at 44100 per second (the first generation's preview or the
    // second generation's synthesis), followed by the pause as silence.
    // "Fehler! Ungültige Sequenz." and false (out unchanged) when no samples
    // come of it.
    bool Preview(std::vector<int16_t>& out);
    // Freigabe and Orientierung with a pause below 100 ms ask whether to go on.
    bool PauseOK() const;

    // First generation: the sequence into its slot of audio and, online, onto
    // the unit. Maintenance is switched on only for a built sequence and off
    // again on every way out. False (window stays open) when the build failed
    // or the pause question was answered no; transmitted tells whether the
    // unit took it.
    bool CommitGen1(Taudio_data& audio, const Ttone_device& device, bool* transmitted = nullptr);
    // Second generation: the sequence into its slot, synthesized into work;
    // false (window stays open) when that fails.
    bool CommitPlus(Taudio_data& audio, Twave_plus& work);
    // Second generation, after the window closed with OK: the signal stored
    // with the fields' name, pause (100 when not a number), gain and type,
    // as one device conversation.
    bool StorePlus(Twave_plus& work, const Ttone_device& device);

    // "speichern": asks for the file (LastToneFile preset) and writes it.
    // version: main firmware version recorded in the file.
    bool Save(const std::string& version);
    // "laden": asks for the file and fills the grid from it.
    bool Load();
    // Fills the grid and fields from a ".sig" file; false (nothing changed)
    // when it cannot be read. Values outside the editor's ranges are limited.
    bool LoadFile(const std::string& path);

    // Columns of the grid (3 + visible time slots).
    int Columns() const { return TONE_COL_FIRST_SLOT + slot_count; }

    const bool plus;
    bool online = false;
    int slot_count = TIME_SLOTS;      // visible time slots
    std::string name;
    std::string pause = "100";
    int gain = GAIN_ZERO;             // 0..40
    int type = 0;                     // type list index 0..4
    std::array<std::string, VOICES> freq{};
    std::array<std::string, VOICES> amp{};

private:
    void Info(const std::string& text) const;
    void Error(const std::string& text) const;
    std::array<std::array<bool, TIME_SLOTS>, VOICES> marks{};
};
