/*
 * Keeps the process-wide dialogue port, a silent one until another is installed. Also offers a
 * message-box shortcut and a wait that keeps the user interface responsive.
 */
#include "shell/u_dialog.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <thread>

#include "shell/u_clock.h"

namespace {
// Thread ids are compared by their hash, which the silent port stores at construction.
std::size_t ThreadKey() { return std::hash<std::thread::id>{}(std::this_thread::get_id()); }
std::atomic<TdialogPort*> installed{nullptr};
}

TsilentDialog::TsilentDialog() : uiThread(ThreadKey()) {}

int TsilentDialog::MessageBox(const std::string&, const std::string&, int flags) {
    // The icon and default-button bits are masked off; OK/Cancel answers OK and both yes/no kinds
    // answer Yes.
    switch (flags & 0x0F) {
    case MB_OKCANCEL: return IDOK;
    case MB_YESNO:
    case MB_YESNOCANCEL: return IDYES;
    default: return IDOK;
    }
}

bool TsilentDialog::IsUiThread() const { return ThreadKey() == uiThread; }

TdialogPort& Dialog() {
    static TsilentDialog silent;
    TdialogPort* p = installed.load();
    return p ? *p : silent;
}

void SetDialog(TdialogPort* port) { installed.store(port); }

int ShowMessageBox(const std::string& text, const std::string& caption, int flags) {
    return Dialog().MessageBox(text, caption, flags);
}

void WaitWithEvents(std::chrono::milliseconds d) {
    using std::chrono::milliseconds;
    // Example: d = 50 ms sleeps 20, 20 and 10 ms; time comes from Clock(), so an installed clock
    // decides when the wait ends.
    const auto end = Clock().SteadyNow() + d;
    for (auto now = Clock().SteadyNow(); now < end; now = Clock().SteadyNow()) {
        if (Dialog().IsUiThread()) Dialog().ProcessEvents();
        std::this_thread::sleep_for(std::min(milliseconds(20), std::chrono::ceil<milliseconds>(end - now)));
    }
}
