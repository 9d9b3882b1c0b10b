#include "shell/u_pwkey.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <openssl/crypto.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

#include "shell/u_inifile.h"
#include "shell/u_logger.h"

namespace {

enum class Tread { Ok, Missing, Refused };

// Why the file behind fd cannot serve as a key; empty when it can.
std::string Unfit(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return std::strerror(errno);
    if (!S_ISREG(st.st_mode)) return "not a regular file";
    if (st.st_uid != ::geteuid()) return "not owned by this user";
    if ((st.st_mode & 077) != 0) return "readable or writable by others";
    if (st.st_size != 64) return "wrong size";
    return std::string();
}

bool ReadAll(int fd, uint8_t* buf, size_t n) {
    size_t done = 0;
    while (done < n) {
        ssize_t r = ::read(fd, buf + done, n - done);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        done += static_cast<size_t>(r);
    }
    return true;
}

bool WriteAll(int fd, const uint8_t* buf, size_t n) {
    size_t done = 0;
    while (done < n) {
        ssize_t w = ::write(fd, buf + done, n - done);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        done += static_cast<size_t>(w);
    }
    return true;
}

Tread TryRead(const std::string& path, TpwKey& key) {
    // O_NOFOLLOW: a link planted in place of the key is refused; O_NONBLOCK: a fifo cannot hang the login.
    int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT) return Tread::Missing;
    std::string why = fd < 0 ? std::strerror(errno) : Unfit(fd);
    if (why.empty() && !ReadAll(fd, key.bytes.data(), key.bytes.size())) why = "cannot be read";
    if (fd >= 0) ::close(fd);
    if (why.empty()) return Tread::Ok;
    const bool removed = ::unlink(path.c_str()) == 0;
    Log("TpwKey.Read(): key file " + path + " refused (" + why + ")" + (removed ? ", removed" : ", cannot be removed"));
    return Tread::Refused;
}

// A complete file under a temporary name, then linked to the key name: the
// key appears whole or not at all, and link never replaces an existing one.
bool Publish(const std::string& path, const TpwKey& key, bool& lost) {
    std::string tmpl = path + ".XXXXXX";
    int fd = ::mkostemp(tmpl.data(), O_CLOEXEC);  // O_CREAT | O_EXCL, mode 0600
    if (fd < 0) return false;
    bool ok = ::fchmod(fd, 0600) == 0 && WriteAll(fd, key.bytes.data(), key.bytes.size()) && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    lost = false;
    if (ok && ::link(tmpl.c_str(), path.c_str()) != 0) {
        if (errno == EEXIST) lost = true;
        // File systems without hard links: rename is still atomic.
        else ok = std::rename(tmpl.c_str(), path.c_str()) == 0;
    }
    ::unlink(tmpl.c_str());
    return ok && !lost;
}

}  // namespace

TpwKey::~TpwKey() { OPENSSL_cleanse(bytes.data(), bytes.size()); }

bool ReadPwKey(const std::string& path, TpwKey& key) { return TryRead(path, key) == Tread::Ok; }

bool ReadOrCreatePwKey(const std::string& path, TpwKey& key) {
    if (ReadPwKey(path, key)) return true;
    const std::string folder = path.substr(0, path.rfind('/') + 1);
    if (!folder.empty() && !MakeFolders(folder)) return false;
    if (RAND_bytes(key.bytes.data(), static_cast<int>(key.bytes.size())) != 1) return false;
    bool lost = false;
    if (Publish(path, key, lost)) {
        Log("TpwKey.Create(): new key file " + path);
        return true;
    }
    // Another process of this user was quicker: its key is the one to use.
    return lost && ReadPwKey(path, key);
}
