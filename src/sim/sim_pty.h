#pragma once
// The unit's end of the cable: a pseudo-terminal. The program opens the
// slave device; the simulator reads and writes the master. One slave
// descriptor stays open for the simulator's whole life, so that the master
// never sees a hang-up when the program closes the port and opens it again.
#include <string>

class Tpty {
public:
    Tpty() = default;
    ~Tpty() { Close(); }
    Tpty(const Tpty&) = delete;
    Tpty& operator=(const Tpty&) = delete;

    // False with a message on failure.
    bool Open(std::string& error);
    // Closes master and the kept slave: the device disappears.
    void Close();
    int Master() const { return master; }
    const std::string& SlavePath() const { return slavePath; }

    // Readable when a descriptor of the slave device was closed (inotify);
    // -1 when the watch could not be set up.
    int CloseWatch() const { return closeWatch; }
    // After a close: when the exclusive flag (TIOCEXCL) is still set but no
    // client holds the device's lock any more, the client went away without
    // clearing it (killed): clear it, so that the next program can open the
    // port. Reads the pending close events. True when the flag was cleared.
    bool ReleaseStaleExclusive();

private:
    int master = -1;
    int keptSlave = -1;
    int closeWatch = -1;
    std::string slavePath;
};
