#pragma once
// What the program needs of a Bluetooth stack: the radio, an inquiry that
// reports each device with the names of its services, an RFCOMM client to the
// serial-port service of one device, and the bytes in and out. Every call
// returns at once; the stack does its work in its own event flow and the
// state machine (Tbt) reads the outcome on its next step.
//
// Addresses are six hex byte pairs separated by colons, "00:11:22:AA:BB:CC".
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct TbtDevice {
    std::string address;
    std::string name;
    std::vector<std::string> services;  // service names the device announces
};

enum class TbtClientState { Disconnected, Connecting, Connected, Closing };

class Tbt_stack {
public:
    virtual ~Tbt_stack() = default;

    virtual bool HasRadio() const = 0;
    // Starts an inquiry of about `seconds`, including the service lookup of
    // every device found. False when it could not start.
    virtual bool StartInquiry(int seconds) = 0;
    virtual bool InquiryRunning() const = 0;
    // The devices of the inquiry that completed since the last call; false
    // when none completed.
    virtual bool TakeInquiryResult(std::vector<TbtDevice>& devices) = 0;

    // Starts a connection to the serial-port service of the device; the
    // stack gives up after timeout. Closes any connection first.
    virtual void Connect(const std::string& address, std::chrono::milliseconds timeout) = 0;
    virtual void Close() = 0;
    // Safe from any thread.
    virtual TbtClientState State() const = 0;
    // Queues bytes for the connected device; safe from any thread.
    virtual void Send(const uint8_t* data, size_t count) = 0;

    // Set by the user of the stack: called with every block of bytes that
    // arrives, on the stack's own thread.
    std::function<void(const uint8_t*, size_t)> OnData;
};
