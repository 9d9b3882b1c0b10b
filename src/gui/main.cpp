// Program entry: single instance, settings, language, login, main window.
#include <QApplication>
#include <QSocketNotifier>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

#include "qt_dialog.h"
#include "shell/u_instance.h"
#include "u_localizer.h"
#include "u_login_form.h"
#include "u_main.h"
#include "shell/u_misc.h"
#include "shell/u_setting.h"
#include "shell/u_translate.h"

namespace {
int wakePipe[2] = {-1, -1};

// A second start asks the running one to come to the front.
void OnWake(int) {
    const char c = 1;
    [[maybe_unused]] ssize_t n = write(wakePipe[1], &c, 1);
}
}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    Setting();  // module initialisation: settings with the first-run rule

    Tinstance instance(QCoreApplication::applicationFilePath().toStdString());
    uint32_t other = 0;
    if (!instance.Acquire(static_cast<uint32_t>(getpid()), other)) {
        if (other > 0) kill(static_cast<pid_t>(other), SIGUSR1);
        return 0;
    }

    Setting().Load();
    if (Setting().Language.empty()) Setting().SetLanguage(TfrmLocalizer::Choose(nullptr));
    SwitchLanguage(Setting().Language, ProgramDataFolder() + "locale");
    QApplication::setApplicationName("ptConsole");

    TqtDialog port;
    {
        Tlogin_form login;
        QCoreApplication::processEvents();
        if (!login.Execute()) return 0;
    }

    Tmain_form mainForm(port);
    if (pipe2(wakePipe, O_CLOEXEC | O_NONBLOCK) == 0) {
        auto* notifier = new QSocketNotifier(wakePipe[0], QSocketNotifier::Read, &mainForm);
        QObject::connect(notifier, &QSocketNotifier::activated, &mainForm, [&mainForm] {
            char buf[16];
            while (read(wakePipe[0], buf, sizeof buf) > 0) {
            }
            mainForm.showNormal();
            mainForm.raise();
            mainForm.activateWindow();
        });
        std::signal(SIGUSR1, OnWake);
    }
    mainForm.show();
    return app.exec();
}
