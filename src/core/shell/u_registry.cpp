#include "shell/u_registry.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "shell/u_inifile.h"

namespace {
// One section named like the key of the original platform, so that a person
// reading the file sees which key it stands for.
constexpr const char* kSection = "Software\\Brivoran\\ptConsole";

// A value must stay on its line; a name must not end at '=' or look like a section.
bool Storable(const std::string& name, const std::string& value) {
    if (name.empty() || name.find_first_of("=\r\n") != std::string::npos) return false;
    if (name.front() == '[' || name.front() == ';' || name.front() == '#') return false;
    return value.find_first_of("\r\n") == std::string::npos;
}
}  // namespace

Tregistry::Tregistry(std::string dataFolder) {
    if (!dataFolder.empty() && dataFolder.back() != '/') dataFolder += '/';
    path = dataFolder + "registry.ini";
}

bool Tregistry::KeyExists() const {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool Tregistry::CreateKey() const {
    if (KeyExists()) return true;
    std::string folder = path.substr(0, path.rfind('/') + 1);
    if (!folder.empty() && !MakeFolders(folder)) return false;
    // An empty file has nothing to tear; O_EXCL never truncates a key that
    // someone created meanwhile.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return errno == EEXIST && KeyExists();
    return ::close(fd) == 0;
}

std::optional<std::string> Tregistry::Read(const std::string& name) const {
    Tinifile ini;
    if (!ini.Load(path) || !ini.HasKey(kSection, name)) return std::nullopt;
    return ini.ReadString(kSection, name, "");
}

bool Tregistry::Write(const std::string& name, const std::string& value) const {
    if (!KeyExists() || !Storable(name, value)) return false;
    Tinifile ini;
    // An existing key that cannot be read must not be replaced by a file that
    // holds only this value.
    if (!ini.Load(path)) return false;
    ini.WriteString(kSection, name, value);
    // The login values live here (encrypted); only the user reads them.
    return ini.Save(path, 0600);
}
