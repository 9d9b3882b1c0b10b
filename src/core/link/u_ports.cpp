#include "link/u_ports.h"

#include <cerrno>
#include <filesystem>
#include <memory>
#include <mutex>

#include "shell/u_logger.h"
#include "shell/u_misc.h"
#include "link/u_portsini.h"
#include "link/u_serialenum.h"
#include "shell/u_setting.h"
#include "link/u_ttydev.h"

namespace {

std::string WithSlash(std::string folder) {
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return folder;
}

std::string Canonical(const std::string& path) {
    std::error_code ec;
    auto c = std::filesystem::canonical(path, ec);
    return ec ? std::string() : c.string();
}

// A device is known when an entry names it, by the same path or through a
// link to the same node.
bool Known(const TserialDevice& d, const std::vector<TserialDevice>& entries) {
    std::string real = Canonical(d.device);
    for (const auto& e : entries)
        if (e.device == d.device || (!real.empty() && Canonical(e.device) == real)) return true;
    return false;
}

int LowestFree(const std::vector<bool>& used) {
    for (size_t n = 1; n < used.size(); ++n)
        if (!used[n]) return static_cast<int>(n);
    return 0;
}

// Gives each unknown device the lowest free number; true when ini changed.
bool NumberNewDevices(Tinifile& ini, const std::vector<TserialDevice>& found) {
    std::vector<TserialDevice> entries = PortEntries(ini);
    std::vector<bool> used = UsedNumbers(ini);
    bool changed = false;
    for (const auto& d : found) {
        if (Known(d, entries)) continue;
        int n = LowestFree(used);
        if (n == 0) {
            Log("Tports.Refresh(): no free COM number for " + d.device);
            break;
        }
        used[n] = true;
        ini.WriteString(ComSectionName(n), "Device", d.device);
        ini.WriteString(ComSectionName(n), "Name", d.name);
        entries.push_back({n, d.device, d.name});
        changed = true;
    }
    return changed;
}

}  // namespace

Tports::Tports(std::string dataFolder) : Tports(std::move(dataFolder), TserialRoots{}) {}

Tports::Tports(std::string dataFolder, TserialRoots r)
    : iniPath(WithSlash(std::move(dataFolder)) + "ports.ini"), roots(std::move(r)) {}

void Tports::Refresh() {
    const std::vector<TserialDevice> found = EnumerateSerialDevices(roots);
    Tinifile ini;
    // Reading, numbering and writing under one hold of the lock: a registration
    // that lands in between would otherwise be written over or taken for a
    // file that cannot be read.
    bool read = false;
    const bool changed = ChangePortsIni(
        iniPath,
        [&](Tinifile& doc) {
            read = true;
            return NumberNewDevices(doc, found);
        },
        &ini);
    if (!changed) Log("Tports.Refresh(): cannot write " + iniPath);
    // Without the lock (a folder without write access) the ports named in the
    // file still count; a document that could not be saved keeps its new numbers
    // for this run.
    if (!read && !LoadPortsIni(iniPath, ini)) {
        // A file that cannot be read now says nothing about the ports: keep the list.
        Log("Tports.Refresh(): cannot read " + iniPath);
        return;
    }
    std::vector<TserialDevice> entries = PortEntries(ini);
    std::lock_guard<std::mutex> l(mtx);
    devices = std::move(entries);
}

std::vector<TserialDevice> Tports::Devices() const {
    std::lock_guard<std::mutex> l(mtx);
    return devices;
}

std::optional<TserialDevice> Tports::Find(int port) const {
    std::lock_guard<std::mutex> l(mtx);
    for (const auto& d : devices)
        if (d.port == port) return d;
    return std::nullopt;
}

std::string Tports::DevicePath(int port) const {
    const auto d = Find(port);
    return d ? d->device : std::string();
}

bool Tports::IsExcludedPort(int port) const {
    const auto d = Find(port);
    if (!d) return true;
    std::string name = UpperCase(d->name);
    for (const char* word : {"BLUE", "MODEM", "MOBILE", "TOOTH"})
        if (name.find(word) != std::string::npos) return true;
    return false;
}

Tpresence Tports::Probe(int port) const {
    std::string path = DevicePath(port);
    if (path.empty()) return Tpresence::Absent;
    int fd = OpenTtyExclusive(path, false);
    if (fd >= 0) {
        CloseTty(fd, false);
        return Tpresence::Present;
    }
    switch (errno) {
    case EACCES:
    case EPERM:
        Log("Tports.Probe(): " + AccessHint(port));
        return Tpresence::NoAccess;
    case EBUSY: return Tpresence::Busy;
    default: return Tpresence::Absent;
    }
}

bool Tports::PortExists(int port, bool& busy) const {
    busy = false;
    switch (Probe(port)) {
    case Tpresence::Present: return true;
    case Tpresence::Busy:
    case Tpresence::NoAccess: busy = true; return true;
    default: return false;
    }
}

namespace {
std::unique_ptr<Tports> defaultPorts;
Tports* replacedPorts = nullptr;
std::mutex portsMtx;
}  // namespace

Tports& Ports() {
    std::lock_guard<std::mutex> l(portsMtx);
    if (replacedPorts) return *replacedPorts;
    if (!defaultPorts) {
        std::string folder = Setting().DataFolder;
        defaultPorts = std::make_unique<Tports>(folder.empty() ? DataFolderPath() : folder);
        defaultPorts->Refresh();
    }
    return *defaultPorts;
}

void SetPorts(Tports* p) {
    std::lock_guard<std::mutex> l(portsMtx);
    replacedPorts = p;
    if (!p) defaultPorts.reset();
}
