#pragma once
// The serial device list: COM numbers 1..256 mapped to devices through
// ports.ini in the data folder, completed by the serial devices found on the
// system. A number, once given, keeps naming the same device.
//
//   [COM3]
//   Device=/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0
//   Name=FT232R USB UART
#include <mutex>
#include <optional>
#include <string>
#include <vector>

struct TserialDevice {
    int port = 0;          // 1..256
    std::string device;    // device path
    std::string name;      // friendly name
};

enum class Tpresence {
    Absent,     // no such device
    Present,    // present and free
    Busy,       // another process holds it
    NoAccess,   // present, but this user may not open it
};

// Where the system's devices are looked up; tests point these at a tree of their own.
struct TserialRoots {
    std::string dev = "/dev/";
    std::string sys = "/sys/";
    std::string udev = "/run/udev/data/";
};

class Tports {
public:
    // dataFolder with trailing slash; ports.ini lives there.
    explicit Tports(std::string dataFolder);
    Tports(std::string dataFolder, TserialRoots roots);

    // Reads ports.ini, enumerates the system's serial devices, gives devices
    // without an entry the lowest free number and writes the file back when
    // it changed, all under the file's lock. Entries that someone else wrote
    // are used as they are. Safe to call while other threads use the list.
    void Refresh();
    std::vector<TserialDevice> Devices() const;
    std::optional<TserialDevice> Find(int port) const;
    // Device path of a COM number, empty when unknown.
    std::string DevicePath(int port) const;

    // True unless the list has this port with a friendly name that contains
    // none of "BLUE", "MODEM", "MOBILE", "TOOTH" (upper case). Unknown ports are excluded.
    bool IsExcludedPort(int port) const;
    // Opens the device exclusively and closes it again.
    Tpresence Probe(int port) const;
    // Present (free or busy) -> true; busy also for a device this user may not open.
    bool PortExists(int port, bool& busy) const;
    // A line telling the user how to get access to the device (group membership).
    std::string AccessHint(int port) const;

    const std::string& IniPath() const { return iniPath; }

private:
    std::string iniPath;
    TserialRoots roots;
    mutable std::mutex mtx;  // guards devices
    std::vector<TserialDevice> devices;
};

// Adds or replaces one entry in a ports.ini, under a lock, written atomically
// (the simulator and tests register themselves this way).
bool RegisterPort(const std::string& iniPath, int port, const std::string& device, const std::string& name);
// Adds an entry under the lowest number no section claims, choosing and
// writing under one hold of the lock. With reuseVanished, a number whose
// entry carries the same name but names a device that no longer exists (a
// simulator that was killed) counts as free too. The number, or 0 when none
// is free or the file cannot be changed.
int RegisterFreePort(const std::string& iniPath, const std::string& device, const std::string& name,
                     bool reuseVanished = false);
// Removes an entry again; with device given only while the entry still names it.
bool UnregisterPort(const std::string& iniPath, int port, const std::string& device = {});

// The process-wide list for the data folder of the settings. Refreshed on first use.
Tports& Ports();
// Replaces it (not owned); nullptr restores the default.
void SetPorts(Tports* p);
