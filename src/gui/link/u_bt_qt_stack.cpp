/*
 * Drives Qt Bluetooth for the stack. StartInquiry starts a classic device discovery that a
 * single-shot timer bounds. DevicesFound collects the basic-rate devices into pending.
 * NextServiceLookup and ServicesFound then walk pending one address at a time, gathering service
 * names, and finally move the list to result, where TakeInquiryResult hands it out once. Connect
 * opens an RFCOMM socket to the serial-port service, and a second timer closes it if it is still
 * Connecting. SocketStateChanged maps socket states onto the atomic state that State and Send
 * read, and Send queues every write to this object's thread.
 */
#include "u_bt_qt_stack.h"

#include <QBluetoothDeviceDiscoveryAgent>
#include <QBluetoothServiceDiscoveryAgent>
#include <QBluetoothSocket>
#include <QBluetoothUuid>

#include "shell/u_logger.h"

// Both timers are single-shot. inquiryEnd stops a discovery that runs past its length.
// connectTimeout gives up a connection that is still Connecting when it fires. Their lambdas run
// on this object's thread.
Tbt_qt_stack::Tbt_qt_stack(bool r, QObject* parent) : QObject(parent), radio(r) {
    inquiryEnd.setSingleShot(true);
    connectTimeout.setSingleShot(true);
    // Stopping the agent leads to its canceled signal, which ends in DevicesFound like a normal
    // finish.
    connect(&inquiryEnd, &QTimer::timeout, this, [this] {
        if (devices && devices->isActive()) devices->stop();
    });
    connect(&connectTimeout, &QTimer::timeout, this, [this] {
        // A connection that reached Connected, or was closed meanwhile, is left alone.
        if (state.load() == TbtClientState::Connecting) {
            Log("Tbt.Connect(): no connection within the time-out");
            Close();
        }
    });
}

// OnData is cleared first, so no data reaches the owner while the socket is torn down.
Tbt_qt_stack::~Tbt_qt_stack() {
    OnData = nullptr;
    Close();
}

// Returns false without a controller or while an inquiry runs. The agent is made on first use and
// then reused. Its finished, canceled and error signals all route to DevicesFound, whose guard
// lets only the first of them through.
bool Tbt_qt_stack::StartInquiry(int length) {
    if (!radio || inquiring) return false;
    if (!devices) {
        devices = new QBluetoothDeviceDiscoveryAgent(this);
        connect(devices, &QBluetoothDeviceDiscoveryAgent::finished, this, &Tbt_qt_stack::DevicesFound);
        connect(devices, &QBluetoothDeviceDiscoveryAgent::canceled, this, &Tbt_qt_stack::DevicesFound);
        connect(devices, &QBluetoothDeviceDiscoveryAgent::errorOccurred, this,
                [this](QBluetoothDeviceDiscoveryAgent::Error) {
                    Log("Tbt.StartInquiry(): " + devices->errorString().toStdString());
                    DevicesFound();
                });
    }
    inquiring = true;
    // pending must be empty for DevicesFound to accept the end of the discovery.
    pending.clear();
    // The timer started next turns length into milliseconds: length 8 gives 8 × 1280 = 10240 ms,
    // after which the discovery is stopped.
    devices->start(QBluetoothDeviceDiscoveryAgent::ClassicMethod);
    // An inquiry length counts in units of 1.28 s.
    inquiryEnd.start(length * 1280);
    return true;
}

// Runs when discovery ends by finish, stop or error. The guard turns away later calls while
// lookups use pending, since a later call would refill it. Only devices with a basic-rate
// configuration are kept, and each starts with an empty service list.
void Tbt_qt_stack::DevicesFound() {
    if (!inquiring || !pending.empty() || lookup != 0) return;
    // A discovery that ended by itself must not be stopped later by the timer.
    inquiryEnd.stop();
    for (const QBluetoothDeviceInfo& d : devices->discoveredDevices()) {
        if (!(d.coreConfigurations() & QBluetoothDeviceInfo::BaseRateCoreConfiguration)) continue;
        pending.push_back(TbtDevice{d.address().toString().toStdString(), d.name().toStdString(), {}});
    }
    lookup = 0;
    NextServiceLookup();
}

// Each call looks up the services of pending[lookup]. Once lookup has passed the end (at once for
// an empty list), the list moves to result, completed is set and the inquiry is over. With three
// devices, lookups run for 0, 1 and 2, and the fourth call finishes.
void Tbt_qt_stack::NextServiceLookup() {
    if (lookup >= pending.size()) {
        result = std::move(pending);
        // Clearing after the move leaves pending known to be empty, which DevicesFound's guard
        // relies on.
        pending.clear();
        lookup = 0;
        completed = true;
        inquiring = false;
        return;
    }
    if (!services) {
        services = new QBluetoothServiceDiscoveryAgent(this);
        connect(services, &QBluetoothServiceDiscoveryAgent::finished, this, &Tbt_qt_stack::ServicesFound);
        connect(services, &QBluetoothServiceDiscoveryAgent::canceled, this, &Tbt_qt_stack::ServicesFound);
        connect(services, &QBluetoothServiceDiscoveryAgent::errorOccurred, this,
                [this](QBluetoothServiceDiscoveryAgent::Error) { ServicesFound(); });
    }
    // clear drops the previous device's services, so discoveredServices holds only this address's.
    services->clear();
    services->setRemoteAddress(QBluetoothAddress(QString::fromStdString(pending[lookup].address)));
    services->start(QBluetoothServiceDiscoveryAgent::FullDiscovery);
}

// Finish, cancel and error all land here, so a failed lookup still moves on, keeping whatever
// names were found. Unnamed services are dropped. The guard ignores a signal that comes after the
// run completed.
void Tbt_qt_stack::ServicesFound() {
    if (lookup >= pending.size()) return;
    for (const QBluetoothServiceInfo& s : services->discoveredServices())
        if (!s.serviceName().isEmpty()) pending[lookup].services.push_back(s.serviceName().toStdString());
    ++lookup;
    // Leave the agent's signal before it is started again.
    QMetaObject::invokeMethod(this, &Tbt_qt_stack::NextServiceLookup, Qt::QueuedConnection);
}

// Hands out each finished result once. It returns false until a lookup run completes, then true
// with the devices moved into out and the flag reset.
bool Tbt_qt_stack::TakeInquiryResult(std::vector<TbtDevice>& out) {
    if (!completed) return false;
    completed = false;
    out = std::move(result);
    result.clear();
    return true;
}

// Any earlier socket is closed first, and without a controller the state stays Disconnected. The
// state is set to Connecting before the connection starts, which is what the time-out lambda
// checks.
void Tbt_qt_stack::Connect(const std::string& address, std::chrono::milliseconds timeout) {
    Close();
    if (!radio) return;
    socket = new QBluetoothSocket(QBluetoothServiceInfo::RfcommProtocol, this);
    connect(socket, &QBluetoothSocket::stateChanged, this, &Tbt_qt_stack::SocketStateChanged);
    // Each arrival is read whole and passed to OnData if it is set. Empty reads are not passed on.
    connect(socket, &QBluetoothSocket::readyRead, this, [this] {
        if (!socket) return;
        const QByteArray bytes = socket->readAll();
        if (OnData && !bytes.isEmpty()) OnData(reinterpret_cast<const uint8_t*>(bytes.constData()), static_cast<size_t>(bytes.size()));
    });
    connect(socket, &QBluetoothSocket::errorOccurred, this, [this](QBluetoothSocket::SocketError) {
        if (socket) Log("Tbt.Connect(): " + socket->errorString().toStdString());
    });
    state = TbtClientState::Connecting;
    // QTimer takes an int in milliseconds, so the count is cast.
    connectTimeout.start(static_cast<int>(timeout.count()));
    socket->connectToService(QBluetoothAddress(QString::fromStdString(address)),
                             QBluetoothUuid(QBluetoothUuid::ServiceClassUuid::SerialPort));
}

// Connected and Unconnected both stop the time-out. Closing maps to Closing, and every other
// socket state counts as Connecting.
void Tbt_qt_stack::SocketStateChanged() {
    if (!socket) return;
    switch (socket->state()) {
    case QBluetoothSocket::SocketState::ConnectedState:
        connectTimeout.stop();
        state = TbtClientState::Connected;
        break;
    case QBluetoothSocket::SocketState::UnconnectedState:
        connectTimeout.stop();
        state = TbtClientState::Disconnected;
        break;
    case QBluetoothSocket::SocketState::ClosingState: state = TbtClientState::Closing; break;
    default: state = TbtClientState::Connecting; break;
    }
}

// socket is cleared before its signals are cut and it is aborted, so any handler reached meanwhile
// finds no socket. deleteLater defers the deletion to the event loop. With no socket, the call
// only stops the timer and resets the state.
void Tbt_qt_stack::Close() {
    connectTimeout.stop();
    if (socket) {
        QBluetoothSocket* s = socket;
        socket = nullptr;
        s->disconnect(this);
        s->abort();
        s->deleteLater();
    }
    state = TbtClientState::Disconnected;
}

// Data is dropped unless the state is Connected. The bytes are copied into a QByteArray and
// written later. The state is checked again at write time, since the link may have dropped in
// between.
void Tbt_qt_stack::Send(const uint8_t* data, size_t count) {
    if (state.load() != TbtClientState::Connected) return;
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(count));
    // The socket belongs to the UI thread; the exchange may run on the polling thread.
    QMetaObject::invokeMethod(
        this,
        [this, bytes] {
            if (socket && state.load() == TbtClientState::Connected) socket->write(bytes);
        },
        Qt::QueuedConnection);
}
