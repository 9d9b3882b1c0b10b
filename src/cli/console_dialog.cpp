#include "console_dialog.h"

TconsoleDialog::TconsoleDialog(const TcliOptions& o, std::ostream& e) : options(o), err(e) { SetDialog(this); }

TconsoleDialog::~TconsoleDialog() { SetDialog(nullptr); }

int TconsoleDialog::MessageBox(const std::string& text, const std::string& caption, int flags) {
    err << caption << ": " << text << "\n";
    const int buttons = flags & 0x0F;
    if (buttons == MB_YESNO || buttons == MB_YESNOCANCEL) {
        const int answer = options.no ? IDNO : IDYES;
        err << "  -> " << (answer == IDYES ? "yes" : "no") << "\n";
        return answer;
    }
    return buttons == MB_OKCANCEL && options.no ? IDCANCEL : IDOK;
}
