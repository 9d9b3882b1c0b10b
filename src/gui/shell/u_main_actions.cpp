// The main window's device start, close sequence and menu actions.
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QLabel>
#include <QUrl>

#include "qt_dialog.h"
#include "qt_text.h"
#include "session/u_ablauf.h"
#include "u_com.h"
#include "u_errors.h"
#include "shell/u_logger.h"
#include "shell/u_misc.h"
#include "u_main.h"
#include "u_offline.h"
#include "u_prog_setting.h"
#include "params/u_px710.h"
#include "plus/u_px710_plus.h"
#include "shell/u_setting.h"

int Tmain_form::ModeImage() const { return modeIcon->property("image").toInt(); }

void Tmain_form::FirstActivation() {
    if (px) return;
    px = std::make_unique<Tpx710>();
    plus = std::make_unique<Tpx710_plus>(px->proto);
    control = std::make_unique<Tmain_control>(*this, *px, *plus);
    px->Connect(Setting().ComPort, 0, true);
    job = std::make_unique<Tablauf>(*px, *plus);
    px->job = job.get();
    plus->job = job.get();
    job->ProcessUpdate = [this] { control->process_update(); };
    errors = new TfrmErrors(this, *px, [this] { RequestErrorStates(); });
    connect(&port, &TqtDialog::notified, errors, &TfrmErrors::Notified);
    connect(findChild<QAction*>("sub_menu_prog"), &QAction::triggered, this, [this] { Tprog_setting_form(this).Execute(); });
    connect(findChild<QAction*>("mnuItemOfflineMode"), &QAction::triggered, this, [this] {
        TfrmOfflineMode dlg(this, *px);
        dlg.exec();
    });
    job->Start();
    job->Continue();
    EnableAfterActivation();
}

void Tmain_form::closeEvent(QCloseEvent* e) {
    if (!ClosingForced &&
        ShowMessageBox(::tr("Programm wirklich beenden?"), ::tr("Frage"), MB_YESNO | MB_ICONQUESTION) != IDYES) {
        e->ignore();
        return;
    }
    CloseSequence();
    e->accept();
    QApplication::quit();
}

void Tmain_form::RememberGeometry() {
    // The position of the frame, as move() takes it at the next start; the
    // client area's position lies a title bar lower and would walk down the
    // screen with every start.
    Setting().MainLeft = x();
    Setting().MainTop = y();
    Setting().MainHeight = height();
    Setting().MainWidth = width();
}

void Tmain_form::CloseSequence() {
    if (job) {
        job->Stop();
        job->Terminate();
    }
    closingDown = true;
    Logger().Close();
    RememberGeometry();
    Setting().Save();
}

void Tmain_form::LanguageClicked(const QString& code) {
    const std::string c = code.toStdString();
    auto restore = [this] {
        if (QAction* a = Action("mnuItemLang_" + Q(Setting().Language))) a->setChecked(true);
    };
    if (c == Setting().Language) return;
    const int answer = ShowMessageBox(::tr("Zum Übernehmen der Sprache muss der ptConsole neu gestartet werden.") + "\n" +
                                          ::tr("Soll das Programm beendet werden?"),
                                      ::tr("Frage"), MB_YESNOCANCEL | MB_ICONQUESTION);
    if (answer == IDCANCEL) {
        restore();
        return;
    }
    Setting().SetLanguage(c);
    Setting().Save();
    if (answer == IDYES) {
        ClosingForced = true;
        close();
    }
}

void Tmain_form::WriteOnChangeClicked(bool on) {
    if (Setting().WriteOnChange == on) return;
    Setting().WriteOnChange = on;
    Setting().Save();
}

void Tmain_form::RequestErrorStates() {
    if (!px) return;
    job->Stop();
    px->proto.ClearErrorCodes();
    for (auto [header, command] : {std::pair{HEADER_STME, CMD_STME}, std::pair{HEADER_STCE, CMD_STCE}}) {
        if (command == CMD_STCE && !px->proto.SupportsCoErrorState()) break;
        px->proto.ClearPayload();
        px->proto.RxTimeout = 500ms;
        px->proto.cmd = command;
        px->proto.Transceive(MODE_ASCII, header);
    }
    job->Continue();
}

void Tmain_form::ShowErrorDisplay(bool modal) {
    if (!errors) return;
    if (px->dsp.connected && px->dsp.IsPlus) return;  // the unit keeps an event memory instead
    errors->AppendSeparator();
    RequestErrorStates();
    errors->UpdateButtonState(px->IsConnected());
    if (modal) errors->exec();
    else errors->show();
}

bool Tmain_form::ErrorsVisible() const { return errors && errors->isVisible(); }

void Tmain_form::CloseErrors() {
    if (errors) errors->close();
}

void Tmain_form::UpdateErrorButtons() {
    if (errors && px) errors->UpdateButtonState(px->IsConnected());
}

void Tmain_form::OpenDataFolder() { QDesktopServices::openUrl(QUrl::fromLocalFile(Q(Setting().DataFolder))); }

void Tmain_form::ChangePort() {
    if (!px || findChild<Tcom_form*>()) return;
    const int old = Setting().ComPort;
    job->Stop();
    setEnabled(false);
    int chosen = old;
    {
        Tcom_form dlg(this, *px);
        if (dlg.SelectPort(chosen) == 1 && chosen != old) {
            px->Disconnect();
            Setting().ComPort = chosen;
            Setting().Save();
            px->Connect(chosen, 0, false);
            px->dsp.connected = false;
            px->lic.connected = false;
            // Reported here, like the polling job's call: nothing may unwind
            // through the event loop or leave the job paused.
            try {
                control->process_update();
            } catch (const std::exception& e) {
                ReportException("Tmain_form.ChangePort", e.what());
            }
        }
    }
    setEnabled(true);
    job->Continue();
    px->lic.connected = false;
    RefreshSystemWindows();
}

bool Tmain_form::eventFilter(QObject* o, QEvent* e) {
    if (o == panels[1] && e->type() == QEvent::MouseButtonDblClick) {
        if (Action("sub_menu_com")->isEnabled()) ChangePort();
        return true;
    }
    if (e->type() == QEvent::Move) {
        for (auto& a : attached) {
            if (a.window != o) continue;
            QPoint pos = a.window->geometry().topLeft();
            AttachedWindowMoving(a.window, pos);
            if (pos != a.window->geometry().topLeft())
                a.window->setGeometry(QRect(pos, a.window->size()));
        }
    }
    return QMainWindow::eventFilter(o, e);
}
