/*
 * Implements the shared test helpers. WaitFor polls a condition against the steady clock. TempHome
 * swaps XDG_DATA_HOME, the settings and the port list for the lifetime of a fresh folder.
 * ScriptedDialog and LogCapture record, under their own mutexes, what the program shows and logs.
 * AsUnprivilegedUser lowers root's effective ids and raises them again.
 */
#include "test_support.h"

#include <cstdlib>
#include <filesystem>
#include <pwd.h>
#include <thread>
#include <unistd.h>

#include "shell/u_logger.h"
#include "link/u_ports.h"

namespace fs = std::filesystem;

// cond is tested before the deadline check, so a condition that already holds returns true even
// with a zero limit. After the last step it is tested once more before the call gives up.
bool WaitFor(const std::function<bool()>& cond, std::chrono::milliseconds limit, const std::function<void()>& step) {
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
        if (cond()) return true;
        if (std::chrono::steady_clock::now() >= end) return false;
        if (step) step();
        else std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

TempHome::TempHome() {
    std::string tmpl = (fs::temp_directory_path() / "ptconsole-test-XXXXXX").string();
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    home = mkdtemp(buf.data());
    // The earlier value is kept so that the destructor can put it back, or unset the variable if
    // there was none.
    if (const char* x = std::getenv("XDG_DATA_HOME")) {
        hadXdg = true;
        oldXdg = x;
    }
    setenv("XDG_DATA_HOME", home.c_str(), 1);
    // The folder must exist before the settings object for it is created.
    fs::create_directories(DataFolder());
    settings = std::make_unique<ScopedSetting>(new tsetting(DataFolder()));
    SetPorts(nullptr);
}

TempHome::~TempHome() {
    SetPorts(nullptr);
    // The previous settings come back before XDG_DATA_HOME does, the reverse of the constructor's
    // order.
    settings.reset();
    if (hadXdg) setenv("XDG_DATA_HOME", oldXdg.c_str(), 1);
    else unsetenv("XDG_DATA_HOME");
    std::error_code ec;
    // The error_code form does not throw, so a folder that cannot be removed does not throw from
    // the destructor.
    fs::remove_all(home, ec);
}

std::string TempHome::DataFolder() const { return home + "/Brivoran/ptConsole/"; }

ScriptedDialog::ScriptedDialog() = default;
ScriptedDialog::~ScriptedDialog() = default;

int ScriptedDialog::MessageBox(const std::string& text, const std::string& caption, int flags) {
    std::lock_guard<std::mutex> l(mtx);
    messages.push_back({text, caption, flags});
    // No scripted answer: the low four bits select the button set. For example, MB_YESNO combined
    // with icon bits gets IDYES, and any other set gets IDOK.
    if (answers.empty()) return (flags & 0x0F) == MB_YESNO || (flags & 0x0F) == MB_YESNOCANCEL ? IDYES : IDOK;
    int a = answers.front();
    // Answers are used in order, one for each message box, whatever its flags.
    answers.pop_front();
    return a;
}

void ScriptedDialog::Notify(Tnotify what, const std::string& text) {
    std::lock_guard<std::mutex> l(mtx);
    notes.emplace_back(what, text);
}

std::vector<RecordedMessage> ScriptedDialog::Messages() const {
    std::lock_guard<std::mutex> l(mtx);
    return messages;
}

std::vector<std::pair<Tnotify, std::string>> ScriptedDialog::Notes() const {
    std::lock_guard<std::mutex> l(mtx);
    return notes;
}

LogCapture::LogCapture() {
    // The listener captures this, so the destructor must remove it before the object goes.
    Logger().SetListener([this](const std::string& s) {
        std::lock_guard<std::mutex> l(mtx);
        lines.push_back(s);
    });
}

LogCapture::~LogCapture() { Logger().SetListener(nullptr); }

std::vector<std::string> LogCapture::Lines() const {
    std::lock_guard<std::mutex> l(mtx);
    return lines;
}

bool LogCapture::Contains(const std::string& line) const { return Count(line) > 0; }

int LogCapture::Count(const std::string& line) const {
    std::lock_guard<std::mutex> l(mtx);
    int n = 0;
    for (const auto& s : lines) n += (s == line);
    return n;
}

int LogCapture::CountPrefix(const std::string& prefix) const {
    std::lock_guard<std::mutex> l(mtx);
    int n = 0;
    // rfind with position 0 matches only at the start, so this counts the lines that begin with
    // prefix.
    for (const auto& s : lines) n += (s.rfind(prefix, 0) == 0);
    return n;
}

void LogCapture::Clear() {
    std::lock_guard<std::mutex> l(mtx);
    lines.clear();
}

AsUnprivilegedUser::AsUnprivilegedUser() {
    // When not root, ok stays true and dropped stays false, so the destructor restores nothing.
    if (geteuid() != 0) return;
    const passwd* nobody = getpwnam("nobody");
    // The group goes first: once the effective uid is "nobody", the process may no longer change
    // its effective gid.
    ok = nobody && setegid(nobody->pw_gid) == 0 && seteuid(nobody->pw_uid) == 0;
    dropped = ok;
}

AsUnprivilegedUser::~AsUnprivilegedUser() {
    if (!dropped) return;
    // The uid is restored first, because only an effective uid of 0 may set the effective gid back
    // to 0.
    if (seteuid(0) != 0 || setegid(0) != 0) std::abort();  // never go on with the wrong ids
}

