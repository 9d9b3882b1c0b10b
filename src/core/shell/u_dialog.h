#pragma once
// The user-dialogue port: everything a core flow needs from the person in
// front of the screen. The GUI implements it with Qt, the command line with
// the console, tests with a scripted fake.
#include <chrono>
#include <functional>
#include <string>

// Message box flags and results, numbered as the device maker's tools count them.
enum : int {
    MB_OK = 0x00, MB_OKCANCEL = 0x01, MB_YESNOCANCEL = 0x03, MB_YESNO = 0x04,
    MB_ICONERROR = 0x10, MB_ICONQUESTION = 0x20, MB_ICONWARNING = 0x30, MB_ICONINFORMATION = 0x40,
    // The second button (No) is the default: a question that risks data is
    // answered yes only by an explicit choice.
    MB_DEFBUTTON2 = 0x100,
};
enum : int { IDOK = 1, IDCANCEL = 2, IDYES = 6, IDNO = 7 };

struct TfileDialog {
    std::string title;
    std::string filter;       // "Parameterdatei (*.px)|*.px" style, '|' separated pairs
    std::string defaultExt;   // without dot
    std::string initialName;  // file name or full path proposed
    bool dialogAsksOverwrite = true;  // false: the caller asks its own question
};

// Notifications that a core flow sends to whatever windows exist.
enum class Tnotify {
    ErrorLine,            // text: a line for the error display
    ErrorRefreshEnabled,  // text: "1" or "0"
    RefreshSystemWindow,
};

class TdialogPort {
public:
    virtual ~TdialogPort() = default;

    // Returns IDOK, IDCANCEL, IDYES or IDNO.
    virtual int MessageBox(const std::string& text, const std::string& caption, int flags) = 0;
    virtual bool OpenFile(const TfileDialog& d, std::string& fileName) = 0;
    virtual bool SaveFile(const TfileDialog& d, std::string& fileName) = 0;

    // Progress window.
    virtual void ProgressStart(int min, int max, const std::string& caption) = 0;
    virtual void ProgressSetPosition(int value) = 0;
    virtual bool ProgressCancelled() = 0;
    virtual void ProgressSuppress(bool on) = 0;
    virtual void ProgressHide() = 0;
    // A line beside the bar naming what the transfer works on right now
    // ("Lösche Flash-Sektor: 3"); already translated. Ports without such a
    // line ignore it.
    virtual void ProgressText(const std::string& text) { (void)text; }

    // Lets pending user-interface events run; only ever called on the UI thread.
    virtual void ProcessEvents() = 0;
    virtual bool IsUiThread() const = 0;
    // Runs f on the UI thread and returns when it has run.
    virtual void RunOnUiThread(const std::function<void()>& f) = 0;

    virtual void Notify(Tnotify what, const std::string& text) = 0;
};

// A port without a person: questions get their default answer (the first
// button), progress and notifications go nowhere. The thread that created it
// counts as the UI thread.
class TsilentDialog : public TdialogPort {
public:
    TsilentDialog();
    int MessageBox(const std::string& text, const std::string& caption, int flags) override;
    bool OpenFile(const TfileDialog&, std::string&) override { return false; }
    bool SaveFile(const TfileDialog&, std::string&) override { return false; }
    void ProgressStart(int, int, const std::string&) override {}
    void ProgressSetPosition(int) override {}
    bool ProgressCancelled() override { return false; }
    void ProgressSuppress(bool) override {}
    void ProgressHide() override {}
    void ProcessEvents() override {}
    bool IsUiThread() const override;
    void RunOnUiThread(const std::function<void()>& f) override { f(); }
    void Notify(Tnotify, const std::string&) override {}

private:
    std::size_t uiThread;
};

// The process-wide port; a TsilentDialog until someone installs another.
TdialogPort& Dialog();
// Installs a port (not owned); nullptr restores the silent one.
void SetDialog(TdialogPort* port);

// ShowMessageBox of the program: the text and caption are already translated.
int ShowMessageBox(const std::string& text, const std::string& caption, int flags);

// Waits for d; on the UI thread the user-interface events run meanwhile (in
// steps of at most 20 ms), so progress windows repaint and cancel buttons work.
void WaitWithEvents(std::chrono::milliseconds d);
