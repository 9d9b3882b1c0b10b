#pragma once
// ports.ini as a file: reading its entries with bounds checks, and changing
// it under the lock file beside it ("ports.ini.lock"), so that programs and
// threads registering at the same time never lose each other's entries.
#include <functional>
#include <string>
#include <vector>

#include "shell/u_inifile.h"
#include "link/u_ports.h"

// "COM<n>" in any letter case with 1 <= n <= 256 and no leading zero -> n, else 0.
int ComSectionNumber(const std::string& section);
std::string ComSectionName(int port);
// An absolute path in one printable line.
bool ValidDevicePath(const std::string& path);

// Loads ports.ini; a missing file is an empty document. False when the file
// exists but cannot be read (then nothing may be written back). The decision
// "missing" comes from the one open() that reads it, so a file that appears
// meanwhile is never taken for an unreadable one.
bool LoadPortsIni(const std::string& iniPath, Tinifile& ini);
// The one way to change ports.ini: takes the lock, reads the file, lets change
// edit the document and writes it back when change returns true, all before
// the lock is released. ini receives the document as it stands afterwards.
// False when the lock cannot be taken, the file cannot be read or not written.
bool ChangePortsIni(const std::string& iniPath, const std::function<bool(Tinifile&)>& change, Tinifile* ini = nullptr);
// The valid entries, ordered by port number.
std::vector<TserialDevice> PortEntries(const Tinifile& ini);
// Every number a COM section claims, valid entry or not.
std::vector<bool> UsedNumbers(const Tinifile& ini);

// Holds the lock file of an ini path while alive; blocks until it is free.
class TportsLock {
public:
    explicit TportsLock(const std::string& iniPath);
    ~TportsLock();
    TportsLock(const TportsLock&) = delete;
    TportsLock& operator=(const TportsLock&) = delete;
    bool Held() const { return fd >= 0; }

private:
    int fd = -1;
};
