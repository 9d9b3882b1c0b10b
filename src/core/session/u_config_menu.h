#pragma once
// The main window's "&Parametersatz" entries: "Auslesen" (unit or offline
// data into a file) and "Transferieren" (a file to the unit or the offline
// data). A PX710 goes through the configuration transfer with its ".pxg"
// files; a PX710-PLUS (and offline work on the second generation) through
// its parameter sets. The file dialogs and the questions go through the
// dialogue port; the windows that show the data are told through the view.
#include "session/u_config_transfer.h"

class Tpx710_plus;

// What the entries need from the windows around them; windows that do not
// exist answer "not visible" and ignore the requests.
class Tconfig_windows {
public:
    virtual ~Tconfig_windows() = default;
    // The first-generation parameter window clears its marks of changed values.
    virtual void ClearParamsHighlight() {}
    virtual bool ParamsShown() const { return false; }
    // The first-generation parameter window reads and shows all parameters again.
    virtual void ReloadParams() {}
    // The audio-sequence window, when shown, is closed and opened again.
    virtual void ReopenAudio(bool online) { (void)online; }
    // The second-generation configuration window takes its controls' values
    // into the image (before an offline export).
    virtual void TakePlusControls() {}
    // The second-generation configuration and sequence windows show the data again.
    virtual void RefreshPlusWindows() {}
};

class Tconfig_menu {
public:
    Tconfig_menu(Tpx710& px, Tpx710_plus& plus, Tconfig_transfer& transfer, Tconfig_windows& windows);

    // "&Auslesen": true when a file was written.
    bool Read(Tconfig_kind kind);
    // "&Transferieren": true when the file's data arrived whole.
    bool Write(Tconfig_kind kind);

private:
    bool Online() const;

    Tpx710& px;
    Tpx710_plus& plus;
    Tconfig_transfer& transfer;
    Tconfig_windows& windows;
};
