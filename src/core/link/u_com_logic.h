#pragma once
// What the port-choice dialog offers: one entry per usable COM port and a
// last entry for Bluetooth (port 0).
#include <string>
#include <vector>

struct TportChoice {
    int port = 0;          // 1..256, 0 = Bluetooth
    std::string caption;   // "COM5", "Bluetooth"
    bool checked = false;
    bool enabled = false;
    std::string hint;      // how to get access, for a port this user may not open; else empty
};

// Reads the port list again, then lists every port 1..256 that is not
// excluded and exists, in order, then
// "Bluetooth". The current port is checked and enabled when the program
// holds its link open (linkOpen) or the port is free; other ports are
// enabled when free. Bluetooth is enabled with a radio and checked when it
// is the current port. With 256 usable ports the list has 257 entries.
std::vector<TportChoice> BuildPortChoices(int currentPort, bool linkOpen, bool radioPresent);

// True when the system has a Bluetooth controller (sysRoot + "class/bluetooth/hci*").
bool BluetoothRadioPresent(const std::string& sysRoot = "/sys/");

// What the status bar says about the serial port in use when it cannot be
// opened: another program holds it (EBUSY), this user may not open it
// (EACCES, EPERM) or the device is missing; empty when openError is 0.
std::string SerialPortStateText(int port, int openError);
