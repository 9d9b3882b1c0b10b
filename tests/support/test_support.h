#pragma once
// Shared test seams: a temporary data home, a scripted dialogue port that
// records every message, and a capture of the diagnostic log.
#include <chrono>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "shell/u_dialog.h"

// Checks cond until it holds or limit passes, calling step in between (by
// default a sleep of 5 ms; window tests let the event loop run there). True
// when cond held within the limit, so that a test asserts on it. The limit
// only ends a broken test, it decides nothing; it runs on the steady clock
// of the machine, not on a clock a test installed.
bool WaitFor(const std::function<bool()>& cond, std::chrono::milliseconds limit = std::chrono::seconds(30),
             const std::function<void()>& step = {});

// Creates a fresh folder, points XDG_DATA_HOME at it and installs fresh
// process-wide settings and port list for it. Removes it again at the end.
class TempHome {
public:
    TempHome();
    ~TempHome();
    const std::string& Home() const { return home; }   // XDG_DATA_HOME
    std::string DataFolder() const;                     // .../Brivoran/ptConsole/
    std::string PortsIni() const { return DataFolder() + "ports.ini"; }

private:
    std::string home;
    std::string oldXdg;
    bool hadXdg = false;
};

struct RecordedMessage {
    std::string text;
    std::string caption;
    int flags = 0;
};

// Records messages; answers questions from a script (IDOK/IDYES when the script is empty).
class ScriptedDialog : public TsilentDialog {
public:
    ScriptedDialog();
    ~ScriptedDialog() override;
    int MessageBox(const std::string& text, const std::string& caption, int flags) override;
    void Notify(Tnotify what, const std::string& text) override;
    void ProcessEvents() override { ++processEventsCalls; }

    void Answer(int id) { answers.push_back(id); }
    std::vector<RecordedMessage> Messages() const;
    std::vector<std::pair<Tnotify, std::string>> Notes() const;
    int processEventsCalls = 0;

private:
    mutable std::mutex mtx;
    std::deque<int> answers;
    std::vector<RecordedMessage> messages;
    std::vector<std::pair<Tnotify, std::string>> notes;
};

// Captures every log line while alive.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    std::vector<std::string> Lines() const;
    bool Contains(const std::string& line) const;
    int Count(const std::string& line) const;
    int CountPrefix(const std::string& prefix) const;
    void Clear();

private:
    mutable std::mutex mtx;
    std::vector<std::string> lines;
};

// Root opens every device node, so a test of "no access" runs its opens as
// the user "nobody": the effective ids are dropped for the guard's lifetime
// and restored after (the real id stays root). Does nothing when not root.
class AsUnprivilegedUser {
public:
    AsUnprivilegedUser();
    ~AsUnprivilegedUser();
    AsUnprivilegedUser(const AsUnprivilegedUser&) = delete;
    AsUnprivilegedUser& operator=(const AsUnprivilegedUser&) = delete;
    // False when root could not drop its rights (no user "nobody").
    bool Ok() const { return ok; }

private:
    bool dropped = false;
    bool ok = true;
};

