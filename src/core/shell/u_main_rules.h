#pragma once
// The rules of the main window that are plain functions of the state: menu
// enabling, status texts, firmware compatibility and window placement.
#include <functional>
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

// The main window's shortcut keys. The key alone decides nothing: every
// window the keys open is opened only when the rules below allow it, so a
// key pressed twice (or while the menu is not yet updated) never opens a
// window a second time.
enum class Tkey { CtrlP, CtrlQ, CtrlA, CtrlB, CtrlC, CtrlE, CtrlH, CtrlW };

// What the shortcut rules look at when a key comes.
struct TshortcutInput {
    bool paramsOnlineItem = false, paramsOfflineItem = false;  // "online"/"offline" of "&Geräte-Parameter"
    bool audioMenu = false;                                    // "Audio-Sequenzen"
    bool audioOnlineItem = false, audioOfflineItem = false;    // its "online"/"offline"
    bool paramsVisible = false;      // first-generation parameter window
    bool plusParamsVisible = false;  // second-generation parameter window
    bool audioVisible = false;       // audio-sequence window
    bool portItem = false;           // "&Schnittstelle"
    bool portDialogVisible = false;
    bool errorItem = false;          // "&Fehlerspeicher"
    bool errorsVisible = false;
    bool systemItem = false;         // "&System-Info"
    bool hasActiveWindow = false;
    std::string activeCaption;       // caption of the active window
};

enum class TshortcutAction {
    None,
    OpenParamsOnline, OpenParamsOffline,
    OpenAudioOnline, OpenAudioOffline,
    ChangePort,
    ShowErrors,         // the error display, non-modal
    ShowSystem,         // the first-generation system window
    CloseActive,        // the active window
};

struct Tshortcut {
    TshortcutAction action = TshortcutAction::None;
    bool handled = false;  // the key goes no further (Ctrl+C, E, H and W)
};

Tshortcut ShortcutFor(Tkey key, const TshortcutInput& in);

// The shortcut handler: runs the action the rules give for the key. A key
// that comes while an earlier one is still being handled (busy; its dialog
// runs an event loop of its own) is ignored. False when nothing ran.
bool PressShortcut(bool& busy, Tkey key, const TshortcutInput& in, const std::function<void(TshortcutAction)>& run);

// The start-up log line "Linux-Version: " + kernel release + ", " + the
// system's name from os-release (the counterpart of the Windows version and
// service pack). osRelease is the text of an os-release file.
std::string LinuxVersionText(const std::string& osRelease, const std::string& kernelRelease);
// The same from /etc/os-release (or /usr/lib/os-release) and uname.
std::string LinuxVersionLine();
