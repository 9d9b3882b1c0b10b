#pragma once
// The rules of the structured PX710 parameter window without the window: one
// table of controls (tab, group, label, option list keyed by stored value,
// parameter addresses), their values against the two catalogues, the
// firmware gates, the consistency rules between the controls, the access
// rights boxes, the colours and the writing of the changed items. The window
// builds its widgets from the table and binds each one to its row.
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "params/u_para.h"
#include "params/u_para_addresses.h"

class Tpx710;
class Tproto;

// What the unit's firmware and hardware decide about the window.
struct Tform3_gates {
    bool NewFeedback = true;
    bool CurrentVolume = true;
    bool ToneCheck = false;
    bool Output2Networking = true;
    bool Output3Networking = true;
    bool GdtVdt = true;
    bool GreenSignalInput = true;
    bool PermanentActivation = true;
    bool PermanentOsFs = true;
    bool Rtc = true;
    bool GreenFlashVolume = false;
    bool Deactivation = true;
    bool OutputTimes = false;
    bool SsaActivation = true;
    bool VibActivation = true;
    bool NewOutputModes = true;
    bool QsMaxShown = true;           // DSP board without a QS level of its own
    bool QsRequestLogicShown = true;  // IO board with a request input

    static Tform3_gates FromProto(const Tproto& p);
};

enum class Tform3_kind { List, Check, Times, Display };

// How the chosen option lands in the catalogue.
enum class Tform3_store {
    None,       // shown only
    Byte,       // option value a into value byte 0 of item a
    Signed,     // the same as a signed byte
    Pair,       // a into item a, b into item b
    FlashMode,  // a into item a, b (when >= 0) into item b
    BandStop,   // a (on) into item a, b as 16-bit little endian into item b
    Times,      // four BCD bytes: start hour, minute, stop hour, minute
};

struct Tform3_option {
    std::string text;  // untranslated id, or a number
    int a = 0;
    int b = 0;
    bool bAny = false;  // b does not decide whether a stored pair shows this option
};

enum class Tform3_colour { White, Red, Face };

enum Tform3_tab { TAB_SIGNALS = 0, TAB_OUTPUTS = 1, TAB_FEEDBACK = 2, TAB_GENERAL = 3, TAB_COUNT = 4 };

struct Tform3_ctl {
    // --- the table
    std::string name;   // widget name; Times: the start picker's name
    int tab = 0;
    std::string group;  // untranslated
    std::string label;  // untranslated
    Tform3_kind kind = Tform3_kind::List;
    Tform3_store store = Tform3_store::None;
    bool dsp = false;
    Tpara_addr a, b;  // b.slot 0: none
    bool hasRights = false;

    // --- the state
    std::vector<Tform3_option> options;
    int sel = -1;
    int start = 0, stop = 0;  // Times: minutes of the day
    bool timesValid = false;  // Times: the BCD bytes read make a time
    bool visible = true;
    bool rule = true;  // the control's own enabling rule
    uint32_t tag = 0;  // access nibble, or TAG_LOCKED
    bool m = false, s = false;  // rights boxes: installer, clerk
};

// The live signal state the polling job last saw.
struct Tform3_live {
    uint8_t maskA = 0, maskB = 0, shutdownMask = 0, loweringMask = 0;
    std::array<uint8_t, 5> values{};
};

class Tpara_form3 {
public:
    // Signals in window order: release, orientation, special, acknowledgement.
    enum { FS = 0, OS = 1, SS = 2, QS = 3 };

    explicit Tpara_form3(Tpx710& px);

    // Builds the controls and their lists for the firmware.
    void SetGates(const Tform3_gates& g);
    const Tform3_gates& Gates() const { return gates; }

    // Reads both catalogues from the unit (online) and loads every control.
    bool ReadParametersFromWB_All();
    // The read and load followed by the visibility and enabling rules.
    bool LoadWindow();
    // Only the controls from the catalogues as they stand (no reading).
    void LoadControls();

    // --- the user's changes
    void Select(int ctl, int index);
    void SelectText(int ctl, const std::string& text);
    void SetTimes(int ctl, int startMinutes, int stopMinutes);
    void SetRight(int ctl, bool installer, bool on);
    // "alle setzen" / "alle löschen".
    void SetAllRights(bool on);
    // Writes the changed items; false when the write failed or could not run.
    bool WriteChangedParameters(bool keepButtons);
    // The mode byte of output n (1..3) from its times and networking mark.
    void DoChangeComboBoxOutputs(int n);
    // The rules that depend on "Direkt-Schreiben" and the level run again.
    void RefreshEnabling();
    // The values as they stand count as unchanged for the colours (after
    // they were saved to a file while working offline), until the next load
    // or write; what is written stays decided by the unit's values.
    void ClearHighlight();

    // --- what the window shows
    const std::vector<Tform3_ctl>& Controls() const { return ctls; }
    const Tform3_ctl& Ctl(int i) const { return ctls[static_cast<size_t>(i)]; }
    int Find(const std::string& name) const;
    bool Enabled(int ctl) const;
    bool RightEnabled(int ctl, bool installer) const;
    Tform3_colour Colour(int ctl) const;
    bool RightRed(int ctl, bool installer) const;
    std::string Text(int ctl) const;
    // The selected option's first value; -1 without a selection.
    int Value(int ctl) const;
    bool RightsButtonVisible() const { return Level() > 1; }

    // --- live state: channel bits 0 FS, 2 OS, 3 SS, 4 QS
    void SetLive(const Tform3_live& live);
    bool SignalActive(int signal) const { return liveActive[static_cast<size_t>(signal)]; }
    bool SignalLowered(int signal) const { return liveLowered[static_cast<size_t>(signal)]; }
    bool SignalShutdown(int signal) const { return liveShutdown[static_cast<size_t>(signal)]; }

    // Named controls of a signal (-1 where it has none).
    struct Tsig {
        int act = -1, vib = -1, run = -1, runVib = -1, speaker = -1, blink = -1, min = -1, max = -1, fgb = -1,
            boost = -1, rise = -1, fall = -1, lowLevel = -1, lowLogic = -1, lowControl = -1, lowTimes = -1,
            deControl = -1, deMode = -1, deLogic = -1, deTimes = -1, current = -1, request = -1;
    };
    struct Tout {
        int gdt = -1, vdt = -1, err = -1, low = -1, logic = -1, mark = -1;
    };
    const Tsig& Signal(int s) const { return sig[static_cast<size_t>(s)]; }
    const Tout& Output(int n) const { return out[static_cast<size_t>(n - 1)]; }
    int NetworkingCtl() const { return networking; }
    // The output that carries networking (2 or 3), 0 when none does.
    int NetworkingOutput() const;

    // --- the frame around the model
    bool online = false;       // a unit is connected and the window works on it
    bool directWrite = false;  // "Direkt-Schreiben"
    bool windowVisible = false;
    int level = -1;            // access level; -1: the level of this run
    bool ButtonsEnabled() const { return buttonsEnabled; }
    bool Loading() const { return loading; }
    // The unit's traffic; the window runs it inside a device conversation.
    // Defaults: the device object's ReadParameters and TransmitParameters.
    std::function<bool()> Read;
    std::function<bool(bool all)> Transmit;

private:
    int Level() const;
    int Add(Tform3_ctl c);
    void BuildSignals();
    void BuildOutputs();
    void BuildFeedback();
    void BuildGeneral();
    Tpara_item* ItemA(const Tform3_ctl& c) const;
    Tpara_item* ItemB(const Tform3_ctl& c) const;
    void LoadOne(Tform3_ctl& c);
    void Store(int ctl);
    void SetValue(int ctl, int value);  // selects the option with value a and stores it
    void SetOption(int ctl, const std::string& text);
    void ApplyRights(int ctl, uint8_t nibble);
    void AfterChange(int ctl);
    void DirectWrite();

    // rules
    void LevelMinChanged(int s);
    void LevelMaxChanged(int s);
    void LoweringLevelChanged(int s);
    void QsMaxChanged();
    void QsLoweringChanged();
    void SpeakerLists(int s, bool moveValues);
    void LoweringControlRule(int s, bool user);
    void DeactivationControlRule(int s);
    void SameInputCheck(int s);
    void SignalEnabling(int s);
    void ActivationInterlocks(int ctl);
    void FeedbackEnabling();
    void NetworkingChosen(bool messages);
    void NetworkingLoad();
    void OutputEnabling();
    int OutputMode(int n) const;
    bool IsActive(int s) const;

    Tpx710& px;
    Tform3_gates gates;
    std::vector<Tform3_ctl> ctls;
    std::array<Tsig, 4> sig;
    std::array<Tout, 3> out;
    int networking = -1, boemmel = -1, netHidden2 = -1, netHidden3 = -1;
    int fbActive = -1, fbMode = -1, fbFreq = -1, fbInput = -1, fbLogic = -1, fbConfirm = -1, fbConfirmNew = -1,
        fbPush = -1, deactLogic = -1;
    std::array<int, 3> band{-1, -1, -1};
    int tcOn = -1;
    bool loading = false;
    bool buttonsEnabled = true;
    bool inRule = false;
    std::array<bool, 4> liveActive{}, liveLowered{}, liveShutdown{};
    std::map<const Tpara_item*, Tvalue> highlightBase;
    bool Differs(const Tpara_item* it) const;
};

// Four BCD bytes to minutes (false when a byte is no BCD time) and back.
bool DecodeBcdTimes(const uint8_t* bytes, int& startMinutes, int& stopMinutes);
void EncodeBcdTimes(int startMinutes, int stopMinutes, uint8_t* bytes);
