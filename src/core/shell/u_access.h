#pragma once
// The access level of this run, decided once by the login.
#include <cstdint>
#include <string>

class Taccess {
public:
    // 0 denied, 1 "Monteur", 2 "Sachbearbeiter", 3 "Administrator".
    uint8_t Level = 0;
    // The password as typed (suffix letter included); the controller is told
    // its first characters with the level.
    std::string Code;
    // The password carried the voltage-editing suffix: individual input
    // voltage ranges may be saved and loaded.
    bool VoltageEditing = false;

    void Set(const std::string& code, uint8_t level);
    // Translated name of Level.
    std::string GetRoleName() const;
    // Translated name of any level; "?" outside 0..3.
    static std::string RoleName(int level);
};

// The process-wide access object.
Taccess& Access();

// Rights tag that marks controls nobody may change, not even an administrator.
constexpr uint32_t TAG_LOCKED = 123456789;

// Whether a control with this 32-bit rights tag may be changed at the given
// level; allowed is what the control's own rule says. Level 3 needs any tag
// but TAG_LOCKED, level 2 tag bits 2 and 3, level 1 tag bits 0 and 1; level 0
// (and anything unknown) never.
bool IsEditable(uint32_t tag, bool allowed, int level);
// The same at the level of this run.
bool IsEditable(uint32_t tag, bool allowed);
