#pragma once
// The radio stack on BlueZ through Qt Bluetooth: classic inquiry, then the
// service names of every device found, and an RFCOMM client to the
// serial-port service. All of it runs in the UI thread's event flow; the
// calls only start operations and read states.
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <atomic>
#include <mutex>
#include <vector>

#include "link/u_bt_stack.h"

class QBluetoothDeviceDiscoveryAgent;
class QBluetoothServiceDiscoveryAgent;
class QBluetoothSocket;

class Tbt_qt_stack : public QObject, public Tbt_stack {
    Q_OBJECT
public:
    // radio: whether the computer has a Bluetooth controller; without one no
    // Qt Bluetooth object is ever created.
    Tbt_qt_stack(bool radio, QObject* parent = nullptr);
    ~Tbt_qt_stack() override;

    bool HasRadio() const override { return radio; }
    bool StartInquiry(int length) override;
    bool InquiryRunning() const override { return inquiring; }
    bool TakeInquiryResult(std::vector<TbtDevice>& devices) override;
    void Connect(const std::string& address, std::chrono::milliseconds timeout) override;
    void Close() override;
    TbtClientState State() const override { return state.load(); }
    void Send(const uint8_t* data, size_t count) override;

private:
    void DevicesFound();
    void NextServiceLookup();
    void ServicesFound();
    void SocketStateChanged();

    const bool radio;
    std::atomic<bool> inquiring{false};
    std::atomic<TbtClientState> state{TbtClientState::Disconnected};
    QBluetoothDeviceDiscoveryAgent* devices = nullptr;
    QBluetoothServiceDiscoveryAgent* services = nullptr;
    QTimer inquiryEnd, connectTimeout;
    std::vector<TbtDevice> pending;   // devices whose services are being looked up
    size_t lookup = 0;                // index into pending
    std::vector<TbtDevice> result;
    bool completed = false;
    QPointer<QBluetoothSocket> socket;
};
