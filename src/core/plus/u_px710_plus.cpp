// The second-generation device object: the parameter image with the
// switched-output state that the unit cannot report by itself.
#include "plus/u_px710_plus.h"

#include "link/u_job.h"
#include "shell/u_dialog.h"
#include "shell/u_logger.h"
#include "shell/u_translate.h"

Tpx710_plus::Tpx710_plus(Tproto& proto) : dsp1(proto), dsp2(proto) {}

Tswitch_answer DeliverySwitchState(int hwGeneration) {
    if (hwGeneration == 2) return {.switchUp = true, .sidewalk = true};
    return {.switchUp = false, .sidewalk = false};
}

bool Tpx710_plus::ReadParameters() {
    // The pause object keeps the polling job paused until the function returns, on every way out,
    // so no polling round sends commands between the block reads.
    TjobPause pause(job);
    if (!para.ReadBlocks()) return false;
    // When no signal uses the switched output, both flags are cleared and the query is dropped. It
    // is not asked again until ResetSwitchState marks it pending.
    if (!para.AnySignalOnSwitchedOutput()) SwitchedToInternal = SwitchedToSidewalk = SwitchQueryPending = false;
    if (SwitchQueryPending) {
        const int hw = HwGeneration();
        // Without a dialog, the delivery state is taken. For example, hardware version 23 is
        // generation 2: switch up with a speaker, which gives SwitchedToInternal false and
        // SwitchedToSidewalk true.
        const Tswitch_answer a = askSwitch ? askSwitch(hw) : DeliverySwitchState(hw);
        if (!askSwitch) Log("Tpx710_plus.ReadParameters: no switch query here; delivery state of hardware " +
                            std::to_string(hw) + " taken");
        // Clearing this before the flags are set means the query runs at most once per connection.
        SwitchQueryPending = false;
        SwitchedToInternal = !a.switchUp;
        SwitchedToSidewalk = a.sidewalk;
    }
    // The unit's own values of these two words mean nothing: what is known here replaces them.
    para.SetWord(PB_OUTPUTS, PW_SWITCHED_INTERNAL, SwitchedToInternal ? 1 : 0);
    para.SetWord(PB_OUTPUTS, PW_SWITCHED_SIDEWALK, SwitchedToSidewalk ? 1 : 0);
    return true;
}

bool Tpx710_plus::WriteParameters() {
    TjobPause pause(job);
    // Only a value of exactly 1 counts as set; these are the words the user edited in the image.
    const bool internal = para.GetValue(PB_OUTPUTS, PW_SWITCHED_INTERNAL) == 1;
    const bool sidewalk = para.GetValue(PB_OUTPUTS, PW_SWITCHED_SIDEWALK) == 1;
    // If both flags are clear, any pending hint is cancelled. A change in either flag arms the
    // hint. Otherwise a hint still pending (from the start or after ResetSwitchState) stays, so
    // the first write of a connection shows it even if nothing changed.
    if (!internal && !sidewalk)
        SwitchHintPending = false;
    else if (internal != SwitchedToInternal || sidewalk != SwitchedToSidewalk)
        SwitchHintPending = true;
    // The known state follows the image before the write, whether or not the write succeeds.
    SwitchedToInternal = internal;
    SwitchedToSidewalk = sidewalk;
    if (SwitchHintPending) {
        std::string text = internal ? tr("Schalterstellung S1: unten") : tr("Schalterstellung S1: oben");
        // The wiring part depends on the flags. With a sidewalk speaker it says to connect wires
        // 19 and 20. On generation 2 without one it says not to connect them. Generation 1 without
        // one gets no wiring part.
        if (sidewalk)
            text += "; " + tr("Adern 19 und 20 anklemmen");
        else if (HwGeneration() == 2)
            text += "; " + tr("Adern 19 und 20 nicht anklemmen");
        ShowMessageBox(text, tr("Hinweis"), MB_OK | MB_ICONINFORMATION);
        SwitchHintPending = false;
    }
    // The hint has already been shown, even if this write fails.
    return para.WriteBlocks();
}

bool Tpx710_plus::ApplyParameterRecord() {
    std::vector<uint8_t> image;
    // A failed read returns false and leaves the image untouched. Otherwise the record bytes are
    // copied from the start of Blocks.
    if (!container.ReadRecord(PARA_REC_BLOCKS, 0, PLUS_IMAGE_SIZE, image)) return false;
    std::copy(image.begin(), image.end(), para.Blocks.begin());
    // This runs after the copy, so the fixed blocks come from the defaults rather than from the
    // file.
    para.RestoreDefaultBlocks();
    const Tpara_trailer& t = container.Trailer();
    para.DeriveSwitchedOutputFlags(t.valid && t.release > 50);
    // A generation chosen in an open configuration window wins. If there is no hook, or it returns
    // 0, the unit's own generation is used.
    const int shown = shownHwGeneration ? shownHwGeneration() : 0;
    const int hw = shown != 0 ? shown : HwGeneration();
    // Generation 1 cannot drive both speakers. The internal flag is cleared, the sidewalk flag is
    // kept, and the load still succeeds.
    if (hw == 1 && para.GetValue(PB_OUTPUTS, PW_SWITCHED_INTERNAL) == 1 &&
        para.GetValue(PB_OUTPUTS, PW_SWITCHED_SIDEWALK) == 1) {
        para.SetWord(PB_OUTPUTS, PW_SWITCHED_INTERNAL, 0);
        ShowMessageBox(tr("Bei diesem Gerät ist kein Parallelbetrieb von Gehweglautsprecher und internem "
                          "Lautsprecher möglich"),
                       tr("Hinweis"), MB_OK | MB_ICONINFORMATION);
    }
    return true;
}

bool Tpx710_plus::CheckFirmwareConflict(const Tpara_trailer& trailer) {
    // Firmware older than 4.0 is not checked, and the load goes on.
    if (!dsp1.IsVersionAtLeast(4, 0)) return false;
    // No conflict unless the firmware's minimum exceeds the file's release. For example, a minimum
    // of 60 against release 55 asks the user.
    if (dsp1.MinProgramBuild <= trailer.release) return false;
    Log("Tpx710_plus.CheckFirmwareConflict: the firmware asks for release " + std::to_string(dsp1.MinProgramBuild) +
        ", the file was saved by release " + std::to_string(trailer.release));
    const int answer = ShowMessageBox(tr("Datei und Firmware weisen einen Firmware-Versions-Konflikt auf. "
                                         "Möglicherweise werden nicht alle Parameter korrekt übernommen! "
                                         "Trotzdem überschreiben ?"),
                                      tr("Frage"), MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2);
    // No is the default button, and any answer other than Yes aborts.
    return answer != IDYES;
}
