#pragma once
// The rules of the PX710-PLUS configuration window, on the binding layer and
// the parameter image: the DIN 32981 vibrator rules, the DIN EN 50556
// operating-voltage ranges, optional inputs used twice, speaker combinations
// by hardware generation, networking with its automatic adjustments, the
// lowering limit, which controls are enabled, and the speaker picture.
// Questions and notices go through the dialogue port; a Cancel discards all
// unsaved edits (the image is shown again, read anew from an online unit).
//
// The window shows what this model holds and hands every user change to one
// of the User... calls; one user change runs the rules once.
#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "plus/u_para_config.h"
#include "plus/u_plus_encoding.h"

class Tpx710_plus;
class Tpara_plus;

// Positions of the activation lists that the rules name.
constexpr int FS_ACT_OFF = 0, FS_ACT_GREEN = 1, FS_ACT_NETWORK = 2;
constexpr int CTRL_OFF = 0, CTRL_TIMED = 4;

// What the speaker picture shows.
struct Tspeaker_picture {
    // The short names of the active signals per speaker, one per line ("FS\r\nOS").
    std::string crossing, sidewalk, internal;
    bool speakersVisible = false;       // some text is not empty
    bool sidewalkNotConnected = false;  // hint: the sidewalk speaker is not wired (hardware 2.0)
    bool switchDown = false;            // S1 down: the switched output feeds the internal speaker
    bool switchUp = false;              // S1 up: only the sidewalk speaker is used
    bool arrow = false;                 // the switch is shown
    bool operator==(const Tspeaker_picture&) const = default;
};

// The live state of one signal (FS, OS, SS, QS) from DSP 1's channel blocks.
struct Tsignal_state {
    bool active = false;
    bool lowering = false;   // only while active
    bool switching = false;  // the (de)activation input acts
    int maxLevelDb = 0;      // the maximum level now, whole dB
};

class Tconfig_rules {
public:
    explicit Tconfig_rules(Tpx710_plus& plus);
    Tconfig_rules(const Tconfig_rules&) = delete;
    Tconfig_rules& operator=(const Tconfig_rules&) = delete;

    // The lists and pickers, bound to the image of plus.
    Tpara_config binding;

    // ---- opening
    // online: the hardware choice follows the unit's generation (the list rule
    // runs without a notice); offline it is the user's. voltageEditing: the six
    // input ranges are editable; without it one range covers the whole device.
    void Open(bool online, int hwGeneration, bool voltageEditing);
    bool Online() const { return online; }
    bool VoltageEditing() const { return voltageEditing; }
    // The unit's clock can switch by time (DSP 2's clock is present, or no
    // unit is connected). Unset: true.
    std::function<bool()> clockOk;
    // Online revert: reads the image from the unit (the result does not
    // matter: a failed read leaves the image as it was).
    std::function<bool()> readUnit;

    // ---- image and window
    void ImageToWindow();
    void WindowToImage();
    // All unsaved edits go: online the image is read anew first, offline the
    // image as it stands is shown again (nothing is read).
    void RevertChanges();

    // ---- the user's changes
    void UserSelect(int block, int index, int position);
    void UserTime(int block, int index, int hour, int minute);
    // Speaker list k (0 FS, 1 OS, 2 SS, 3 QS).
    void UserSpeaker(int k, int position);
    // Range list of input k (0..5); only with voltage editing.
    void UserRange(int k, int range);
    // The range of the whole device (group "Geräte-Typ").
    void UserDeviceRange(int range);
    // The hardware choice: 1 ("1.x") or 2 ("2.0"); offline only.
    void UserHardware(int generation);

    // ---- what the window shows
    int Hardware() const { return hw; }
    int Speaker(int k) const { return speakers[Clamp4(k)]; }
    // 8 speaker texts for hardware 2.0, 6 for 1.x (no parallel operation).
    int SpeakerEntries() const { return speakerEntries; }
    bool SpeakerChanged(int k) const;
    int Range(int k) const { return ranges[Clamp6(k)]; }
    bool RangeChanged(int k) const;
    int DeviceRange() const { return ranges[0]; }
    bool DeviceRangeVisible() const { return !voltageEditing; }
    bool RangesEnabled() const { return voltageEditing; }
    // The DIN EN 50556 attention panel.
    bool AttentionVisible() const;
    Tspeaker_picture Picture() const;
    // Counts every change of what the window shows.
    uint64_t Revision() const { return revision; }

    // ---- rules (public for the window's special cases and the tests)
    void CheckRules(int block, int index, int position);
    // False (with the notice, and list k back to "aus") when the speakers
    // cannot be combined.
    bool CheckSpeakerCombination(int k);
    // The DIN 32981 questions; false when the user cancelled.
    bool CheckVibrator();
    // The DIN EN 50556 question for ranges 3 and 4; false when cancelled.
    bool CheckVoltageRange(int range);
    // Some optional input is used twice by the current choices.
    bool InputsUsedTwice() const;

    // ---- device flows; the caller holds the device conversation.
    // "<- Lesen": the image from the unit, then shown; with the messages.
    bool ReadFromUnit();
    // "Schreiben ->": the firmware conflict question, the image from the
    // window, the firmware's voltage check, the write, DSP 1 restarted; with
    // the messages.
    bool WriteToUnit();

    // ---- live state (with every status poll of a connected unit)
    // channels: DSP 1's six channel blocks of 60 bytes.
    std::array<Tsignal_state, 4> SignalStates(const std::array<std::array<uint8_t, 60>, 6>& channels) const;

private:
    static size_t Clamp4(int k) { return static_cast<size_t>(k < 0 ? 0 : k > 3 ? 3 : k); }
    static size_t Clamp6(int k) { return static_cast<size_t>(k < 0 ? 0 : k > 5 ? 5 : k); }
    int Pos(int block, int index) const { return binding.ItemIndexOf(block, index); }
    // The hardware generation's speaker texts; true when a position changed.
    bool ApplyHardwareList();
    void Networking(bool fromActivation);  // may revert
    void LoweringLimit(int block);
    void Enabling();
    void Changed() { ++revision; }

    Tpx710_plus& plus;
    Tpara_plus& para;
    bool online = false;
    bool voltageEditing = false;
    int hw = 2;
    std::array<int, 4> speakers{};
    int speakerEntries = SPEAKER_POSITIONS;
    Tvoltage_ranges ranges{};
    uint64_t revision = 0;
    // The rules are running (a revert inside them refills the window without
    // running them again), and a revert ended the current run.
    bool inRules = false;
    bool reverted = false;
};
