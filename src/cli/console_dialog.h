#pragma once
// The dialogue port of the command line: messages to stderr, questions
// answered by --yes / --no (the default answer otherwise), no progress window.
#include <ostream>

#include "cli_commands.h"
#include "shell/u_dialog.h"

class TconsoleDialog : public TsilentDialog {
public:
    TconsoleDialog(const TcliOptions& o, std::ostream& err);
    ~TconsoleDialog() override;
    int MessageBox(const std::string& text, const std::string& caption, int flags) override;
    // Some question of this run was answered no.
    bool AnsweredNo() const { return answeredNo; }

private:
    const TcliOptions& options;
    std::ostream& err;
    bool answeredNo = false;
};
