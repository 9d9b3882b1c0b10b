/*
 * Holds this run's access level and password, and decides for each control whether the level may
 * change it.
 */
#include "shell/u_access.h"

#include "shell/u_translate.h"

void Taccess::Set(const std::string& code, uint8_t level) {
    Code = code;
    Level = level;
}

std::string Taccess::GetRoleName() const { return RoleName(Level); }

// Any level outside 0..3 gives "?".
std::string Taccess::RoleName(int level) {
    switch (level) {
    case 0: return tr("verweigert");
    case 1: return tr("Monteur");
    case 2: return tr("Sachbearbeiter");
    case 3: return tr("Administrator");
    default: return "?";
    }
}

Taccess& Access() {
    // The object is created on the first call and shared by every caller afterwards.
    static Taccess access;
    return access;
}

bool IsEditable(uint32_t tag, bool allowed, int level) {
    if (!allowed) return false;
    switch (level) {
    case 3: return tag != TAG_LOCKED;
    // Example: tag 12 or 15 passes at level 2, but tag 4 fails because bit 3 is missing.
    case 2: return (tag & 12u) == 12u;
    case 1: return (tag & 3u) == 3u;
    default: return false;
    }
}

bool IsEditable(uint32_t tag, bool allowed) { return IsEditable(tag, allowed, Access().Level); }
