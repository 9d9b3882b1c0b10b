#pragma once
// The online/offline step of the main window and its menu update, on an
// abstract view of the windows so that the rules run without a display.
#include <string>

#include "shell/u_main_rules.h"

class Tpx710;
class Tpx710_plus;

// What the main window's rules need from the windows around them. Windows that
// do not exist yet answer "not visible" and ignore the requests.
class Tmain_view {
public:
    virtual ~Tmain_view() = default;
    virtual bool ParamsVisible() const { return false; }       // first-generation parameter window
    virtual bool PlusParamsVisible() const { return false; }   // second-generation parameter window
    virtual bool AudioVisible() const { return false; }        // audio-sequence window
    virtual bool ErrorsVisible() const { return false; }
    virtual bool SystemVisible() const { return false; }
    virtual bool PlusSystemVisible() const { return false; }
    virtual bool ClosingDown() const { return false; }

    virtual void CloseErrors() {}
    virtual void ShowSystemWindow(bool plus) { (void)plus; }
    virtual void CloseSystemWindow(bool plus) { (void)plus; }
    virtual void CloseEventLog() {}
    virtual void RefreshSystemWindows() {}
    virtual void ResetClockReading() {}
    virtual void EnableClock() {}
    virtual void MarkTonesNotLoaded() {}
    virtual void LoadTonesIfNotLoaded() {}
    virtual void CloseParams() {}
    virtual void ClosePlusParams() {}
    virtual void ResetParams() {}
    virtual void OpenPlusParamsOnline() {}
    virtual void OpenParameters(bool online) { (void)online; }
    virtual void OpenAudio(bool online) { (void)online; }
    virtual void CloseAudio() {}
    virtual void HideOldParamList() {}
    virtual void CloseLevel() {}
    virtual void ResetAudioData() {}
    virtual void RefreshLevel() {}
    virtual void RefreshPlusParams() {}
    virtual void RefreshDspWindows() {}
    virtual void RefreshEventLog() {}
    virtual void UpdateErrorButtons() {}
    // Starts "Firmware-Update" once the current update has ended.
    virtual void StartFirmwareUpdate() {}

    // Status bar panel i (0..6) and the mode image.
    virtual void SetPanel(int i, const std::string& text) = 0;
    virtual void SetModeImage(int image) = 0;
    virtual void ApplyMenus(const TmenuState& m) = 0;
    // Bluetooth state for panel 3 (0 none, 1 no radio, 2 connected, 3 connecting, 4 searching).
    virtual int BluetoothState() const { return 0; }
};

class Tmain_control {
public:
    Tmain_control(Tmain_view& view, Tpx710& px, Tpx710_plus& plus);

    void process_update();
    void UpdateMenus();

    const std::string& ModeText() const { return modeText; }
    bool PendingOpenParameters = false;
    bool AutoOpenDone = false;
    TmenuState Menus;

private:
    void GoOnline();
    void GoOffline();
    // A unit in its boot loader: the question whether to update it now.
    void OfferFirmwareUpdate();
    bool MainVersionKnown() const;
    int MainKnr() const;

    Tmain_view& view;
    Tpx710& px;
    Tpx710_plus& plus;
    std::string modeText = "offline";
};
