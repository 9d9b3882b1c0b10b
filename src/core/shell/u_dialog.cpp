#include "u_dialog.h"

#include <atomic>
#include <functional>
#include <thread>

namespace {
std::size_t ThreadKey() { return std::hash<std::thread::id>{}(std::this_thread::get_id()); }
std::atomic<TdialogPort*> installed{nullptr};
}

TsilentDialog::TsilentDialog() : uiThread(ThreadKey()) {}

int TsilentDialog::MessageBox(const std::string&, const std::string&, int flags) {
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
