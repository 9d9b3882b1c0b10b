#pragma once
// The rules of the main window that are plain functions of the state: menu
// enabling, status texts, firmware compatibility and window placement.
#include <string>

struct TmenuInput {
    bool connected = false;     // a unit answers
    bool stayOffline = false;   // the user chose to keep working offline
    bool isPlus = false;        // the connected unit is of the second generation
    bool known = false;         // main and co versions known and the DSP connected
    bool paraVisible = false;   // a parameter window of either generation is visible
    bool audioVisible = false;  // the audio-sequence window is visible
};

struct TmenuState {
    std::string readCaption;      // "&Auslesen (...)"
    std::string transferCaption;  // "&Transferieren (...)"
    bool level = false;           // "&Pegel"
    bool paramsMenu = false;      // "&Geräte-Parameter"
    bool audioMenu = false;       // "Audio-Sequenzen"
    bool paramsOnline = false, paramsOffline = false;
    bool audioOnline = false, audioOffline = false;
    bool config = false;          // "&Parametersatz"
    bool all = false, parasOnly = false, soundsOnly = false;  // both directions
    bool offlineSettings = false; // "&Offline-Einstellungen"
    bool offlineSettingsTouched = false;  // the rule set the item (otherwise it keeps its state)
};

// Captions are returned translated.
TmenuState ComputeMenus(const TmenuInput& in);

// Status bar panel 4 and 5 texts.
struct TplusStatus {
    int hwVersion = 0;         // tens and units; 255 unknown
    bool bothPresent = false;  // both signal processors answered
    int operatingState = -1;   // 0..5, anything else unknown
};
std::string DeviceText(bool connected, bool isPlus, const TplusStatus& s);
std::string OperatingStateText(bool connected, bool isPlus, int state);

// Panel 1 and 3 for the port; btState: 0 none, 1 no radio, 2 connected, 3 connecting, 4 searching.
std::string PortPanelText(int comPort);
std::string BluetoothPanelText(int comPort, int btState);

// Main firmware minor and KNr (-1 when unreadable) against the program build.
bool CheckFirmwareCompatible(int mainMinor, int mainKnr, int build, bool forFlashing);

struct Trect {
    int left = 0, top = 0, width = 0, height = 0;
};
// The placement rule of windows attached to the main window.
Trect PlaceAttached(const Trect& main, Trect child);
// Smallest size of the main window for the attached windows it holds.
int MinMainWidth(int widestAttached);
int MinMainHeight(int tallestAttached);
// An offset relative to the main window turned into a clamped screen coordinate.
int FitLeft(const Trect& main, int width, int x);
int FitTop(const Trect& main, int height, int minOffset, int y, int bottomMargin, int captionHeight);

// "Gerät kann mit dieser ptConsole-Version ..." and the other fixed texts.
std::string TooOldText();
