#pragma once
// The serial devices of this computer: USB adapters under their stable
// /dev/serial/by-id names, ACM modems, Bluetooth rfcomm ports and the
// on-board UARTs that really exist, each with a friendly name from
// sysfs or the udev database.
#include <string>
#include <sys/types.h>
#include <vector>

#include "link/u_ports.h"

// The devices found, port numbers 0. A node that a by-id link points to is
// listed once, under the link.
std::vector<TserialDevice> EnumerateSerialDevices(const TserialRoots& roots);
// Friendly name of the tty kernelName ("ttyUSB0") whose node has number rdev.
std::string FriendlyName(const TserialRoots& roots, const std::string& kernelName, dev_t rdev);
// Printable, one line, bounded: what may go into ports.ini as a name.
std::string CleanName(const std::string& raw);
