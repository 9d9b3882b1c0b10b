// The structured PX710 parameter window's model: the control table and its
// link to the catalogues. The rules between the controls are in
// u_para_form3_rules.cpp.
#include "params/u_para_form3_model.h"

#include <algorithm>

#include "link/u_proto.h"
#include "params/u_px710.h"
#include "params/u_rights.h"
#include "shell/u_access.h"
#include "shell/u_logger.h"
#include "shell/u_translate.h"

namespace {

using Opts = std::vector<Tform3_option>;

// Each option shows v and stores v/divisor, e.g. Numbers(0, 25500, 100, 100) shows "2500" and
// stores 25.
Opts Numbers(int from, int to, int step, int divisor = 1) {
    Opts o;
    for (int v = from; v <= to; v += step) o.push_back({std::to_string(v), v / divisor, 0, false});
    return o;
}

// With permanent, value 0 is the "dauernd" entry ahead of the plain seconds 1..to.
Opts Seconds(bool permanent, int to = 60) {
    Opts o;
    if (permanent) o.push_back({N_("dauernd"), 0});
    for (int v = 1; v <= to; ++v) o.push_back({std::to_string(v), v});
    return o;
}

Opts Logic() { return {{N_("high"), 0}, {N_("low"), 1}}; }
Opts Speaker() { return {{N_("intern"), 0}, {N_("extern"), 1}, {N_("beide"), 2}}; }
Opts OnOff() { return {{"0", 0}, {"1", 1}}; }

// Lowering and (de)activation control: mode and input.
Opts Control(bool rtc) {
    // Each option holds a mode byte and an input byte; "inaktiv" and "zeitgesteuert" carry the
    // flag that lets LoadOne match them whatever the input byte holds.
    Opts o{{N_("inaktiv"), 0, 0, true}, {N_("Opt. 1"), 1, 6}, {N_("Opt. 2"), 1, 7}, {N_("Opt. 3"), 1, 8}};
    if (rtc) o.push_back({N_("zeitgesteuert"), 2, 0, true});
    return o;
}

// True only when both nibbles are decimal digits, e.g. 0x59 passes and 0x5A fails.
bool IsBcd(uint8_t b) { return (b & 0x0F) <= 9 && (b >> 4) <= 9; }
int FromBcd(uint8_t b) { return (b >> 4) * 10 + (b & 0x0F); }
uint8_t ToBcd(int v) { return static_cast<uint8_t>(((v / 10) << 4) | (v % 10)); }

}  // namespace

// Example: bytes 08 30 17 45 give start 8*60+30 = 510 and stop 17*60+45 = 1065. On a non-BCD byte
// or an hour above 23 or minute above 59 it returns false and leaves both outputs as they were.
bool DecodeBcdTimes(const uint8_t* bytes, int& startMinutes, int& stopMinutes) {
    for (int i = 0; i < 4; ++i)
        if (!IsBcd(bytes[i])) return false;
    const int h1 = FromBcd(bytes[0]), m1 = FromBcd(bytes[1]), h2 = FromBcd(bytes[2]), m2 = FromBcd(bytes[3]);
    if (h1 > 23 || h2 > 23 || m1 > 59 || m2 > 59) return false;
    startMinutes = h1 * 60 + m1;
    stopMinutes = h2 * 60 + m2;
    return true;
}

void EncodeBcdTimes(int startMinutes, int stopMinutes, uint8_t* bytes) {
    // Clamping to 0..1439 keeps the hour at 23 or below, e.g. 1500 minutes is stored as 23:59.
    startMinutes = std::clamp(startMinutes, 0, 24 * 60 - 1);
    stopMinutes = std::clamp(stopMinutes, 0, 24 * 60 - 1);
    bytes[0] = ToBcd(startMinutes / 60);
    bytes[1] = ToBcd(startMinutes % 60);
    bytes[2] = ToBcd(stopMinutes / 60);
    bytes[3] = ToBcd(stopMinutes % 60);
}

// Copies the protocol's capability answers into flags that the Build functions read to add options
// and set visibility.
Tform3_gates Tform3_gates::FromProto(const Tproto& p) {
    Tform3_gates g;
    g.NewFeedback = p.SupportsNewFeedback();
    g.CurrentVolume = p.SupportsCurrentVolume();
    g.ToneCheck = p.SupportsToneCheck();
    g.Output2Networking = p.SupportsOutput2Networking();
    g.Output3Networking = p.SupportsOutput3Networking();
    g.GdtVdt = p.SupportsGdtVdt();
    g.GreenSignalInput = p.SupportsGreenSignalInput();
    g.PermanentActivation = p.SupportsPermanentActivation();
    g.PermanentOsFs = p.SupportsPermanentOsFs();
    g.Rtc = p.HasRtc();
    g.GreenFlashVolume = p.SupportsGreenFlashVolume();
    g.Deactivation = p.SupportsDeactivation();
    g.OutputTimes = p.SupportsOutputTimes();
    g.SsaActivation = p.SupportsSsaActivation();
    g.VibActivation = p.SupportsVibActivation();
    g.NewOutputModes = p.SupportsNewOutputModes();
    // The DSP board's third value: a board without a QS level of its own, or none known yet.
    const std::string dsp = p.GetHardwareInfo(11);
    g.QsMaxShown = dsp == "0" || dsp == "NA" || dsp == "255" || dsp == "?";
    // The IO board's third value: a board with a request input (hidden before an answer).
    const std::string io = p.GetHardwareInfo(3);
    g.QsRequestLogicShown = io == "0" || io == "NA" || io == "255";
    return g;
}

// Read and Transmit default to the unit's own read and write; both lambdas capture this. SetGates
// with no gates builds the basic control table straight away.
Tpara_form3::Tpara_form3(Tpx710& px) : px(px) {
    Read = [this] { return this->px.ReadParameters(); };
    Transmit = [this](bool all) { return this->px.TransmitParameters(all); };
    SetGates(Tform3_gates{});
}

// A level of zero or above set on the form overrides the session's access level.
int Tpara_form3::Level() const { return level >= 0 ? level : Access().Level; }

// hasRights is fixed when the control is added, so visibility must be set before Add; a later
// change to visible does not update it. The returned index stays valid until SetGates rebuilds the
// table.
int Tpara_form3::Add(Tform3_ctl c) {
    c.hasRights = c.store != Tform3_store::None && c.kind != Tform3_kind::Display && c.visible;
    ctls.push_back(std::move(c));
    return static_cast<int>(ctls.size()) - 1;
}

// Linear search that returns the first control with that name, or -1.
int Tpara_form3::Find(const std::string& name) const {
    for (size_t i = 0; i < ctls.size(); ++i)
        if (ctls[i].name == name) return static_cast<int>(i);
    return -1;
}

// Rebuilds the whole table for new gates, so every stored control index is renewed and every
// selection must be loaded again, e.g. through LoadControls.
void Tpara_form3::SetGates(const Tform3_gates& g) {
    gates = g;
    ctls.clear();
    sig = {};
    out = {};
    BuildSignals();
    BuildOutputs();
    BuildFeedback();
    BuildGeneral();
}

void Tpara_form3::BuildSignals() {
    const char* prefixes[4] = {"FSA", "OSA", "SSA", "QSA"};
    const char* groups[4] = {N_("Freigabesignal"), N_("Orientierungssignal"), N_("Sondersignal"), N_("Quittierungssignal")};
    const Tdsp_signal_items* dspItems[4] = {&DSP_FS, &DSP_OS, &DSP_SS, &DSP_QS};
    for (int s = 0; s < 4; ++s) {
        const std::string p = prefixes[s];
        const std::string grp = groups[s];
        const Tlic_signal_items& L = *LIC_SIGNALS[s];
        const Tdsp_signal_items& D = *dspItems[s];
        Tsig& x = sig[static_cast<size_t>(s)];
        // Builds a control on the signals tab of the current signal's group; b is left empty for
        // one-byte stores.
        auto list = [&](const std::string& name, const char* label, Tform3_store st, bool dsp, Tpara_addr a, Opts o,
                        Tpara_addr b = {}) {
            Tform3_ctl c;
            c.name = name;
            c.tab = TAB_SIGNALS;
            c.group = grp;
            c.label = label;
            c.store = st;
            c.dsp = dsp;
            c.a = a;
            c.b = b;
            c.options = std::move(o);
            return c;
        };

        // activation
        Opts act;
        // Pair options hold the activation byte in a and the second activation byte in b.
        if (s == FS) {
            act = {{N_("aus"), 0, 0, true}, {N_("Grünsignal"), 1, 0}, {N_("Vernetzung"), 1, 1}};
            if (gates.GdtVdt) act.insert(act.end(), {{N_("GDT/GS"), 2, 0}, {N_("VDT"), 4, 0}, {N_("GDT/GS/VDT"), 6, 0}});
        } else if (s == OS) {
            act = {{N_("aus"), 0, 3, true}, {N_("Rotsignal"), 1, 0}};
            // The permanent option replaces the green-signal options; it is offered instead of
            // them, not beside them.
            if (gates.PermanentActivation) act.push_back({N_("permanent"), 1, 3});
            else if (gates.GreenSignalInput) act.insert(act.end(), {{N_("Grünsignal"), 1, 1}, {N_("Rot/Grün"), 1, 2}});
            if (gates.PermanentOsFs) act.push_back({N_("permanent(OS&FS)"), 1, 4});
        } else if (s == SS) {
            act = {{N_("aus"), 0, 0, true}, {N_("Opt. 1"), 1, 6}, {N_("Opt. 2"), 1, 7}, {N_("Opt. 3"), 1, 8}};
        } else {
            act = {{N_("aus"), 0, 0, true}};
            if (gates.GdtVdt) act.insert(act.end(), {{N_("GDT/GS"), 1, 0}, {N_("VDT"), 1, 1}, {N_("GDT/GS/VDT"), 1, 2}});
        }
        // The activation selection is written to two items at once: activation gets a and
        // activation2 gets b.
        x.act = Add(list("cbo" + p + "ActivationInput", N_("Aktivierung:"), Tform3_store::Pair, false, L(L.activation),
                         act, L(L.activation2)));
        if (s == FS) {
            Opts vib{{N_("aus"), 0}, {N_("Grünsignal"), 1}};
            if (gates.GdtVdt) vib.insert(vib.end(), {{N_("GDT/GS"), 2}, {N_("VDT"), 4}, {N_("GDT/GS/VDT"), 6}});
            x.vib = Add(list("cboVibActivationInput", N_("Vibrator-Aktivierung:"), Tform3_store::Byte, false,
                             LIC_FS_VIB_ACTIVATION, vib));
        }
        // The QS signal has no run-time control.
        if (s != QS) x.run = Add(list("cbo" + p + "Duration", N_("Laufzeit (s):"), Tform3_store::Byte, false, L(L.run_time),
                                      Seconds(true)));
        if (s == FS)
            x.runVib = Add(list("cboFSADurationVib", N_("Vibrator-Laufzeit (s):"), Tform3_store::Byte, false,
                                LIC_FS_VIB_RUN_TIME, Seconds(true)));
        if (s != QS) {
            x.speaker = Add(list("cbo" + p + "Speaker", N_("Lautsprecher:"), Tform3_store::Byte, false, L(L.speaker),
                                 Speaker()));
        } else {
            // The QS speaker is only displayed and is always shown as the first entry, "intern",
            // since it has no item to load from.
            Tform3_ctl c = list("cboQSASpeaker", N_("Lautsprecher:"), Tform3_store::None, false, {}, Speaker());
            c.kind = Tform3_kind::Display;
            c.sel = 0;
            x.speaker = Add(c);
        }
        if (s == FS)
            x.blink = Add(list("cboFSABlinkDuration", N_("Grünblinken:"), Tform3_store::Byte, false, LIC_GREENFLASH,
                               {{N_("aus"), 0}, {N_("ein"), 1}}));
        if (s != QS) {
            // Levels come from the DSP table (dsp true), so ItemA looks them up in px.dsp.para.
            x.min = Add(list("cbo" + p + "VolumeMin", N_("Pegel min. (db):"), Tform3_store::Byte, true, D(D.level_min),
                             Numbers(30, 90, 1)));
            x.max = Add(list("cbo" + p + "VolumeMax", N_("Pegel max. (db):"), Tform3_store::Byte, true, D(D.level_max),
                             Numbers(30, 90, 1)));
        } else {
            // The QS maximum is limited to 85 dB instead of 90 and is shown only when the DSP
            // board reports no QS level of its own.
            Tform3_ctl c = list("cboQSAVolumeMax", N_("Pegel max. (db):"), Tform3_store::Byte, true, D(D.level_max),
                                Numbers(30, 85, 1));
            c.visible = gates.QsMaxShown;
            x.max = Add(c);
        }
        if (s == FS) {
            Tform3_ctl c = list("cboFGBVolumeMax", N_("Grünblinken max. (db):"), Tform3_store::Byte, true,
                                DSP_GREENFLASH_LEVEL_MAX, Numbers(30, 90, 1));
            c.visible = gates.GreenFlashVolume;
            x.fgb = Add(c);
        }
        {
            // A display control without a store; SetLive chooses its entry from the live values.
            Tform3_ctl c = list("cbo" + p + "VolumeCurrent", N_("Pegel max. aktuell (db):"), Tform3_store::None, true, {},
                                Numbers(0, 120, 1));
            c.kind = Tform3_kind::Display;
            c.visible = gates.CurrentVolume;
            x.current = Add(c);
        }
        if (s != QS) {
            // Stored as a signed byte, e.g. -5 is written as 251 and read back through int8_t.
            x.boost = Add(list("cbo" + p + "VolumeElevation", N_("Anhebung (db):"), Tform3_store::Signed, true, D(D.boost),
                               Numbers(-20, 20, 1)));
            x.rise = Add(list("cbo" + p + "VolumeIncrease", N_("Anstieg:"), Tform3_store::Byte, true, D(D.rise),
                              Numbers(1, 100, 1)));
            x.fall = Add(list("cbo" + p + "VolumeDecrease", N_("Abfall:"), Tform3_store::Byte, true, D(D.fall),
                              Numbers(1, 100, 1)));
        }
        // The dsp flag passed below follows the same gate, so the address and the table that ItemA
        // picks always match.
        const Tpara_addr lowLevel = gates.CurrentVolume ? D(D.lowering_level) : L(L.lowering_level);
        x.lowLevel = Add(list("cbo" + p + "LoweringLevel", N_("Absenkung (db):"), Tform3_store::Byte,
                              gates.CurrentVolume, lowLevel, Numbers(0, 55, 1)));
        x.lowControl = Add(list("cbo" + p + "LoweringControl", N_("Absenkung:"), Tform3_store::Pair, false,
                                L(L.lowering_mode), Control(gates.Rtc), L(L.lowering_input)));
        x.lowLogic = Add(list("cbo" + p + "LoweringLogic", N_("Absenkung Logiktyp:"), Tform3_store::Byte, false,
                              L(L.lowering_logic), Logic()));
        {
            // Time controls have no options; LoadOne and Store move start and stop minutes through
            // the BCD helpers instead.
            Tform3_ctl c = list("dtpRtcLoweringStart" + p, N_("Absenkung Zeit:"), Tform3_store::Times, false,
                                L(L.lowering_times), {});
            c.kind = Tform3_kind::Times;
            x.lowTimes = Add(c);
        }
        // Applied before Add so that hidden (de)activation controls get no rights lists.
        auto deact = [&](Tform3_ctl c) {
            c.group = grp;
            c.visible = gates.Deactivation;
            return Add(c);
        };
        x.deControl = deact(list("cbo" + p + "DeactivationControl", N_("(De)Aktivierung:"), Tform3_store::Pair, false,
                                 L(L.deact_control), Control(gates.Rtc), L(L.deact_input)));
        x.deMode = deact(list("cbo" + p + "DeactivationMode", N_("(De)Aktivierung Modus:"), Tform3_store::Byte, false,
                              L(L.deact_mode), {{N_("Aktivierung"), 1}, {N_("Deaktivierung"), 0}}));
        x.deLogic = deact(list("cbo" + p + "DeactivationLogic", N_("(De)Aktivierung Logiktyp:"), Tform3_store::Byte,
                               false, L(L.deact_logic), Logic()));
        {
            Tform3_ctl c = list("dtpRtcDeactivationStart" + p, N_("(De)Aktivierung Zeit:"), Tform3_store::Times, false,
                                L(L.deact_times), {});
            c.kind = Tform3_kind::Times;
            x.deTimes = deact(c);
        }
        // The request logic is shown only for an IO board that reports a request input.
        if (s == QS) {
            Tform3_ctl c = list("cboQSARequestLogic", N_("Anforderung Logiktyp:"), Tform3_store::Byte, false,
                                LIC_QS_REQUEST_LOGIC, {{N_("Schließer"), 0}, {N_("Öffner"), 1}});
            c.visible = gates.QsRequestLogicShown;
            x.request = Add(c);
        }
    }
}

void Tpara_form3::BuildOutputs() {
    for (int n = 1; n <= 3; ++n) {
        const Tlic_output_items& o = LIC_OUTPUTS[n - 1];
        const std::string p = "cboOutput" + std::to_string(n);
        const char* const groups[3] = {N_("Ausgang 1"), N_("Ausgang 2"), N_("Ausgang 3")};
        const std::string grp = groups[n - 1];
        // Outputs 1 and 2 are always shown, output 3 only when the unit supports output 3
        // networking.
        const bool shown = n < 3 || gates.Output3Networking;
        Tout& x = out[static_cast<size_t>(n - 1)];
        // Times are shown in ms and stored in units of 100 ms, e.g. 2500 ms is stored as 25, so a
        // byte covers 0..25500. The error and lowering times are locked.
        auto time = [&](const char* suffix, const char* label, int item, bool locked) {
            Tform3_ctl c;
            c.name = p + suffix;
            c.tab = TAB_OUTPUTS;
            c.group = grp;
            c.label = label;
            c.store = Tform3_store::Byte;
            c.a = {LIC_OUTPUT_SLOT, item};
            c.options = Numbers(0, 25500, 100, 100);
            c.visible = shown;
            if (locked) c.tag = TAG_LOCKED;
            return Add(c);
        };
        x.gdt = time("GDT", N_("GDT/GS (ms):"), o.gdt_time, false);
        x.vdt = time("VDT", N_("VDT (ms):"), o.vdt_time, false);
        x.err = time("Error", N_("Fehler (ms):"), o.error_time, true);
        x.low = time("Lowering", N_("Absenkung (ms):"), o.lowering_time, true);
        Tform3_ctl c;
        c.name = p + "Logic";
        c.tab = TAB_OUTPUTS;
        c.group = grp;
        c.label = N_("Logiktyp:");
        c.store = Tform3_store::Byte;
        c.a = {LIC_OUTPUT_SLOT, o.logic};
        // Here a normally-open contact stores 1, unlike the request logic, where "Schließer"
        // stores 0.
        c.options = {{N_("Schließer"), 1}, {N_("Öffner"), 0}};
        c.visible = shown;
        x.logic = Add(c);
        // A hidden marker item with 0 or 10, the latter shown as "1000" in the same 100 ms units.
        // It exists only where the output declares one and never has rights lists.
        if (o.net_mark) {
            Tform3_ctl m;
            m.name = p + "NetworkingHidden";
            m.tab = TAB_OUTPUTS;
            m.group = grp;
            m.store = Tform3_store::Byte;
            m.a = {LIC_OUTPUT_SLOT, o.net_mark};
            m.options = {{"0", 0}, {"1000", 10}};
            m.visible = false;
            x.mark = Add(m);
            ctls[static_cast<size_t>(x.mark)].hasRights = false;
        }
    }
    netHidden2 = out[1].mark;
    netHidden3 = out[2].mark;
    Tform3_ctl b;
    b.name = "chkOutputBoemmel";
    b.tab = TAB_OUTPUTS;
    b.group = N_("Ausgänge");
    b.label = N_("Signalverlängerung (GDT/VDT):");
    b.kind = Tform3_kind::Check;
    b.store = Tform3_store::Byte;
    b.a = LIC_OUTPUT_EXTENSION;
    b.options = OnOff();
    boemmel = Add(b);
    // The networking list has a label and visibility that depend on which output NetworkingOutput
    // names; 0 hides it. Its value is handled by NetworkingLoad and OutputMode rather than by a
    // store of its own.
    const int n = NetworkingOutput();
    Tform3_ctl net;
    net.name = "cboOutputNetworking";
    net.tab = TAB_OUTPUTS;
    net.group = N_("Ausgänge");
    net.label = n == 3 ? N_("Vernetzung (Ausgang 3):") : N_("Vernetzung (Ausgang 2):");
    net.options = {{N_("inaktiv"), 0}, {N_("GDT/GS"), 1}, {N_("VDT"), 2}, {N_("GDT/GS/VDT"), 3}};
    net.visible = n != 0;
    networking = Add(net);
}

void Tpara_form3::BuildFeedback() {
    auto fb = [&](const char* name, const char* label, Tpara_addr a, Opts o, bool visible,
                  Tform3_store st = Tform3_store::Byte, Tpara_addr b = {}) {
        Tform3_ctl c;
        c.name = name;
        c.tab = TAB_FEEDBACK;
        c.group = N_("Optische Rückmeldung");
        c.label = label;
        c.store = st;
        c.a = a;
        c.b = b;
        c.options = std::move(o);
        c.visible = visible;
        return Add(c);
    };
    // nw chooses between two alternative control sets for the same items: the combined
    // mode/frequency list and the new confirmation time, or the separate mode and frequency lists
    // and the old confirmation time.
    const bool nw = gates.NewFeedback;
    // A b of -1 makes the entry match any frequency byte on loading and leave the frequency byte
    // alone on storing.
    Opts active{{N_("inaktiv"), 0, -1}, {N_("Dauerlicht"), 1, -1}};
    const char* const flashing[10] = {N_("Blinken 0,5 Hz"), N_("Blinken 1 Hz"), N_("Blinken 1,5 Hz"),
                                      N_("Blinken 2 Hz"),   N_("Blinken 2,5 Hz"), N_("Blinken 3 Hz"),
                                      N_("Blinken 3,5 Hz"), N_("Blinken 4 Hz"), N_("Blinken 4,5 Hz"),
                                      N_("Blinken 5 Hz")};
    // The value stored is twice the frequency.
    for (int half = 1; half <= 10; ++half) active.push_back({flashing[half - 1], 2, half});
    active.push_back({N_("Dunkelschaltung"), 5, -1});
    // Example: "Blinken 1,5 Hz" stores mode 2 and frequency 3; "Dauerlicht" stores mode 1 and
    // keeps whatever frequency is there.
    fbActive = fb("cboFeedbackActive", N_("Modus:"), LIC_FB_MODE, active, nw, Tform3_store::FlashMode, LIC_FB_FREQUENCY);
    fbMode = fb("cboFeedbackMode", N_("Modus:"), LIC_FB_MODE,
                {{N_("inaktiv"), 0}, {N_("Dauerlicht"), 1}, {N_("Blinken"), 2}, {N_("QDTS"), 4}, {N_("Dunkelschaltung"), 5}}, !nw);
    Opts freq;
    for (int half = 1; half <= 10; ++half)
        freq.push_back({half % 2 ? std::to_string(half / 2) + ",5" : std::to_string(half / 2), half});
    fbFreq = fb("cboFeedbackFreq", N_("Frequenz (Hz):"), LIC_FB_FREQUENCY, freq, !nw);
    fbInput = fb("cboFeedbackInput", N_("Aktivierung:"), LIC_FB_INPUT,
                 {{N_("Rückmeldungseingang"), 1}, {N_("QDT"), 2}, {N_("QDTS"), 3}, {N_("iQDT"), 4}}, true);
    fbLogic = fb("cboFeedbackLogic", N_("Logiktyp:"), LIC_FB_LOGIC, Logic(), true);
    fbConfirm = fb("cboFeedbackConfirmationTime", N_("Bestätigungszeit (s):"), LIC_FB_CONFIRM_TIME, Seconds(false), !nw);
    fbConfirmNew =
        fb("cboFeedbackConfirmationTimeNew", N_("Bestätigungszeit (s):"), LIC_FB_CONFIRM_TIME, Seconds(false), nw);
    fbPush = fb("cboFeedbackPushbutton", N_("Taster:"), LIC_FB_PUSHBUTTON, {{N_("GDT"), 0}, {N_("VDT"), 1}, {N_("GDT/VDT"), 2}}, true);
    // LoadOne replaces the tag of these two named controls with the item's rights, so this lock
    // holds only until the first load.
    ctls[static_cast<size_t>(fbLogic)].tag = TAG_LOCKED;
    ctls[static_cast<size_t>(fbPush)].tag = TAG_LOCKED;
    Tform3_ctl d;
    d.name = "cboDeactivationLogic";
    d.tab = TAB_FEEDBACK;
    d.group = N_("(De)Aktivierung");
    d.label = N_("Logiktyp:");
    d.store = Tform3_store::Byte;
    d.a = LIC_DEACT_LOGIC;
    d.options = Logic();
    deactLogic = Add(d);
}

// Each band stop is an on/off item in a plus a two-byte frequency in b; the list holds "inaktiv"
// and then 231 frequencies from 400 to 5000 Hz in steps of 20.
void Tpara_form3::BuildGeneral() {
    for (int i = 0; i < 3; ++i) {
        Tform3_ctl c;
        c.name = "cboBandStop" + std::to_string(i + 1);
        c.tab = TAB_GENERAL;
        c.group = N_("Bandsperren");
        c.label = i == 0 ? N_("Bandsperre 1 (Hz):") : i == 1 ? N_("Bandsperre 2 (Hz):") : N_("Bandsperre 3 (Hz):");
        c.store = Tform3_store::BandStop;
        c.dsp = true;
        c.a = DSP_BANDSTOPS[i].on;
        c.b = DSP_BANDSTOPS[i].frequency;
        c.options = {{N_("inaktiv"), 0, 400, true}};
        for (int f = 400; f <= 5000; f += 20) c.options.push_back({std::to_string(f), 1, f});
        band[static_cast<size_t>(i)] = Add(c);
    }
    // The whole tone-check group appears only when the unit supports tone checking.
    auto tc = [&](const char* name, const char* label, Tform3_kind kind, Tpara_addr a, Opts o) {
        Tform3_ctl c;
        c.name = name;
        c.tab = TAB_GENERAL;
        c.group = N_("Tonerkennung");
        c.label = label;
        c.kind = kind;
        c.store = Tform3_store::Byte;
        c.a = a;
        c.options = std::move(o);
        c.visible = gates.ToneCheck;
        return Add(c);
    };
    tcOn = tc("chkToneCheckActive", N_("Tonerkennung aktiv:"), Tform3_kind::Check, LIC_TONECHECK_ON, OnOff());
    // Shown in ms and stored divided by the step, so 0..1275 ms in steps of 5 and 0..2550 ms in
    // steps of 10 each fill a byte 0..255.
    tc("cboToneCheckPulseMin", N_("Puls min. (ms):"), Tform3_kind::List, LIC_TONECHECK_PULSE_MIN, Numbers(0, 1275, 5, 5));
    tc("cboToneCheckPulseMax", N_("Puls max. (ms):"), Tform3_kind::List, LIC_TONECHECK_PULSE_MAX, Numbers(0, 1275, 5, 5));
    tc("cboToneCheckPauseMin", N_("Pause min. (ms):"), Tform3_kind::List, LIC_TONECHECK_PAUSE_MIN,
       Numbers(0, 2550, 10, 10));
    tc("cboToneCheckPauseMax", N_("Pause max. (ms):"), Tform3_kind::List, LIC_TONECHECK_PAUSE_MAX,
       Numbers(0, 2550, 10, 10));
}

// ---------------------------------------------------------------- values

Tpara_item* Tpara_form3::ItemA(const Tform3_ctl& c) const {
    // Slot 0 marks an unused address; the dsp flag picks the DSP or the LIC parameter table.
    if (c.a.slot == 0) return nullptr;
    return (c.dsp ? px.dsp.para : px.lic.para).Item(c.a.slot, c.a.item);
}

Tpara_item* Tpara_form3::ItemB(const Tform3_ctl& c) const {
    if (c.b.slot == 0) return nullptr;
    return (c.dsp ? px.dsp.para : px.lic.para).Item(c.b.slot, c.b.item);
}

// Loads one control from its items. The selection is reset first and stays -1 when an item it
// addresses does not exist, so a missing item shows as an empty list.
void Tpara_form3::LoadOne(Tform3_ctl& c) {
    if (c.store == Tform3_store::None) return;
    const Tpara_item* ia = ItemA(c);
    const Tpara_item* ib = ItemB(c);
    c.sel = -1;
    if (!ia || (c.b.slot && !ib)) return;
    // A locked tag survives loading except on the two feedback controls, which always take the
    // item's rights.
    if (c.tag != TAG_LOCKED || c.name == "cboFeedbackLogic" || c.name == "cboFeedbackPushbutton") c.tag = ia->rights;
    if (c.hasRights) {
        // m and s record whether access levels 1 and 2 hold the full right on item a.
        c.m = px.AccessRight(1, c.dsp, c.a.item, c.a.slot) == RIGHT_FULL;
        c.s = px.AccessRight(2, c.dsp, c.a.item, c.a.slot) == RIGHT_FULL;
    }
    // Only the first byte of each item matters for list stores; the band-stop frequency below
    // reads two bytes.
    const int va = ia->value[0];
    const int vb = ib ? ib->value[0] : 0;
    // Selects the first option that matches and reports whether one did.
    auto pick = [&](auto match) {
        for (size_t i = 0; i < c.options.size(); ++i)
            if (match(c.options[i])) {
                c.sel = static_cast<int>(i);
                return true;
            }
        return false;
    };
    switch (c.store) {
    case Tform3_store::Byte: pick([&](const Tform3_option& o) { return o.a == va; }); break;
    case Tform3_store::Signed:
        // Compares as signed, e.g. byte 0xFB matches the option of -5.
        pick([&](const Tform3_option& o) { return o.a == static_cast<int8_t>(ia->value[0]); });
        break;
    case Tform3_store::Pair:
        // An exact pair wins; failing that, a flagged option with the same first byte matches any
        // second byte, e.g. an inactive mode with any input still shows "inaktiv".
        if (!pick([&](const Tform3_option& o) { return o.a == va && o.b == vb; }))
            pick([&](const Tform3_option& o) { return o.bAny && o.a == va; });
        break;
    case Tform3_store::FlashMode:
        // The frequency byte is compared only for flashing entries, e.g. mode 2 with frequency 3
        // selects "Blinken 1,5 Hz".
        pick([&](const Tform3_option& o) { return o.a == va && (o.b < 0 || o.b == vb); });
        break;
    case Tform3_store::BandStop: {
        // Low byte first, e.g. 0xB8 0x0B gives 3000 Hz; when the on byte is 0 the entry "inaktiv"
        // is chosen whatever the frequency.
        const int f = ib->value[0] | (ib->value[1] << 8);
        pick([&](const Tform3_option& o) { return va == 0 ? o.a == 0 : o.a == 1 && o.b == f; });
        break;
    }
    // Bytes that are not valid BCD times leave timesValid false and the minutes unchanged.
    case Tform3_store::Times: c.timesValid = DecodeBcdTimes(ia->value.data(), c.start, c.stop); break;
    case Tform3_store::None: break;
    }
}

void Tpara_form3::Store(int ctl) {
    Tform3_ctl& c = ctls[static_cast<size_t>(ctl)];
    Tpara_item* ia = ItemA(c);
    Tpara_item* ib = ItemB(c);
    if (!ia) return;
    // Offline a value chosen here is the set-up's own and goes into a saved
    // file; online only what the unit delivered takes part in writing.
    if (!online)
        for (Tpara_item* it : {ia, ib})
            if (it && it->defined && (c.store == Tform3_store::Times || c.sel >= 0)) it->valid = 1;
    // Times are written on every call, clamped by EncodeBcdTimes, even when the loaded bytes were
    // invalid.
    if (c.store == Tform3_store::Times) {
        EncodeBcdTimes(c.start, c.stop, ia->value.data());
        c.timesValid = true;
        return;
    }
    // A list without a selection has nothing to store.
    if (c.sel < 0 || c.sel >= static_cast<int>(c.options.size())) return;
    const Tform3_option& o = c.options[static_cast<size_t>(c.sel)];
    switch (c.store) {
    case Tform3_store::Byte:
    // The cast keeps the two's-complement byte, so -20 is stored as 236.
    case Tform3_store::Signed: ia->value[0] = static_cast<uint8_t>(o.a); break;
    case Tform3_store::Pair:
        ia->value[0] = static_cast<uint8_t>(o.a);
        if (ib) ib->value[0] = static_cast<uint8_t>(o.b);
        break;
    case Tform3_store::FlashMode:
        ia->value[0] = static_cast<uint8_t>(o.a);
        // A negative b is the "keep frequency" marker, so only flashing entries rewrite the
        // frequency byte.
        if (ib && o.b >= 0) ib->value[0] = static_cast<uint8_t>(o.b);
        break;
    case Tform3_store::BandStop:
        ia->value[0] = static_cast<uint8_t>(o.a);
        if (ib) {
            // Low byte first, e.g. 3000 Hz stores 0xB8 then 0x0B.
            ib->value[0] = static_cast<uint8_t>(o.b & 0xFF);
            ib->value[1] = static_cast<uint8_t>(o.b >> 8);
        }
        break;
    default: break;
    }
}

// Returns the stored number (option a), not the text: for an output time of "2500" ms it returns
// 25; -1 when there is no control or no selection.
int Tpara_form3::Value(int ctl) const {
    if (ctl < 0) return -1;
    const Tform3_ctl& c = Ctl(ctl);
    return c.sel >= 0 && c.sel < static_cast<int>(c.options.size()) ? c.options[static_cast<size_t>(c.sel)].a : -1;
}

std::string Tpara_form3::Text(int ctl) const {
    if (ctl < 0) return {};
    const Tform3_ctl& c = Ctl(ctl);
    return c.sel >= 0 && c.sel < static_cast<int>(c.options.size()) ? c.options[static_cast<size_t>(c.sel)].text
                                                                     : std::string();
}

// Selects the first option with that stored value, so for "Opt. 1".."Opt. 3", which share a of 1,
// SetValue(ctl, 1) gives "Opt. 1". An unknown value changes nothing and stores nothing.
void Tpara_form3::SetValue(int ctl, int value) {
    if (ctl < 0) return;
    Tform3_ctl& c = ctls[static_cast<size_t>(ctl)];
    for (size_t i = 0; i < c.options.size(); ++i)
        if (c.options[i].a == value) {
            c.sel = static_cast<int>(i);
            Store(ctl);
            return;
        }
}

// Like SetValue, but matches the option's untranslated text; an unknown text changes nothing.
void Tpara_form3::SetOption(int ctl, const std::string& text) {
    if (ctl < 0) return;
    Tform3_ctl& c = ctls[static_cast<size_t>(ctl)];
    for (size_t i = 0; i < c.options.size(); ++i)
        if (c.options[i].text == text) {
            c.sel = static_cast<int>(i);
            Store(ctl);
            return;
        }
}

// Hidden and display-only controls are never enabled; otherwise IsEditable decides from the tag,
// the rule and the current level.
bool Tpara_form3::Enabled(int ctl) const {
    const Tform3_ctl& c = Ctl(ctl);
    if (!c.visible || c.kind == Tform3_kind::Display) return false;
    return IsEditable(c.tag, c.rule, Level());
}

// Level 3 may edit both lists. Level 2 may edit only the installer list, and only when the clerk
// bits (bits 2..3) of the item's rights are 3. Every other level edits neither.
bool Tpara_form3::RightEnabled(int ctl, bool installer) const {
    const Tform3_ctl& c = Ctl(ctl);
    if (!c.hasRights || !c.visible) return false;
    const int lv = Level();
    if (lv == 3) return true;
    // A clerk hands on to the installer only what the clerk may change.
    if (lv == 2 && installer) {
        const Tpara_item* ia = ItemA(c);
        return ia && ((ia->rights >> 2) & 3) == 3;
    }
    return false;
}

Tform3_colour Tpara_form3::Colour(int ctl) const {
    const Tform3_ctl& c = Ctl(ctl);
    // Check boxes use the face colour as their unchanged colour and lists use white; either turns
    // red when changed.
    const Tform3_colour same = c.kind == Tform3_kind::Check ? Tform3_colour::Face : Tform3_colour::White;
    if (ctl == networking) {
        const int n = NetworkingOutput();
        if (n == 0) return same;
        const Tpara_item* mode = px.lic.para.Item(LIC_OUTPUT_SLOT, LIC_OUTPUTS[n - 1].mode);
        // The networking list has no store of its own, so it turns red when OutputMode(n) differs
        // from the original mode byte of that output.
        return mode && OutputMode(n) != mode->value_orig[0] ? Tform3_colour::Red : same;
    }
    if (c.store == Tform3_store::None) return same;
    return Differs(ItemA(c)) || Differs(ItemB(c)) ? Tform3_colour::Red : same;
}

// Compares all value bytes against the snapshot taken by ClearHighlight when one exists, else
// against value_orig.
bool Tpara_form3::Differs(const Tpara_item* it) const {
    if (!it) return false;
    const auto base = highlightBase.find(it);
    return it->value != (base == highlightBase.end() ? it->value_orig : base->second);
}

// Takes the current bytes as the new baseline, so red afterwards marks only changes made after
// this call; LoadControls clears it again, which falls back to value_orig.
void Tpara_form3::ClearHighlight() {
    highlightBase.clear();
    for (const Tform3_ctl& c : ctls)
        for (const Tpara_item* it : {ItemA(c), ItemB(c)})
            if (it) highlightBase[it] = it->value;
}

bool Tpara_form3::RightRed(int ctl, bool installer) const {
    const Tpara_item* ia = ItemA(Ctl(ctl));
    if (!ia) return false;
    // The installer's right sits in bits 0..1 and the clerk's in bits 2..3, e.g. rights 0b1101
    // give installer 1 and clerk 3.
    const int shift = installer ? 0 : 2;
    return ((ia->rights >> shift) & 3) != ((ia->rights_orig >> shift) & 3);
}

// ---------------------------------------------------------------- loading

bool Tpara_form3::ReadParametersFromWB_All() {
    // The buttons stay disabled during the read; without a Read function an online read counts as
    // failed.
    buttonsEnabled = false;
    bool ok = true;
    // online: set by the window inside a conversation; the connection flags
    // belong to the polling job meanwhile.
    if (online) {
        ok = Read ? Read() : false;
        if (!ok) Log("TfrmParameters.ReadParametersFromWB_All: ReadAllParameters: ERROR!");
    }
    // Offline nothing is read and the controls load from the tables as they stand.
    if (ok) {
        // The lowering and (de)activation items take part in writing even
        // where the unit did not deliver them.
        for (const Tlic_signal_items* L : LIC_SIGNALS)
            for (int item : {L->lowering_mode, L->lowering_input, L->lowering_logic, L->lowering_times,
                             L->deact_control, L->deact_times, L->deact_mode, L->deact_input, L->deact_logic})
                if (Tpara_item* it = px.lic.para.Item(L->slot, item); it && item && it->defined) it->valid = 1;
        LoadControls();
    }
    buttonsEnabled = true;
    return ok;
}

void Tpara_form3::LoadControls() {
    // loading stays true for the whole pass, including the speaker lists, the networking list and
    // enabling, which run after every control is loaded.
    loading = true;
    highlightBase.clear();
    for (Tform3_ctl& c : ctls) LoadOne(c);
    for (int s : {FS, OS, SS}) SpeakerLists(s, false);
    NetworkingLoad();
    RefreshEnabling();
    loading = false;
}

// Enabling is refreshed here as well, because a failed read skips LoadControls and its refresh.
bool Tpara_form3::LoadWindow() {
    const bool ok = ReadParametersFromWB_All();
    RefreshEnabling();
    return ok;
}

void Tpara_form3::SetLive(const Tform3_live& live) {
    const int channel[4] = {0, 2, 3, 4};
    const int value[4] = {0, 2, 3, 4};  // the five-value query's values 1, 3, 4 and 5
    // Sig indices 0..3 test status bits 0, 2, 3 and 4; e.g. index 1 tests 1 << 2 = 4, and a signal
    // counts as active when the bit is set in either mask.
    for (int s = 0; s < 4; ++s) {
        const int bit = 1 << channel[s];
        liveActive[static_cast<size_t>(s)] = ((live.maskA | live.maskB) & bit) != 0;
        liveLowered[static_cast<size_t>(s)] = (live.loweringMask & bit) != 0;
        liveShutdown[static_cast<size_t>(s)] = (live.shutdownMask & bit) != 0;
        Tform3_ctl& cur = ctls[static_cast<size_t>(sig[static_cast<size_t>(s)].current)];
        cur.sel = -1;
        // A live value outside 0..120 matches no entry and leaves the current-level display empty.
        const int v = live.values[static_cast<size_t>(value[s])];
        for (size_t i = 0; i < cur.options.size(); ++i)
            if (cur.options[i].a == v) cur.sel = static_cast<int>(i);
    }
}
