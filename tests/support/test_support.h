#pragma once
// Shared test seams: a temporary data home, a scripted dialogue port that
// records every message, and a capture of the diagnostic log.
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "audio/u_audio_out.h"
#include "shell/u_clock.h"
#include "shell/u_dialog.h"
#include "shell/u_setting.h"

// Checks cond until it holds or limit passes, calling step in between (by
// default a sleep of 5 ms; window tests let the event loop run there). True
// when cond held within the limit, so that a test asserts on it. The limit
// only ends a broken test, it decides nothing; it runs on the steady clock
// of the machine, not on a clock a test installed.
bool WaitFor(const std::function<bool()>& cond, std::chrono::milliseconds limit = std::chrono::seconds(30),
             const std::function<void()>& step = {});

// A replacement of one of the process-wide seams (clock, dialogue port,
// audio output), installed for the object's lifetime. The destructor puts
// back what was in effect before, so a test that ends early through a failed
// assertion leaves no dead object installed for the next one. Scopes must
// nest: the last installed is the first to go.
template <class T, T& (*Get)(), void (*Set)(T*)>
class ScopedSeam {
public:
    explicit ScopedSeam(T& replacement) : previous(&Get()) { Set(&replacement); }
    ~ScopedSeam() { Set(previous); }
    ScopedSeam(const ScopedSeam&) = delete;
    ScopedSeam& operator=(const ScopedSeam&) = delete;

private:
    T* previous;
};
using ScopedClock = ScopedSeam<Tclock, Clock, SetClock>;
using ScopedDialogPort = ScopedSeam<TdialogPort, Dialog, SetDialog>;
using ScopedAudioOut = ScopedSeam<Taudio_out, AudioOut, SetAudioOut>;

// Process-wide settings for the object's lifetime (it owns s until then);
// the settings object in effect before comes back at the end.
class ScopedSetting {
public:
    explicit ScopedSetting(tsetting* s) : previous(SetSetting(s)) {}
    ~ScopedSetting() { SetSetting(previous.release()); }
    ScopedSetting(const ScopedSetting&) = delete;
    ScopedSetting& operator=(const ScopedSetting&) = delete;

private:
    std::unique_ptr<tsetting> previous;
};

// Creates a fresh folder, points XDG_DATA_HOME at it and installs fresh
// process-wide settings and port list for it. At the end the settings and
// XDG_DATA_HOME in effect before come back and the folder is removed.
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
    std::unique_ptr<ScopedSetting> settings;
};

struct RecordedMessage {
    std::string text;
    std::string caption;
    int flags = 0;
};

// Records messages; answers questions from a script (IDOK/IDYES when the
// script is empty). Installed as the dialogue port for its lifetime; the
// port in effect before comes back at the end.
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
    ScopedDialogPort installed{*this};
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

