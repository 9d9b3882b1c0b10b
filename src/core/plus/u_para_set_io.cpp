// Reading and writing ".px710p" files.
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "plus/u_para_set.h"
#include "shell/u_inifile.h"

bool Tpara_set::SaveToFile(const std::string& path, bool voltage_editing, std::string* error,
                           const Tprogram_version& version) const {
    const auto bytes = ToBytes(voltage_editing, version);
    if (WriteFileAtomic(path, std::string(bytes.begin(), bytes.end()))) return true;
    if (error) *error = "cannot write " + path + ": " + std::strerror(errno);
    return false;
}

bool Tpara_set::LoadFromFile(const std::string& path, std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = path + ": " + why;
        return false;
    };
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return fail(std::strerror(errno));
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        const int e = errno;
        ::close(fd);
        return fail(std::strerror(e));
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        return fail("not a regular file");
    }
    const auto size = static_cast<uint64_t>(st.st_size);
    if (size > PARA_SET_MAX_BYTES) {
        ::close(fd);
        return fail("the file is larger than any parameter set");
    }
    // A file of another kind is refused by its first record type before its
    // content is read into memory.
    if (size > 0) {
        uint8_t type = 0;
        ssize_t r;
        do r = ::pread(fd, &type, 1, 0);
        while (r < 0 && errno == EINTR);
        if (r != 1) {
            const int e = r < 0 ? errno : 0;
            ::close(fd);
            return fail(e ? std::strerror(e) : "the file became shorter while it was read");
        }
        if (type < PARA_REC_FIRMWARE || type > PARA_REC_TRAILER) {
            ::close(fd);
            return fail("not a parameter-set file: record type " + std::to_string(type) + " at byte 0");
        }
    }
    // The size is known and bounded; the file may still change while it is
    // read, so no more than that is taken and a short read is an error.
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    size_t got = 0;
    while (got < bytes.size()) {
        const ssize_t r = ::read(fd, bytes.data() + got, bytes.size() - got);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) {
            const int e = r < 0 ? errno : 0;
            ::close(fd);
            return fail(e ? std::strerror(e) : "the file became shorter while it was read");
        }
        got += static_cast<size_t>(r);
    }
    ::close(fd);
    std::string why;
    if (!LoadFromBytes(bytes, &why)) return fail(why);
    if (error) error->clear();
    return true;
}
