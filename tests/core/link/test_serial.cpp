// The raw serial link over real pseudo-terminals: the handle table, the line
// settings, exclusive opening and the serial-port object.
#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <functional>
#include <memory>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>

#include "pty_pair.h"
#include "test_support.h"
#include "shell/u_inifile.h"
#include "shell/u_logger.h"
#include "link/u_ports.h"
#include "link/u_rs232.h"

namespace {

constexpr int kCom = 7;
using Bytes = PtyPair::Bytes;

// A pseudo-terminal registered as COM7 in a fresh data home.
class SerialLink : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(RegisterPort(home.PortsIni(), kCom, pty.Slave(), "Test UART")); }
    void TearDown() override {
        ClosePort(kCom);
        ClosePort(kCom + 1);
    }
    // Reads until count bytes came through the port (or a generous limit passed).
    Bytes ReadAll(size_t count) {
        Bytes out;
        Trs232 link;
        link.Port = kCom;
        for (int rounds = 0; out.size() < count && rounds < 1000; ++rounds) {
            if (!link.WaitReadable(std::chrono::milliseconds(100))) continue;
            uint8_t buf[MAX_READ];
            uint16_t n = ReadPort(kCom, buf, MAX_READ);
            out.insert(out.end(), buf, buf + n);
        }
        return out;
    }
    TempHome home;
    PtyPair pty;
};

TEST_F(SerialLink, RoundTripThroughTheMaster) {
    ASSERT_TRUE(OpenPort(kCom, 38400, 0));
    EXPECT_EQ(LastOpenError(), 0);
    ASSERT_GE(PortHandle(kCom), 0);

    pty.Send(PtyPair::Text("hello unit"));
    EXPECT_EQ(ReadAll(10), PtyPair::Text("hello unit"));

    Bytes frame = PtyPair::Text("answer");
    WritePort(kCom, frame.data(), static_cast<uint16_t>(frame.size()));
    EXPECT_EQ(pty.Receive(frame.size()), frame);

    ClosePort(kCom);
    EXPECT_EQ(PortHandle(kCom), -1);
    uint8_t buf[16];
    EXPECT_EQ(ReadPort(kCom, buf, sizeof buf), 0);
}

TEST_F(SerialLink, LineIsRaw8N1WithoutFlowControl) {
    ASSERT_TRUE(OpenPort(kCom, 38400, 0));
    termios t{};
    ASSERT_EQ(tcgetattr(PortHandle(kCom), &t), 0);
    EXPECT_EQ(cfgetispeed(&t), B38400);
    EXPECT_EQ(cfgetospeed(&t), B38400);
    EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_EQ(t.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
    EXPECT_EQ(t.c_cflag & (CLOCAL | CREAD), static_cast<tcflag_t>(CLOCAL | CREAD));
    EXPECT_EQ(t.c_iflag & (IXON | IXOFF | ICRNL | INLCR | IGNCR | ISTRIP | INPCK), 0u);
    EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
    EXPECT_EQ(t.c_oflag & OPOST, 0u);
    EXPECT_EQ(t.c_cc[VMIN], 0);
    EXPECT_EQ(t.c_cc[VTIME], 0);
    ClosePort(kCom);
    // A pseudo-terminal has no parity bit to keep; it only has to take the setting.
    for (int parity : {1, 2, 3, 4}) {
        EXPECT_TRUE(OpenPort(kCom, 115200, parity)) << parity;
        ClosePort(kCom);
    }
}

TEST_F(SerialLink, RejectsUnknownBaudAndParityWithoutKeepingTheDevice) {
    EXPECT_FALSE(OpenPort(kCom, 12345, 0));
    EXPECT_FALSE(OpenPort(kCom, 38400, 9));
    EXPECT_FALSE(OpenPort(kCom, 38400, -1));
    EXPECT_EQ(PortHandle(kCom), -1);
    EXPECT_EQ(Ports().Probe(kCom), Tpresence::Present);  // nothing left locked
}

TEST_F(SerialLink, ControlBytesPassUnchangedBothWays) {
    ASSERT_TRUE(OpenPort(kCom, 38400, 0));
    // CR, XON, XOFF, LF, Ctrl-C, Ctrl-D, DEL, NUL, 0xFF: a cooked line would eat or change each.
    const Bytes raw = {0x0D, 0x11, 0x13, 0x0A, 0x03, 0x04, 0x7F, 0x00, 0xFF, 0x1A, 0x0D};
    pty.Send(raw);
    EXPECT_EQ(ReadAll(raw.size()), raw);
    WritePort(kCom, raw.data(), static_cast<uint16_t>(raw.size()));
    EXPECT_EQ(pty.Receive(raw.size()), raw);
}

TEST_F(SerialLink, ReadPortTakesAtMost1000BytesAndAtMostMax) {
    ASSERT_TRUE(OpenPort(kCom, 38400, 0));
    Bytes data(3000);
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7);
    pty.Send(data);
    ASSERT_TRUE(PtyPair::WaitInput(PortHandle(kCom), 3000));

    std::vector<uint8_t> buf(70000, 0xEE);
    Bytes got;
    auto take = [&](uint16_t max) {
        uint16_t n = ReadPort(kCom, buf.data(), max);
        got.insert(got.end(), buf.begin(), buf.begin() + n);
        return n;
    };
    EXPECT_EQ(take(65535), 1000);
    EXPECT_EQ(buf[1000], 0xEE);  // nothing written past the count
    EXPECT_EQ(take(2000), 1000);
    EXPECT_EQ(take(300), 300);
    EXPECT_EQ(take(1000), 700);
    EXPECT_EQ(take(1000), 0);
    EXPECT_EQ(got, data);
}

TEST_F(SerialLink, WriteDiscardsUpTo1000WaitingBytesFirst) {
    Trs232 link;
    ASSERT_TRUE(link.Open(kCom, 38400, 0));
    pty.Send(PtyPair::Text("stale answer"));
    ASSERT_TRUE(PtyPair::WaitInput(PortHandle(kCom), 12));

    const Bytes ping = PtyPair::Text("ping");
    link.Write(ping.data(), 4);
    EXPECT_EQ(pty.Receive(4), ping);
    uint8_t buf[MAX_READ];
    EXPECT_EQ(link.Read(buf, MAX_READ), 0);

    // One discard read takes 1000 bytes; the rest of a larger backlog stays.
    pty.Send(Bytes(1200, 'x'));
    ASSERT_TRUE(PtyPair::WaitInput(PortHandle(kCom), 1200));
    link.Write(ping.data(), 4);
    EXPECT_EQ(pty.Receive(4), ping);
    EXPECT_EQ(link.Read(buf, MAX_READ), 200);
    link.Close();
}

TEST_F(SerialLink, OpenSetsIsOpenEvenWhenThePortFailsAndCloseClearsIt) {
    Trs232 link;
    EXPECT_FALSE(link.Open(99, 38400, 0));  // no such COM number
    EXPECT_TRUE(link.IsOpen);
    EXPECT_EQ(link.Port, 99);
    EXPECT_EQ(link.Baud, 38400);
    link.Close();
    EXPECT_FALSE(link.IsOpen);

    ASSERT_TRUE(link.Open(kCom, 38400, 0));
    EXPECT_TRUE(link.Open(kCom, 38400, 0));   // already open on that port
    EXPECT_FALSE(link.Open(99, 38400, 0));    // would lose the open handle
    EXPECT_EQ(link.Port, kCom);
    link.Close();
    EXPECT_EQ(PortHandle(kCom), -1);
}

TEST_F(SerialLink, WaitReadableReportsInputAndMissingHandle) {
    Trs232 link;
    link.Port = kCom;
    EXPECT_FALSE(link.WaitReadable(std::chrono::milliseconds(5)));  // no handle: a wait, then false
    ASSERT_TRUE(link.Open(kCom, 38400, 0));
    EXPECT_FALSE(link.WaitReadable(std::chrono::milliseconds(0)));
    pty.Send(PtyPair::Text("x"));
    ASSERT_TRUE(PtyPair::WaitInput(PortHandle(kCom), 1));
    EXPECT_TRUE(link.WaitReadable(std::chrono::milliseconds(0)));
    uint8_t buf[8];
    EXPECT_EQ(link.Read(buf, 8), 1);
    link.Close();
}

// A hung-up tty polls readable for ever and reads nothing: kept open, every
// receive loop on it spins until its deadline. It is closed where it is noticed.
TEST_F(SerialLink, HungUpLineIsClosedAtOnceAndReopenedUnderItsNewPath) {
    const Bytes lost = PtyPair::Text("lost");
    const std::vector<std::pair<const char*, std::function<void(Trs232&)>>> notices = {
        {"wait", [](Trs232& l) { EXPECT_FALSE(l.WaitReadable(std::chrono::milliseconds(5))); }},
        {"write", [&](Trs232& l) { l.Write(lost.data(), 4); }},
    };
    // The port list names the unit by a link of its own, as udev's by-id links
    // do; the link goes with the device. (The pseudo-terminal's own name may
    // be handed to another process's terminal as soon as it is free.)
    std::unique_ptr<PtyPair> unit = std::make_unique<PtyPair>();
    int plugged = 0;
    auto plugIn = [&] {
        const std::string byId = home.Home() + "/usb-unit-" + std::to_string(++plugged);
        EXPECT_EQ(symlink(unit->Slave().c_str(), byId.c_str()), 0) << byId;
        EXPECT_TRUE(RegisterPort(home.PortsIni(), kCom, byId, "Test UART"));
        return byId;
    };
    for (const auto& [how, notice] : notices) {
        const std::string byId = plugIn();
        Trs232 link;
        EXPECT_FALSE(link.Reopen()) << "never opened: nothing to reopen";
        ASSERT_TRUE(link.Open(kCom, 38400, 0)) << how;
        EXPECT_TRUE(link.Usable());
        unit->CloseMaster();  // the cable is pulled
        unlink(byId.c_str());
        notice(link);
        EXPECT_EQ(PortHandle(kCom), -1) << how << ": closed at once";
        EXPECT_TRUE(PortLost(kCom)) << how;
        EXPECT_TRUE(link.IsOpen) << how << ": only Close clears IsOpen";
        EXPECT_FALSE(link.Usable()) << how;
        uint8_t buf[8];
        EXPECT_EQ(link.Read(buf, 8), 0);

        // ports.ini still names the vanished device.
        EXPECT_FALSE(link.Reopen()) << how;
        EXPECT_EQ(link.OpenError, ENOENT) << how;
        // The unit comes back under a new path with the same number.
        unit = std::make_unique<PtyPair>();
        plugIn();
        ASSERT_TRUE(link.Reopen()) << how;
        EXPECT_EQ(link.OpenError, 0);
        EXPECT_FALSE(PortLost(kCom));
        unit->Send(PtyPair::Text("back"));
        ASSERT_TRUE(link.WaitReadable(std::chrono::milliseconds(5000))) << how;
        EXPECT_EQ(link.Read(buf, 8), 4) << how;
        link.Close();
        EXPECT_FALSE(PortLost(kCom));
    }
}

TEST_F(SerialLink, SecondOpenOfTheSameDeviceIsBusy) {
    // The same device under a second number, as a stale by-id entry would give.
    ASSERT_TRUE(RegisterPort(home.PortsIni(), kCom + 1, pty.Slave(), "Same UART"));
    ASSERT_TRUE(OpenPort(kCom, 38400, 0));
    EXPECT_FALSE(OpenPort(kCom + 1, 38400, 0));
    EXPECT_EQ(LastOpenError(), EBUSY);
    EXPECT_EQ(PortHandle(kCom + 1), -1);
    EXPECT_EQ(Ports().Probe(kCom), Tpresence::Busy);
    bool busy = false;
    EXPECT_TRUE(Ports().PortExists(kCom + 1, busy));
    EXPECT_TRUE(busy);

    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) _exit(!OpenPort(kCom + 1, 38400, 0) && LastOpenError() == EBUSY ? 0 : 1);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "another process opened a held port";

    ClosePort(kCom);
    EXPECT_EQ(Ports().Probe(kCom + 1), Tpresence::Present);
    EXPECT_TRUE(Ports().PortExists(kCom, busy));
    EXPECT_FALSE(busy);
    EXPECT_TRUE(OpenPort(kCom + 1, 38400, 0));  // TIOCEXCL did not outlive the close
}

TEST_F(SerialLink, WriteToAnExcludedPortSendsNothing) {
    ASSERT_TRUE(RegisterPort(home.PortsIni(), kCom, pty.Slave(), "Standard Serial over Bluetooth link"));
    ASSERT_TRUE(OpenPort(kCom, 38400, 0));
    const Bytes frame = PtyPair::Text("frame");
    WritePort(kCom, frame.data(), 5);
    Rs232().Port = kCom;
    Rs232().Write(frame.data(), 5);
    // A marker written past the link arrives behind anything the link sent.
    ASSERT_EQ(write(PortHandle(kCom), "#", 1), 1);
    EXPECT_EQ(pty.ReceiveUntil('#'), PtyPair::Text("#"));
    Rs232().Port = 0;
}

TEST_F(SerialLink, MissingDevicesAndOtherFilesAreAbsent) {
    std::string plainFile = home.DataFolder() + "not-a-device";
    ASSERT_TRUE(WriteFileAtomic(plainFile, "keep me"));
    ASSERT_TRUE(RegisterPort(home.PortsIni(), 20, "/dev/ptconsole-no-such-device", "Gone"));
    ASSERT_TRUE(RegisterPort(home.PortsIni(), 21, plainFile, "File"));
    for (int port : {20, 21, 22}) {
        SCOPED_TRACE(port);
        EXPECT_EQ(Ports().Probe(port), Tpresence::Absent);
        bool busy = true;
        EXPECT_FALSE(Ports().PortExists(port, busy));
        EXPECT_FALSE(busy);
        EXPECT_FALSE(OpenPort(port, 38400, 0));
        EXPECT_NE(LastOpenError(), 0);
        EXPECT_EQ(PortHandle(port), -1);
    }
    std::string text;
    ASSERT_TRUE(ReadWholeFile(plainFile, text));
    EXPECT_EQ(text, "keep me");
}

TEST_F(SerialLink, DeviceThisUserMayNotOpenIsNoAccessWithAHint) {
    ASSERT_EQ(chmod(pty.Slave().c_str(), 0), 0);
    // The port list must stay readable for the other user.
    for (std::string dir = home.DataFolder(); dir.size() >= home.Home().size(); dir = dir.substr(0, dir.find_last_of('/', dir.size() - 2) + 1))
        ASSERT_EQ(chmod(dir.c_str(), 0755), 0) << dir;
    LogCapture log;
    AsUnprivilegedUser user;
    if (!user.Ok()) GTEST_SKIP() << "root without a user 'nobody' opens any node";
    EXPECT_EQ(Ports().Probe(kCom), Tpresence::NoAccess);
    bool busy = false;
    EXPECT_TRUE(Ports().PortExists(kCom, busy));
    EXPECT_TRUE(busy);
    std::string hint = Ports().AccessHint(kCom);
    EXPECT_NE(hint.find("no permission to open " + pty.Slave()), std::string::npos) << hint;
    // The owner can give itself the rights back; anyone else needs the administrator.
    struct stat st {};
    ASSERT_EQ(stat(pty.Slave().c_str(), &st), 0);
    EXPECT_NE(hint.find(st.st_uid == geteuid() ? "chmod u+rw" : "udev rule"), std::string::npos) << hint;
    EXPECT_TRUE(log.Contains("Tports.Probe(): " + hint));
    EXPECT_FALSE(OpenPort(kCom, 38400, 0));
    EXPECT_EQ(LastOpenError(), EACCES);
    chmod(pty.Slave().c_str(), 0620);
}

TEST(SerialPortNumbers, OutOfRangeNumbersAreHarmless) {
    TempHome home;
    Trs232 link;
    uint8_t buf[MAX_READ] = {};
    for (int port : {0, 257, -1, 1000, INT_MIN, INT_MAX}) {
        SCOPED_TRACE(port);
        EXPECT_FALSE(OpenPort(port, 38400, 0));
        EXPECT_EQ(LastOpenError(), EINVAL);
        ClosePort(port);
        EXPECT_EQ(ReadPort(port, buf, MAX_READ), 0);
        WritePort(port, buf, 10);
        EXPECT_EQ(PortHandle(port), -1);
        EXPECT_TRUE(Ports().IsExcludedPort(port));
        EXPECT_EQ(Ports().Probe(port), Tpresence::Absent);
        EXPECT_EQ(Ports().DevicePath(port), "");
        EXPECT_FALSE(link.Open(port, 38400, 0));
        link.Write(buf, 10);
        EXPECT_EQ(link.Read(buf, MAX_READ), 0);
        link.Close();
    }
}

}  // namespace
