// Parameter transfer of the first-generation unit: both catalogues from and
// to the device, one item at once, and the rules that read the catalogues
// (access rights, lowering).
#include <algorithm>

#include "link/u_job.h"
#include "shell/u_dialog.h"
#include "shell/u_logger.h"
#include "shell/u_misc.h"
#include "params/u_para_addresses.h"
#include "params/u_px710.h"
#include "params/u_rights.h"
#include "shell/u_translate.h"

namespace {
// text: already translated.
void Notice(const std::string& text) { ShowMessageBox(text, tr("Hinweis"), MB_OK | MB_ICONINFORMATION); }
}  // namespace

bool Tpx710::ReadParameters() {
    if (!IsConnected()) return false;
    TjobPause pause(job);
    dsp.para.ClearValid();
    lic.para.ClearValid();
    bool ok = true;
    if (dsp.connected) ok = dsp.para.read();
    if (ok && lic.connected) ok = lic.para.read();
    if (!ok) Notice(tr("Fehler beim Auslesen der Parameter."));
    return ok;
}

void Tpx710::ForceTransmitValues() {
    auto force = [this](Tpara_addr a, uint8_t value, int rights) {
        Tpara_item* it = lic.para.Item(a.slot, a.item);
        if (!it) return;
        it->value[0] = value;
        if (rights >= 0) it->rights = static_cast<uint8_t>(rights);
    };
    force(LIC_MAINTENANCE, 1, 15);
    force(LIC_FB_PUSHBUTTON, 2, 15);
    if (!proto.SupportsSsaActivation()) {
        force(LIC_SS_ACTIVATION, 0, -1);
        force(LIC_SS_INPUT, 0, -1);
    }
    // An IO board whose third value is a number other than 0 and 255 has no
    // request input of its own: its logic goes back to the default.
    const std::string io = proto.GetHardwareInfo(3);
    int variant = 0;
    if (io != "NA" && TryStrToInt(io, variant) && variant > 0 && variant != 255) force(LIC_QS_REQUEST_LOGIC, 0, -1);
}

bool Tpx710::TransmitSides(bool all) {
    int r = 0;
    if (dsp.connected) {
        Log("Tpx710.TransmitParameters: dsp.connected: True");
        r = dsp.para.WriteAll(all, true);
        if (r > 0) LastSelected += r;
        // A failed DSP write (-1) does not fail the transfer; the controller still gets its part.
        // A unit that is gone gets nothing more, and the transfer has failed.
        if (r == -1 && proto.LinkGone()) return false;
        if (r > 0 && !dsp.StoreParameters()) return false;
    } else {
        Log("Tpx710.TransmitParameters: dsp.connected: False");
    }
    if (lic.connected) {
        Log("Tpx710.TransmitParameters: lic.connected: True");
        const int n = lic.para.WriteAll(all, false);
        if (n == -1) return false;
        LastSelected += n;
        // An unanswered commit is not a failure in itself (the unit stays silent
        // on a guard it does not take); a unit that is gone has stored nothing.
        if (proto.SupportsCommitCommand() && !lic.Commit() && proto.LinkGone()) return false;
    } else {
        Log("Tpx710.TransmitParameters: lic.connected: False");
    }
    if (r == -2 && OnLoweringRefused) OnLoweringRefused();
    return true;
}

bool Tpx710::TransmitParameters(bool all) {
    proto.NoPermissionShown = false;
    LastSelected = 0;
    // Without a controller there is nobody to tell the level (and every try would be retried).
    if (lic.connected) {
        TjobPause pause(job);
        lic.TransmitAccessLevel();
    }
    ForceTransmitValues();
    bool ok = false;
    {
        TjobPause pause(job);
        ok = TransmitSides(all);
    }
    if (!ok) Notice(tr("Fehler beim Übertragen der Parameter"));
    return ok;
}

bool Tpx710::TransmitParameter(bool is_dsp, int slot, const Tvalue& value, uint8_t rights, int item) {
    bool ok = false;
    {
        TjobPause pause(job);
        ok = Catalogue(is_dsp).WriteItem(slot, item, value, rights);
        if (ok && is_dsp) ok = dsp.StoreParameters();
    }
    if (!ok) Notice(tr("Parameter konnte nicht übertragen werden!"));
    return ok;
}

bool Tpx710::TransmitControllerStatusItem(int slot, int item) {
    Tpara_item* it = lic.para.Item(slot, item);
    if (!it || !lic.connected) return false;
    if (!it->valid) it->rights = 15;
    bool ok = false;
    {
        TjobPause pause(job);
        ok = lic.TransmitAccessLevel() && lic.para.WriteItem(slot, item, it->value, it->rights);
        // An unanswered commit is no failure in itself; a unit that is gone has stored nothing.
        if (ok && proto.SupportsCommitCommand() && !lic.Commit() && proto.LinkGone()) ok = false;
    }
    if (!ok) {
        Notice(tr("Parameter konnte nicht übertragen werden!"));
        return false;
    }
    it->value_orig = it->value;
    it->rights_orig = it->rights;
    return true;
}

int Tpx710::AccessRight(int level, bool is_dsp, int item, int slot) const {
    const Tpara_item* it = Catalogue(is_dsp).Item(slot, item);
    if (!it) return 0;
    const int clerk = ClerkRight(it->rights);
    switch (level) {
    case 1: return std::min(clerk, InstallerRight(it->rights));
    case 2: return clerk;
    case 3: return RIGHT_FULL;
    default: return RIGHT_NONE;
    }
}

bool Tpx710::LoweringState(int bit) const {
    if (!proto.SupportsLoweringInfo()) return false;
    const Tpara_item* it = lic.para.Item(LIC_LOWERING_STATE.slot, LIC_LOWERING_STATE.item);
    if (!it) return false;
    const uint8_t mask = it->value[0];
    if (bit == 5) return mask != 0;
    return bit >= 0 && bit < 8 && ((mask >> bit) & 1);
}
