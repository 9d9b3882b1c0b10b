#pragma once
// The pairing agent BlueZ asks for the PIN of a module (org.bluez.Agent1 on
// the D-Bus). It answers the PIN only for the module the link is connecting
// and refuses every other request, so no device nearby learns it.
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusObjectPath>
#include <QObject>

#include <functional>
#include <string>

class Tbt_agent : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.bluez.Agent1")
public:
    static constexpr const char* PATH = "/de/brivoran/ptconsole/agent";
    // pinFor: the PIN for a module address, false for any other module.
    Tbt_agent(QDBusConnection bus, std::function<bool(const std::string&, std::string&)> pinFor,
              QObject* parent = nullptr);
    ~Tbt_agent() override;

    // The object is on the bus (false: the bus is not there, or the path is taken).
    bool Exported() const { return exported; }
    // Asks BlueZ to use this agent (asynchronous; a missing BlueZ is logged).
    void RegisterWithBluez();

public Q_SLOTS:
    Q_SCRIPTABLE void Release();
    Q_SCRIPTABLE QString RequestPinCode(const QDBusObjectPath& device);
    Q_SCRIPTABLE void DisplayPinCode(const QDBusObjectPath& device, const QString& pincode);
    Q_SCRIPTABLE uint RequestPasskey(const QDBusObjectPath& device);
    Q_SCRIPTABLE void DisplayPasskey(const QDBusObjectPath& device, uint passkey, ushort entered);
    Q_SCRIPTABLE void RequestConfirmation(const QDBusObjectPath& device, uint passkey);
    Q_SCRIPTABLE void RequestAuthorization(const QDBusObjectPath& device);
    Q_SCRIPTABLE void AuthorizeService(const QDBusObjectPath& device, const QString& uuid);
    Q_SCRIPTABLE void Cancel();

private:
    void Reject();

    QDBusConnection bus;
    std::function<bool(const std::string&, std::string&)> pinFor;
    bool exported = false;
};
