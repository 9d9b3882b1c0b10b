/*
 * Implements the login without its window. The typed text is split into a password and an optional
 * voltage suffix, checked against a password table loaded fresh on each attempt, and on success
 * turned into an access level for Access(). Check runs Authenticate and then Remember, which
 * writes the encrypted password and the checkbox state into the Tregistry store in the data
 * folder; LoadRemembered reads both back. Store failures are reported or logged, never thrown to
 * the caller.
 */
#include "shell/u_login.h"

#include <exception>
#include <optional>

#include "shell/u_access.h"
#include "shell/u_dialog.h"
#include "shell/u_inifile.h"
#include "shell/u_logger.h"
#include "shell/u_misc.h"
#include "shell/u_pwstore.h"
#include "shell/u_registry.h"
#include "shell/u_setting.h"
#include "shell/u_translate.h"

namespace {

// A value of the store; a key that exists but cannot be read is a failure to report.
std::optional<std::string> ReadValue(const Tregistry& reg, const std::string& name, const char* where) {
    std::string text;
    // The whole file is read only to learn that the store is readable; if it is not, nullopt comes
    // back, and the callers treat that like an absent value.
    if (!ReadWholeFile(reg.Path(), text)) {
        ReportException(where, "cannot read " + reg.Path());
        return std::nullopt;
    }
    return reg.Read(name);
}

// The value is written into the key, which is created when missing: the
// login is what fills the store on a computer where no installer made it.
void WriteValue(const Tregistry& reg, const std::string& name, const std::string& value, const char* where) {
    try {
        // CreateKey comes first so a first login on a fresh computer can write; a false from
        // either call, or any exception, is reported here and not passed on.
        if (!reg.CreateKey() || !reg.Write(name, value)) ReportException(where, "cannot write " + reg.Path());
    } catch (const std::exception& e) {
        ReportException(where, e.what());
    }
}

}  // namespace

Tlogin_logic::Tlogin_logic(std::string path) : tablePath(std::move(path)) {}

void Tlogin_logic::LoadRemembered(std::string& password, bool& checked) {
    // Cleared first, so every early return below leaves an empty password and an unchecked box.
    password.clear();
    checked = false;
    const std::string folder = Setting().DataFolder;
    if (folder.empty()) return;
    Tregistry reg(folder);
    if (!reg.KeyExists()) return;
    try {
        auto pwd = ReadValue(reg, "pwd", "Tlogin_form.ReadPwFromRegistry");
        if (pwd && !pwd->empty()) {
            auto plain = DecryptPassword(*pwd);
            if (plain) password = *plain;
            else Log("Tlogin_form.ReadPwFromRegistry(): the stored password cannot be decrypted, ignored");
        }
    } catch (const std::exception& e) {
        ReportException("Tlogin_form.ReadPwFromRegistry", e.what());
    }
    // A separate try, so a failure with "pwd" still lets the checkbox state be read.
    try {
        auto c = ReadValue(reg, "checked", "Tlogin_form.ReadCheckboxStateFromRegistry");
        checked = c && *c == "1";
    } catch (const std::exception& e) {
        ReportException("Tlogin_form.ReadCheckboxStateFromRegistry", e.what());
    }
}

bool Tlogin_logic::Identify(const std::string& typed, int& level, bool& voltage) const {
    voltage = !typed.empty() && typed.back() == Setting().VoltageSuffixLetter();
    // Example: with suffix letter X, "abcX" checks "abc" with voltage editing; a lone "X" leaves
    // an empty password, which fails.
    const std::string password = voltage ? typed.substr(0, typed.size() - 1) : typed;
    if (password.empty()) return false;
    TpasswordTable table;
    table.Load(tablePath);  // a missing or damaged table is logged and validates nothing
    // A table entry for level 0 grants nothing, so it cannot log in either.
    return table.Validate(password, level) && level >= 1 && level <= 3;
}

bool Tlogin_logic::Check(const std::string& typed, bool savePassword) {
    if (!Authenticate(typed)) return false;
    Remember(typed, savePassword);
    return true;
}

bool Tlogin_logic::Authenticate(const std::string& typed) {
    // Reset before the check, so a rejected attempt never keeps an earlier voltage grant.
    VoltageEditing = false;
    int level = 0;
    bool voltage = false;
    if (!Identify(typed, level, voltage)) {
        Log("Tlogin_form.Check(): password not accepted");
        ShowMessageBox(tr("Passwort nicht korrekt!"), tr("Hinweis"), MB_OK | MB_ICONINFORMATION);
        return false;
    }
    VoltageEditing = voltage;
    // The text as typed, suffix included, goes to Access(); the cast is lossless because Identify
    // accepts only levels 1 to 3.
    Access().Set(typed, static_cast<uint8_t>(level));
    Access().VoltageEditing = voltage;
    Log("Tlogin_form.Check(): access level " + std::to_string(level) + (voltage ? ", voltage editing" : ""));
    return true;
}

void Tlogin_logic::Remember(const std::string& typed, bool savePassword) const {
    const std::string folder = Setting().DataFolder;
    if (folder.empty()) {
        ReportException("Tlogin_form.SavePwToRegistry", "no data folder");
        return;
    }
    Tregistry reg(folder);
    std::string value;
    try {
        // value stays empty when not saving or when encryption fails or throws, so the write below
        // then replaces any earlier remembered password with an empty one.
        if (savePassword) {
            if (auto text = EncryptPassword(typed)) value = *text;
            else Log("Tlogin_form.SavePwToRegistry(): the password cannot be encrypted, it is not remembered");
        }
    } catch (const std::exception& e) {
        ReportException("Tlogin_form.SavePwToRegistry", e.what());
    }
    WriteValue(reg, "pwd", value, "Tlogin_form.SavePwToRegistry");
    WriteValue(reg, "checked", savePassword ? "1" : "0", "Tlogin_form.SaveCheckboxStateRegistry");
}
