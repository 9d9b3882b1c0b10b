#pragma once
// The firmware update of the connected unit ("Firmware-Update"):
// - PX710: a HEX file checked as a whole and against the unit's hardware, the
//   set-up saved when the new firmware needs an adapted parameter set, the
//   DSP programmed, then the controller's main and co-processor images, and
//   the saved set-up written back once the new versions are known;
// - PX710-PLUS: a ".px710p" file with one flash image per signal processor,
//   both programmed through their boot loaders.
// The whole flow is one device conversation: the polling job and the clock
// check rest until it ends.
#include <chrono>
#include <functional>
#include <string>

class Tdevice_session;

class Tfirmware_update {
public:
    explicit Tfirmware_update(Tdevice_session& session);

    // What the flow asks of the windows; unset ones do nothing.
    std::function<void(bool)> EnableMenus;   // off while a PX710 is updated
    std::function<void()> ReloadParams;      // the parameter window reads the unit again
    std::function<void()> ResetSystemInfo;   // the system window asks for the new versions
    // The controller's own update of the main and co-processor images: the
    // program's update component (`Tpx710_update`) unless replaced.
    std::function<bool(const std::string& file)> UpdateController;

    // Pauses of the flow (the units need them; tests shorten them).
    std::chrono::milliseconds settle{3000};    // after a PX710's update
    std::chrono::milliseconds bootWait{1000};  // between the PLUS processors

    // The menu entry: the file dialog of the unit's generation, then its
    // flow. True when the unit was updated.
    bool Menu();
    // The flows for a chosen file, inside a device conversation of the
    // caller's. The PX710 flow:
    bool UpdateFirst(const std::string& file);
    // The PX710-PLUS flow; text: what the flow reports.
    bool UpdatePlus(const std::string& file, std::string& text);

    // The safety copy of a PX710's set-up, in the data folder.
    static std::string SafetyCopyPath();

private:
    bool HardwareFits(const std::string& file, bool& refused);
    bool SaveSetUp(bool& saved);
    bool WriteBack();
    bool FlashPlus(const std::string& file, std::string& text);

    Tdevice_session& session;
};
