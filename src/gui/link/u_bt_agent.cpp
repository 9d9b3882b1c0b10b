/*
 * Tbt_agent puts itself on the given D-Bus connection at PATH in its constructor and takes itself
 * off in its destructor. RegisterWithBluez then asks BlueZ's AgentManager1, asynchronously, to use
 * it with capability KeyboardOnly and to make it the default agent. After that, BlueZ calls the
 * scriptable slots. RequestPinCode is the only one that can answer, and only when pinFor yields a
 * PIN for the device's address. Every other request that expects an answer is refused with
 * org.bluez.Error.Rejected, and the two notifications are ignored.
 */
#include "u_bt_agent.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

#include <utility>

#include "link/u_bt.h"
#include "shell/u_logger.h"

Tbt_agent::Tbt_agent(QDBusConnection b, std::function<bool(const std::string&, std::string&)> p, QObject* parent)
    : QObject(parent), bus(std::move(b)), pinFor(std::move(p)) {
    // Only Q_SCRIPTABLE slots are exported. Exported stays false when the bus is not connected or
    // the path could not be registered.
    exported = bus.isConnected() && bus.registerObject(PATH, this, QDBusConnection::ExportScriptableSlots);
}

Tbt_agent::~Tbt_agent() {
    if (exported) bus.unregisterObject(PATH);
}

void Tbt_agent::RegisterWithBluez() {
    if (!exported) {
        Log("Tbt: no pairing agent (system bus not reachable); pair the module with bluetoothctl");
        return;
    }
    // Each call gets a watcher parented to this. A failed reply is logged with the method name,
    // and the watcher deletes itself after it finishes.
    auto call = [this](const char* method, QList<QVariant> args) {
        QDBusMessage m = QDBusMessage::createMethodCall("org.bluez", "/org/bluez", "org.bluez.AgentManager1", method);
        m.setArguments(args);
        auto* w = new QDBusPendingCallWatcher(bus.asyncCall(m), this);
        connect(w, &QDBusPendingCallWatcher::finished, this, [method](QDBusPendingCallWatcher* done) {
            if (done->isError())
                Log(std::string("Tbt: pairing agent not registered (") + method + "): " +
                    done->error().message().toStdString());
            done->deleteLater();
        });
    };
    const QDBusObjectPath path(PATH);
    call("RegisterAgent", {QVariant::fromValue(path), QString("KeyboardOnly")});
    // The module's PIN request comes from a connection, not from a pairing
    // this program asked for: BlueZ gives such requests to the default agent.
    call("RequestDefaultAgent", {QVariant::fromValue(path)});
}

// The error reply only happens inside a slot invoked over D-Bus. It then replaces the slot's
// return value, and a direct call from C++ does nothing.
void Tbt_agent::Reject() {
    if (calledFromDBus()) sendErrorReply("org.bluez.Error.Rejected", "not a module this program connects");
}

// BlueZ lets go of the agent (it stopped, or another agent took over): nothing to undo.
void Tbt_agent::Release() {}

QString Tbt_agent::RequestPinCode(const QDBusObjectPath& device) {
    const std::string address = BtAddressFromDevicePath(device.path().toStdString());
    std::string pin;
    // The request is refused when the path yields no address, no callback is set, or the callback
    // declines the address.
    if (!address.empty() && pinFor && pinFor(address, pin)) {
        Log("Tbt: PIN answered for (" + address + ")");
        return QString::fromStdString(pin);
    }
    Log("Tbt: PIN request of " + device.path().toStdString() + " refused");
    Reject();
    return {};
}

// Display and passkey requests, confirmation and authorization are all refused, while
// DisplayPasskey and Cancel need no answer. The 0 returned by RequestPasskey is never sent,
// because the error reply takes its place.
void Tbt_agent::DisplayPinCode(const QDBusObjectPath&, const QString&) { Reject(); }
uint Tbt_agent::RequestPasskey(const QDBusObjectPath&) {
    Reject();
    return 0;
}
void Tbt_agent::DisplayPasskey(const QDBusObjectPath&, uint, ushort) {}
void Tbt_agent::RequestConfirmation(const QDBusObjectPath&, uint) { Reject(); }
void Tbt_agent::RequestAuthorization(const QDBusObjectPath&) { Reject(); }
void Tbt_agent::AuthorizeService(const QDBusObjectPath&, const QString&) { Reject(); }
void Tbt_agent::Cancel() {}
