/*
 * Reads and edits ports.ini while holding an exclusive flock on a ".lock" file beside it.
 * ChangePortsIni is the hub: it takes a TportsLock, loads the file with LoadPortsIni, runs the
 * caller's edit, and saves only when the edit reports a change, all before the lock's destructor
 * releases it. RegisterPort, RegisterFreePort and UnregisterPort are edits passed through it.
 * PortEntries and UsedNumbers turn a loaded document into the sorted entry list and the table of
 * claimed numbers.
 */
#include "link/u_portsini.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <strings.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "link/u_serialenum.h"
#include "link/u_rs232.h"

int ComSectionNumber(const std::string& section) {
    // A length of 4 to 6 admits "COM" plus one to three digits, and strncasecmp ignores letter
    // case, so "com12" gives 12.
    if (section.size() < 4 || section.size() > 6 || strncasecmp(section.c_str(), "COM", 3) != 0) return 0;
    // Rejecting a leading zero keeps "COM03" from naming the same port as "COM3".
    if (section[3] == '0') return 0;
    int n = 0;
    for (size_t i = 3; i < section.size(); ++i) {
        if (section[i] < '0' || section[i] > '9') return 0;
        n = n * 10 + (section[i] - '0');
    }
    // A number above MAX_COM_PORT returns 0, so "COM999" is not a port.
    return n <= MAX_COM_PORT ? n : 0;
}

std::string ComSectionName(int port) { return "COM" + std::to_string(port); }

bool ValidDevicePath(const std::string& path) {
    // The length cap and the control-character scan keep the path to one printable line of the
    // ini.
    if (path.empty() || path[0] != '/' || path.size() > 4096) return false;
    return std::none_of(path.begin(), path.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
}

bool LoadPortsIni(const std::string& iniPath, Tinifile& ini) {
    // The document is cleared first, so every return, including a failure, leaves no stale
    // sections.
    ini.Parse(std::string());
    const int fd = ::open(iniPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    // A missing file (ENOENT) is success with the empty document; any other open error fails, so
    // callers never write over a file they could not read.
    if (fd < 0) return errno == ENOENT;
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    std::string text;
    char buf[8192];
    while (ok) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n > 0) text.append(buf, static_cast<size_t>(n));
        else if (n == 0) break;
        else if (errno != EINTR) ok = false;
    }
    ::close(fd);
    // Parsing happens only after the whole file was read; a read error leaves the empty document
    // and returns false.
    if (ok) ini.Parse(text);
    return ok;
}

bool ChangePortsIni(const std::string& iniPath, const std::function<bool(Tinifile&)>& change, Tinifile* out) {
    TportsLock lock(iniPath);
    Tinifile ini;
    // Without the lock or a readable file, the edit never runs.
    if (!lock.Held() || !LoadPortsIni(iniPath, ini)) return false;
    const bool changed = change(ini);
    // out is filled before saving, so a caller keeps the edited document even when the save fails.
    if (out) *out = ini;
    // An edit that reports no change succeeds without writing.
    return !changed || ini.Save(iniPath);
}

std::vector<TserialDevice> PortEntries(const Tinifile& ini) {
    std::vector<TserialDevice> out;
    for (const auto& section : ini.Sections()) {
        int n = ComSectionNumber(section);
        std::string device = ini.ReadString(section, "Device", "");
        if (n == 0 || !ValidDevicePath(device)) continue;
        std::string name = CleanName(ini.ReadString(section, "Name", ""));
        // An entry without a name takes the device path's last component, e.g. "/dev/ttyUSB0"
        // gives "ttyUSB0".
        out.push_back({n, device, name.empty() ? std::filesystem::path(device).filename().string() : name});
    }
    // stable_sort keeps the file order of sections with the same number, e.g. "COM3" and "com3".
    std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.port < b.port; });
    return out;
}

std::vector<bool> UsedNumbers(const Tinifile& ini) {
    std::vector<bool> used(MAX_COM_PORT + 1, false);
    // Every section marks its number, valid entry or not; non-COM sections all land on index 0,
    // which the number searches skip by starting at 1.
    for (const auto& section : ini.Sections()) used[ComSectionNumber(section)] = true;
    return used;  // index 0 collects the sections that are no COM number
}

TportsLock::TportsLock(const std::string& iniPath) {
    // The parent folder is created so the lock file can be made on first use.
    MakeFolders(std::filesystem::path(iniPath).parent_path().string());
    fd = ::open((iniPath + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return;
    int r;
    do r = ::flock(fd, LOCK_EX);
    while (r != 0 && errno == EINTR);
    // On failure fd becomes -1, so Held() is false and the destructor does nothing.
    if (r != 0) {
        ::close(fd);
        fd = -1;
    }
}

TportsLock::~TportsLock() {
    if (fd < 0) return;
    ::flock(fd, LOCK_UN);
    ::close(fd);
}

namespace {
void WriteEntry(Tinifile& ini, int port, const std::string& device, const std::string& name) {
    // Erasing the section first drops keys from an older entry that the new one does not set.
    ini.EraseSection(ComSectionName(port));
    ini.WriteString(ComSectionName(port), "Device", device);
    ini.WriteString(ComSectionName(port), "Name", CleanName(name));
}
}  // namespace

bool RegisterPort(const std::string& iniPath, int port, const std::string& device, const std::string& name) {
    if (port < 1 || port > MAX_COM_PORT || !ValidDevicePath(device)) return false;
    return ChangePortsIni(iniPath, [&](Tinifile& ini) {
        WriteEntry(ini, port, device, name);
        return true;
    });
}

namespace {
bool Vanished(const Tinifile& ini, int port, const std::string& name) {
    const std::string section = ComSectionName(port);
    // The name is compared in its cleaned form because WriteEntry stores names cleaned.
    if (ini.ReadString(section, "Name", "") != CleanName(name)) return false;
    struct stat st {};
    // Only an ENOENT from lstat frees the number; a permission error keeps it claimed, and a
    // dangling link still counts as existing.
    return ::lstat(ini.ReadString(section, "Device", "").c_str(), &st) != 0 && errno == ENOENT;
}
}  // namespace

int RegisterFreePort(const std::string& iniPath, const std::string& device, const std::string& name,
                     bool reuseVanished) {
    if (!ValidDevicePath(device)) return 0;
    int port = 0;
    const bool ok = ChangePortsIni(iniPath, [&](Tinifile& ini) {
        const std::vector<bool> used = UsedNumbers(ini);
        // The loop stops at the first usable number, so the lowest wins, e.g. used 1, 2, 4 gives
        // 3.
        for (int n = 1; n <= MAX_COM_PORT && port == 0; ++n)
            if (!used[static_cast<size_t>(n)] || (reuseVanished && Vanished(ini, n, name))) port = n;
        // With no free number, the edit reports no change, so nothing is written and port stays 0.
        if (port == 0) return false;
        WriteEntry(ini, port, device, name);
        return true;
    });
    // A save that fails returns 0 even though a number was chosen.
    return ok ? port : 0;
}

bool UnregisterPort(const std::string& iniPath, int port, const std::string& device) {
    if (port < 1 || port > MAX_COM_PORT) return false;
    return ChangePortsIni(iniPath, [&](Tinifile& ini) {
        if (!ini.HasSection(ComSectionName(port))) return false;
        // With a device given, an entry that now names another device is left alone.
        if (!device.empty() && ini.ReadString(ComSectionName(port), "Device", "") != device) return false;
        ini.EraseSection(ComSectionName(port));
        return true;
    });
}
