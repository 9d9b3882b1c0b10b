#pragma once
// "Export" of the parameter windows: pictures of every tab and of the windows
// that belong to the set-up, under one time-stamped name in the folder the
// user chooses (kept as the setting "Export").
#include <QString>
#include <functional>
#include <string>
#include <utility>
#include <vector>

class QTabWidget;
class QWidget;

// name -> window, saved as "<prefix>_<name>.png" (shown for the moment when hidden).
using Textra_shots = std::vector<std::pair<std::string, QWidget*>>;

struct Tscreenshot_export {
    QWidget* window = nullptr;   // the parameter window, saved once per tab
    QTabWidget* tabs = nullptr;
    // Before tab i is saved (the window may grow to show it whole); the
    // window's size is restored afterwards.
    std::function<void(int tab)> fitTab;
    std::function<bool(std::string& folder)> chooseFolder;  // false: cancelled
    std::function<Textra_shots()> extraShots;
    std::string logName;  // "TfrmParameters.ExportClicked" ...
};

// Saves "<prefix>_parameter_<i>.png" for every tab, then the extra windows,
// and reports "Screenshots exportiert" or the first file that failed.
// Returns the prefix ("" when the user cancelled the folder question).
std::string ExportScreenshots(const Tscreenshot_export& e);
