// What the port-choice dialog offers, over real pseudo-terminals registered
// as COM ports: exclusion, busy ports (held by another process or by our own
// link), no-access ports and the Bluetooth entry.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <pwd.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>

#include "pty_pair.h"
#include "test_support.h"
#include "link/u_com_logic.h"
#include "shell/u_inifile.h"
#include "link/u_ports.h"
#include "link/u_rs232.h"

namespace fs = std::filesystem;

namespace {

// Another program holding a port open: a child process that opened it the
// way this program does and keeps it until the holder ends.
class PortHolder {
public:
    // Two pipes connect the parent to the child holding the port. ready carries one byte, '1' if
    // the child opened the port and '0' if not. The child blocks on release until the parent
    // closes its write end, and only then closes the port. The constructor waits for the report,
    // so Held() is settled when it returns. If a pipe cannot be made, no child runs and held stays
    // false.
    explicit PortHolder(int port) {
        int ready[2], release[2];
        if (pipe(ready) != 0 || pipe(release) != 0) return;
        pid = fork();
        if (pid == 0) {
            close(ready[0]);
            close(release[1]);
            const char ok = OpenPort(port, 38400, 0) ? '1' : '0';
            // _exit leaves the forked copy without running the test process's destructors and exit
            // handlers.
            if (write(ready[1], &ok, 1) != 1) _exit(2);
            char c;
            // Returns only at end of file or on error, that is, once the parent's write end is
            // closed.
            while (read(release[0], &c, 1) > 0) {
            }
            ClosePort(port);
            _exit(0);
        }
        // The parent closes the child's ends, so a child that dies before reporting gives end of
        // file here and held false, instead of blocking forever.
        close(ready[1]);
        close(release[0]);
        releaseFd = release[1];
        char ok = '0';
        held = read(ready[0], &ok, 1) == 1 && ok == '1';
        close(ready[0]);
    }
    // Closing the write end releases the child. waitpid then waits until it has closed the port
    // and exited, so the port is free before the next test.
    ~PortHolder() {
        if (releaseFd >= 0) close(releaseFd);
        if (pid > 0) waitpid(pid, nullptr, 0);
    }
    bool Held() const { return held; }

private:
    pid_t pid = -1;
    int releaseFd = -1;
    bool held = false;
};

// A TportChoice without its hint, comparable with ==. PrintTo lets gtest print readable failures.
struct Shown {
    int port;
    std::string caption;
    bool checked;
    bool enabled;
    bool operator==(const Shown&) const = default;
};

void PrintTo(const Shown& s, std::ostream* os) {
    *os << s.caption << "(" << s.port << (s.checked ? " checked" : "") << (s.enabled ? " enabled" : " disabled") << ")";
}

std::vector<Shown> Shape(const std::vector<TportChoice>& choices) {
    std::vector<Shown> out;
    for (const auto& c : choices) out.push_back({c.port, c.caption, c.checked, c.enabled});
    return out;
}

// COM3, COM4 and COM9 are pseudo-terminals; COM5 and COM6 are excluded by
// their names; COM7 names a device that is not there. The system's own
// serial devices are kept out of the list.
class PortChoices : public ::testing::Test {
protected:
    // Registers six ports, then points all three system roots at a folder that does not exist, so
    // only ports.ini entries are numbered. SetPorts must come after Refresh, because
    // BuildPortChoices reads the list installed there.
    void SetUp() override {
        ASSERT_TRUE(RegisterPort(home.PortsIni(), 3, com3.Slave(), "FT232R USB UART"));
        ASSERT_TRUE(RegisterPort(home.PortsIni(), 4, com4.Slave(), "Test UART"));
        ASSERT_TRUE(RegisterPort(home.PortsIni(), 5, bt.Slave(), "Standard Serial over Bluetooth link"));
        ASSERT_TRUE(RegisterPort(home.PortsIni(), 6, modem.Slave(), "USB Modem"));
        ASSERT_TRUE(RegisterPort(home.PortsIni(), 7, "/dev/ptconsole-unplugged", "Old adapter"));
        ASSERT_TRUE(RegisterPort(home.PortsIni(), 9, com9.Slave(), "CP210x UART Bridge"));
        const std::string none = home.Home() + "/no-system/";
        ports = std::make_unique<Tports>(home.DataFolder(), TserialRoots{none, none, none});
        ports->Refresh();
        SetPorts(ports.get());
    }
    // Closing COM4 covers a test that stops at an ASSERT while holding it open. SetPorts(nullptr)
    // keeps the global from pointing at this fixture's list after it is destroyed.
    void TearDown() override {
        ClosePort(4);
        SetPorts(nullptr);
    }
    TempHome home;
    PtyPair com3, com4, bt, modem, com9;
    std::unique_ptr<Tports> ports;
};

TEST_F(PortChoices, FreePortsInOrderWithBluetoothLast) {
    // The arguments are the current port, whether our link is open, and whether there is a radio.
    // COM5 and COM6 are left out, and so is COM7, whose device does not exist. Bluetooth comes
    // last with port 0 and is disabled without a radio.
    EXPECT_EQ(Shape(BuildPortChoices(4, false, false)), (std::vector<Shown>{
                                                            {3, "COM3", false, true},
                                                            {4, "COM4", true, true},
                                                            {9, "COM9", false, true},
                                                            {0, "Bluetooth", false, false},
                                                        }));
    // A current port that is not listed checks nothing.
    EXPECT_EQ(Shape(BuildPortChoices(7, false, false)), (std::vector<Shown>{
                                                            {3, "COM3", false, true},
                                                            {4, "COM4", false, true},
                                                            {9, "COM9", false, true},
                                                            {0, "Bluetooth", false, false},
                                                        }));
    // Ports that can be opened carry no hint.
    for (const auto& c : BuildPortChoices(4, false, false)) EXPECT_EQ(c.hint, "") << c.caption;
}

// Each call checks the devices afresh. COM8, registered after SetUp, shows up in number order, and
// COM9 is gone once the master side of its pseudo-terminal is closed.
TEST_F(PortChoices, ListShowsTheDevicesPresentNowNotThoseOfTheStart) {
    PtyPair plugged;
    ASSERT_TRUE(RegisterPort(home.PortsIni(), 8, plugged.Slave(), "FT232R USB UART"));  // a simulator started later
    com9.CloseMaster();  // an adapter pulled
    EXPECT_EQ(Shape(BuildPortChoices(4, false, false)), (std::vector<Shown>{
                                                            {3, "COM3", false, true},
                                                            {4, "COM4", true, true},
                                                            {8, "COM8", false, true},
                                                            {0, "Bluetooth", false, false},
                                                        }));
}

// Error 0 gives no text. EACCES and EPERM share a text, and an errno without its own text, such as
// EIO, gets a general one.
TEST(SerialPortState, StatusTextNamesPortAndReason) {
    struct Case { int error; const char* text; };
    const Case cases[] = {
        {0, ""},
        {EBUSY, "COM4: belegt (von einem anderen Programm geöffnet)"},
        {EACCES, "COM4: kein Zugriff (fehlende Berechtigung)"},
        {EPERM, "COM4: kein Zugriff (fehlende Berechtigung)"},
        {ENOENT, "COM4: nicht vorhanden"},
        {EIO, "COM4: kann nicht geöffnet werden"},
    };
    for (const Case& c : cases) EXPECT_EQ(SerialPortStateText(4, c.error), c.text) << c.error;
}

TEST_F(PortChoices, CurrentPortHeldByAnotherProgramIsDisabledUnlessTheLinkIsOurs) {
    {
        // Another process holds the current port, so COM4 is listed but neither enabled nor
        // checked. The holder ends with this scope and releases it.
        PortHolder other(4);
        ASSERT_TRUE(other.Held());
        const std::vector<Shown> expected = {
            {3, "COM3", false, true},
            {4, "COM4", false, false},
            {9, "COM9", false, true},
            {0, "Bluetooth", false, false},
        };
        EXPECT_EQ(Shape(BuildPortChoices(4, false, false)), expected);
    }
    // Our own serial object holds it: busy to a probe, but it is the port in use.
    ASSERT_TRUE(Rs232().Open(4, 38400, 0)) << "errno " << LastOpenError();
    bool busy = false;
    // A probe sees our own open port as busy. With linkOpen true, BuildPortChoices still checks
    // and enables it.
    ASSERT_TRUE(Ports().PortExists(4, busy));
    ASSERT_TRUE(busy);
    EXPECT_EQ(Shape(BuildPortChoices(4, true, false)), (std::vector<Shown>{
                                                           {3, "COM3", false, true},
                                                           {4, "COM4", true, true},
                                                           {9, "COM9", false, true},
                                                           {0, "Bluetooth", false, false},
                                                       }));
    Rs232().Close();
}

TEST_F(PortChoices, OtherBusyPortIsDisabledEvenWithAnOpenLink) {
    PortHolder other(9);
    ASSERT_TRUE(other.Held());
    // An open link only excuses the current port. COM9, held by another process, stays disabled
    // either way.
    for (bool linkOpen : {false, true}) {
        EXPECT_EQ(Shape(BuildPortChoices(3, linkOpen, false)), (std::vector<Shown>{
                                                                   {3, "COM3", true, true},
                                                                   {4, "COM4", false, true},
                                                                   {9, "COM9", false, false},
                                                                   {0, "Bluetooth", false, false},
                                                               }))
            << "linkOpen " << linkOpen;
    }
}

TEST_F(PortChoices, BluetoothNeedsARadioAndIsCheckedAsCurrentPort) {
    // Current port 0 checks Bluetooth. The third argument alone decides whether it is enabled.
    EXPECT_EQ(Shape(BuildPortChoices(0, false, false)).back(), (Shown{0, "Bluetooth", true, false}));
    const std::vector<Shown> withRadio = Shape(BuildPortChoices(0, true, true));
    EXPECT_EQ(withRadio.back(), (Shown{0, "Bluetooth", true, true}));
    // With Bluetooth current, no COM entry is checked.
    for (size_t i = 0; i + 1 < withRadio.size(); ++i) EXPECT_FALSE(withRadio[i].checked) << withRadio[i].caption;
    EXPECT_EQ(Shape(BuildPortChoices(3, false, true)).back(), (Shown{0, "Bluetooth", false, true}));
}

// A port this user may not open is listed disabled with a hint how to get
// access. Root opens every node, so the check runs in a child without root.
TEST_F(PortChoices, NoAccessPortCarriesTheAccessHint) {
    // Without root the test already lacks access to a mode-0 node. As root it must drop to nobody,
    // and it is skipped when that user does not exist.
    passwd* nobody = getpwnam("nobody");
    if (geteuid() == 0 && !nobody) GTEST_SKIP() << "no user 'nobody' to drop root to";
    ASSERT_EQ(chmod(com4.Slave().c_str(), 0), 0);
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(out[0]);
        // The group is changed before the user, because once the uid is no longer root setgid
        // would be refused. Exit code 3 marks a failed drop and 2 a short write to the pipe.
        if (geteuid() == 0 && (setgid(nobody->pw_gid) != 0 || setuid(nobody->pw_uid) != 0)) _exit(3);
        std::ostringstream text;
        for (const TportChoice& c : BuildPortChoices(4, false, false))
            text << c.port << '\t' << c.enabled << c.checked << '\t' << c.hint << '\n';
        const std::string s = text.str();
        _exit(write(out[1], s.data(), s.size()) == static_cast<ssize_t>(s.size()) ? 0 : 2);
    }
    close(out[1]);
    std::string received;
    char buf[4096];
    // Reads until end of file, which comes when the child exits and its write end closes.
    for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;) received.append(buf, static_cast<size_t>(n));
    close(out[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << received;

    std::map<int, std::pair<std::string, std::string>> byPort;  // port -> (enabled+checked, hint)
    std::istringstream in(received);
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        std::string port, flags, hint;
        std::getline(fields, port, '\t');
        std::getline(fields, flags, '\t');
        std::getline(fields, hint);
        byPort[std::stoi(port)] = {flags, hint};
    }
    ASSERT_EQ(byPort.count(4), 1u) << "a port without access is still listed:\n" << received;
    EXPECT_EQ(byPort[4].first, "00") << "listed, but neither enabled nor checked";
    // rfind at position 0 is a prefix test. Only the start of the hint is fixed here; the rest
    // depends on the node's owner and mode, as in AccessHint.
    EXPECT_EQ(byPort[4].second.rfind("no permission to open " + com4.Slave(), 0), 0u) << byPort[4].second;
    // Even with COM4 inaccessible, the missing device COM7 and the excluded COM5 are not listed.
    // The Bluetooth entry carries no hint.
    EXPECT_EQ(byPort.count(7), 0u);
    EXPECT_EQ(byPort.count(5), 0u);
    ASSERT_EQ(byPort.count(0), 1u);
    EXPECT_EQ(byPort[0].second, "");
}

// 256 usable ports and Bluetooth: the list takes all 257.
TEST(PortChoicesAll, EveryNumberUsableGivesTwoHundredFiftySevenEntries) {
    // Writes all MAX_COM_PORT sections with one Tinifile save rather than one RegisterPort call
    // per port. Each section names its own pseudo-terminal, so every number is usable.
    TempHome home;
    std::vector<std::unique_ptr<PtyPair>> ptys;
    Tinifile ini;
    for (int port = 1; port <= MAX_COM_PORT; ++port) {
        ptys.push_back(std::make_unique<PtyPair>());
        ini.WriteString("COM" + std::to_string(port), "Device", ptys.back()->Slave());
        ini.WriteString("COM" + std::to_string(port), "Name", "UART " + std::to_string(port));
    }
    ASSERT_TRUE(ini.Save(home.PortsIni()));
    const std::string none = home.Home() + "/no-system/";
    Tports ports(home.DataFolder(), TserialRoots{none, none, none});
    ports.Refresh();
    SetPorts(&ports);
    const std::vector<TportChoice> choices = BuildPortChoices(256, false, true);
    // The global is reset before any ASSERT, so a failure cannot leave it pointing at this local
    // list.
    SetPorts(nullptr);
    ASSERT_EQ(choices.size(), 257u);
    EXPECT_EQ(choices.front().caption, "COM1");
    // Index 255 is COM256, checked as the current port. The Bluetooth entry after it is enabled
    // because a radio is reported.
    EXPECT_EQ(choices[255].caption, "COM256");
    EXPECT_TRUE(choices[255].checked);
    EXPECT_EQ(choices.back().caption, "Bluetooth");
    EXPECT_TRUE(choices.back().enabled);
}

// A radio counts as present only when class/bluetooth holds an hci entry. A missing class folder,
// an empty one, or one with only an rfkill entry is not enough.
TEST(BluetoothRadio, PresentWithAnHciController) {
    TempHome home;
    const std::string sys = home.Home() + "/sys/";
    EXPECT_FALSE(BluetoothRadioPresent(sys)) << "no bluetooth class at all";
    fs::create_directories(sys + "class/bluetooth");
    EXPECT_FALSE(BluetoothRadioPresent(sys));
    fs::create_directories(sys + "class/bluetooth/rfkill3");
    EXPECT_FALSE(BluetoothRadioPresent(sys));
    fs::create_symlink("../../devices/virtual/bluetooth/hci0", sys + "class/bluetooth/hci0");
    EXPECT_TRUE(BluetoothRadioPresent(sys)) << "the class entry is a link, dangling or not";
}

}  // namespace
