// The pairing agent on a bus of its own (a private dbus-daemon): it answers
// the PIN for the module the link connects and refuses every other device
// and every other kind of pairing. The radio stack without a controller
// answers at once and reports nothing, the main window on port 0 says so and
// the port dialog offers the link only with a controller.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QElapsedTimer>
#include <QProcess>

#include <QLabel>
#include <QRadioButton>
#include <QWidget>

#include <filesystem>
#include <memory>

#include "dialog_helpers.h"
#include "qt_dialog.h"
#include "test_support.h"
#include "link/u_com_logic.h"
#include "params/u_px710.h"
#include "session/u_ablauf.h"
#include "shell/u_setting.h"
#include "u_bt_agent.h"
#include "u_bt_qt_stack.h"
#include "u_com.h"
#include "u_main.h"

namespace fs = std::filesystem;

namespace {
// Records messages instead of showing them; questions are answered No.
class RecordingQtDialog : public TqtDialog {
public:
    int MessageBox(const std::string& text, const std::string& caption, int flags) override {
        messages.push_back({text, caption, flags});
        return (flags & 0x0F) == MB_OK ? IDOK : IDNO;
    }
    std::vector<RecordedMessage> messages;
};

struct PrivateBus {
    QProcess daemon;
    QString address;
    PrivateBus() {
        daemon.start("dbus-daemon", {"--session", "--nofork", "--print-address"});
        if (daemon.waitForReadyRead(5000)) address = QString::fromUtf8(daemon.readLine()).trimmed();
    }
    ~PrivateBus() {
        QDBusConnection::disconnectFromBus("bt-agent");
        QDBusConnection::disconnectFromBus("bt-client");
        daemon.terminate();
        daemon.waitForFinished(5000);
    }
};

QDBusMessage Call(QDBusConnection& client, const QString& service, const char* method, QList<QVariant> args) {
    QDBusMessage m = QDBusMessage::createMethodCall(service, Tbt_agent::PATH, "org.bluez.Agent1", method);
    m.setArguments(args);
    QDBusPendingCall call = client.asyncCall(m, 5000);
    QElapsedTimer t;
    t.start();
    // The agent answers on this thread's event loop.
    while (!call.isFinished() && t.elapsed() < 6000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return call.reply();
}
}  // namespace

TEST(BtAgent, PinOnlyForTheModuleBeingConnected) {
    TempHome home;
    PrivateBus bus;
    ASSERT_FALSE(bus.address.isEmpty()) << "dbus-daemon did not start";
    QDBusConnection agentBus = QDBusConnection::connectToBus(bus.address, "bt-agent");
    QDBusConnection client = QDBusConnection::connectToBus(bus.address, "bt-client");
    ASSERT_TRUE(agentBus.isConnected());
    ASSERT_TRUE(client.isConnected());

    std::vector<std::string> asked;
    Tbt_agent agent(agentBus, [&](const std::string& address, std::string& pin) {
        asked.push_back(address);
        if (address != "00:A0:96:12:34:56") return false;
        pin = "4711";
        return true;
    });
    ASSERT_TRUE(agent.Exported());
    agent.RegisterWithBluez();  // no BlueZ on this bus: refused, logged, nothing waits

    struct Case {
        const char* path;
        QString pin;  // empty: refused
    };
    const Case cases[] = {
        {"/org/bluez/hci0/dev_00_A0_96_12_34_56", "4711"},
        {"/org/bluez/hci1/dev_00_a0_96_12_34_56", "4711"},
        {"/org/bluez/hci0/dev_11_22_33_44_55_66", ""},
        {"/org/bluez/hci0", ""},
        {"/org/bluez/hci0/dev_00_A0_96_12_34", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const QDBusMessage reply =
            Call(client, agentBus.baseService(), "RequestPinCode", {QVariant::fromValue(QDBusObjectPath(c.path))});
        if (c.pin.isEmpty()) {
            EXPECT_EQ(reply.type(), QDBusMessage::ErrorMessage);
            EXPECT_EQ(reply.errorName(), "org.bluez.Error.Rejected");
        } else {
            ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
            ASSERT_EQ(reply.arguments().size(), 1);
            EXPECT_EQ(reply.arguments()[0].toString(), c.pin);
        }
    }
    EXPECT_EQ(asked, (std::vector<std::string>{"00:A0:96:12:34:56", "00:A0:96:12:34:56", "11:22:33:44:55:66"}))
        << "paths that name no device are refused without asking";

    // Other kinds of pairing are refused, for the module as for any device.
    const QVariant module = QVariant::fromValue(QDBusObjectPath("/org/bluez/hci0/dev_00_A0_96_12_34_56"));
    for (auto [method, args] : {std::pair<const char*, QList<QVariant>>{"RequestPasskey", {module}},
                                {"RequestConfirmation", {module, QVariant::fromValue(uint(123456))}},
                                {"RequestAuthorization", {module}},
                                {"AuthorizeService", {module, QString("00001101-0000-1000-8000-00805f9b34fb")}}}) {
        SCOPED_TRACE(method);
        EXPECT_EQ(Call(client, agentBus.baseService(), method, args).errorName(), "org.bluez.Error.Rejected");
    }
}

TEST(BtQtStack, WithoutAControllerNothingStartsAndNothingWaits) {
    Tbt_qt_stack stack(false);
    EXPECT_FALSE(stack.HasRadio());
    EXPECT_FALSE(stack.StartInquiry(10));
    EXPECT_FALSE(stack.InquiryRunning());
    stack.Connect("00:A0:96:12:34:56", std::chrono::milliseconds(8000));
    EXPECT_EQ(stack.State(), TbtClientState::Disconnected);
    const uint8_t byte = 0x55;
    stack.Send(&byte, 1);
    std::vector<TbtDevice> found;
    EXPECT_FALSE(stack.TakeInquiryResult(found));
}

// The main window on port 0 of a computer without a Bluetooth controller:
// the status bar says so, the job searches nothing and the window stays offline.
TEST(BtMainWindow, PortZeroWithoutAController) {
    if (BluetoothRadioPresent()) GTEST_SKIP() << "this computer has a Bluetooth controller";
    TempHome home;
    RecordingQtDialog port;
    Setting().ComPort = 0;
    Setting().Save();  // the start reads the settings again
    auto form = std::make_unique<Tmain_form>(port);
    form->show();
    ASSERT_TRUE(WaitForWithEvents([&] { return form->Job() && form->Job()->Rounds() > 3; }));
    EXPECT_EQ(form->Panel(1)->text(), "Bluetooth");
    EXPECT_EQ(form->Panel(3)->text(), "keine Bluetooth-Hardware vorhanden");
    EXPECT_EQ(form->Panel(0)->text(), "offline");
    EXPECT_FALSE(fs::exists(home.DataFolder() + "bt.dat"));
    // The only message: the parameter window that opens offline at the start names the firmware it assumes.
    for (const RecordedMessage& m : port.messages)
        EXPECT_EQ(m.text.rfind("Offline-Parametrierung erfolgt für folgende Firmware: ", 0), 0u) << m.text;
    form->ClosingForced = true;
    form->close();
    form.reset();
}

// The port dialog's "Bluetooth" entry follows the radio link, and choosing it
// gives port 0.
TEST(BtPortDialog, BluetoothEntryFollowsTheRadioLink) {
    TempHome home;
    ScriptedDialog messages;
    QWidget main;
    Tpx710 px;
    for (bool radio : {false, true}) {
        SCOPED_TRACE(radio ? "with a controller" : "without one");
        Tcom_form dlg(&main, px);
        dlg.RadioPresent = [radio] { return radio; };
        int port = 3;
        WhenShown([&] {
            ClosesOnExit closing([&] { ClickButton(&dlg, "cancel_button"); });
            auto* entry = Child<QRadioButton>(&dlg, "rbBluetooth");
            ASSERT_NE(entry, nullptr);
            EXPECT_EQ(entry->isEnabled(), radio);
            if (!radio) return;
            entry->setChecked(true);
            ClickButton(&dlg, "ok_button");
        });
        const int result = dlg.SelectPort(port);
        EXPECT_EQ(result, radio ? IDOK : IDCANCEL);
        EXPECT_EQ(port, radio ? 0 : 3);
    }
}
