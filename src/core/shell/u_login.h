#pragma once
// The login without its window: the password check, the voltage-editing
// suffix and the remembered password. The login window binds its password
// field, its "Passwort speichern" box and its buttons to this.
#include <string>

#include "shell/u_password.h"

class Tlogin_logic {
public:
    // tablePath: the password table that decides (the delivered one by default).
    explicit Tlogin_logic(std::string tablePath = PasswordTablePath());

    // Set by a successful Check whose password ended with the suffix letter.
    bool VoltageEditing = false;

    // The remembered password (empty when there is none or it cannot be
    // decrypted) and the last state of "Passwort speichern".
    void LoadRemembered(std::string& password, bool& checked);
    // Checks the typed text. On success sets the access level and stores
    // "pwd" (encrypted, or empty when not saving) and "checked"; on failure
    // tells the user and returns false (the window empties the field).
    bool Check(const std::string& typed, bool savePassword);
    // The same check without touching the remembered password or the state
    // of "Passwort speichern": for a password that was not typed (command
    // line, PTCONSOLE_PASSWORD), which must never be stored.
    bool Authenticate(const std::string& typed);

private:
    bool Identify(const std::string& typed, int& level, bool& voltage) const;
    void Remember(const std::string& typed, bool savePassword) const;
    std::string tablePath;
};
