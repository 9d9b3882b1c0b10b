#pragma once
// Programming a PX710's DSP from the DSP section of a firmware file through
// the DSP's boot loader: every used sector outside the boot loader erased,
// every used row programmed, then the application marked and started.
#include <cstdint>
#include <string>

#include "firmware/u_flash.h"

class Tproto;
class Tpx710;

// The boot loader's commands (binary frames to the DSP) and the
// controller's flashing switch; each true when the unit answered.
bool DspEraseSector(Tproto& p, uint32_t word);
bool DspProgramItems(Tproto& p, uint32_t word, const uint8_t* items, int count);
bool DspRestart(Tproto& p);
bool DspStopApplication(Tproto& p);
// The marker (24 bits, setting DspMarker) as the first of two items at word
// 0xA800; the boot loader starts the application only with it.
bool DspMarkApplication(Tproto& p, uint32_t marker);
bool LicSetDspFlashing(Tproto& p, bool on);

constexpr uint32_t DSP_MARKER_WORD = 0xA800;

enum class Tflash_result {
    Done,       // programmed completely, or the file has no DSP data
    BadFile,    // the file was refused; nothing was sent
    Cancelled,  // the user stopped it: the DSP waits in its boot loader
    Failed,     // a command failed: the DSP waits in its boot loader
};

class Tflash {
public:
    explicit Tflash(Tpx710& px) : px(px) {}

    // Reads and checks the whole file and builds the DSP image. False with
    // the reason (naming the line) for a file that is no firmware file.
    bool Load(const std::string& file, std::string& error);
    // Load, then program with the progress window; the messages of a
    // refused file, a cancel and a failed command are shown here.
    Tflash_result Program(const std::string& file);

    const Tflash_image& Image() const { return image; }

private:
    Tflash_result Erase();
    Tflash_result Write();

    Tpx710& px;
    Tflash_image image;
};
