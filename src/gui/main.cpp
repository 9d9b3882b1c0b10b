// Program entry: options, single instance, settings, language, login, main window.
#include <QApplication>
#include <QIcon>
#include <QMainWindow>
#include <QSocketNotifier>
#include <cstdio>
#include <cstring>
#include <memory>
#include <system_error>
#include <unistd.h>

#include "pt_version.h"
#include "qt_dialog.h"
#include "shell/u_instance.h"
#include "u_localizer.h"
#include "u_login_form.h"
#include "u_main.h"
#include "u_service_menus.h"
#include "shell/u_misc.h"
#include "shell/u_setting.h"
#include "shell/u_translate.h"

namespace {

void PrintUsage(FILE* out) {
    std::fprintf(out,
                 "usage: ptconsole [--help] [--version] [--debug] [Qt options]\n"
                 "\n"
                 "The service program for walkbeacon units: parameters, signals, firmware and\n"
                 "diagnostics over a COM port or Bluetooth, or offline on files.\n"
                 "\n"
                 "  --help       print this text and end\n"
                 "  --version    print the program version and end\n"
                 "  --debug      service mode: the \"Debug\" menu (DSP simulation, status, system\n"
                 "               parameters) and the generic parameter list; no single-instance\n"
                 "               check and no question on closing\n"
                 "\n"
                 "One instance runs per user and graphical session (except with --debug): a\n"
                 "second start brings the running one to the front and ends.\n"
                 "\n"
                 "Environment:\n"
                 "  PTCONSOLE_PASSWORD  log in with this password instead of asking (never stored)\n"
                 "  XDG_DATA_HOME       the data folder is $XDG_DATA_HOME/Brivoran/ptConsole/\n"
                 "  SDL_AUDIODRIVER     sound output; 'dummy' runs the program without a sound card\n"
                 "\n"
                 "The command-line tool ptconsole-cli does the same work without windows.\n");
}

// Brings the program to the front for a second start: the window the user
// works in (a modal dialog such as the login, else the main window).
void BringToFront() {
    QWidget* main = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && qobject_cast<QMainWindow*>(w)) main = w;
    if (main && main->isMinimized()) main->showNormal();
    QWidget* target = QApplication::activeModalWidget();
    if (!target) target = main;
    if (!target)
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible()) target = w;
    if (!target) return;
    if (target->isMinimized()) target->showNormal();
    target->raise();
    target->activateWindow();
}

}  // namespace

int main(int argc, char** argv) {
    // Options that only print are answered before the toolkit wants a display.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            PrintUsage(stdout);
            return 0;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("ptconsole %s\n", PT_VERSION_STRING);
            return 0;
        }
        if (std::strcmp(argv[i], "--debug") == 0) SetDebugSwitch(true);
    }

    QApplication app(argc, argv);
    Setting();  // module initialisation: settings with the first-run rule

    // Acquire catches the wake signal before its record can name this process,
    // so a second start that signals at once cannot end this one.
    Tinstance instance(QCoreApplication::applicationFilePath().toStdString());
    // The service mode runs beside a normal instance.
    if (!DebugSwitch()) try {
        uint32_t other = 0;
        bool first = instance.Acquire(static_cast<uint32_t>(getpid()), other);
        // The running instance may end between our look and the wake: look again.
        for (int attempt = 0; !first && attempt < 3; ++attempt) {
            if (Tinstance::WakeOther(other)) {
                std::fprintf(stderr,
                             "ptconsole: already running for this user and session (process %u); "
                             "it was brought to the front, this start ends\n",
                             other);
                return 0;
            }
            first = instance.Acquire(static_cast<uint32_t>(getpid()), other);
        }
        if (!first) {
            std::fprintf(stderr, "ptconsole: another instance (process %u) holds the place but cannot be reached\n", other);
            return 1;
        }
    } catch (const std::system_error& e) {
        std::fprintf(stderr, "ptconsole: single-instance check failed: %s\n", e.what());
        return 1;
    }
    std::unique_ptr<QSocketNotifier> wake;
    if (Tinstance::WakeFd() >= 0) {
        wake = std::make_unique<QSocketNotifier>(Tinstance::WakeFd(), QSocketNotifier::Read);
        QObject::connect(wake.get(), &QSocketNotifier::activated, &app, [] {
            if (Tinstance::DrainWake()) BringToFront();
        });
    }

    Setting().Load();
    if (Setting().Language.empty()) Setting().SetLanguage(TfrmLocalizer::Choose(nullptr));
    const std::string catalogues = CatalogueFolder();
    SwitchLanguage(Setting().Language, catalogues);
    // Qt's own texts (standard buttons, file dialogs) in the language the program speaks.
    LoadQtTranslations(EffectiveLanguage(Setting().Language, catalogues));
    QApplication::setApplicationName("ptConsole");
    // The installed desktop entry and icon (the window manager's task bar).
    QGuiApplication::setDesktopFileName("com.brivoran.ptconsole");
    QApplication::setWindowIcon(QIcon::fromTheme("com.brivoran.ptconsole"));

    TqtDialog port;
    {
        Tlogin_form login;
        QCoreApplication::processEvents();
        if (!login.Execute()) return 0;
    }

    Tmain_form mainForm(port);
    new Tservice_windows(mainForm, DebugSwitch());
    // The service mode closes without asking.
    if (DebugSwitch()) mainForm.ClosingForced = true;
    mainForm.show();
    return app.exec();
}
