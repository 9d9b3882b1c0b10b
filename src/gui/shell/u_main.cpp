/*
 * Builds the main window: a fixed tool bar of drop-down buttons that serves as the menu, a status
 * bar with a mode icon and seven panels, and the start-up steps for logging, settings, the
 * progress window and audio. Menu actions are looked up by object name through Action, so the
 * names set here are the keys that ApplyMenus and the shortcut state use. Keys go through
 * application-wide shortcuts to PressShortcut, which decides from the items' current enable states
 * and the open windows. The menus show the same keys only as hints. Items of "Einstellungen" and
 * "Hilfe" stay disabled until EnableAfterActivation; the first showing queues FirstActivation.
 */
#include "u_main.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QShortcut>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <cstdlib>

#include "pt_version.h"
#include "session/u_ablauf.h"
#include "u_com.h"
#include "u_errors.h"
#include "params/u_px710.h"
#include "session/u_device_session.h"
#include "plus/u_px710_plus.h"
#include "qt_dialog.h"
#include "qt_text.h"
#include "shell/u_access.h"
#include "shell/u_clock.h"
#include "audio/u_local_audio.h"
#include "shell/u_logger.h"
#include "u_sdl_audio_out.h"
#include "u_bt_radio.h"
#include "u_window_event.h"
#include "shell/u_setting.h"

namespace {
// A green dot for online and a grey one otherwise; SetModeImage counts only image 2 as online.
QIcon ModeIcon(bool online) {
    QPixmap pm(14, 14);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(online ? QColor(40, 170, 60) : QColor(150, 150, 150));
    p.setPen(Qt::NoPen);
    p.drawEllipse(1, 1, 12, 12);
    return QIcon(pm);
}

// Minimum widths of panel0 to panel6, in that order.
constexpr int PANEL_COUNT = 7;
constexpr int PANEL_WIDTHS[PANEL_COUNT] = {80, 90, 110, 220, 170, 70, 150};
}  // namespace

Tmain_form::Tmain_form(TqtDialog& p, QWidget* parent) : QMainWindow(parent), port(p) {
    setObjectName("main_form");
    // The port learns its owner before any menu or window is built.
    port.SetOwner(this);
    BuildMenus();
    BuildStatusBar();
    CreationSteps();
}

Tmain_form::~Tmain_form() {
    // A session still running is told to end its job when the window goes away.
    if (session) session->EndJob();
}

// Captions go through T, so the German text is the msgid; an empty key sequence leaves the item
// without a shortcut hint.
QAction* Tmain_form::AddAction(QMenu* menu, const char* name, const char* caption, const QKeySequence& key) {
    QAction* a = menu->addAction(T(caption));
    a->setObjectName(name);
    if (!key.isEmpty()) {
        // Shown in the menu; the keys themselves go through the shortcut handler.
        a->setShortcut(key);
        a->setShortcutContext(Qt::WidgetShortcut);
    }
    return a;
}

QToolButton* Tmain_form::AddMenuButton(const char* name, const char* caption, QMenu* menu) {
    auto* b = new QToolButton(this);
    b->setObjectName(name);
    b->setText(T(caption));
    b->setMenu(menu);
    // A click opens the menu at once, the way a menu bar entry does.
    b->setPopupMode(QToolButton::InstantPopup);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    return b;
}

// Returns null for an unknown name; ApplyMenus and the shortcut state use the result directly, so
// every name they pass must be one created in BuildMenus.
QAction* Tmain_form::Action(const QString& objectName) const { return findChild<QAction*>(objectName); }

void Tmain_form::BuildMenus() {
    auto* bar = addToolBar(QString());
    bar->setObjectName("toolbar");
    bar->setMovable(false);
    // The tool bar is the window's menu: nothing offers to hide it.
    bar->toggleViewAction()->setVisible(false);
    setContextMenuPolicy(Qt::NoContextMenu);

    auto* file = new QMenu(this);
    file->setObjectName("popupFile");
    auto* config = file->addMenu(T("&Parametersatz"));
    config->menuAction()->setObjectName("mnuItemConfig");
    // "Parametersatz" starts disabled, and only ApplyMenus (m.config) turns it on.
    config->menuAction()->setEnabled(false);
    auto* load = config->addMenu(T("&Auslesen (walkbeacon -> Datei)"));
    load->menuAction()->setObjectName("mnuItemConfigLoad");
    AddAction(load, "mnuItemConfigLoadAll", "Alles");
    AddAction(load, "mnuItemConfigLoadParasOnly", "Nur Parameter");
    AddAction(load, "mnuItemConfigLoadSoundsOnly", "Nur Töne");
    auto* save = config->addMenu(T("&Transferieren (Datei -> walkbeacon)"));
    save->menuAction()->setObjectName("mnuItemConfigSave");
    AddAction(save, "mnuItemConfigSaveAll", "Alles");
    AddAction(save, "mnuItemConfigSaveParasOnly", "Nur Parameter");
    AddAction(save, "mnuItemConfigSaveSoundsOnly", "Nur Töne");
    AddAction(file, "mnuItemFwUpdate", "Firmware-Update");
    file->addSeparator();
    connect(AddAction(file, "mnuItemExit", "B&eenden"), &QAction::triggered, this, &QWidget::close);
    bar->addWidget(AddMenuButton("btnFile", "&Datei", file));

    auto* edit = new QMenu(this);
    edit->setObjectName("popupEdit");
    auto* para = edit->addMenu(T("&Geräte-Parameter"));
    para->menuAction()->setObjectName("sub_menu_para");
    AddAction(para, "sub_menu_para_online", "online", QKeySequence("Ctrl+P"));
    AddAction(para, "sub_menu_para_offline", "offline", QKeySequence("Ctrl+Q"));
    auto* audio = edit->addMenu(T("Audio-Sequenzen"));
    audio->menuAction()->setObjectName("sub_menu_audio");
    AddAction(audio, "sub_menu_audio_online", "online", QKeySequence("Ctrl+A"));
    AddAction(audio, "sub_menu_audio_offline", "offline", QKeySequence("Ctrl+B"));
    bar->addWidget(AddMenuButton("btnEdit", "&Bearbeiten", edit));

    auto* settings = new QMenu(this);
    settings->setObjectName("menu_setting");
    connect(AddAction(settings, "sub_menu_com", "&Schnittstelle", QKeySequence("Ctrl+C")), &QAction::triggered, this,
            &Tmain_form::ChangePort);
    auto* lang = settings->addMenu(T("Sprache"));
    lang->menuAction()->setObjectName("mnuItemLang");
    // The group makes the four language items exclusive, so at most one is checked.
    auto* langGroup = new QActionGroup(this);
    // The display names stay untranslated. The code becomes the object-name suffix that
    // CreationSteps uses to check the stored language, and it is also the tooltip.
    const char* langs[][2] = {{"deutsch", "de"}, {"english", "en"}, {"español", "es"}, {"polski", "pl"}};
    for (const auto& l : langs) {
        QAction* a = lang->addAction(QString::fromUtf8(l[0]));
        a->setObjectName(QString("mnuItemLang_") + l[1]);
        a->setToolTip(l[1]);  // the hint holds the code
        a->setCheckable(true);
        langGroup->addAction(a);
        const QString code = l[1];
        connect(a, &QAction::triggered, this, [this, code] { LanguageClicked(code); });
    }
    AddAction(settings, "sub_menu_prog", "&Firmware-Updates");
    AddAction(settings, "mnuItemOfflineMode", "&Offline-Einstellungen");
    QAction* direct = AddAction(settings, "mnuItemWriteOnChange", "Direkt-Schreiben");
    direct->setCheckable(true);
    // Connected to toggled, so the setChecked in CreationSteps also calls WriteOnChangeClicked
    // when the stored value is true.
    connect(direct, &QAction::toggled, this, &Tmain_form::WriteOnChangeClicked);
    bar->addWidget(AddMenuButton("menu_setting_button", "&Einstellungen", settings));

    auto* help = new QMenu(this);
    help->setObjectName("menu_hilfe");
    AddAction(help, "sub_menu_system_info", "&System-Info", QKeySequence("Ctrl+H"));
    connect(AddAction(help, "mnuErrorLog", "&Fehlerspeicher", QKeySequence("Ctrl+E")), &QAction::triggered, this,
            [this] { ShowErrorDisplay(true); });
    connect(AddAction(help, "mnuLogFiles", "&Anwendungsdaten"), &QAction::triggered, this, &Tmain_form::OpenDataFolder);
    AddAction(help, "sub_menu_level", "&Pegel");
    bar->addWidget(AddMenuButton("menu_hilfe_button", "&Hilfe", help));

    // Items of "&Einstellungen" and "&Hilfe" wait for the first activation.
    for (QMenu* m : {settings, help})
        for (QAction* a : m->actions()) a->setEnabled(false);

    // The menu items and the keys open the parameter and audio windows the same way.
    connect(Action("sub_menu_para_online"), &QAction::triggered, this, [this] { OpenParameters(true); });
    connect(Action("sub_menu_para_offline"), &QAction::triggered, this, [this] { OpenParameters(false); });
    connect(Action("sub_menu_audio_online"), &QAction::triggered, this, [this] { OpenAudio(true); });
    connect(Action("sub_menu_audio_offline"), &QAction::triggered, this, [this] { OpenAudio(false); });
    // Without a session the item does nothing; otherwise it passes dspConnected && isPlus from a
    // fresh snapshot, while Ctrl+H passes false.
    connect(Action("sub_menu_system_info"), &QAction::triggered, this,
            [this] {
                if (!session) return;
                const TjobSnapshot s = session->Snapshot();
                ShowSystemWindow(s.dspConnected && s.isPlus);
            });

    // The shortcut handler: the rules decide from the menus and the windows
    // that are open, so a key never opens a window a second time; a key that
    // comes while an earlier one is still being handled is ignored.
    const std::pair<const char*, Tkey> keys[] = {
        {"Ctrl+P", Tkey::CtrlP}, {"Ctrl+Q", Tkey::CtrlQ}, {"Ctrl+A", Tkey::CtrlA}, {"Ctrl+B", Tkey::CtrlB},
        {"Ctrl+C", Tkey::CtrlC}, {"Ctrl+E", Tkey::CtrlE}, {"Ctrl+H", Tkey::CtrlH}, {"Ctrl+W", Tkey::CtrlW},
    };
    // Gathered anew at each key press, so the rules see the menus and windows as they are at that
    // moment. The port dialog counts as open whenever a Tcom_form child exists.
    auto state = [this] {
        TshortcutInput in;
        in.paramsOnlineItem = Action("sub_menu_para_online")->isEnabled();
        in.paramsOfflineItem = Action("sub_menu_para_offline")->isEnabled();
        in.audioMenu = Action("sub_menu_audio")->isEnabled();
        in.audioOnlineItem = Action("sub_menu_audio_online")->isEnabled();
        in.audioOfflineItem = Action("sub_menu_audio_offline")->isEnabled();
        in.paramsVisible = ParamsVisible();
        in.plusParamsVisible = PlusParamsVisible();
        in.audioVisible = AudioVisible();
        in.portItem = Action("sub_menu_com")->isEnabled();
        in.portDialogVisible = findChild<Tcom_form*>() != nullptr;
        in.errorItem = Action("mnuErrorLog")->isEnabled();
        in.errorsVisible = ErrorsVisible() || (eventForm && eventForm->isVisible());
        in.systemItem = Action("sub_menu_system_info")->isEnabled();
        if (QWidget* w = QApplication::activeWindow()) {
            in.hasActiveWindow = true;
            in.activeCaption = w->windowTitle().toStdString();
        }
        return in;
    };
    auto run = [this](TshortcutAction a) {
        switch (a) {
        case TshortcutAction::OpenParamsOnline: OpenParameters(true); break;
        case TshortcutAction::OpenParamsOffline: OpenParameters(false); break;
        case TshortcutAction::OpenAudioOnline: OpenAudio(true); break;
        case TshortcutAction::OpenAudioOffline: OpenAudio(false); break;
        case TshortcutAction::ChangePort: ChangePort(); break;
        // Keys pass false here, where the menu item passes true.
        case TshortcutAction::ShowErrors: ShowErrorDisplay(false); break;
        case TshortcutAction::ShowSystem: ShowSystemWindow(false); break;
        case TshortcutAction::CloseActive:
            if (QWidget* w = QApplication::activeWindow()) w->close();
            break;
        case TshortcutAction::None: break;
        }
    };
    for (const auto& [seq, key] : keys) {
        auto* s = new QShortcut(QKeySequence(seq), this);
        // Application-wide, so a key works from any window of the program; the menu actions keep
        // their keys at widget scope, so each key has one handler.
        s->setContext(Qt::ApplicationShortcut);
        connect(s, &QShortcut::activated, this,
                [this, state, run, key = key] { PressShortcut(shortcutBusy, key, state(), run); });
    }
}

void Tmain_form::BuildStatusBar() {
    modeIcon = new QLabel(this);
    modeIcon->setObjectName("modeImage");
    statusBar()->addWidget(modeIcon);
    for (int i = 0; i < PANEL_COUNT; ++i) {
        auto* l = new QLabel(this);
        l->setObjectName(QString("panel%1").arg(i));
        l->setMinimumWidth(PANEL_WIDTHS[i]);
        l->setFrameShape(QFrame::Panel);
        l->setFrameShadow(QFrame::Sunken);
        // Only panel4 takes the status bar's spare width.
        statusBar()->addWidget(l, i == 4 ? 1 : 0);
        panels.push_back(l);
    }
    // The filter on panel1 receives its events, so double-clicks there can open the port dialog.
    panels[1]->installEventFilter(this);  // double-click: port dialog
}

void Tmain_form::CreationSteps() {
    // The logger is started first, so every following Log line reaches the file.
    Logger().Init(Setting().DataFolder, "ptConsole.log", 10, 10, 10000);
    Log(LinuxVersionLine());
    const QString caption = "ptConsole " + QString(PT_VERSION_STRING);
    setWindowTitle(caption);
    Log(caption.toStdString());
    // These two lines log the values held before Setting().Load() reads the file below.
    Log("COM-Port @ start-up: " + std::to_string(Setting().ComPort));
    Log("Language: " + Setting().Language);
    Setting().Load();
    // Checks the language item named after the stored code; an unknown code leaves every item
    // unchecked.
    if (QAction* a = Action("mnuItemLang_" + Q(Setting().Language))) a->setChecked(true);
    Action("mnuItemWriteOnChange")->setChecked(Setting().WriteOnChange);
    panels[2]->setText(Q(Access().GetRoleName()));
    // 4 shows the grey icon, like any value other than 2.
    SetModeImage(4);
    SetPanel(0, "offline");
    progress = new Tprogress_form(this);
    port.SetProgressWindow(progress);
    connect(progress, &Tprogress_form::activated, this, [this] { AttachWindow(progress); });
    move(Setting().MainLeft, Setting().MainTop);
    resize(Setting().MainWidth, Setting().MainHeight);
    // Drawn after the resize, because the picture takes its size from the window: a 1000 by 700
    // window gives 550 by 500, and never less than 50 by 50.
    ShowXmasPicture();
    // Signals are previewed on the PC: without an audio output the program
    // cannot do its work. The start-up has told the user why.
    UseSdlAudio();
    if (!AudioStartUp()) {
        Log("Tmain_form: no audio output, the program ends");
        std::exit(EXIT_FAILURE);
    }
}

// False when the picture was never created or has been hidden.
bool Tmain_form::XmasShown() const { return xmas && !xmas->isHidden(); }

void Tmain_form::ShowXmasPicture() {
    const std::time_t t = std::chrono::system_clock::to_time_t(Clock().WallNow());
    std::tm local{};
    localtime_r(&t, &local);
    // tm_mon counts from 0, so month 11 and day 24 mean 24 December; on any other date no label is
    // created.
    if (local.tm_mon != 11 || local.tm_mday != 24) return;
    const int w = std::max(50, width() - 450), h = std::max(50, height() - 200);
    QPixmap pm(w, h);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(30, 120, 50));
    const QPointF tree[] = {{w / 2.0, h * 0.05}, {w * 0.75, h * 0.8}, {w * 0.25, h * 0.8}};
    p.drawPolygon(tree, 3);
    p.setBrush(QColor(110, 70, 30));
    p.drawRect(QRectF(w * 0.46, h * 0.8, w * 0.08, h * 0.15));
    p.setBrush(QColor(230, 190, 40));
    p.drawEllipse(QPointF(w / 2.0, h * 0.05), w * 0.03, w * 0.03);
    xmas = new QLabel(this);
    xmas->setObjectName("imgXmas");
    xmas->setPixmap(pm);
    xmas->setGeometry(300, 80, w, h);
    xmas->show();
}

void Tmain_form::showEvent(QShowEvent* e) {
    QMainWindow::showEvent(e);
    if (!activated) {
        activated = true;
        // Queued, so FirstActivation runs from the event loop after the show has been handled, and
        // it runs only for the first showing.
        QMetaObject::invokeMethod(this, &Tmain_form::FirstActivation, Qt::QueuedConnection);
    }
}

void Tmain_form::EnableAfterActivation() {
    for (const char* name : {"sub_menu_com", "mnuItemLang", "sub_menu_prog", "mnuItemOfflineMode", "mnuItemWriteOnChange",
                             "sub_menu_system_info", "mnuErrorLog", "mnuLogFiles", "sub_menu_level"})
        if (QAction* a = Action(name)) a->setEnabled(true);
}

void Tmain_form::SetPanel(int i, const std::string& text) {
    // Indexes outside 0..6 are ignored.
    if (i >= 0 && i < PANEL_COUNT) panels[static_cast<size_t>(i)]->setText(Q(text));
}

void Tmain_form::SetModeImage(int image) {
    modeIcon->setPixmap(ModeIcon(image == 2).pixmap(14, 14));
    // The number itself is stored as the "image" property, because the icon tells only online from
    // the rest.
    modeIcon->setProperty("image", image);
}

void Tmain_form::ApplyMenus(const TmenuState& m) {
    findChild<QAction*>("mnuItemConfigLoad")->setText(Q(m.readCaption));
    findChild<QAction*>("mnuItemConfigSave")->setText(Q(m.transferCaption));
    Action("sub_menu_level")->setEnabled(m.level);
    Action("sub_menu_para")->setEnabled(m.paramsMenu);
    Action("sub_menu_audio")->setEnabled(m.audioMenu);
    Action("sub_menu_para_online")->setEnabled(m.paramsOnline);
    Action("sub_menu_audio_online")->setEnabled(m.audioOnline);
    Action("sub_menu_para_offline")->setEnabled(m.paramsOffline);
    Action("sub_menu_audio_offline")->setEnabled(m.audioOffline);
    Action("mnuItemConfig")->setEnabled(m.config);
    // The same three flags govern the items under both "Auslesen" and "Transferieren".
    for (const char* dir : {"Load", "Save"}) {
        Action(QString("mnuItemConfig%1All").arg(dir))->setEnabled(m.all);
        Action(QString("mnuItemConfig%1ParasOnly").arg(dir))->setEnabled(m.parasOnly);
        Action(QString("mnuItemConfig%1SoundsOnly").arg(dir))->setEnabled(m.soundsOnly);
    }
    // mnuItemOfflineMode changes only when the state marks it as touched; otherwise its enable
    // state stays as it is.
    if (m.offlineSettingsTouched) Action("mnuItemOfflineMode")->setEnabled(m.offlineSettings);
}
