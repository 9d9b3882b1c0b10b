// The rules between the controls of the structured PX710 parameter window:
// levels and speakers, lowering and (de)activation, the interlocks of the
// activations and green flashing, feedback, networking, the output mode
// bytes, the rights boxes and the writing of the changed items.
//
// A rule moves other controls by storing their values directly; it never
// runs their change handlers, so one change moves another control once.
#include <algorithm>

#include "params/u_para_form3_model.h"
#include "params/u_px710.h"
#include "shell/u_access.h"
#include "shell/u_dialog.h"
#include "shell/u_logger.h"
#include "shell/u_translate.h"

namespace {

// Shows the text in an information box that has only an OK button; the rules use it for warnings
// and leave the values as they are.
void Notice(const std::string& text) { ShowMessageBox(text, tr("Hinweis"), MB_OK | MB_ICONINFORMATION); }

bool IsOption(const std::string& t) { return t == "Opt. 1" || t == "Opt. 2" || t == "Opt. 3"; }
// Both permanent texts count the same, so a rule that tests for permanent activation treats them
// alike.
bool IsPermanent(const std::string& t) { return t == "permanent" || t == "permanent(OS&FS)"; }

}  // namespace

// Output 3 wins when the firmware allows networking on both outputs, so 2 is returned only when
// output 3 cannot carry it.
int Tpara_form3::NetworkingOutput() const {
    if (gates.Output3Networking) return 3;
    if (gates.Output2Networking) return 2;
    return 0;
}

// Only the text "aus" means off, so an empty text from an unselected list counts as active.
bool Tpara_form3::IsActive(int s) const { return Text(sig[static_cast<size_t>(s)].act) != "aus"; }

// Builds the mode byte from the catalogue's output items, one bit for each time whose first byte
// is nonzero. For example, with GDT and VDT set and the networking mark set on the networking
// output, the byte is 1 + 2 + 32 = 35.
int Tpara_form3::OutputMode(int n) const {
    const Tlic_output_items& o = LIC_OUTPUTS[n - 1];
    // An item the catalogue lacks counts as not set.
    auto set = [this](int item) {
        const Tpara_item* it = px.lic.para.Item(LIC_OUTPUT_SLOT, item);
        return it && it->value[0] != 0;
    };
    int mode = 0;
    if (set(o.gdt_time)) mode |= 1;
    if (set(o.vdt_time)) mode |= 2;
    if (set(o.error_time)) mode |= 4;
    if (set(o.lowering_time)) mode |= 8;
    // A net_mark of 0 means the output has no mark item, and the mark counts only on the output
    // that carries networking.
    if (o.net_mark && n == NetworkingOutput() && set(o.net_mark)) mode |= 32;
    // Older firmware numbers the GDT/GS-only and VDT-only modes the other way round.
    if (!gates.NewOutputModes) {
        // Only the masks 2 and 3 trade places, so 2 is sent as 3 and 3 as 2; every other mask,
        // including those with bit 32, passes through unchanged.
        if (mode == 2) mode = 3;
        else if (mode == 3) mode = 2;
    }
    return mode;
}

// Writes the byte straight into the mode item's value without storing through a control. Output
// numbers outside 1..3 are ignored here, because OutputMode itself does not check them.
void Tpara_form3::DoChangeComboBoxOutputs(int n) {
    if (n < 1 || n > 3) return;
    const int mode = OutputMode(n);
    if (Tpara_item* it = px.lic.para.Item(LIC_OUTPUT_SLOT, LIC_OUTPUTS[n - 1].mode))
        it->value[0] = static_cast<uint8_t>(mode);
    Log("TfrmParameters.DoChangeComboBoxOutputs: byteMode: " + std::to_string(mode) + ", output: " +
        std::to_string(n));
}

// ---------------------------------------------------------------- levels

void Tpara_form3::LevelMinChanged(int s) {
    // The minimum is first kept at or below the maximum, then at or below the maximum less the
    // lowering level; a lowering level with no selection counts as 0.
    const Tsig& x = sig[static_cast<size_t>(s)];
    int mn = Value(x.min);
    const int mx = Value(x.max), lw = std::max(0, Value(x.lowLevel));
    // With no selection in either list there is nothing to compare, so the rule stops.
    if (mn < 0 || mx < 0) return;
    if (mn > mx) {
        SetValue(x.min, mx);
        mn = mx;
    }
    if (mx - lw < mn) {
        const int v = mx - lw;
        // Example: with max 70, lowering 20 and min 60, the minimum becomes 50. With lowering 45
        // the result would be 25, so the list's first value is taken instead.
        SetValue(x.min, v > 29 ? v : Ctl(x.min).options.front().a);
    }
}

// Mirrors the minimum rule from the other side. Example: with min 50 and lowering 40, the maximum
// would be 90 but is capped at 85, even when the speaker list goes up to 90.
void Tpara_form3::LevelMaxChanged(int s) {
    const Tsig& x = sig[static_cast<size_t>(s)];
    const int mn = Value(x.min), lw = std::max(0, Value(x.lowLevel));
    int mx = Value(x.max);
    if (mn < 0 || mx < 0) return;
    if (mx < mn) {
        SetValue(x.max, mn);
        mx = mn;
    }
    if (mx - lw < mn) {
        const int v = mn + lw;
        SetValue(x.max, v < 86 ? v : 85);
    }
}

// The lowering level may not exceed max minus min. Example: with max 80 and min 50, a lowering
// level of 40 becomes 30.
void Tpara_form3::LoweringLevelChanged(int s) {
    const Tsig& x = sig[static_cast<size_t>(s)];
    // QS has no minimum rule of its own, so it goes to the QS rule before any values are read.
    if (s == QS) return QsLoweringChanged();
    const int mn = Value(x.min), mx = Value(x.max), lw = Value(x.lowLevel);
    if (mn < 0 || mx < 0 || lw < 0) return;
    if (mx - lw < mn) SetValue(x.lowLevel, mx - mn);
}

// Keeps at least 30 between the QS maximum and its lowering level by raising the maximum. Example:
// with lowering 20, a maximum of 40 becomes 50.
void Tpara_form3::QsMaxChanged() {
    const Tsig& x = sig[QS];
    const int mx = Value(x.max), lw = Value(x.lowLevel);
    if (mx >= 0 && lw >= 0 && mx - lw < 30) SetValue(x.max, lw + 30);
}

// Keeps the same gap by lowering the lowering level instead. Example: with max 40, a lowering
// level of 20 becomes 10.
void Tpara_form3::QsLoweringChanged() {
    const Tsig& x = sig[QS];
    const int mx = Value(x.max), lw = Value(x.lowLevel);
    if (mx >= 0 && lw >= 0 && mx - lw < 30) SetValue(x.lowLevel, mx - 30);
}

// A speaker value of 0 caps the level lists at 85, and any other value caps them at 90. Each list
// is rebuilt from 30 up, so a value's index is the value minus 30.
void Tpara_form3::SpeakerLists(int s, bool moveValues) {
    const Tsig& x = sig[static_cast<size_t>(s)];
    const int speaker = Value(x.speaker);
    const int top = speaker == 0 ? 85 : 90;
    for (int ctl : {x.min, x.max}) {
        Tform3_ctl& c = ctls[static_cast<size_t>(ctl)];
        const int was = Value(ctl);
        // What the unit holds stays shown as it is until the user changes the speaker.
        if (!moveValues && was > top) continue;
        c.options.clear();
        for (int v = 30; v <= top; ++v) c.options.push_back({std::to_string(v), v});
        // The old index is meaningless once the list is rebuilt, so the selection is found again
        // from the value. Example: 55 becomes index 25, and a list with no selection stays at -1.
        c.sel = -1;
        // SetValue both selects and stores, so a value that lies above the new top is written to
        // the catalogue as the top.
        if (was > top) SetValue(ctl, top);
        else if (was >= 0) c.sel = was - 30;
    }
    if (moveValues) {
        LevelMinChanged(s);
        LevelMaxChanged(s);
    }
}

// ---------------------------------------------------------------- enabling

void Tpara_form3::RefreshEnabling() {
    // Controls a signal lacks are -1 and are skipped.
    auto rule = [this](int ctl, bool on) {
        if (ctl >= 0) ctls[static_cast<size_t>(ctl)].rule = on;
    };
    for (int s = 0; s < 4; ++s) {
        const Tsig& x = sig[static_cast<size_t>(s)];
        const bool active = IsActive(s);
        const std::string low = Text(x.lowControl), de = Text(x.deControl);
        rule(x.act, s != SS || gates.SsaActivation);
        rule(x.vib, true);
        for (int c : {x.speaker, x.min, x.max, x.fgb, x.blink, x.lowControl, x.deControl}) rule(c, active);
        // When min and max are equal there is no range to shape, so boost, rise and fall are
        // disabled. Two unselected lists compare equal here.
        const bool spread = Value(x.min) != Value(x.max);
        for (int c : {x.boost, x.rise, x.fall}) rule(c, active && spread);
        rule(x.lowLevel, active && low != "inaktiv");
        rule(x.lowLogic, active && IsOption(low));
        rule(x.lowTimes, active && low == "zeitgesteuert" && gates.Rtc);
        rule(x.deMode, active && IsOption(de));
        rule(x.deLogic, active && IsOption(de));
        rule(x.deTimes, active && de == "zeitgesteuert" && gates.Rtc);
        // The OS run control depends on the activation text and not on whether the signal is
        // active, and permanent activation disables it.
        if (s == OS) {
            const std::string a = Text(x.act);
            rule(x.run, gates.VibActivation && a != "aus" && !IsPermanent(a));
        } else {
            rule(x.run, active && gates.VibActivation);
        }
        rule(x.runVib, Text(x.vib) != "aus" && gates.VibActivation);
    }
    // outputs
    const int n = NetworkingOutput();
    // Networking counts as on only when an output can carry it and the networking list shows a
    // text other than "inaktiv".
    const bool netOn = n != 0 && Text(networking) != "inaktiv" && !Text(networking).empty();
    for (int k = 1; k <= 3; ++k) {
        const Tout& o = out[static_cast<size_t>(k - 1)];
        // On the networking output, GDT, VDT and logic are taken over by NetworkingChosen, so they
        // are disabled there.
        const bool free = !(netOn && k == n);
        rule(o.gdt, free);
        rule(o.vdt, free);
        rule(o.logic, free);
        rule(o.err, gates.OutputTimes);
        rule(o.low, gates.OutputTimes);
    }
    // The networking list shows the access tag of the networking output's mark control, so its
    // rights appear as that item's rights.
    if (networking >= 0 && n) ctls[static_cast<size_t>(networking)].tag = Ctl(out[static_cast<size_t>(n - 1)].mark).tag;
    // feedback
    const std::string input = Text(fbInput), mode = Text(fbMode);
    rule(fbConfirmNew, input == "QDTS");
    rule(fbConfirm, mode == "QDTS");
    rule(fbFreq, mode != "inaktiv" && mode != "Dauerlicht");
    rule(fbLogic, input == "Rückmeldungseingang" || input == "QDTS");
}

// ---------------------------------------------------------------- lowering and (de)activation

void Tpara_form3::LoweringControlRule(int s, bool user) {
    // Only a change made by the user to "inaktiv" zeroes the lowering level. The lowering-level
    // rule then runs, so a load never changes the unit's level.
    const Tsig& x = sig[static_cast<size_t>(s)];
    if (user && Text(x.lowControl) == "inaktiv") {
        SetValue(x.lowLevel, 0);
        LoweringLevelChanged(s);
    }
}

void Tpara_form3::SameInputCheck(int s) {
    const Tsig& x = sig[static_cast<size_t>(s)];
    const std::string low = Text(x.lowControl);
    // The warning appears only when the deactivation input is shown and both inputs name the same
    // real input. Time control and "inaktiv" may be shared.
    if (!Ctl(x.deControl).visible || low.empty() || low != Text(x.deControl)) return;
    if (low == "inaktiv" || low == "zeitgesteuert") return;
    Notice(tr("Eingänge von Absenkung und (De)Aktivierung sind gleich!") + "\n" + tr("Bitte Einstellung überprüfen."));
}

// The last step runs for every change: whenever FS activation reads "aus", green flashing is
// forced off, whichever control changed.
void Tpara_form3::ActivationInterlocks(int ctl) {
    const Tsig& fs = sig[FS];
    const Tsig& os = sig[OS];
    const std::string osAct = Text(os.act);
    if (ctl == os.act) {
        if (gates.PermanentActivation && IsPermanent(osAct)) SetOption(fs.blink, "aus");
        // Without the permanent-activation gate, FS activation must be off while OS is activated
        // by anything other than "aus" or "Rotsignal". The same test repeats below for a change to
        // FS.
        if (!gates.PermanentActivation && !osAct.empty() && osAct != "aus" && osAct != "Rotsignal")
            SetOption(fs.act, "aus");
        // With permanent OS activation, or without vibration activation, the OS run control is
        // stored as 0.
        if (IsPermanent(osAct) || !gates.VibActivation) SetValue(os.run, 0);
    }
    if (ctl == fs.act && !gates.PermanentActivation && !osAct.empty() && osAct != "aus" && osAct != "Rotsignal")
        SetOption(fs.act, "aus");
    if (ctl == fs.blink && gates.PermanentActivation && IsPermanent(osAct)) SetOption(fs.blink, "aus");
    if (Text(fs.act) == "aus") SetOption(fs.blink, "aus");
}

// ---------------------------------------------------------------- networking

void Tpara_form3::NetworkingLoad() {
    // Derives the networking selection from the stored output values: index 0 off, 1 GDT only, 2
    // VDT only, 3 both. Example: mark 10, GDT 7 and VDT 0 give index 1.
    const int n = NetworkingOutput();
    Tform3_ctl& net = ctls[static_cast<size_t>(networking)];
    net.sel = -1;
    Tform3_ctl& input = ctls[static_cast<size_t>(fbInput)];
    auto hasQdte = [&] {
        return std::any_of(input.options.begin(), input.options.end(),
                           [](const Tform3_option& o) { return o.text == "QDTE"; });
    };
    bool on = false;
    if (n) {
        const Tout& o = out[static_cast<size_t>(n - 1)];
        const bool mark = Value(o.mark) > 0;
        const bool gdt = Value(o.gdt) > 0, vdt = Value(o.vdt) > 0;
        on = mark && (gdt || vdt);
        net.sel = !on ? 0 : gdt && vdt ? 3 : gdt ? 1 : 2;
    }
    // The unit's QDTE stays shown, as does the one networking needs.
    const Tpara_item* in = ItemA(input);
    // The QDTE option, stored value 5, is added when networking is on or when the unit already
    // holds 5. The input is then loaded again so that the stored value can find it.
    if ((on || (in && in->value[0] == 5)) && !hasQdte()) {
        input.options.push_back({N_("QDTE"), 5});
        LoadOne(input);
    }
}

// Choosing networking sets the dependent controls through SetValue and SetOption, so each of them
// is stored at once. The mode byte is then recomputed from the catalogue.
void Tpara_form3::NetworkingChosen(bool messages) {
    const int n = NetworkingOutput();
    if (!n) return;
    const Tout& o = out[static_cast<size_t>(n - 1)];
    const std::string t = Text(networking);
    Tform3_ctl& input = ctls[static_cast<size_t>(fbInput)];
    if (t != "inaktiv") {
        // Which times are set follows only from whether the chosen text contains "GDT" and/or
        // "VDT".
        const bool gdt = t.find("GDT") != std::string::npos, vdt = t.find("VDT") != std::string::npos;
        SetValue(o.gdt, gdt ? 7 : 0);
        SetValue(o.vdt, vdt ? 5 : 0);
        SetValue(o.mark, 10);
        SetOption(fbLogic, "high");
        SetOption(o.logic, "Schließer");
        SetOption(sig[FS].act, "Vernetzung");
        if (std::none_of(input.options.begin(), input.options.end(),
                         [](const Tform3_option& x) { return x.text == "QDTE"; }))
            input.options.push_back({N_("QDTE"), 5});
        SetOption(fbInput, "QDTE");
        DoChangeComboBoxOutputs(n);
        // The notices appear only for a user change, in a visible window, while the networking
        // list differs from the unit's value.
        if (messages && windowVisible && Colour(networking) == Tform3_colour::Red) {
            const std::string name = tr(n == 3 ? "Ausgang 3" : "Ausgang 2");
            Notice(tr("Automatisch angepasste Parameter, falls notwendig:") + "\n\n" + tr("Freigabesignal") + ", " +
                   tr("Aktivierung:") + " " + tr("Vernetzung") + "\n" + tr("Optische Rückmeldung") + ", " +
                   tr("Aktivierung:") + " " + tr("QDTE") + "\n" + tr("Optische Rückmeldung") + ", " +
                   tr("Logiktyp:") + " " + tr("high") + "\n" + name + ", " + tr("Logiktyp:") + " " +
                   tr("Schließer") + "\n" + name + ", " + tr("GDT/GS (ms):") + " " + (gdt ? "700" : "0") + "\n" +
                   name + ", " + tr("VDT (ms):") + " " + (vdt ? "500" : "0"));
            Notice(tr("Achtung: alle vernetzten Geräte müssen hinsichtlich der Vernetzung gleich konfiguriert sein!"));
        }
        return;
    }
    // While loading, the output times stay as the unit holds them; only the mark is cleared.
    if (!loading) {
        SetValue(o.gdt, 0);
        SetValue(o.vdt, 0);
    }
    SetValue(o.mark, 0);
    // The input falls back from QDTE to QDT before the QDTE option is removed, so the list keeps a
    // selection.
    if (Text(fbInput) == "QDTE") {
        if (messages)
            Notice(tr("Die Aktivierung der Rückmeldung wurde automatisch von") + "\n" + tr("QDTE auf QDT gesetzt."));
        SetOption(fbInput, "QDT");
    }
    // Removing QDTE shifts the indices, so the selection is found again by text. It stays -1 if
    // the text is gone.
    const std::string keep = Text(fbInput);
    input.options.erase(std::remove_if(input.options.begin(), input.options.end(),
                                       [](const Tform3_option& x) { return x.text == "QDTE"; }),
                        input.options.end());
    input.sel = -1;
    for (size_t i = 0; i < input.options.size(); ++i)
        if (input.options[i].text == keep) input.sel = static_cast<int>(i);
    DoChangeComboBoxOutputs(n);
}

// ---------------------------------------------------------------- the user's changes

void Tpara_form3::Select(int ctl, int index) {
    // A Select that arrives while rules are running is dropped, so the rules never start a second
    // round.
    if (ctl < 0 || ctl >= static_cast<int>(ctls.size()) || inRule) return;
    Tform3_ctl& c = ctls[static_cast<size_t>(ctl)];
    // An index of -1 clears the selection.
    if (index < -1 || index >= static_cast<int>(c.options.size())) return;
    c.sel = index;
    // During a load only the selection is recorded; nothing is stored and no rule runs.
    if (loading) return;
    inRule = true;
    // Storing must come first: the mode bytes below are read from the catalogue, not from the
    // selections.
    Store(ctl);
    for (int s = 0; s < 4; ++s) {
        const Tsig& x = sig[static_cast<size_t>(s)];
        if (s == QS) {
            if (ctl == x.max) QsMaxChanged();
            if (ctl == x.lowLevel) QsLoweringChanged();
        } else {
            if (ctl == x.min) LevelMinChanged(s);
            if (ctl == x.max) LevelMaxChanged(s);
            if (ctl == x.lowLevel) LoweringLevelChanged(s);
            if (ctl == x.speaker) SpeakerLists(s, true);
        }
        if (ctl == x.lowControl) LoweringControlRule(s, true);
        if (ctl == x.lowControl || ctl == x.deControl) SameInputCheck(s);
    }
    ActivationInterlocks(ctl);
    for (int k = 1; k <= 3; ++k) {
        const Tout& o = out[static_cast<size_t>(k - 1)];
        if (ctl == o.gdt || ctl == o.vdt || ctl == o.err || ctl == o.low || ctl == o.mark) DoChangeComboBoxOutputs(k);
    }
    if (ctl == networking) NetworkingChosen(true);
    // Enabling is recomputed after every value has settled. The guard is released before the
    // direct write.
    RefreshEnabling();
    inRule = false;
    DirectWrite();
}

// The match is exact; a text not in the list changes nothing.
void Tpara_form3::SelectText(int ctl, const std::string& text) {
    if (ctl < 0) return;
    const Tform3_ctl& c = Ctl(ctl);
    for (size_t i = 0; i < c.options.size(); ++i)
        if (c.options[i].text == text) return Select(ctl, static_cast<int>(i));
}

// Times run no rules and are not range-checked here.
void Tpara_form3::SetTimes(int ctl, int startMinutes, int stopMinutes) {
    if (ctl < 0 || loading) return;
    Tform3_ctl& c = ctls[static_cast<size_t>(ctl)];
    if (c.kind != Tform3_kind::Times) return;
    c.start = startMinutes;
    c.stop = stopMinutes;
    Store(ctl);
    DirectWrite();
}

void Tpara_form3::ApplyRights(int ctl, uint8_t nibble) {
    const Tform3_ctl& c = Ctl(ctl);
    for (Tpara_item* it : {ItemA(c), ItemB(c)})
        if (it) it->rights = nibble;
}

// For example, with both boxes ticked the nibble is 15. Unticking M gives 12, and unticking S
// gives 0 and also unticks M. Ticking M sets 15 only when S is ticked; otherwise it gives 0 and M
// stays unticked.
void Tpara_form3::SetRight(int ctl, bool installer, bool on) {
    if (ctl < 0 || loading) return;
    Tform3_ctl& c = ctls[static_cast<size_t>(ctl)];
    const Tpara_item* ia = ItemA(c);
    if (!c.hasRights || !ia) return;
    uint8_t nibble = ia->rights;
    if (!installer) {
        c.s = on;
        if (on) {
            nibble |= 12;
        } else {
            nibble = 0;
            c.m = false;
        }
    } else if (!on) {
        c.m = false;
        nibble = 12;
    } else if (c.s) {
        c.m = true;
        nibble = 15;
    } else {
        c.m = false;
        nibble = 0;
    }
    ApplyRights(ctl, nibble);
    // A locked tag stays locked even though the items' rights change.
    if (c.tag != TAG_LOCKED) c.tag = nibble;
    DirectWrite();
}

// Direct writing is held off so that each box does not write on its own, and one write follows at
// the end. The clerk boxes come first, because ticking M needs S ticked.
void Tpara_form3::SetAllRights(bool on) {
    const bool was = directWrite;
    directWrite = false;
    // A box already showing the state is left alone: unticking an unticked
    // M box would hand the clerk's rights back.
    if (Level() == 3)
        for (int i = 0; i < static_cast<int>(ctls.size()); ++i)
            if (RightEnabled(i, false) && Ctl(i).s != on) SetRight(i, false, on);
    for (int i = 0; i < static_cast<int>(ctls.size()); ++i)
        if (RightEnabled(i, true) && Ctl(i).m != on) SetRight(i, true, on);
    directWrite = was;
    if (was && online) WriteChangedParameters(false);
}

void Tpara_form3::DirectWrite() {
    if (directWrite && !loading && online) WriteChangedParameters(true);
}

// Every write sets the mode items' rights to 15 and derives the green-flash-on byte from whether
// the blink text is "ein".
bool Tpara_form3::WriteChangedParameters(bool keepButtons) {
    buttonsEnabled = keepButtons;
    // The VDT lists once more: this recomputes the mode bytes. A list without
    // a selection stores nothing.
    for (int k = 1; k <= 3; ++k) {
        const Tout& o = out[static_cast<size_t>(k - 1)];
        if (Ctl(o.vdt).sel >= 0) {
            Store(o.vdt);
            DoChangeComboBoxOutputs(k);
        }
        if (Tpara_item* mode = px.lic.para.Item(LIC_OUTPUT_SLOT, LIC_OUTPUTS[k - 1].mode)) mode->rights = 15;
    }
    const int blink = sig[FS].blink;
    if (Ctl(blink).sel >= 0)
        if (Tpara_item* on = px.lic.para.Item(LIC_GREENFLASH_ON.slot, LIC_GREENFLASH_ON.item))
            on->value[0] = Text(blink) == "ein" ? 1 : 0;
    // Without a Transmit function the write counts as failed. The colour baseline is cleared only
    // on success, while the buttons are enabled again either way.
    const bool ok = Transmit ? Transmit(false) : false;
    if (ok) highlightBase.clear();
    buttonsEnabled = true;
    return ok;
}
