#include "link/u_portsini.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <strings.h>
#include <sys/file.h>
#include <unistd.h>

#include "link/u_serialenum.h"
#include "link/u_rs232.h"

int ComSectionNumber(const std::string& section) {
    if (section.size() < 4 || section.size() > 6 || strncasecmp(section.c_str(), "COM", 3) != 0) return 0;
    if (section[3] == '0') return 0;
    int n = 0;
    for (size_t i = 3; i < section.size(); ++i) {
        if (section[i] < '0' || section[i] > '9') return 0;
        n = n * 10 + (section[i] - '0');
    }
    return n <= MAX_COM_PORT ? n : 0;
}

std::string ComSectionName(int port) { return "COM" + std::to_string(port); }

bool ValidDevicePath(const std::string& path) {
    if (path.empty() || path[0] != '/' || path.size() > 4096) return false;
    return std::none_of(path.begin(), path.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
}

bool LoadPortsIni(const std::string& iniPath, Tinifile& ini) {
    if (ini.Load(iniPath)) return true;
    std::error_code ec;
    return !std::filesystem::exists(iniPath, ec) && !ec;
}

std::vector<TserialDevice> PortEntries(const Tinifile& ini) {
    std::vector<TserialDevice> out;
    for (const auto& section : ini.Sections()) {
        int n = ComSectionNumber(section);
        std::string device = ini.ReadString(section, "Device", "");
        if (n == 0 || !ValidDevicePath(device)) continue;
        std::string name = CleanName(ini.ReadString(section, "Name", ""));
        out.push_back({n, device, name.empty() ? std::filesystem::path(device).filename().string() : name});
    }
    std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.port < b.port; });
    return out;
}

std::vector<bool> UsedNumbers(const Tinifile& ini) {
    std::vector<bool> used(MAX_COM_PORT + 1, false);
    for (const auto& section : ini.Sections()) used[ComSectionNumber(section)] = true;
    return used;  // index 0 collects the sections that are no COM number
}

TportsLock::TportsLock(const std::string& iniPath) {
    MakeFolders(std::filesystem::path(iniPath).parent_path().string());
    fd = ::open((iniPath + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return;
    int r;
    do r = ::flock(fd, LOCK_EX);
    while (r != 0 && errno == EINTR);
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

bool RegisterPort(const std::string& iniPath, int port, const std::string& device, const std::string& name) {
    if (port < 1 || port > MAX_COM_PORT || !ValidDevicePath(device)) return false;
    TportsLock lock(iniPath);
    Tinifile ini;
    if (!lock.Held() || !LoadPortsIni(iniPath, ini)) return false;
    ini.EraseSection(ComSectionName(port));
    ini.WriteString(ComSectionName(port), "Device", device);
    ini.WriteString(ComSectionName(port), "Name", CleanName(name));
    return ini.Save(iniPath);
}

bool UnregisterPort(const std::string& iniPath, int port) {
    if (port < 1 || port > MAX_COM_PORT) return false;
    TportsLock lock(iniPath);
    Tinifile ini;
    if (!lock.Held() || !LoadPortsIni(iniPath, ini)) return false;
    if (!ini.HasSection(ComSectionName(port))) return true;
    ini.EraseSection(ComSectionName(port));
    return ini.Save(iniPath);
}
