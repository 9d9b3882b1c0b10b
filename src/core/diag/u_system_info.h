#pragma once
// The rows of the two system-information windows ("System-Info"): the
// versions, access level and clock of a PX710, and the hardware, firmware,
// temperature and clock of a PX710-PLUS. The windows show the rows and bind
// their buttons; what the rows say is decided here.
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

class Tpx710;

struct Tinfo_row {
    std::string label;  // German message id, translated by the window
    std::string value;
};

// ---- first generation

// The clock as the clock window reports it (texts already translated).
struct Tclock_texts {
    bool present = false;     // the unit has a readable clock
    std::string status;       // row "RTC-Status"
    std::string time;         // row "RTC-Zeit"
};

// "12" or, in the boot loader, "B12".
std::string DspFirmwareText(bool bootLoader, int firmware);
// "dd.MM.yy HH:mm" of a local time.
std::string PcTimeText(std::time_t t);

class Tsystem_info {
public:
    // The twelve rows. The first refresh of a connection that finds the DSP
    // present logs its firmware.
    std::vector<Tinfo_row> Rows(const Tpx710& px, const Tclock_texts& clock, std::time_t now);
    // "^", "Setzen" and the pickers: a connected unit with a clock.
    static bool ClockControlsEnabled(const Tpx710& px, const Tclock_texts& clock);
    // A new connection (or none): the DSP firmware is logged again.
    void ResetConnection() { dspLogged = false; }

private:
    bool dspLogged = false;
};

// ---- second generation

struct Tplus_info_input {
    bool connected = false;
    bool appRunning = false;   // DSP 1 and DSP 2 run their applications
    uint8_t hwVersion = 0;
    uint16_t fwMajor = 0, fwMinor = 0, fwRevision = 0;
    std::string fwDate;
    bool clockPresent = false; // DSP 2's clock-present byte is not 0
    uint8_t temperatureByte = 0; // DSP 2 status byte 111: degrees + 60
    int day = 0, month = 0, year = 0, hour = 0, minute = 0, second = 0;  // year 0..99
};

// The clock, temperature and clock-present bytes 104..112 of DSP 2's status
// block into in; a block too short for them counts as no clock.
void TakeDsp2Status(Tplus_info_input& in, const uint8_t* status, size_t size);

// The six rows of the PLUS window.
std::vector<Tinfo_row> PlusInfoRows(const Tplus_info_input& in);
// "RTC setzen": connected with a clock.
inline bool PlusClockButtonEnabled(const Tplus_info_input& in) { return in.connected && in.clockPresent; }
