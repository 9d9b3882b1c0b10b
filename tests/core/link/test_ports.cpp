// The COM number list: ports.ini parsing, numbering of the system's serial
// devices, port classification and concurrent registration.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <thread>

#include "pty_pair.h"
#include "test_support.h"
#include "shell/u_inifile.h"
#include "link/u_ports.h"

namespace fs = std::filesystem;

namespace {

// A /dev, /sys and udev tree of its own; device nodes are links to real
// pseudo-terminals so that they are character devices.
class FakeSystem {
public:
    // Each root ends with a slash, so callers append names directly. The by-id and tty class
    // folders exist even when empty.
    explicit FakeSystem(const std::string& base) {
        roots.dev = base + "/dev/";
        roots.sys = base + "/sys/";
        roots.udev = base + "/udev/";
        for (const auto& d : {roots.dev + "serial/by-id", roots.sys + "class/tty", roots.udev}) fs::create_directories(d);
    }
    // The node is a link to a real pseudo-terminal slave, so stat follows it to a character
    // device.
    void Node(const std::string& name, const std::string& target) { fs::create_symlink(target, roots.dev + name); }
    // From dev/serial/by-id, "../../" resolves to the dev root, so the link names the node made by
    // Node.
    void ById(const std::string& link, const std::string& kernelName) {
        fs::create_symlink("../../" + kernelName, roots.dev + "serial/by-id/" + link);
    }
    void Remove(const std::string& devRelative) { fs::remove(roots.dev + devRelative); }
    // A USB adapter: the tty sits below the interface, the interface below the device.
    void Usb(const std::string& kernelName, const std::string& usbDev, const std::string& product,
             const std::string& interface, bool ttyBelowInterface) {
        // Lays out a USB device folder with vendor, optional product and manufacturer files, and
        // an interface folder named usbDev:1.0 with an optional interface file. The class entry's
        // device link points either to a tty folder below the interface or to the interface
        // itself. The ttyACM0 case shows the interface string winning over the product string.
        fs::path device = fs::path(roots.sys) / "devices/pci0000:00/usb1" / usbDev;
        fs::path intf = device / (usbDev + ":1.0");
        fs::create_directories(intf);
        Write(device / "idVendor", "0403\n");
        if (!product.empty()) Write(device / "product", product + "\n");
        Write(device / "manufacturer", "Maker\n");
        if (!interface.empty()) Write(intf / "interface", interface + "\n");
        fs::path ttyDevice = ttyBelowInterface ? intf / kernelName : intf;
        fs::create_directories(ttyDevice);
        fs::path cls = fs::path(roots.sys) / "class/tty" / kernelName;
        fs::create_directories(cls);
        fs::create_symlink(ttyDevice, cls / "device");
    }
    void Uart(const std::string& kernelName, bool driver, int type) {
        // The three uses show which UARTs are numbered: type 0 is skipped even with a driver, type
        // 4 without a driver is skipped, and only type 4 with a driver gets a number.
        fs::path dev = fs::path(roots.sys) / "devices/platform/serial8250" / kernelName;
        fs::create_directories(dev);
        if (driver) fs::create_directories(dev / "driver");
        fs::path cls = fs::path(roots.sys) / "class/tty" / kernelName;
        fs::create_directories(cls);
        fs::create_symlink(dev, cls / "device");
        Write(cls / "type", std::to_string(type) + "\n");
    }
    void Udev(const std::string& node, const std::string& text) {
        // The udev data file is named c<major>:<minor> after the node's device number. The ASSERT
        // in this void helper only ends the helper, not the test.
        struct stat st {};
        ASSERT_EQ(stat(node.c_str(), &st), 0);
        Write(fs::path(roots.udev) / ("c" + std::to_string(major(st.st_rdev)) + ":" + std::to_string(minor(st.st_rdev))), text);
    }
    static void Write(const fs::path& p, const std::string& text) { std::ofstream(p) << text; }

    TserialRoots roots;
};

std::string ReadText(const std::string& path) {
    std::string text;
    ReadWholeFile(path, text);
    return text;
}

// A device entry reduced to number, path and name, comparable with ==.
struct Entry {
    int port;
    std::string device;
    std::string name;
    bool operator==(const Entry&) const = default;
};

std::vector<Entry> Entries(const Tports& p) {
    std::vector<Entry> out;
    for (const auto& d : p.Devices()) out.push_back({d.port, d.device, d.name});
    return out;
}

void PrintTo(const Entry& e, std::ostream* os) { *os << "COM" << e.port << " " << e.device << " '" << e.name << "'"; }

TEST(PortsIni, BrokenSectionsAreIgnoredAndKept) {
    TempHome home;
    // broken_ports.ini is a fixture copied into place. Refresh both reads it and writes the new
    // adapter back into it.
    fs::copy_file(fs::path(PT_FIXTURES_DIR) / "ports/broken_ports.ini", home.PortsIni());
    FakeSystem sys(home.Home() + "/system");
    PtyPair adapter;
    sys.Node("ttyUSB0", adapter.Slave());

    Tports ports(home.DataFolder(), sys.roots);
    ports.Refresh();
    // COM2..COM4 are claimed by broken sections: the new adapter may not take over their lines.
    EXPECT_EQ(Entries(ports), (std::vector<Entry>{
                                  {1, "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0", "FT232R USB UART"},
                                  {5, sys.roots.dev + "ttyUSB0", "ttyUSB0"},
                                  {8, "/dev/ttyACM0", "lower case section"},
                                  {256, "/dev/ttyUSB11", "last number"},
                              }));
    Tinifile ini;
    ASSERT_TRUE(ini.Load(home.PortsIni()));
    // Sections whose names are not a valid number from 1 to 256 are skipped when reading but
    // survive the rewrite. These include 0, 257, non-numeric names, a leading zero, a negative, an
    // overflow and an embedded space.
    for (const char* s : {"COM0", "COM257", "COMx", "COM", "COM03", "COM-1", "COM99999999999", "COM 9", "Device", "COM2", "COM3", "COM4"})
        EXPECT_TRUE(ini.HasSection(s)) << s << " was lost";
    EXPECT_EQ(ini.ReadString("COM2", "Name", ""), "no device line");
    EXPECT_EQ(ini.ReadString("COM5", "Device", ""), sys.roots.dev + "ttyUSB0");
}

TEST(PortsIni, NumbersNewDevicesOnceAndKeepsThem) {
    TempHome home;
    FakeSystem sys(home.Home() + "/system");
    PtyPair ftdi, acm, bench, bt, fakeUart, realUart, noDriver;
    // The bench pseudo-terminal is registered as COM1 and also linked as ttyUSB9, so the same
    // device must not get a second number. COM3 names a device that does not exist, yet keeps its
    // number.
    ASSERT_TRUE(RegisterPort(home.PortsIni(), 1, bench.Slave(), "Bench UART"));
    ASSERT_TRUE(RegisterPort(home.PortsIni(), 3, "/dev/ptconsole-unplugged", "Old adapter"));

    const std::string byId = "usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0";
    sys.Node("ttyUSB0", ftdi.Slave());
    sys.ById(byId, "ttyUSB0");
    sys.Usb("ttyUSB0", "1-1", "FT232R USB UART", "", true);
    sys.Node("ttyUSB9", bench.Slave());  // already numbered under another path
    sys.Node("ttyACM0", acm.Slave());
    sys.Usb("ttyACM0", "1-2", "Some Product", "Walkbeacon Service Port", false);
    sys.Node("rfcomm0", bt.Slave());
    sys.Node("ttyS0", fakeUart.Slave());
    sys.Uart("ttyS0", true, 0);  // PORT_UNKNOWN: a node without a chip
    sys.Node("ttyS1", realUart.Slave());
    sys.Uart("ttyS1", true, 4);
    sys.Node("ttyS2", noDriver.Slave());
    sys.Uart("ttyS2", false, 4);

    Tports ports(home.DataFolder(), sys.roots);
    ports.Refresh();
    // New devices take the free numbers 2, 4, 5 and 6 in turn. The adapter with a by-id link is
    // stored under that path rather than ttyUSB0. The rfcomm node is named after Bluetooth, and
    // ttyS0 and ttyS2 get no number.
    const std::vector<Entry> expected = {
        {1, bench.Slave(), "Bench UART"},
        {2, sys.roots.dev + "serial/by-id/" + byId, "FT232R USB UART"},
        {3, "/dev/ptconsole-unplugged", "Old adapter"},
        {4, sys.roots.dev + "ttyACM0", "Walkbeacon Service Port"},
        {5, sys.roots.dev + "rfcomm0", "Bluetooth rfcomm0"},
        {6, sys.roots.dev + "ttyS1", "ttyS1"},
    };
    EXPECT_EQ(Entries(ports), expected);
    // COM3 is Absent because its registered path does not exist.
    EXPECT_EQ(ports.Probe(3), Tpresence::Absent);
    EXPECT_TRUE(ports.IsExcludedPort(5));
    EXPECT_FALSE(ports.IsExcludedPort(2));

    // A second list over the same system yields the same entries and leaves the file byte for byte
    // as it was.
    const std::string written = ReadText(home.PortsIni());
    Tports again(home.DataFolder(), sys.roots);
    again.Refresh();
    EXPECT_EQ(Entries(again), expected);
    EXPECT_EQ(ReadText(home.PortsIni()), written) << "an unchanged system rewrote the file";

    // The adapter is unplugged, another one comes: the old number stays reserved.
    PtyPair cp210x;
    // The adapter is unplugged and a new one arrives. The newcomer gets 7, not the freed 2. COM2
    // keeps its by-id path and probes as Absent. The new name comes from the database model,
    // preferred over ID_MODEL.
    sys.Remove("serial/by-id/" + byId);
    sys.Remove("ttyUSB0");
    sys.Node("ttyUSB1", cp210x.Slave());
    sys.Udev(cp210x.Slave(), "S:serial/by-id/x\nE:ID_MODEL=CP2102_USB_to_UART\nE:ID_MODEL_FROM_DATABASE=CP210x UART Bridge\n");
    ports.Refresh();
    // The same object refreshed again picks up the change.
    ASSERT_EQ(ports.Devices().size(), 7u);
    EXPECT_EQ(Entries(ports).back(), (Entry{7, sys.roots.dev + "ttyUSB1", "CP210x UART Bridge"}));
    EXPECT_EQ(ports.DevicePath(2), sys.roots.dev + "serial/by-id/" + byId);
    EXPECT_EQ(ports.Probe(2), Tpresence::Absent);
    EXPECT_EQ(ports.Probe(7), Tpresence::Present);
}

TEST(PortsIni, UdevModelNameWithoutDatabaseEntry) {
    TempHome home;
    FakeSystem sys(home.Home() + "/system");
    PtyPair dev;
    sys.Node("ttyACM3", dev.Slave());
    // Without a database entry the udev model is used, with underscores turned into spaces. The
    // vendor is not part of the name.
    sys.Udev(dev.Slave(), "E:ID_VENDOR=Brivoran\nE:ID_MODEL=Service_Cable\n");
    Tports ports(home.DataFolder(), sys.roots);
    ports.Refresh();
    EXPECT_EQ(Entries(ports), (std::vector<Entry>{{1, sys.roots.dev + "ttyACM3", "Service Cable"}}));
}

TEST(PortsClassify, ExcludedPortsByFriendlyName) {
    TempHome home;
    struct Case {
        const char* name;
        bool excluded;
    };
    // The cases pin down that matching ignores case and looks inside the name. "Sawtooth" and
    // "BLUE adapter" are excluded, while "Modul" and "Blu-ray" are kept.
    const Case cases[] = {
        {"Standard Serial over Bluetooth link", true},
        {"USB MODEM", true},
        {"Qualcomm modem interface", true},
        {"mobile phone", true},
        {"Sawtooth", true},
        {"BLUE adapter", true},
        {"FT232R USB UART", false},
        {"Walkbeacon Service Port", false},
        {"Modul", false},
        {"Blu-ray", false},
    };
    int port = 10;
    for (const auto& c : cases) {
        // None of these devices exist, so exclusion depends on the name alone, not on presence.
        ASSERT_TRUE(RegisterPort(home.PortsIni(), port, "/dev/ptconsole-x" + std::to_string(port), c.name));
        ++port;
    }
    Tports ports(home.DataFolder(), FakeSystem(home.Home() + "/system").roots);
    ports.Refresh();
    port = 10;
    for (const auto& c : cases) EXPECT_EQ(ports.IsExcludedPort(port++), c.excluded) << c.name;
    // Numbers the list does not hold, 0 among them, count as excluded.
    EXPECT_TRUE(ports.IsExcludedPort(9)) << "a port the list does not know";
    EXPECT_TRUE(ports.IsExcludedPort(0));
}

// The hint names the node and, judged by its owner, group and mode, how to get access. A node
// owned by the user but with mode 0000 gets a chmod suggestion. An unknown port gets no hint.
TEST(PortsClassify, AccessHintNamesTheGroupOfTheNode) {
    TempHome home;
    std::string node = home.DataFolder() + "node";
    FakeSystem::Write(node, "");
    ASSERT_TRUE(RegisterPort(home.PortsIni(), 4, node, "Adapter"));
    Tports ports(home.DataFolder(), FakeSystem(home.Home() + "/system").roots);
    ports.Refresh();

    ASSERT_EQ(chmod(node.c_str(), 0), 0);
    EXPECT_EQ(ports.AccessHint(4), "no permission to open " + node + ": the device belongs to this user but its mode 0000 "
                                    "allows no reading and writing (chmod u+rw " + node + ")");
    EXPECT_EQ(ports.AccessHint(5), "");

    // The remaining cases need chown, so they run only as root.
    if (geteuid() != 0) GTEST_SKIP() << "giving a node away needs root";
    passwd* nobody = getpwnam("nobody");
    group* dialout = getgrnam("dialout");
    if (!nobody || !dialout) GTEST_SKIP() << "no user 'nobody' or group 'dialout'";
    ASSERT_EQ(chown(node.c_str(), nobody->pw_uid, dialout->gr_gid), 0);
    ASSERT_EQ(chmod(node.c_str(), 0660), 0);
    // Group dialout with mode 0660 suggests joining that group. Owner nobody, group root and mode
    // 0600 leave only a udev rule to suggest.
    EXPECT_EQ(ports.AccessHint(4), "no permission to open " + node +
                                       ": add the user to the group 'dialout' (sudo usermod -aG dialout $USER) and log in again");
    ASSERT_EQ(chown(node.c_str(), nobody->pw_uid, 0), 0);
    ASSERT_EQ(chmod(node.c_str(), 0600), 0);
    EXPECT_EQ(ports.AccessHint(4), "no permission to open " + node +
                                       ": the device (owner nobody, group root, mode 0600) gives this user no access; "
                                       "ask the administrator for a udev rule that grants it");
}

// Rejected: numbers outside 1 to 256, a relative path, a path containing a newline, and an empty
// path.
TEST(PortsRegister, RejectsBadNumbersAndPathsAndCleansNames) {
    TempHome home;
    EXPECT_FALSE(RegisterPort(home.PortsIni(), 0, "/dev/ttyUSB0", "x"));
    EXPECT_FALSE(RegisterPort(home.PortsIni(), 257, "/dev/ttyUSB0", "x"));
    EXPECT_FALSE(RegisterPort(home.PortsIni(), 2, "ttyUSB0", "x"));
    EXPECT_FALSE(RegisterPort(home.PortsIni(), 2, "/dev/tty\nUSB0", "x"));
    EXPECT_FALSE(RegisterPort(home.PortsIni(), 2, "", "x"));
    // Each CR and LF in the name becomes a space, so the name cannot start a new section. The
    // second registration of COM2 replaces the first.
    ASSERT_TRUE(RegisterPort(home.PortsIni(), 2, "/dev/ttyUSB0", "two\r\n[COM3]\r\nDevice=/etc/passwd"));
    ASSERT_TRUE(RegisterPort(home.PortsIni(), 2, "/dev/ttyUSB1", "replaced"));
    Tinifile ini;
    ASSERT_TRUE(ini.Load(home.PortsIni()));
    EXPECT_EQ(ini.Sections(), std::vector<std::string>{"COM2"});
    EXPECT_EQ(ini.ReadString("COM2", "Device", ""), "/dev/ttyUSB1");
    EXPECT_TRUE(UnregisterPort(home.PortsIni(), 2));
    // Removing an entry that is already gone still returns true.
    EXPECT_TRUE(UnregisterPort(home.PortsIni(), 2));
    ASSERT_TRUE(ini.Load(home.PortsIni()));
    EXPECT_TRUE(ini.Sections().empty());

    ASSERT_TRUE(RegisterPort(home.PortsIni(), 2, "/dev/ttyUSB0", "two\r\n[COM3]\r\nDevice=/etc/passwd"));
    Tports ports(home.DataFolder(), FakeSystem(home.Home() + "/system").roots);
    ports.Refresh();
    ASSERT_EQ(ports.Devices().size(), 1u);
    // Worked example: each "\r\n" pair became two spaces, and no COM3 section was created.
    EXPECT_EQ(ports.Devices()[0].name, "two  [COM3]  Device=/etc/passwd");
}

// Paths that never exist, so no probe finds them.
std::string TestDevice(int port) { return "/dev/ptconsole-test-" + std::to_string(port); }

// Eight threads register the fixed numbers 100 to 227, two threads take 16 free numbers, and one
// thread keeps refreshing, which numbers the adapter. Expected: 128 + 1 + 16 = 145 entries, the
// adapter once, and no free number given twice.
TEST(PortsRegister, ConcurrentThreadsLoseNoEntry) {
    TempHome home;
    FakeSystem sys(home.Home() + "/system");
    PtyPair adapter;
    sys.Node("ttyUSB0", adapter.Slave());
    constexpr int threads = 8, each = 16, first = 100, freeThreads = 2, freeEach = 8;
    // Counts the writers still busy. The refresher loops until it reaches zero, and do-while
    // guarantees at least one Refresh.
    std::atomic<int> running{threads + freeThreads};
    std::vector<std::thread> pool;
    // The adapter is numbered while the file is created and rewritten: the
    // first Refresh may meet a ports.ini that appears under its hands.
    pool.emplace_back([&] {
        Tports ports(home.DataFolder(), sys.roots);
        do ports.Refresh();
        while (running > 0);
    });
    for (int t = 0; t < threads; ++t)
        pool.emplace_back([&, t] {
            for (int i = 0; i < each; ++i) {
                int port = first + t * each + i;
                RegisterPort(home.PortsIni(), port, TestDevice(port), "Sim " + std::to_string(port));
            }
            --running;
        });
    std::vector<int> freeNumbers(freeThreads * freeEach);
    for (int t = 0; t < freeThreads; ++t)
        pool.emplace_back([&, t] {
            for (int i = 0; i < freeEach; ++i)
                freeNumbers[t * freeEach + i] = RegisterFreePort(home.PortsIni(), TestDevice(300 + t * freeEach + i), "Free");
            --running;
        });
    for (auto& th : pool) th.join();

    // Empty system roots make this list count only what is in the file. The adapter is already
    // stored there, which is why it adds one entry.
    Tports ports(home.DataFolder(), TserialRoots{home.Home() + "/none/", home.Home() + "/none/", home.Home() + "/none/"});
    ports.Refresh();
    ASSERT_EQ(ports.Devices().size(), static_cast<size_t>(threads * each + 1 + freeThreads * freeEach));
    int adapterPorts = 0;
    for (const auto& d : ports.Devices()) adapterPorts += d.device == sys.roots.dev + "ttyUSB0";
    EXPECT_EQ(adapterPorts, 1);
    for (int port = first; port < first + threads * each; ++port) EXPECT_EQ(ports.DevicePath(port), TestDevice(port));
    for (size_t i = 0; i < freeNumbers.size(); ++i) {
        ASSERT_GE(freeNumbers[i], 1);
        EXPECT_EQ(ports.DevicePath(freeNumbers[i]), TestDevice(300 + static_cast<int>(i))) << "a free number given twice";
    }

    pool.clear();
    for (int t = 0; t < threads; ++t)
        pool.emplace_back([&, t] {
            // Removes the even offsets, leaving 64 + 1 + 16 = 81 entries.
            for (int i = 0; i < each; i += 2) UnregisterPort(home.PortsIni(), first + t * each + i);
        });
    for (auto& th : pool) th.join();
    ports.Refresh();
    ASSERT_EQ(ports.Devices().size(), static_cast<size_t>(threads * each / 2 + 1 + freeThreads * freeEach));
    for (int port = first; port < first + threads * each; ++port)
        EXPECT_EQ(ports.DevicePath(port), (port - first) % 2 ? TestDevice(port) : "") << port;
}

// Unregistering with a device removes the entry only if it still names that device. It returns
// true even when it leaves the entry. RegisterFreePort returns 0 to refuse a relative path.
TEST(PortsRegister, UnregisterLeavesAnEntryThatNamesAnotherDevice) {
    TempHome home;
    ASSERT_TRUE(RegisterPort(home.PortsIni(), 4, TestDevice(1), "Sim"));
    ASSERT_TRUE(RegisterPort(home.PortsIni(), 4, TestDevice(2), "Sim"));  // a second simulator took the number
    EXPECT_TRUE(UnregisterPort(home.PortsIni(), 4, TestDevice(1)));
    Tinifile ini;
    ASSERT_TRUE(ini.Load(home.PortsIni()));
    EXPECT_EQ(ini.ReadString("COM4", "Device", ""), TestDevice(2));
    EXPECT_TRUE(UnregisterPort(home.PortsIni(), 4, TestDevice(2)));
    ASSERT_TRUE(ini.Load(home.PortsIni()));
    EXPECT_FALSE(ini.HasSection("COM4"));
    EXPECT_EQ(RegisterFreePort(home.PortsIni(), "relative/path", "Sim"), 0);
}

// A simulator killed without unregistering leaves its entry; the next one
// takes that number over instead of the next free one, but never the entry
// of a device that still exists or one of another name.
TEST(PortsRegister, FreeNumberTakesOverTheEntryOfAVanishedSimulator) {
    // COM1's device is gone but its name differs, and COM2 has the same name but its device
    // exists. Only COM3, same name and gone, is taken over, and only when reuse is asked for.
    // Without reuse the next free number, 4, is given.
    TempHome home;
    PtyPair alive;
    ASSERT_TRUE(RegisterPort(home.PortsIni(), 1, "/dev/ptconsole-unplugged-adapter", "FT232R USB UART"));
    ASSERT_TRUE(RegisterPort(home.PortsIni(), 2, alive.Slave(), "walkbeacon-Simulator"));
    ASSERT_TRUE(RegisterPort(home.PortsIni(), 3, "/dev/pts/ptconsole-gone", "walkbeacon-Simulator"));
    EXPECT_EQ(RegisterFreePort(home.PortsIni(), TestDevice(1), "walkbeacon-Simulator"), 4) << "without reuse";
    EXPECT_EQ(RegisterFreePort(home.PortsIni(), TestDevice(2), "walkbeacon-Simulator", true), 3);
    Tinifile ini;
    ASSERT_TRUE(ini.Load(home.PortsIni()));
    EXPECT_EQ(ini.ReadString("COM3", "Device", ""), TestDevice(2));
    EXPECT_EQ(ini.ReadString("COM1", "Device", ""), "/dev/ptconsole-unplugged-adapter");
    EXPECT_EQ(ini.ReadString("COM2", "Device", ""), alive.Slave());
}

TEST(PortsRegister, ConcurrentProcessesLoseNoEntry) {
    TempHome home;
    // Four child processes register 12 numbers each from 10 upwards, while the parent registers
    // 200 to 211 at the same time. That makes 60 sections.
    constexpr int children = 4, each = 12;
    std::vector<pid_t> pids;
    for (int c = 0; c < children; ++c) {
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            bool ok = true;
            for (int i = 0; i < each; ++i) {
                int port = 10 + c * each + i;
                // RegisterPort runs before && ok, so every registration is attempted even after
                // one fails.
                ok = RegisterPort(home.PortsIni(), port, TestDevice(port), "Child") && ok;
            }
            _exit(ok ? 0 : 1);
        }
        pids.push_back(pid);
    }
    for (int i = 0; i < each; ++i) EXPECT_TRUE(RegisterPort(home.PortsIni(), 200 + i, TestDevice(200 + i), "Parent"));
    for (pid_t pid : pids) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    Tinifile ini;
    ASSERT_TRUE(ini.Load(home.PortsIni()));
    EXPECT_EQ(ini.Sections().size(), static_cast<size_t>((children + 1) * each));
    for (int c = 0; c < children; ++c)
        for (int i = 0; i < each; ++i) EXPECT_EQ(ini.ReadString("COM" + std::to_string(10 + c * each + i), "Device", ""), TestDevice(10 + c * each + i));
}

TEST(PortsDefault, FollowsTheDataFolderAndSetPorts) {
    {
        // Ports() follows the data folder of the current TempHome. A new TempHome gives a list
        // read from its own file.
        TempHome a;
        ASSERT_TRUE(RegisterPort(a.PortsIni(), 250, "/dev/ptconsole-a", "A"));
        EXPECT_EQ(Ports().IniPath(), a.PortsIni());
        EXPECT_EQ(Ports().DevicePath(250), "/dev/ptconsole-a");
    }
    TempHome b;
    EXPECT_EQ(Ports().IniPath(), b.PortsIni());
    EXPECT_EQ(Ports().DevicePath(250), "");
    ASSERT_TRUE(RegisterPort(b.PortsIni(), 251, "/dev/ptconsole-b", "B"));
    // A registration after the list was read is not seen, because Ports() reads its list once.
    EXPECT_EQ(Ports().DevicePath(251), "") << "the list is read once, not on every look-up";

    Tports mine(b.DataFolder(), FakeSystem(b.Home() + "/system").roots);
    mine.Refresh();
    SetPorts(&mine);
    EXPECT_EQ(&Ports(), &mine);
    SetPorts(nullptr);
    EXPECT_NE(&Ports(), &mine);
    // Once the override is dropped, the default list is read again and now finds COM251.
    EXPECT_EQ(Ports().DevicePath(251), "/dev/ptconsole-b");
}

}  // namespace
