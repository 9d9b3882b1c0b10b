/*
 * Lists the serial devices of a Linux system, each with a readable name, reading the device, sysfs
 * and udev folders that TserialRoots names. EnumerateSerialDevices takes the by-id links first, in
 * name order, then the numbered ttyUSB, ttyACM, rfcomm and ttyS nodes, by prefix and then by
 * number. A set of canonical node paths shared by both passes keeps a node reached through a link
 * from being listed twice. Names come from sysfs (USB interface, product, maker), else the udev
 * database, else the kernel node name; every entry is pushed with 0 as its first field.
 */
#include "link/u_serialenum.h"

#include <algorithm>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <linux/serial.h>
#include <set>
#include <sstream>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "shell/u_inifile.h"
#include "shell/u_misc.h"

namespace fs = std::filesystem;

namespace {

constexpr size_t maxNameLength = 120;
constexpr int maxSysfsLevels = 8;

// First line of a small sysfs attribute, cleaned; empty when missing.
std::string ReadAttribute(const fs::path& file) {
    std::string text;
    if (!ReadWholeFile(file.string(), text)) return std::string();
    return CleanName(text.substr(0, text.find('\n')));
}

bool IsCharDevice(const std::string& path, dev_t& rdev) {
    struct stat st {};
    // stat follows links, so a link to a character device passes as well; rdev is set only on
    // success.
    if (::stat(path.c_str(), &st) != 0 || !S_ISCHR(st.st_mode)) return false;
    rdev = st.st_rdev;
    return true;
}

std::string Canonical(const std::string& path) {
    std::error_code ec;
    fs::path c = fs::canonical(path, ec);
    // Any error gives an empty string, which callers use to skip dangling links and missing nodes.
    return ec ? std::string() : c.string();
}

// Walks up from the tty's device to the USB device: an interface string names
// one port of a multi-port adapter, else the product, else the maker.
std::string SysfsName(const TserialRoots& roots, const std::string& kernelName) {
    std::error_code ec;
    fs::path dir = fs::canonical(fs::path(roots.sys) / "class/tty" / kernelName / "device", ec);
    std::string top = Canonical(roots.sys + "devices");
    if (ec || top.empty()) return std::string();
    // The walk climbs only while the folder stays under the resolved sysfs devices tree, and for
    // at most 8 levels; the first folder holding idVendor, a USB device, ends it even when product
    // and manufacturer are both empty.
    for (int level = 0; level < maxSysfsLevels && dir.string().rfind(top + "/", 0) == 0; ++level, dir = dir.parent_path()) {
        std::string name = ReadAttribute(dir / "interface");
        if (!name.empty()) return name;
        if (fs::exists(dir / "idVendor", ec)) {
            name = ReadAttribute(dir / "product");
            return name.empty() ? ReadAttribute(dir / "manufacturer") : name;
        }
    }
    return std::string();
}

std::string UdevName(const TserialRoots& roots, dev_t rdev) {
    std::string text;
    // The udev data file is named by the device numbers, so major 188, minor 0 reads "c188:0"
    // under roots.udev.
    std::string file = roots.udev + "c" + std::to_string(major(rdev)) + ":" + std::to_string(minor(rdev));
    if (!ReadWholeFile(file, text)) return std::string();
    std::string fromDatabase, model;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        // 25 and 11 are the lengths of the two prefixes.
        if (line.rfind("E:ID_MODEL_FROM_DATABASE=", 0) == 0) fromDatabase = line.substr(25);
        else if (line.rfind("E:ID_MODEL=", 0) == 0) model = line.substr(11);
    }
    // The database model wins over ID_MODEL; with neither line present the name comes out empty.
    if (!fromDatabase.empty()) return CleanName(fromDatabase);
    std::replace(model.begin(), model.end(), '_', ' ');  // udev writes blanks as '_' here
    return CleanName(model);
}

// An on-board UART node exists for every possible port; only those with a
// driver and a known chip are real.
bool IsRealUart(const TserialRoots& roots, const std::string& kernelName, const std::string& path) {
    std::error_code ec;
    fs::path cls = fs::path(roots.sys) / "class/tty" / kernelName;
    if (!fs::exists(cls / "device/driver", ec)) return false;
    std::string type = ReadAttribute(cls / "type");
    if (!type.empty()) {
        char* end = nullptr;
        long t = std::strtol(type.c_str(), &end, 10);
        // A type attribute that is a whole number decides; a missing or non-numeric one leads to
        // asking the driver with TIOCGSERIAL, and a node that cannot be opened is not real.
        if (*end == '\0') return t != PORT_UNKNOWN;
    }
    int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    serial_struct ss{};
    bool real = ::ioctl(fd, TIOCGSERIAL, &ss) == 0 && ss.type != PORT_UNKNOWN;
    ::close(fd);
    return real;
}

// Node names "<prefix><number>" in the device folder, in numeric order.
std::vector<std::string> NumberedNodes(const std::string& devDir, const std::string& prefix) {
    std::vector<std::pair<long, std::string>> found;
    std::error_code ec;
    for (fs::directory_iterator it(devDir, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        // Accepts the prefix followed by 1 to 6 characters, all digits; sorting by the number puts
        // "ttyS10" after "ttyS2".
        if (name.size() <= prefix.size() || name.size() > prefix.size() + 6 || name.rfind(prefix, 0) != 0) continue;
        std::string digits = name.substr(prefix.size());
        if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) continue;
        found.emplace_back(std::stol(digits), name);
    }
    std::sort(found.begin(), found.end());
    std::vector<std::string> out;
    for (auto& f : found) out.push_back(f.second);
    return out;
}

std::vector<std::string> SortedEntries(const std::string& dir) {
    std::vector<std::string> out;
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
        out.push_back(it->path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

void AddByIdLinks(const TserialRoots& roots, std::vector<TserialDevice>& out, std::set<std::string>& taken) {
    std::string dir = roots.dev + "serial/by-id/";
    for (const auto& entry : SortedEntries(dir)) {
        std::string path = dir + entry;
        std::string real = Canonical(path);
        dev_t rdev = 0;
        // Links that do not resolve, do not reach a character device, or reach a node already
        // taken are skipped; insert marks the node taken.
        if (real.empty() || !IsCharDevice(real, rdev) || !taken.insert(real).second) continue;
        // The link names the kernel node ("../../ttyUSB0"); its sysfs entry has the names.
        std::error_code ec;
        fs::path target = fs::read_symlink(path, ec);
        // When the link cannot be read, the last part of the resolved path gives the kernel name.
        std::string kernelName = (ec ? fs::path(real) : target).filename().string();
        // The link path itself is stored, not the kernel node it points to.
        out.push_back({0, path, FriendlyName(roots, kernelName, rdev)});
    }
}

void AddNodes(const TserialRoots& roots, std::vector<TserialDevice>& out, std::set<std::string>& taken) {
    for (const char* prefix : {"ttyUSB", "ttyACM", "rfcomm", "ttyS"}) {
        for (const auto& name : NumberedNodes(roots.dev, prefix)) {
            std::string path = roots.dev + name;
            std::string real = Canonical(path);
            dev_t rdev = 0;
            if (real.empty() || taken.count(real) || !IsCharDevice(real, rdev)) continue;
            // A ttyS node is listed only when IsRealUart confirms it.
            if (std::string(prefix) == "ttyS" && !IsRealUart(roots, name, path)) continue;
            taken.insert(real);
            // rfcomm nodes get a fixed Bluetooth name without any sysfs or udev lookup.
            std::string friendly = std::string(prefix) == "rfcomm" ? "Bluetooth " + name : FriendlyName(roots, name, rdev);
            out.push_back({0, path, friendly});
        }
    }
}

}  // namespace

std::string CleanName(const std::string& raw) {
    std::string s;
    for (unsigned char c : raw) s += (c < 0x20 || c == 0x7F) ? ' ' : static_cast<char>(c);
    s = Trim(s);
    if (s.size() > maxNameLength) {
        size_t cut = maxNameLength;
        while (cut > 0 && (static_cast<unsigned char>(s[cut]) & 0xC0) == 0x80) --cut;  // keep UTF-8 whole
        s.resize(cut);
    }
    return s;
}

std::string FriendlyName(const TserialRoots& roots, const std::string& kernelName, dev_t rdev) {
    std::string name = SysfsName(roots, kernelName);
    if (name.empty()) name = UdevName(roots, rdev);
    return name.empty() ? kernelName : name;
}

std::vector<TserialDevice> EnumerateSerialDevices(const TserialRoots& roots) {
    std::vector<TserialDevice> out;
    std::set<std::string> taken;  // canonical node paths already listed
    // By-id links go first, so a USB adapter is listed under its link path and its ttyUSB node is
    // skipped in the second pass.
    AddByIdLinks(roots, out, taken);
    AddNodes(roots, out, taken);
    return out;
}
