/*
 * Supplies the fixed lists of firmware versions offered for offline work and finds a stored
 * value's place in them. It also moves an offline choice from the settings to the protocol and DSP
 * objects and saves it back.
 */
#include "session/u_offline_mode.h"

#include <algorithm>

#include "shell/u_misc.h"
#include "params/u_px710.h"
#include "shell/u_setting.h"

const std::vector<std::string>& OfflineProcessorVersions() {
    static const std::vector<std::string> versions = {"01.05.01", "01.10.00", "01.20.01", "01.28.02", "01.29.03",
                                                      "01.32.03", "01.35.05", "03.36.30", "03.40.31"};
    return versions;
}

const std::vector<std::string>& OfflineDspVersions() {
    static const std::vector<std::string> versions = {"42", "43", "45", "46"};
    return versions;
}

int ChoiceIndex(const std::vector<std::string>& list, const std::string& value) {
    auto it = std::find(list.begin(), list.end(), value);
    // A value missing from the list, such as a stored version that is no longer offered, selects
    // index 0.
    return it == list.end() ? 0 : static_cast<int>(it - list.begin());
}

TofflineChoice StoredOfflineChoice(const tsetting& s) { return {s.OfflineMain, s.OfflineCo, s.OfflineDsp, s.OfflinePlus}; }

bool ApplyOfflineChoice(Tpx710& px, tsetting& s, const TofflineChoice& c) {
    px.proto.SetOfflineVersionMain(c.main);
    px.proto.SetOfflineVersionCo(c.co);
    px.dsp.OfflineVersion = TextToIntLoose(c.dsp);
    s.SetOfflineMain(c.main);
    s.SetOfflineCo(c.co);
    s.SetOfflineDsp(c.dsp);
    s.OfflinePlus = c.plus;
    // The device objects take the choice before the save, so they keep it even when Save fails and
    // false is returned.
    return s.Save();
}
