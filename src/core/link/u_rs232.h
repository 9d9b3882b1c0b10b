#pragma once
// Raw serial link: the COM handle table (ports 1..256) and the serial-port
// object on Linux termios. Ports are opened raw, 8N1, no flow control,
// exclusive and non-blocking.
#include <atomic>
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
// True when the port's descriptor was closed because the line hung up or
// failed (device unplugged, simulator ended); cleared by the next open or close.
bool PortLost(int port);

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
    // Waits for input with poll. A line that hangs up or fails has its
    // descriptor closed at once; then, as without a descriptor, the wait
    // sleeps out its time and reports nothing.
    bool WaitReadable(std::chrono::milliseconds timeout) override;
    bool Gone() const override { return IsOpen && PortLost(Port); }

    // Open and holding a descriptor: bytes can go out and come in.
    bool Usable() const;
    // For a port that is not usable (lost, or it never opened): reads the
    // port list again, so that a device that came back under a new path is
    // found under its number, and opens Port again with the last line
    // settings. True when the port is usable afterwards. Records the reason
    // of a failure in OpenError.
    bool Reopen();

    int Port = 0;
    int Baud = 0;
    int Parity = 0;
    bool IsOpen = false;
    // errno of the last failed open of Port (EBUSY: another program holds
    // it; EACCES: this user may not open it; ENOENT: no such device), 0
    // after a successful one.
    std::atomic<int> OpenError{0};
};

// The process-wide serial object.
Trs232& Rs232();
