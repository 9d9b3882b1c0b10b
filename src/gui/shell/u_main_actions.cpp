// The main window's device start, close sequence and menu actions.
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QLabel>
#include <QTimer>
#include <QUrl>

#include "qt_dialog.h"
#include "u_config_form.h"
#include "u_switch_query_form.h"
#include "qt_text.h"
#include "session/u_ablauf.h"
#include "session/u_device_session.h"
#include "session/u_offline_mode.h"
#include "u_bt_radio.h"
#include "u_com.h"
#include "u_errors.h"
#include "shell/u_logger.h"
#include "shell/u_misc.h"
#include "u_main.h"
#include "u_system_info_form.h"
#include "u_offline.h"
#include "u_prog_setting.h"
#include "params/u_px710.h"
#include "plus/u_px710_plus.h"
#include "link/u_com_logic.h"
#include "shell/u_setting.h"

int Tmain_form::BluetoothState() const { return radio ? radio->Link().PanelState() : 1; }

int Tmain_form::ModeImage() const { return modeIcon->property("image").toInt(); }

Tpx710* Tmain_form::Px() const { return session ? &session->Px() : nullptr; }
Tpx710_plus* Tmain_form::Plus() const { return session ? &session->Plus() : nullptr; }
Tablauf* Tmain_form::Job() const { return session ? &session->Job() : nullptr; }

void Tmain_form::FirstActivation() {
    if (session) return;
    // Port 0: the radio link, searched by the polling job's link keeper.
    radio = std::make_unique<Tbt_radio>(BluetoothRadioPresent(), Setting().DataFolder, Setting().BluetoothPin);
    session = std::make_unique<Tdevice_session>();
    session->AttachRadio(&radio->Link());
    control = std::make_unique<Tmain_control>(*this, session->Px(), session->Plus());
    {
        const auto flow = session->Begin("Tmain_form.FirstActivation");
        session->SearchAtStart(flow);
    }
    // Without the default set no second-generation image can be completed
    // (its blocks 7..11 come from there): the message has been shown, and the
    // program ends without asking and without starting the polling job. The
    // close sequence runs as for every close; the exit code says that the
    // start failed (the close's own quit asks for 0, the later request wins).
    if (!session->Plus().LoadDefaultBlocks()) {
        ClosingForced = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                close();
                QCoreApplication::exit(1);
            },
            Qt::QueuedConnection);
        return;
    }
    session->OnUpdate = [this] { control->process_update(); };
    errors = new TfrmErrors(this, [this] { RequestErrorStates(true); });
    connect(&port, &TqtDialog::notified, errors, &TfrmErrors::Notified);
    connect(findChild<QAction*>("sub_menu_prog"), &QAction::triggered, this, [this] { Tprog_setting_form(this).Execute(); });
    connect(findChild<QAction*>("mnuItemFwUpdate"), &QAction::triggered, this, &Tmain_form::FirmwareMenu);
    connect(findChild<QAction*>("mnuItemOfflineMode"), &QAction::triggered, this, [this] {
        TfrmOfflineMode dlg(this, session->Px());
        dlg.Apply = [this](const TofflineChoice& c) {
            const auto flow = session->Begin("TfrmOfflineMode.btnOkClick");
            return flow && session->ApplyOffline(flow, c);
        };
        dlg.exec();
    });
    // Asked once per connection, when a signal uses the switched output.
    session->Plus().askSwitch = [this](int hwGeneration) {
        Tswitch_query_form dlg(this, switchQuery);
        return dlg.AskSwitch(hwGeneration);
    };
    configForm = new Tconfig_form(this, progress);
    session->Config().SetView(configForm);
    configMenu = std::make_unique<Tconfig_menu>(session->Px(), session->Plus(), session->Config(), *this);
    // No other menu while a transfer runs.
    connect(configForm, &Tconfig_form::transferShown, this, [this](bool shown) {
        if (QWidget* bar = findChild<QWidget*>("toolbar")) bar->setEnabled(!shown);
    });
    const std::pair<const char*, Tconfig_kind> kinds[] = {
        {"All", Tconfig_kind::All}, {"ParasOnly", Tconfig_kind::Params}, {"SoundsOnly", Tconfig_kind::Tones}};
    for (const auto& [name, kind] : kinds) {
        connect(Action(QString("mnuItemConfigLoad") + name), &QAction::triggered, this,
                [this, kind = kind] { ConfigTransfer(true, kind); });
        connect(Action(QString("mnuItemConfigSave") + name), &QAction::triggered, this,
                [this, kind = kind] { ConfigTransfer(false, kind); });
    }
    session->StartJob();
    EnableAfterActivation();
    tmrRTChecker = new QTimer(this);
    tmrRTChecker->setObjectName("tmrRTChecker");
    tmrRTChecker->setInterval(3000);
    connect(tmrRTChecker, &QTimer::timeout, this, &Tmain_form::CheckClock);
    tmrRTChecker->start();
}

void Tmain_form::ConfigTransfer(bool read, Tconfig_kind kind) {
    if (!session || !configMenu) return;
    const auto flow = session->Begin(read ? "Tmain_form.read_config" : "Tmain_form.WriteConfig");
    if (!flow) return;
    try {
        if (read) configMenu->Read(kind);
        else configMenu->Write(kind);
    } catch (const std::exception& e) {
        configForm->Show(false);
        ReportException(read ? "Tmain_form.read_config" : "Tmain_form.WriteConfig", e.what());
    }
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
    // The system window's offset from the main window: the first
    // generation's once made, the PLUS one's while it is shown.
    QWidget* system = systemForm ? static_cast<QWidget*>(systemForm)
                                 : (PlusSystemVisible() ? static_cast<QWidget*>(plusSystemForm) : nullptr);
    if (system) {
        Setting().SystemLeft = system->x() - x();
        Setting().SystemTop = system->y() - y();
    }
}

void Tmain_form::CloseSequence() {
    if (session) session->EndJob();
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

bool Tmain_form::RequestErrorStates(bool resetFlags) {
    if (!session) return false;
    const auto flow = session->Begin("Tmain_form.RequestErrorStates");
    if (!flow) return false;
    session->RequestErrorStates(flow, resetFlags);
    return true;
}

void Tmain_form::ShowErrorDisplay(bool modal) {
    if (!errors) return;
    const TjobSnapshot s = session->Snapshot();
    if (s.dspConnected && s.isPlus) {
        // The unit keeps an event memory instead.
        ShowEventWindow();
        return;
    }
    errors->AppendSeparator();
    RequestErrorStates(false);
    errors->UpdateButtonState(session->Snapshot().Connected());
    if (modal) errors->exec();
    else errors->show();
}

bool Tmain_form::ErrorsVisible() const { return errors && errors->isVisible(); }

void Tmain_form::CloseErrors() {
    if (errors) errors->close();
}

// Called from the job's window update: the device objects hold still.
void Tmain_form::UpdateErrorButtons() {
    if (errors && session) errors->UpdateButtonState(session->Px().IsConnected());
}

void Tmain_form::OpenDataFolder() { QDesktopServices::openUrl(QUrl::fromLocalFile(Q(Setting().DataFolder))); }

void Tmain_form::ChangePort() {
    if (!session || findChild<Tcom_form*>()) return;
    const int old = Setting().ComPort;
    {
        const auto flow = session->Begin("Tmain_form.ChangePort");
        if (!flow) return;
        setEnabled(false);
        int chosen = old;
        Tcom_form dlg(this, session->Px());
        dlg.Scan = [this, &flow] { return session->ScanPorts(flow); };
        dlg.RadioPresent = [this] { return radio && radio->Link().HasRadio(); };
        if (dlg.SelectPort(chosen) == 1 && chosen != old) {
            session->ChangePort(flow, chosen);
            // Reported here, like the polling job's call: nothing may unwind
            // through the event loop or leave the job paused.
            try {
                control->process_update();
            } catch (const std::exception& e) {
                ReportException("Tmain_form.ChangePort", e.what());
            }
        }
        setEnabled(true);
    }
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
