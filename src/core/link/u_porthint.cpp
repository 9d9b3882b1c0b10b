// The hint shown when this user may not open a serial device: which group
// grants access on this system, read from the node itself.
#include <cstdio>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "link/u_ports.h"

namespace {

// Falls back to the numeric id when no group entry is found or the 4096-byte buffer is too small.
std::string GroupName(gid_t gid) {
    std::vector<char> buf(4096);
    group g{};
    group* found = nullptr;
    if (getgrgid_r(gid, &g, buf.data(), buf.size(), &found) == 0 && found) return found->gr_name;
    return std::to_string(gid);
}

std::string UserName(uid_t uid) {
    std::vector<char> buf(4096);
    passwd p{};
    passwd* found = nullptr;
    if (getpwuid_r(uid, &p, buf.data(), buf.size(), &found) == 0 && found) return found->pw_name;
    return std::to_string(uid);
}

std::string Mode(mode_t m) {
    char text[8];
    // Permission and special bits only, as four octal digits, e.g. 0660.
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(m & 07777));
    return text;
}

}  // namespace

std::string Tports::AccessHint(int port) const {
    std::string path = DevicePath(port);
    // No hint when the port has no device path.
    if (path.empty()) return std::string();
    std::string head = "no permission to open " + path;
    struct stat st {};
    // Without stat the hint only names the path.
    if (::stat(path.c_str(), &st) != 0) return head;
    // The owner case comes first, so an owned node never gets the group advice.
    if (st.st_uid == ::geteuid())
        return head + ": the device belongs to this user but its mode " + Mode(st.st_mode) +
               " allows no reading and writing (chmod u+rw " + path + ")";
    std::string group = GroupName(st.st_gid);
    // Joining the group is suggested only when the group has both read and write and is not group
    // 0; otherwise the administrator text follows.
    if (st.st_gid != 0 && (st.st_mode & (S_IRGRP | S_IWGRP)) == (S_IRGRP | S_IWGRP))
        return head + ": add the user to the group '" + group + "' (sudo usermod -aG " + group +
               " $USER) and log in again";
    return head + ": the device (owner " + UserName(st.st_uid) + ", group " + group + ", mode " + Mode(st.st_mode) +
           ") gives this user no access; ask the administrator for a udev rule that grants it";
}
