/*
 * Holds the PX710-PLUS configuration window's working state (speaker choices, voltage ranges,
 * hardware generation) beside the parameter image and its binding layer, and runs the window's
 * rules when something changes. The binding reports each parameter change to CheckRules through
 * the callback set in the constructor, and each User... call changes local state or forwards to
 * the binding before one rules run. ImageToWindow and WindowToImage move values between the image
 * and this state. A question the user cancels calls RevertChanges, which refills the window and
 * marks the running pass as reverted. ReadFromUnit and WriteToUnit wrap the device transfer with
 * their messages, and SignalStates turns DSP 1's channel bytes into live signal states.
 */
#include "plus/u_config_rules.h"

#include <algorithm>
#include <chrono>

#include "plus/u_px710_plus.h"
#include "shell/u_dialog.h"
#include "shell/u_logger.h"
#include "shell/u_translate.h"

namespace {

// The signals with a block, an activation list and a short name, in the
// order of the speaker lists.
struct Tsignal_row {
    // Parameter block of the signal; its speaker selection and its level words are read from here.
    int block;
    // The list in actBlock at actIndex whose position above zero makes the signal active; Picture
    // leaves out inactive signals.
    int actBlock, actIndex;
    const char* name;
};
// Row k is the same k as in speakers, the speaker lists and the SignalStates result.
constexpr Tsignal_row SIGNALS[4] = {
    {PB_FS, PB_GENERAL, 1, "FS"},
    {PB_OS, PB_GENERAL, 3, "OS"},
    {PB_SS, PB_GENERAL, 4, "SS"},
    {PB_QS, PB_GENERAL, 5, "QS"},
};

// Speaker positions that feed each speaker.
bool FeedsCrossing(int p) { return p == 1 || p == 4 || p == 5 || p == 7; }
// Position 7 feeds all three speakers, 4, 5 and 6 feed two each, 1, 2 and 3 one each, and 0 feeds
// none.
bool FeedsSidewalk(int p) { return p == 2 || p == 5 || p == 6 || p == 7; }
bool FeedsInternal(int p) { return p == 3 || p == 4 || p == 6 || p == 7; }

// Which switched-output use a speaker position belongs to: 1 sidewalk,
// 2 internal, 3 both at once; 0 for "aus" and "Furt", which fit every one.
int SpeakerClass(int p) {
    // Example: 4 feeds the crossing and the internal speaker and falls in class 2 together with 3.
    switch (p) {
    case 2: case 5: return 1;
    case 3: case 4: return 2;
    case 6: case 7: return 3;
    default: return 0;
    }
}

// Control positions 1 to 3 count as optional inputs; 0 and CTRL_TIMED (4) do not, so they never
// clash.
bool IsOptional(int control) { return control >= 1 && control <= 3; }

// 550 tenths is 55.0 dB, the most lowering allowed whatever the span between the levels.
constexpr int LOWERING_MAX = 550;   // tenths of a dB
// Stands in for the QS minimum both in the lowering limit and in the live level; 300 tenths is 30
// dB.
constexpr int QS_MIN_LEVEL = 300;   // the acknowledgement signal has no minimum of its own

}  // namespace

// binding is declared before plus and para, so it is built first from plus.para; copying is
// deleted, which keeps the captured this pointing at its owner.
Tconfig_rules::Tconfig_rules(Tpx710_plus& plus) : binding(plus.para), plus(plus), para(plus.para) {
    binding.RegisterCatalogue();
    binding.OnParameterChange = [this](int block, int index, int position) { CheckRules(block, index, position); };
}

// ------------------------------------------------------------ opening and image

void Tconfig_rules::Open(bool isOnline, int hwGeneration, bool editing) {
    online = isOnline;
    voltageEditing = editing;
    // Any generation other than 1 counts as 2.
    hw = hwGeneration == 1 ? 1 : 2;
    // The result is dropped, so speakers moved on opening show no notice, unlike UserHardware.
    ApplyHardwareList();
    Changed();
}

bool Tconfig_rules::ApplyHardwareList() {
    bool moved = false;
    // Only a full list shrinks: with the list already at 6 entries nothing moves and the result is
    // false.
    if (hw == 1 && speakerEntries == SPEAKER_POSITIONS) {
        // Without parallel operation: "Gehweg, intern" is "Gehweg", the same with "Furt".
        for (int& p : speakers) {
            // Example: a speaker at 7 (all three) becomes 5 (crossing and sidewalk); 6 becomes 2,
            // losing only the internal part.
            if (p == 6) p = 2, moved = true;
            else if (p == 7) p = 5, moved = true;
        }
        speakerEntries = 6;
    } else if (hw == 2) {
        // Generation 2 always gets the full list back.
        speakerEntries = SPEAKER_POSITIONS;
    }
    return moved;
}

void Tconfig_rules::ImageToWindow() {
    // Positions 6 and 7 from the image must still be folded under hardware 1, so a short list is
    // first set full and then reduced again.
    for (size_t k = 0; k < speakers.size(); ++k) speakers[k] = para.SpeakerSelection(SIGNALS[k].block);
    if (speakerEntries < SPEAKER_POSITIONS) {
        speakerEntries = SPEAKER_POSITIONS;
        ApplyHardwareList();
    }
    ranges = para.VoltageRanges();
    binding.LoadControls();
    Changed();
}

void Tconfig_rules::WindowToImage() {
    // Only what the window changed goes into the image: a word the lists
    // cannot show (a level below 30 dB, a packed form the unit chose) stays
    // as the unit or the file gave it.
    binding.StoreControls();
    // The QS minimum always follows its maximum into the image, whatever the window shows.
    para.SetValue(PB_QS, PW_MIN_LEVEL, para.GetValue(PB_QS, PW_MAX_LEVEL));
    // Ranges and speakers are stored only when they differ, so an unchanged packed form in the
    // image is kept.
    if (ranges != para.VoltageRanges()) para.StoreVoltageRanges(ranges);
    bool speakersChanged = false;
    for (int k = 0; k < 4; ++k) speakersChanged = speakersChanged || SpeakerChanged(k);
    if (speakersChanged) para.StoreSpeakerSelection(speakers);
    // Reloading shows what the image now holds, such as the copied QS minimum.
    binding.LoadControls();
    Changed();
}

void Tconfig_rules::RevertChanges() {
    // Offline, or with no readUnit set, nothing is read and the image is only shown again.
    if (online && readUnit) readUnit();
    ImageToWindow();
    // CheckRules looks at this flag after Networking; the other checks report a revert by
    // returning false.
    if (inRules) reverted = true;
    Log("Tconfig_plus_form.RevertChanges: unsaved edits discarded");
}

// ------------------------------------------------------------ the user's changes

void Tconfig_rules::UserSelect(int block, int index, int position) { binding.Select(block, index, position); }

void Tconfig_rules::UserTime(int block, int index, int hour, int minute) {
    binding.PickTime(block, index, hour, minute);
}

void Tconfig_rules::UserSpeaker(int k, int position) {
    // A position beyond the current list (for example 6 with hardware 1) is ignored without a
    // rules run.
    if (position < 0 || position >= speakerEntries) return;
    // Clamp4 maps any k outside 0..3 to the nearest end.
    speakers[Clamp4(k)] = position;
    CheckSpeakerCombination(k);
    CheckRules(0, 0, 0);
}

void Tconfig_rules::UserRange(int k, int range) {
    if (!voltageEditing) return;
    // A negative range becomes 0 before clamping; Changed comes first so the new range is shown
    // while the question is asked, and a cancel reverts it.
    ranges[Clamp6(k)] = ClampVoltageRange(static_cast<unsigned>(std::max(range, 0)));
    Changed();
    CheckVoltageRange(ranges[Clamp6(k)]);
}

void Tconfig_rules::UserDeviceRange(int range) {
    // Goes through CheckRules, where the one value fills all six ranges before the DIN EN 50556
    // question.
    CheckRules(PB_GENERAL, PW_VOLTAGE_1, ClampVoltageRange(static_cast<unsigned>(std::max(range, 0))));
}

void Tconfig_rules::UserHardware(int generation) {
    if (online) return;  // the unit's own generation counts
    hw = generation == 1 ? 1 : 2;
    // The notice appears only when a speaker position actually moved.
    if (ApplyHardwareList())
        ShowMessageBox(tr("Bei diesem Gerät ist kein Parallelbetrieb von Gehweglautsprecher und internem "
                          "Lautsprecher möglich"),
                       tr("Hinweis"), MB_OK | MB_ICONINFORMATION);
    CheckRules(0, 0, 0);
}

// ------------------------------------------------------------ what the window shows

bool Tconfig_rules::SpeakerChanged(int k) const {
    return speakers[Clamp4(k)] != para.SpeakerSelection(SIGNALS[Clamp4(k)].block);
}

bool Tconfig_rules::RangeChanged(int k) const { return ranges[Clamp6(k)] != para.VoltageRanges()[Clamp6(k)]; }

bool Tconfig_rules::AttentionVisible() const {
    auto dimming = [](int r) { return r == 3 || r == 4; };
    // With one device range only entry 0 is looked at; ranges 3 and 4 are those CheckVoltageRange
    // questions.
    if (DeviceRangeVisible()) return dimming(ranges[0]);
    return std::any_of(ranges.begin(), ranges.end(), dimming);
}

Tspeaker_picture Tconfig_rules::Picture() const {
    Tspeaker_picture pic;
    for (size_t k = 0; k < 4; ++k) {
        // Signals whose activation position is 0 or below add nothing to any speaker.
        if (Pos(SIGNALS[k].actBlock, SIGNALS[k].actIndex) <= 0) continue;
        const std::string line = std::string("\r\n") + SIGNALS[k].name;
        const int p = speakers[k];
        if (FeedsCrossing(p)) pic.crossing += line;
        if (FeedsSidewalk(p)) pic.sidewalk += line;
        if (FeedsInternal(p)) pic.internal += line;
    }
    for (std::string* t : {&pic.crossing, &pic.sidewalk, &pic.internal})
        if (!t->empty()) t->erase(0, 2);
    pic.speakersVisible = !pic.crossing.empty() || !pic.sidewalk.empty() || !pic.internal.empty();
    const bool internal = !pic.internal.empty();
    const bool sidewalk = !pic.sidewalk.empty();
    pic.sidewalkNotConnected = internal && !sidewalk && hw == 2;
    // The internal speaker wins: with both internal and sidewalk used the switch is down; example:
    // only FS at 5 gives switchUp.
    pic.switchDown = internal;
    pic.switchUp = !internal && sidewalk;
    pic.arrow = pic.switchDown || pic.switchUp;
    return pic;
}

// ------------------------------------------------------------ rules

void Tconfig_rules::CheckRules(int block, int index, int position) {
    // Nested calls, such as from controls refilled by a revert, land here instead of running the
    // whole pass.
    if (inRules) {
        // A revert inside the rules refills the window: only what follows
        // from the refilled controls is worked out again.
        Enabling();
        Changed();
        return;
    }
    inRules = true;
    reverted = false;
    // Tleave clears inRules on every return path, including the early returns after a cancelled
    // question.
    struct Tleave {
        bool& flag;
        ~Tleave() { flag = false; }
    } leave{inRules};

    const bool signalBlock = block == PB_FS || block == PB_OS || block == PB_SS || block == PB_QS;
    // The device's one range sets every input.
    if (block == PB_GENERAL && index == PW_VOLTAGE_1) {
        // The one device range fills all six inputs; a cancelled question reverts and ends the
        // run.
        ranges.fill(position);
        Changed();
        if (!CheckVoltageRange(position)) return;
    }
    // Indexes 17 and 22 of the signal blocks and 4 and 9 of the general block are the lists
    // InputsUsedTwice reads.
    if ((signalBlock && (index == 17 || index == 22)) || (block == PB_GENERAL && (index == 4 || index == 9))) {
        if (InputsUsedTwice())
            ShowMessageBox(tr("optionale Eingänge werden doppelt belegt!") + "\r" + tr("Bitte Einstellung überprüfen."),
                           tr("Hinweis"), MB_OK | MB_ICONWARNING);
    }
    const bool fromActivation = block == PB_GENERAL && index == 1 && position == FS_ACT_NETWORK;
    if (fromActivation || (block == PB_FS && index == 27)) {
        Networking(fromActivation);
        // The networking question was cancelled and the window refilled, so nothing after it may
        // run.
        if (reverted) return;
    }
    const bool vibrator = (block == PB_GENERAL && (index == 1 || index == 7)) || (block == PB_FS && index == 14) ||
                          (block == PB_VIBRATOR && index == PW_VIB_DURATION) || (block == PB_FS && index == 27);
    if (vibrator && !CheckVibrator()) return;
    // Index 18 holds the lowering, which LoweringLimit keeps within the level span.
    if (signalBlock && index == 18) LoweringLimit(block);
    // Enabling runs last so it sees every value the rules above adjusted.
    Enabling();
    Changed();
}

bool Tconfig_rules::InputsUsedTwice() const {
    const int special = Pos(PB_GENERAL, 4);
    const bool red = Pos(PB_GENERAL, 9) == 1;
    for (int b : PLUS_SIGNAL_BLOCKS) {
        // Both controls of a block are checked as x against y; example: 17 and 22 both at 2 in one
        // block return true.
        for (auto [x, y] : {std::pair{22, 17}, std::pair{17, 22}}) {
            const int vx = Pos(b, x);
            // An optional input also clashes with the general special input, or, when general 9 is
            // at 1, input 3 is taken.
            if (IsOptional(vx) && (vx == Pos(b, y) || vx == special || (vx == 3 && red))) return true;
        }
    }
    // The special input at 3 with general 9 at 1 clashes even when no signal uses an input.
    return special == 3 && red;
}

void Tconfig_rules::Networking(bool fromActivation) {
    // Milliseconds: from the activation VDT 500 and GDT 0; from FS 27, 0 gives 500/0, 1 gives
    // 0/700, 2 gives 500/700, any other 0/0.
    int vdt = 500, gdt = 0;
    if (!fromActivation) {
        const int n = Pos(PB_FS, 27);  // "VDT", "GDT/GS", "VDT/GDT/GS"
        vdt = n == 0 || n == 2 ? 500 : 0;
        gdt = n == 1 || n == 2 ? 700 : 0;
    }
    const std::string sep = ": ";
    std::string text = tr("Automatisch angepasste Parameter, falls notwendig:") + "\r\r" + tr("Freigabesignal") + sep +
                       tr("Aktivierung") + sep + tr("Vernetzung") + "\r";
    if (fromActivation) text += tr("Freigabesignal") + sep + tr("Vibrator aktiv:") + " " + tr("VDT") + "\r";
    text += tr("optische Rückmeldung") + sep + tr("Aktivierung") + sep + tr("QDTE") + "\r";
    text += tr("optische Rückmeldung") + sep + tr("Logiktyp:") + " " + tr("high") + "\r";
    text += tr("Ausgang") + "3" + sep + tr("Zeit") + sep + tr("GDT/GS (ms):") + " " + std::to_string(gdt) + "\r";
    text += tr("Ausgang") + "3" + sep + tr("Zeit") + sep + tr("VDT (ms):") + " " + std::to_string(vdt) + "\r";
    text += tr("Ausgang") + "3" + sep + tr("Logiktyp: ") + tr("Schliesser");
    if (fromActivation) text += "\r" + tr("Vernetzung") + " (" + tr("Ausgang 3") + "): " + tr("VDT");
    // A cancel reverts every unsaved edit and sets none of the values below.
    if (ShowMessageBox(text, tr("Hinweis"), MB_OKCANCEL | MB_ICONWARNING) != IDOK) {
        RevertChanges();
        return;
    }
    ShowMessageBox(tr("Achtung: alle vernetzten Geräte müssen hinsichtlich der Vernetzung gleich konfiguriert sein!"),
                   tr("Hinweis"), MB_OK | MB_ICONWARNING);
    // If the binding reports these changes, CheckRules is still marked running and only refreshes
    // enabling.
    binding.SetValue(PB_FEEDBACK, 2, 4);   // "QDTE"
    binding.SetValue(PB_FEEDBACK, 4, 1);   // "high"
    binding.SetValue(PB_OUTPUTS, 11, gdt);
    binding.SetValue(PB_OUTPUTS, 12, vdt);
    binding.SetValue(PB_OUTPUTS, 15, 0);   // "Schliesser"
    if (fromActivation) {
        binding.SetValue(PB_FS, 27, 0);        // "VDT"
        binding.SetValue(PB_GENERAL, 7, 3);    // vibrator "VDT"
    }
}

bool Tconfig_rules::CheckVibrator() {
    const int v = Pos(PB_GENERAL, 7);
    const int f = Pos(PB_GENERAL, 1);
    const int n = Pos(PB_FS, 27);
    bool allowed = false;
    // Which vibrator setting v fits the FS activation f and, for f 2, the networking n; v 0 always
    // fits and values outside 0..4 never do.
    switch (v) {
    case 0: allowed = true; break;
    case 1: allowed = f == 1; break;
    case 2: allowed = f == 1 || f == 3 || f == 5 || (f == 2 && (n == 1 || n == 2)); break;
    case 3: allowed = f == 1 || f == 4 || f == 5 || (f == 2 && (n == 0 || n == 2)); break;
    case 4: allowed = f == 1 || f == 5 || (f == 2 && n == 2); break;
    default: break;
    }
    if (!allowed &&
        ShowMessageBox(tr("Achtung! Nach DIN 32981 darf der Vibrator nur zusammen mit dem akustischen Freigabesignal "
                          "aktiv sein! Möchten Sie trotzdem fortfahren?"),
                       tr("Fehler"), MB_OKCANCEL | MB_ICONERROR) != IDOK) {
        RevertChanges();
        return false;
    }
    // Asked only when both FS activation and vibrator are on and the durations differ; going on
    // past the first question can still meet this one.
    if (f != 0 && v != 0 && binding.ValueOf(PB_FS, 14) != binding.ValueOf(PB_VIBRATOR, PW_VIB_DURATION) &&
        ShowMessageBox(tr("Achtung! Nach DIN 32981 dürfen Vibrator und akustisches Freigabesignal keine "
                          "unterschiedliche Laufzeit haben! Möchten Sie trotzdem fortfahren?"),
                       tr("Fehler"), MB_OKCANCEL | MB_ICONERROR) != IDOK) {
        RevertChanges();
        return false;
    }
    return true;
}

bool Tconfig_rules::CheckVoltageRange(int range) {
    if (range != 3 && range != 4) return true;
    if (ShowMessageBox(tr("Achtung! Dieser Spannungsbereich ") + "\r" + tr("ist nach DIN EN 50556 nicht zulässig!") +
                           "\r" + tr(" Möchten Sie trotzdem fortfahren ?"),
                       tr("Fehler"), MB_OKCANCEL | MB_ICONERROR) == IDOK)
        return true;
    // A cancel reverts, so the range goes back to the image's value.
    RevertChanges();
    return false;
}

bool Tconfig_rules::CheckSpeakerCombination(int k) {
    const int cls = SpeakerClass(speakers[Clamp4(k)]);
    // Class 0 never clashes; otherwise every list must be class 0 or this class, so FS at 2 (class
    // 1) and OS at 3 (class 2) conflict.
    if (cls == 0) return true;
    const bool fits = std::all_of(speakers.begin(), speakers.end(), [cls](int p) {
        const int c = SpeakerClass(p);
        return c == 0 || c == cls;
    });
    if (fits) return true;
    ShowMessageBox(tr("Diese Lautsprecherkombination wird nicht vom Gerät unterstützt.") + "\r\n" +
                       tr("Bitte prüfen, ob Orientierungs- und Quittierungssignal aus demselben Lautsprecher kommen."),
                   tr("Hinweis"), MB_OK | MB_ICONINFORMATION);
    // The list just chosen goes back to 0 ("aus"), not to its earlier position.
    speakers[Clamp4(k)] = 0;
    Changed();
    return false;
}

void Tconfig_rules::LoweringLimit(int block) {
    const int max = binding.ValueOf(block, PW_MAX_LEVEL);
    const int min = block == PB_QS ? QS_MIN_LEVEL : binding.ValueOf(block, PW_MIN_LEVEL);
    // A maximum below the minimum leaves no room for lowering, never a negative one.
    const int limit = std::clamp(max - min, 0, LOWERING_MAX);
    // The lowering is only reduced to the limit, never raised.
    if (binding.ValueOf(block, 18) > limit) binding.SetValue(block, 18, limit);
}

void Tconfig_rules::Enabling() {
    // Without a clockOk callback the clock counts as present.
    const bool clock = !clockOk || clockOk();
    const std::pair<int, int> activation[] = {{PB_FS, 1}, {PB_GREEN, 8}, {PB_OS, 3}, {PB_SS, 4}, {PB_QS, 5}};
    for (const auto& [s, act] : activation) {
        const bool active = Pos(PB_GENERAL, act) > 0;
        const int lowering = Pos(s, 17);
        const int switching = Pos(s, 22);
        for (int i = 1; i <= 26; ++i)
            if (i != PW_SPEAKER) binding.SetEnabled(s, {i}, active);
        binding.SetEnabled(s, {18, 19}, active && lowering != CTRL_OFF);
        binding.SetEnabled(s, {20, 21}, active && lowering == CTRL_TIMED && clock);
        binding.SetEnabled(s, {25, 26}, active && switching == CTRL_TIMED && clock);
        binding.SetEnabled(s, {23}, active && switching != CTRL_OFF);
        binding.SetEnabled(s, {24}, active && IsOptional(switching));
    }
    const int fs = Pos(PB_GENERAL, 1);
    binding.SetEnabled(PB_FS, {27}, fs == FS_ACT_NETWORK);
    binding.SetEnabled(PB_FEEDBACK, {2, 4}, fs != FS_ACT_NETWORK);
    binding.SetEnabled(PB_OUTPUTS, {11, 12, 15}, fs != FS_ACT_NETWORK);
    binding.SetEnabled(PB_GENERAL, {8}, fs != FS_ACT_OFF);
    binding.SetEnabled(PB_VIBRATOR, {PW_VIB_DURATION}, Pos(PB_GENERAL, 7) != 0);
    // These output items are always disabled, whatever the activation.
    binding.SetEnabled(PB_OUTPUTS, {3, 4, 8, 9, 13, 14}, false);
    binding.SetEnabled(PB_FEEDBACK, {3}, Pos(PB_FEEDBACK, 2) == 3);  // "QDTS"
}

// ------------------------------------------------------------ device flows

bool Tconfig_rules::ReadFromUnit() {
    if (!plus.ReadParameters()) {
        ShowMessageBox(tr("Parameter konnten nicht gelesen werden!"), tr("Fehler"), MB_OK | MB_ICONERROR);
        return false;
    }
    ShowMessageBox(tr("Parameter wurden erfolgreich eingelesen!"), tr("Hinweis"), MB_OK | MB_ICONINFORMATION);
    ImageToWindow();
    return true;
}

bool Tconfig_rules::WriteToUnit() {
    const Tprogram_version own = ProgramVersion();
    Tpara_trailer trailer;
    trailer.valid = true;
    trailer.major = own.major;
    trailer.minor = own.minor;
    trailer.release = own.release;
    // The conflict question comes before the window is stored, so a refusal leaves the image
    // untouched.
    if (plus.CheckFirmwareConflict(trailer)) return false;
    WindowToImage();
    // Checked after WindowToImage so the window's ranges count; DSP 1 below 3.9 refuses individual
    // ranges.
    if (!plus.dsp1.IsVersionAtLeast(3, 9) && para.IndividualVoltageRanges()) {
        ShowMessageBox(tr("individuelle Spannungseinstellungen werden in dieser Firmware nicht unterstützt!"),
                       tr("Fehler"), MB_OK | MB_ICONERROR);
        return false;
    }
    if (!plus.WriteParameters()) {
        ShowMessageBox(tr("Parameter konnten nicht geschrieben werden!"), tr("Fehler"), MB_OK | MB_ICONERROR);
        return false;
    }
    // The unit takes the new parameters over with a restart of DSP 1.
    int len = 0;
    plus.dsp1.BeginCommand(6);
    // An unanswered restart is only logged; the write still counts as successful.
    if (!plus.dsp1.SendCommand(300, len)) Log("Tconfig_plus_form.btnParasWriteClick: restart of DSP 1 not answered");
    WaitWithEvents(std::chrono::milliseconds(500));
    ShowMessageBox(tr("Parameter wurden erfolgreich geschrieben!"), tr("Hinweis"), MB_OK | MB_ICONINFORMATION);
    return true;
}

// ------------------------------------------------------------ live state

std::array<Tsignal_state, 4> Tconfig_rules::SignalStates(const std::array<std::array<uint8_t, 60>, 6>& channels) const {
    // Signal k reads channel block 0, 2, 3 or 4; byte 58 holds bit 0 active, bit 1 switching, bit
    // 2 lowering.
    constexpr size_t CHANNEL[4] = {0, 2, 3, 4};
    std::array<Tsignal_state, 4> out{};
    for (size_t k = 0; k < 4; ++k) {
        const uint8_t bits = channels[CHANNEL[k]][58];
        const int b = SIGNALS[k].block;
        Tsignal_state& s = out[k];
        s.active = (bits & 1) != 0;
        // Lowering is reported only while active, yet bit 2 lowers the level below even when bit 0
        // is clear.
        s.lowering = s.active && (bits & 4) != 0;
        s.switching = (bits & 2) != 0;
        int level = para.GetValue(b, PW_MAX_LEVEL);
        if (bits & 4) {
            const int floor = b == PB_QS ? QS_MIN_LEVEL : para.GetValue(b, PW_MIN_LEVEL);
            // Example: max 700, lowering 150, minimum 600 gives max(550, 600) = 600, shown as 60
            // dB.
            level = std::max(level - para.GetValue(b, 18), floor);
        }
        // Integer division drops the tenths: 655 shows as 65.
        s.maxLevelDb = level / 10;
    }
    return out;
}
