#include "console_dialog.h"

#include <iostream>
#include <string>

#include <unistd.h>

namespace {
// A question put to the person at the terminal: yes only for an answer that
// starts with y or j; end of input or anything else is no.
bool AskTerminal(std::ostream& err) {
    err << "  answer [y/N]: " << std::flush;
    std::string line;
    if (!std::getline(std::cin, line)) return false;
    return !line.empty() && (line[0] == 'y' || line[0] == 'Y' || line[0] == 'j' || line[0] == 'J');
}

// A message box text breaks its lines with CR, LF or both; on the console
// every break becomes one line break, indented under the first line.
std::string ConsoleText(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c != '\r' && c != '\n') {
            out += c;
            continue;
        }
        if (i + 1 < text.size() && (text[i + 1] == '\r' || text[i + 1] == '\n') && text[i + 1] != c) ++i;
        out += "\n  ";
    }
    return out;
}
}  // namespace

TconsoleDialog::TconsoleDialog(const TcliOptions& o, std::ostream& e) : options(o), err(e) { SetDialog(this); }

TconsoleDialog::~TconsoleDialog() { SetDialog(nullptr); }

int TconsoleDialog::MessageBox(const std::string& text, const std::string& caption, int flags) {
    err << "ptconsole-cli: " << caption << ": " << ConsoleText(text) << "\n";
    const int buttons = flags & 0x0F;
    if (buttons == MB_YESNO || buttons == MB_YESNOCANCEL) {
        // Without --yes or --no the person at the terminal answers; without a
        // terminal the default button: yes, or no where the question says no
        // is the safe default (only --yes says yes then).
        if (!options.yes && !options.no && isatty(STDIN_FILENO)) {
            const bool yes = AskTerminal(err);
            answeredNo = answeredNo || !yes;
            return yes ? IDYES : IDNO;
        }
        const bool yes = options.yes || (!options.no && !(flags & MB_DEFBUTTON2));
        answeredNo = answeredNo || !yes;
        const int answer = yes ? IDYES : IDNO;
        err << "  -> " << (yes ? "yes" : "no") << (!options.yes && !options.no ? " (--yes or --no decides)" : "") << "\n";
        return answer;
    }
    return buttons == MB_OKCANCEL && options.no ? IDCANCEL : IDOK;
}
