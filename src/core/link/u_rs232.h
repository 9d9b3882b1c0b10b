#pragma once
// Raw serial link: the COM handle table (ports 1..256) and the serial-port
// object on Linux termios. Ports are opened raw, 8N1, no flow control,
// exclusive and non-blocking.
#include <cstdint>
#include <string>

#include "link/u_link.h"

constexpr int MAX_COM_PORT = 256;
constexpr uint16_t MAX_READ = 1000;

// Com32: the handle table. The device behind a COM number comes from the
// port list (u_ports.h).
bool OpenPort(int port, int baud, int parity);
void ClosePort(int port);
// One non-blocking read of at most 1000 bytes (and at most max); 0 when
// nothing waits or the port has no handle.
uint16_t ReadPort(int port, uint8_t* buf, uint16_t max);
// Writes unless the port is excluded; errors are swallowed.
void WritePort(int port, const uint8_t* buf, uint16_t count);
// The open descriptor of a port, or -1.
int PortHandle(int port);
// Last error of OpenPort in this thread (errno), 0 after success.
int LastOpenError();

class Trs232 : public Tlink {
public:
    // On a closed object: stores port and baud, opens, and sets IsOpen even
    // when opening failed. On an open object nothing changes; true when it is
    // open on that port already.
    bool Open(int port, int baud, int parity);
    void Close();
    uint16_t Read(uint8_t* buf, uint16_t max) override;
    // Reads and discards up to 1000 waiting bytes, then writes.
    void Write(const uint8_t* buf, uint16_t count) override;
    bool WaitReadable(std::chrono::milliseconds timeout) override;

    int Port = 0;
    int Baud = 0;
    bool IsOpen = false;
};

// The process-wide serial object.
Trs232& Rs232();
