#pragma once
// A Bluetooth stack without a radio: the test decides what an inquiry finds
// and what state the client is in, and reads the calls the link made. With a
// carrier path set, a connection to the carrier's address opens that device
// (a pseudo-terminal with the simulator on its other end) and carries the
// bytes both ways, the incoming ones on a thread of its own as a real stack
// delivers them.
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "link/u_bt_stack.h"

class FakeBtStack : public Tbt_stack {
public:
    ~FakeBtStack() override { Close(); }

    bool HasRadio() const override { return radio; }
    bool StartInquiry(int) override {
        calls.push_back("inquiry");
        running = true;
        return true;
    }
    bool InquiryRunning() const override { return running; }
    bool TakeInquiryResult(std::vector<TbtDevice>& devices) override {
        if (!completed) return false;
        completed = false;
        devices = found;
        return true;
    }
    void Connect(const std::string& address, std::chrono::milliseconds) override {
        calls.push_back("connect " + address);
        state = TbtClientState::Connecting;
        CloseCarrier();
        if (!carrierPath.empty() && address == carrierAddress) OpenCarrier();
    }
    void Close() override {
        calls.push_back("close");
        CloseCarrier();
        state = TbtClientState::Disconnected;
    }
    // The module loses the connection by itself (out of range, switched
    // off); safe while the link runs on another thread.
    void Drop() { state = TbtClientState::Disconnected; }
    TbtClientState State() const override { return state; }
    void Send(const uint8_t* data, size_t count) override {
        std::lock_guard<std::mutex> l(mtx);
        sent.insert(sent.end(), data, data + count);
        if (fd >= 0 && ::write(fd, data, count) < 0) state = TbtClientState::Disconnected;
    }

    // The inquiry ends and found what is given.
    void Complete(std::vector<TbtDevice> devices) {
        running = false;
        completed = true;
        found = std::move(devices);
    }
    // Bytes arriving from the module.
    void Receive(const std::vector<uint8_t>& bytes) {
        if (OnData) OnData(bytes.data(), bytes.size());
    }
    std::vector<std::string> TakeCalls() { return std::exchange(calls, {}); }

    bool radio = true;
    std::atomic<TbtClientState> state{TbtClientState::Disconnected};
    std::string carrierPath, carrierAddress;
    std::vector<uint8_t> sent;

private:
    void CloseCarrier() {
        stopReader = true;
        if (reader.joinable()) reader.join();
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
    void OpenCarrier() {
        fd = ::open(carrierPath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (fd < 0) return;
        termios t{};
        if (::tcgetattr(fd, &t) == 0) {
            ::cfmakeraw(&t);
            ::tcsetattr(fd, TCSANOW, &t);
        }
        state = TbtClientState::Connected;
        stopReader = false;
        reader = std::thread([this] {
            uint8_t buf[256];
            while (!stopReader) {
                pollfd p{fd, POLLIN, 0};
                if (::poll(&p, 1, 20) <= 0) continue;
                const ssize_t n = ::read(fd, buf, sizeof buf);
                if (n > 0 && OnData) OnData(buf, static_cast<size_t>(n));
            }
        });
    }

    std::vector<std::string> calls;
    std::atomic<bool> running{false}, completed{false};
    std::vector<TbtDevice> found;
    std::mutex mtx;
    int fd = -1;
    std::atomic<bool> stopReader{false};
    std::thread reader;
};
