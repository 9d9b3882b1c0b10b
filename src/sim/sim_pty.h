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

private:
    int master = -1;
    int keptSlave = -1;
    std::string slavePath;
};
