// The PX710 parameter window: widgets made from the model's control table,
// one binding per row, the buttons and the live state.
#include "u_para_form3.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFileDialog>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTimeEdit>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cctype>
#include <map>

#include "qt_text.h"
#include "u_screenshots.h"
#include "session/u_device_session.h"
#include "shell/u_dialog.h"
#include "shell/u_logger.h"
#include "shell/u_setting.h"

namespace {

// Indexed by tab number, with TAB_COUNT entries. The German names are translated through T when
// the tabs are added.
const char* const TAB_NAMES[TAB_COUNT] = {"Töne", "Ausgänge", "Rückmeldung", "Grundeinstellungen"};
// Object names of the panels. A tab's rights panel adds "_XS".
const char* const PANEL_NAMES[TAB_COUNT] = {"pnlSignals", "pnlOutputs", "pnlOpticalFeedback", "pnlGeneral"};
// One suffix per signal s = 0..3, appended to the image names; for example, s = 1 gives
// imgActiveOSA.
const char* const SIGNAL_SUFFIX[4] = {"FSA", "OSA", "SSA", "QSA"};
// N_ only marks the texts, and T translates them where the labels are made.
const char* const IMAGE_HINTS[3] = {N_("Signal aktiv"), N_("Absenkung aktiv"), N_("(De)Aktivierung aktiv")};
// Index k of a signal's live-state labels: 0 active, 1 lowered, 2 shutdown, matching the state
// order in UpdateLive.
const char* const IMAGE_NAMES[3] = {"imgActive", "imgLowering", "imgShutdown"};

// Only Red gives a style, and every other colour clears it with an empty sheet. The widget name
// picks the selector: any name other than QCheckBox gets the combo and time-edit one.
const char* ColourSheet(Tform3_colour c, const char* widget) {
    if (c != Tform3_colour::Red) return "";
    return std::string(widget) == "QCheckBox" ? "QCheckBox { background-color: #ff0000; }"
                                              : "QComboBox, QTimeEdit { background-color: #ff0000; }";
}

// Minutes since midnight to a time and back: 90 gives 01:30, and 01:30 gives 90.
QTime TimeOf(int minutes) { return QTime(minutes / 60, minutes % 60); }
int MinutesOf(const QTime& t) { return t.hour() * 60 + t.minute(); }

// Numbers stay as they are; the program's own words are translated.
QString OptionText(const std::string& text) {
    // A text starting with a digit or a minus, such as "-5" or "12 s", is shown as it is.
    if (!text.empty() && (std::isdigit(static_cast<unsigned char>(text[0])) || text[0] == '-')) return Q(text);
    return T(text.c_str());
}

}  // namespace

// Read and Transmit are the model's hooks to the unit. Each opens a session flow named for its
// step and returns false when Begin yields no flow.
TfrmParameters::TfrmParameters(QWidget* mainWindow, Tdevice_session& session)
    : QWidget(mainWindow, Qt::Window), session(session), mainWindow(mainWindow), model(session.Px()) {
    setObjectName("TfrmParameters");
    // Closing only hides the window, so Open can show it again.
    setAttribute(Qt::WA_DeleteOnClose, false);
    // Each exchange with the unit is one device conversation; a running one
    // elsewhere leaves the window's step undone.
    model.Read = [this] {
        auto flow = this->session.Begin("TfrmParameters.ReadParametersFromWB_All");
        // The flow is tested first, so the unit is not read when no flow was granted.
        return flow && this->session.Px().ReadParameters();
    };
    model.Transmit = [this](bool all) {
        auto flow = this->session.Begin("TfrmParameters.WriteChangedParameters");
        return flow && this->session.Px().TransmitParameters(all);
    };
    Build();
    // The live state is polled every 500 ms once Open starts the timer.
    tmrStateUpdateTimer = new QTimer(this);
    tmrStateUpdateTimer->setObjectName("tmrStateUpdateTimer");
    tmrStateUpdateTimer->setInterval(500);
    connect(tmrStateUpdateTimer, &QTimer::timeout, this, &TfrmParameters::UpdateLive);
}

// Puts a button row over a tab widget. Each tab is a stack of two panels, index 0 for the
// parameters and index 1 for the rights, both built from the same bindings.
void TfrmParameters::Build() {
    auto* top = new QVBoxLayout(this);
    auto* buttons = new QHBoxLayout;
    // Creates each button with its object name and appends it to the row in call order.
    auto button = [&](const char* name, const QString& text) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(name);
        buttons->addWidget(b);
        return b;
    };
    btnRead = button("btnRead", T("<- Lesen"));
    btnRead->setShortcut(Qt::Key_F5);
    btnWrite = button("btnWrite", T("Schreiben ->"));
    btnWrite->setShortcut(Qt::Key_F6);
    btnRights = button("btnRights", T("Rechte"));
    btnAllSet = button("btnAllSet", T("alle setzen"));
    btnAllClear = button("btnAllClear", T("alle löschen"));
    btnExport = button("btnExport", T("Export"));
    buttons->addStretch();
    connect(btnRead, &QPushButton::clicked, this, &TfrmParameters::ReadClicked);
    connect(btnWrite, &QPushButton::clicked, this, &TfrmParameters::WriteClicked);
    connect(btnRights, &QPushButton::clicked, this, &TfrmParameters::RightsClicked);
    connect(btnAllSet, &QPushButton::clicked, this, [this] { AllRightsClicked(true); });
    connect(btnAllClear, &QPushButton::clicked, this, [this] { AllRightsClicked(false); });
    connect(btnExport, &QPushButton::clicked, this, &TfrmParameters::ExportClicked);
    // A replaceable hook for the export. It returns false when the folder dialog is cancelled and
    // otherwise stores the chosen folder.
    ChooseFolder = [this](std::string& folder) {
        const QString chosen =
            QFileDialog::getExistingDirectory(this, T("Verzeichnis zum Screenshot-Export auswählen"), Q(folder));
        if (chosen.isEmpty()) return false;
        folder = chosen.toStdString();
        return true;
    };

    tabs = new QTabWidget(this);
    tabs->setObjectName("tabs");
    // There is one binding per model control, and its index is the control number, so
    // bindings[ctl] finds a control's widgets.
    bindings.resize(model.Controls().size());
    for (size_t i = 0; i < bindings.size(); ++i) bindings[i].ctl = static_cast<int>(i);
    for (int t = 0; t < TAB_COUNT; ++t) {
        stacks[static_cast<size_t>(t)] = new QStackedWidget(tabs);
        // Both panels fill the same bindings: the normal panel sets the value widgets, and the
        // rights panel sets the M and S boxes.
        stacks[static_cast<size_t>(t)]->addWidget(BuildPanel(t, false));
        stacks[static_cast<size_t>(t)]->addWidget(BuildPanel(t, true));
        tabs->addTab(stacks[static_cast<size_t>(t)], T(TAB_NAMES[t]));
    }
    // A tab switch changes which stack decides RightsMode, so the buttons follow.
    connect(tabs, &QTabWidget::currentChanged, this, [this] { UpdateButtons(); });
    top->addLayout(buttons);
    top->addWidget(tabs);
    setMinimumSize(640, 480);
}

// Runs one model step with the whole window disabled. It then enables the window again unless
// SetLocked locked it, and redraws every binding through Changed. While exchanging is set,
// UpdateButtons keeps the buttons off and SetLocked leaves the enabling to this method.
template <class F>
void TfrmParameters::Exchange(F f) {
    // Keys and clicks wait while a change is handled and written.
    exchanging = true;
    setEnabled(false);
    f();
    setEnabled(!locked);
    exchanging = false;
    Changed();
}

// Builds one panel for a tab from that tab's controls in table order, grouping them into boxes by
// group name. Boxes go four per row on the signals tab and two per row elsewhere. boxes records
// each box's controls so Refresh can hide a box whose controls are all hidden.
QWidget* TfrmParameters::BuildPanel(int tab, bool rights) {
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    auto* panel = new QWidget;
    panel->setObjectName(QString(PANEL_NAMES[tab]) + (rights ? "_XS" : ""));
    auto* grid = new QGridLayout(panel);
    std::map<std::string, QGroupBox*> groups;
    int column = 0;
    for (Tbinding& b : bindings) {
        const Tform3_ctl& c = model.Ctl(b.ctl);
        if (c.tab != tab) continue;
        // operator[] inserts a null pointer for a new group name, so the first control of each
        // group makes its box.
        QGroupBox*& box = groups[c.group];
        if (!box) {
            box = new QGroupBox(T(c.group.c_str()), panel);
            auto* form = new QGridLayout(box);
            // The column after the widgets takes the spare width: column 1 on the parameter panel,
            // and column 3 after the M and S boxes on the rights panel.
            form->setColumnStretch(rights ? 3 : 1, 1);
            if (rights) {
                // Headings for the M and S columns, in row 0.
                form->addWidget(new QLabel("M", box), 0, 1);
                form->addWidget(new QLabel("S", box), 0, 2);
            }
            // The signals' live state heads their groups.
            for (int s = 0; s < 4 && !rights && tab == TAB_SIGNALS; ++s) {
                // Only a group whose first control is signal s's act control gets that signal's
                // three images, placed in row 0.
                if (b.ctl != model.Signal(s).act) continue;
                auto* row = new QHBoxLayout;
                for (int k = 0; k < 3; ++k) {
                    auto* img = new QLabel(box);
                    img->setObjectName(QString(IMAGE_NAMES[k]) + SIGNAL_SUFFIX[s]);
                    img->setToolTip(T(IMAGE_HINTS[k]));
                    img->setText(T(IMAGE_HINTS[k]));
                    img->setVisible(false);
                    img->setStyleSheet("QLabel { background-color: #00c000; color: white; padding: 1px; }");
                    images[static_cast<size_t>(s)][static_cast<size_t>(k)] = img;
                    row->addWidget(img);
                }
                row->addStretch();
                form->addLayout(row, 0, 0, 1, 2);
            }
            boxes.push_back({box, {}});
            // For example, on the signals tab the fifth box (column 4) goes to row 1, column 0.
            const int perRow = tab == TAB_SIGNALS ? 4 : 2;
            grid->addWidget(box, column / perRow, column % perRow, Qt::AlignTop);
            ++column;
        }
        AddRow(box, b, rights);
        // The box is listed once in boxes, so each control is recorded once.
        for (auto& [g, members] : boxes)
            if (g == box) members.push_back(b.ctl);
    }
    // An empty stretching row below the last boxes keeps them at the top.
    grid->setRowStretch(grid->rowCount(), 1);
    scroll->setWidget(panel);
    return scroll;
}

// Adds the control's row below the rows already in its box's grid. On the rights panel, only
// stored, non-display controls with a label get a row; the others get no M and S boxes.
void TfrmParameters::AddRow(QGroupBox* box, Tbinding& b, bool rights) {
    const Tform3_ctl& c = model.Ctl(b.ctl);
    auto* form = static_cast<QGridLayout*>(box->layout());
    const int row = form->rowCount();
    auto* label = new QLabel(T(c.label.c_str()), box);
    const QString name = QString::fromStdString(c.name);
    if (rights) {
        if (c.store == Tform3_store::None || c.kind == Tform3_kind::Display || c.label.empty()) {
            // The label made above is not wanted in this case.
            delete label;
            return;
        }
        b.rightsLabel = label;
        b.m = new QCheckBox(box);
        b.m->setObjectName(name + "_XS_M");
        b.s = new QCheckBox(box);
        b.s->setObjectName(name + "_XS_S");
        form->addWidget(label, row, 0);
        form->addWidget(b.m, row, 1);
        form->addWidget(b.s, row, 2);
        const int ctl = b.ctl;
        // Clicks made while updating is set are ignored. directWrite is taken from the setting
        // before every change.
        connect(b.m, &QCheckBox::clicked, this, [this, ctl](bool on) {
            if (updating) return;
            model.directWrite = Setting().WriteOnChange;
            // M sets the installer's right (true) and S sets the other (false), matching
            // ShowBinding's installer loop.
            Exchange([&] { model.SetRight(ctl, true, on); });
        });
        connect(b.s, &QCheckBox::clicked, this, [this, ctl](bool on) {
            if (updating) return;
            model.directWrite = Setting().WriteOnChange;
            Exchange([&] { model.SetRight(ctl, false, on); });
        });
        return;
    }
    b.label = label;
    form->addWidget(label, row, 0);
    const int ctl = b.ctl;
    switch (c.kind) {
    case Tform3_kind::Check:
        b.check = new QCheckBox(box);
        b.check->setObjectName(name);
        form->addWidget(b.check, row, 1);
        connect(b.check, &QCheckBox::clicked, this, [this, ctl](bool on) {
            if (updating) return;
            model.directWrite = Setting().WriteOnChange;
            // A check box is a two-option control: checked selects option 1 and unchecked selects
            // option 0.
            Exchange([&] { model.Select(ctl, on ? 1 : 0); });
        });
        break;
    case Tform3_kind::Times: {
        auto* pair = new QHBoxLayout;
        b.start = new QTimeEdit(box);
        b.start->setObjectName(name);
        std::string stopName = c.name;
        // The stop picker's name is the start name with its first "Start" replaced by "Stop", so
        // the control name must contain "Start".
        stopName.replace(stopName.find("Start"), 5, "Stop");
        b.stop = new QTimeEdit(box);
        b.stop->setObjectName(QString::fromStdString(stopName));
        for (QTimeEdit* e : {b.start, b.stop}) {
            e->setDisplayFormat("HH:mm");
            pair->addWidget(e);
            // Either picker ending its edit sends both times of the row together, read through the
            // binding because e is only one of the two.
            connect(e, &QTimeEdit::editingFinished, this, [this, ctl, e] {
                if (updating) return;
                Tbinding& bb = bindings[static_cast<size_t>(ctl)];
                // A picker that showed "--:--" takes a time from its first edit on.
                e->setSpecialValueText({});
                model.directWrite = Setting().WriteOnChange;
                const int start = MinutesOf(bb.start->time()), stop = MinutesOf(bb.stop->time());
                const Tform3_ctl& cc = model.Ctl(ctl);
                // Nothing is written when the times are valid and equal to the model's, so leaving
                // a picker unchanged sends nothing. Invalid times are written even when unchanged.
                if (cc.timesValid && start == cc.start && stop == cc.stop) return;
                Exchange([&] { model.SetTimes(ctl, start, stop); });
            });
        }
        form->addLayout(pair, row, 1);
        break;
    }
    default:
        b.combo = new QComboBox(box);
        b.combo->setObjectName(name);
        b.combo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        // Lists that the rules refill keep their width.
        b.combo->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        form->addWidget(b.combo, row, 1);
        // activated fires only on a user choice, not on setCurrentIndex. The index is the option's
        // position in the model's list.
        connect(b.combo, qOverload<int>(&QComboBox::activated), this, [this, ctl](int index) {
            if (updating) return;
            model.directWrite = Setting().WriteOnChange;
            Exchange([&] { model.Select(ctl, index); });
        });
        break;
    }
}

// Every model step ends in a full redraw.
void TfrmParameters::Changed() {
    Refresh();
}

// Brings one binding's widgets into line with the model: visibility, enabled state, value, and a
// red style sheet when the model's colour is Red. b.colour remembers the last colour, so style
// sheets change only when it does.
void TfrmParameters::ShowBinding(Tbinding& b) {
    const Tform3_ctl& c = model.Ctl(b.ctl);
    const bool visible = c.visible;
    const bool enabled = model.Enabled(b.ctl);
    const Tform3_colour colour = model.Colour(b.ctl);
    if (b.label) {
        b.label->setVisible(visible);
        b.label->setText(T(c.label.c_str()));
    }
    if (b.combo) {
        std::vector<std::string> texts;
        for (const Tform3_option& o : c.options) texts.push_back(o.text);
        // The combo is refilled only when the option texts differ from those shown.
        if (texts != b.shown) {
            b.combo->clear();
            for (const std::string& t : texts) b.combo->addItem(OptionText(t));
            b.shown = texts;
        }
        // sel indexes the model's options and is applied every time, whether or not the list was
        // refilled.
        b.combo->setCurrentIndex(c.sel);
        b.combo->setVisible(visible);
        b.combo->setEnabled(enabled);
        if (static_cast<int>(colour) != b.colour) b.combo->setStyleSheet(ColourSheet(colour, "QComboBox"));
    }
    if (b.check) {
        // sel 1 means checked, and any other value shows as unchecked.
        b.check->setChecked(c.sel == 1);
        b.check->setVisible(visible);
        b.check->setEnabled(enabled);
        if (static_cast<int>(colour) != b.colour) b.check->setStyleSheet(ColourSheet(colour, "QCheckBox"));
    }
    if (b.start) {
        for (QTimeEdit* e : {b.start, b.stop}) {
            // Bytes that make no time show as "--:--", never as a made-up time.
            e->setSpecialValueText(c.timesValid ? QString() : QString("--:--"));
            e->setVisible(visible);
            e->setEnabled(enabled);
            if (static_cast<int>(colour) != b.colour) e->setStyleSheet(ColourSheet(colour, "QTimeEdit"));
        }
        // Arrow buttons would write every step at once with "Direkt-Schreiben".
        for (QTimeEdit* e : {b.start, b.stop})
            e->setButtonSymbols(model.directWrite ? QAbstractSpinBox::NoButtons : QAbstractSpinBox::UpDownArrows);
        // Invalid times sit at 00:00, the picker's lowest time, where the special text is shown.
        b.start->setTime(c.timesValid ? TimeOf(c.start) : QTime(0, 0));
        b.stop->setTime(c.timesValid ? TimeOf(c.stop) : QTime(0, 0));
    }
    // Recorded after all the widget kinds, so each one compares against the same previous colour.
    b.colour = static_cast<int>(colour);
    if (b.m) {
        // The M and S boxes show only for visible controls that have rights.
        const bool shown = c.hasRights && visible;
        b.rightsLabel->setVisible(shown);
        for (bool installer : {true, false}) {
            QCheckBox* box = installer ? b.m : b.s;
            int& last = installer ? b.mColour : b.sColour;
            box->setVisible(shown);
            box->setChecked(installer ? c.m : c.s);
            box->setEnabled(model.RightEnabled(b.ctl, installer));
            // Each box keeps its own last red state in mColour or sColour, and its sheet changes
            // only when that state flips.
            const int red = model.RightRed(b.ctl, installer) ? 1 : 0;
            if (red != last) box->setStyleSheet(red ? "QCheckBox { background-color: #ff0000; }" : "");
            last = red;
        }
    }
}

// Redraws every binding with updating set, so handlers reached while widgets are being set do not
// write. It then hides each box that has no visible control and updates the buttons. shownDirect
// keeps the setting that was drawn, for UpdateLive to compare.
void TfrmParameters::Refresh() {
    model.directWrite = Setting().WriteOnChange;
    shownDirect = model.directWrite;
    updating = true;
    for (Tbinding& b : bindings) ShowBinding(b);
    for (auto& [box, members] : boxes)
        box->setVisible(std::any_of(members.begin(), members.end(), [this](int c) { return model.Ctl(c).visible; }));
    updating = false;
    UpdateButtons();
}

void TfrmParameters::UpdateButtons() {
    // Read, Write and Rights need an online unit, the model's consent and no step in progress.
    const bool on = model.online && model.ButtonsEnabled() && !exchanging;
    btnRead->setEnabled(on);
    btnWrite->setEnabled(on);
    btnRights->setEnabled(on);
    btnRights->setVisible(model.RightsButtonVisible());
    // The Rights button is labelled with the view it switches to.
    const bool rights = RightsMode();
    btnRights->setText(rights ? T("Parameter") : T("Rechte"));
    btnAllSet->setVisible(rights);
    btnAllClear->setVisible(rights);
}

bool TfrmParameters::RightsMode() const {
    // The current tab's stack is showing the rights panel when its index is 1.
    const QStackedWidget* s = stacks[static_cast<size_t>(tabs->currentIndex())];
    return s && s->currentIndex() == 1;
}

// Takes the online state and the gates inside one session flow. It then sets the title, loads all
// values through Exchange, shows the window and starts live polling. windowVisible stays false
// while loading and becomes true only after show.
void TfrmParameters::Open(bool online) {
    {
        // The firmware texts are read while the polling job rests.
        auto flow = session.Begin("TfrmParameters.Open");
        // Online needs both the caller's request and a connected unit.
        model.online = online && session.Px().IsConnected();
        model.SetGates(Tform3_gates::FromProto(session.Px().proto));
    }
    setWindowTitle(model.online ? T("Geräte-Parameter - Online") : T("Geräte-Parameter - Offline"));
    model.directWrite = Setting().WriteOnChange;
    model.windowVisible = false;
    // Every tab starts on its parameter panel.
    for (QStackedWidget* s : stacks) s->setCurrentIndex(0);
    // A DSP write refused for lowering: everything is read and shown again
    // (inside the conversation of the refused write).
    session.Px().OnLoweringRefused = [this] {
        // ReadParameters is called directly instead of model.Read, which would ask for a new flow.
        if (session.Px().ReadParameters()) model.LoadControls();
    };
    Exchange([&] { model.LoadWindow(); });
    show();
    raise();
    model.windowVisible = true;
    // One live update runs at once, before the timer's first tick 500 ms later.
    UpdateLive();
    tmrStateUpdateTimer->start();
}

void TfrmParameters::ReadClicked() {
    // Offline, the button does nothing.
    if (!model.online) return;
    Exchange([&] { model.LoadWindow(); });
}

void TfrmParameters::WriteClicked() {
    if (!model.online) return;
    Exchange([&] { model.WriteChangedParameters(false); });
}

void TfrmParameters::RightsClicked() {
    QStackedWidget* s = stacks[static_cast<size_t>(tabs->currentIndex())];
    // Toggles only the current tab's panel; the other tabs keep theirs.
    s->setCurrentIndex(s->currentIndex() == 0 ? 1 : 0);
    UpdateButtons();
}

void TfrmParameters::AllRightsClicked(bool on) {
    model.directWrite = Setting().WriteOnChange;
    Exchange([&] { model.SetAllRights(on); });
}

// Reloads like Read, but with a Read that opens no flow of its own, for use inside a flow that is
// already open. The model's usual Read is restored afterwards.
void TfrmParameters::ReloadHeld() {
    const auto read = model.Read;
    model.Read = [this] { return session.Px().ReadParameters(); };
    Exchange([&] { model.LoadWindow(); });
    model.Read = read;
}

// During an exchange the window stays disabled, and Exchange applies the lock when it ends.
void TfrmParameters::SetLocked(bool on) {
    locked = on;
    if (!exchanging) setEnabled(!on);
}

// Timer step, skipped while the window is hidden. It redraws everything when the direct-write
// setting differs from the one drawn. It then passes the job's masks and values to the model,
// shows or hides each signal's three images, and redraws only each signal's current-value binding.
void TfrmParameters::UpdateLive() {
    if (!isVisible()) return;
    // "Direkt-Schreiben" switched in the main window: the pickers follow.
    if (Setting().WriteOnChange != shownDirect) Refresh();
    const TjobSnapshot snap = session.Snapshot();
    Tform3_live live;
    live.maskA = snap.activeMaskA;
    live.maskB = snap.activeMaskB;
    live.loweringMask = snap.loweringMask;
    live.shutdownMask = snap.shutdownMask;
    live.values = snap.values;
    model.SetLive(live);
    updating = true;
    for (int s = 0; s < 4; ++s) {
        const bool state[3] = {model.SignalActive(s), model.SignalLowered(s), model.SignalShutdown(s)};
        for (int k = 0; k < 3; ++k)
            if (QLabel* img = images[static_cast<size_t>(s)][static_cast<size_t>(k)]) img->setVisible(state[k]);
        ShowBinding(bindings[static_cast<size_t>(model.Signal(s).current)]);
    }
    updating = false;
}

// These look up widgets by the object names set in AddRow. findChild returns null when no child
// matches the name and type.
QWidget* TfrmParameters::Widget(const std::string& name) const {
    return findChild<QWidget*>(QString::fromStdString(name));
}

QComboBox* TfrmParameters::Combo(const std::string& name) const {
    return findChild<QComboBox*>(QString::fromStdString(name));
}

QCheckBox* TfrmParameters::RightBox(const std::string& name, bool installer) const {
    // Rights boxes are named after the control, plus "_XS_M" or "_XS_S".
    return findChild<QCheckBox*>(QString::fromStdString(name) + (installer ? "_XS_M" : "_XS_S"));
}

void TfrmParameters::ExportClicked() {
    // Each tab whole: the window grows for the moment to the size of its panel.
    const QSize was = size();
    Tscreenshot_export e;
    e.window = this;
    e.tabs = tabs;
    // Sizes the window for tab i: never smaller than before, otherwise the panel's size hint plus
    // 80 by 100 pixels. Events are processed so the layout settles before the shot. For example, a
    // 900 × 700 panel in a 640 × 480 window makes it 980 × 800.
    e.fitTab = [this, was](int i) {
        auto* scroll = static_cast<QScrollArea*>(stacks[static_cast<size_t>(i)]->currentWidget());
        const QSize panel = scroll->widget()->sizeHint();
        resize(std::max(was.width(), panel.width() + 80), std::max(was.height(), panel.height() + 100));
        QApplication::processEvents();
    };
    e.chooseFolder = ChooseFolder;
    e.extraShots = ExtraShots;
    e.logName = "TfrmParameters.ExportClicked";
    ExportScreenshots(e);
}

// Stops polling and clears the lowering hook, which refers to this window. It then stores the size
// and position and saves the settings. The window is hidden, not deleted, and OnClosed runs last.
void TfrmParameters::closeEvent(QCloseEvent* e) {
    Log("TfrmParameters.FormClose");
    tmrStateUpdateTimer->stop();
    session.Px().OnLoweringRefused = nullptr;
    Setting().ParasWidth = width();
    Setting().ParasHeight = height();
    if (mainWindow) {
        // The position is stored as an offset from the main window, not as a place on the screen.
        Setting().ParasLeft = x() - mainWindow->x();
        Setting().ParasTop = y() - mainWindow->y();
    }
    Setting().Save();
    e->accept();
    hide();
    if (OnClosed) OnClosed();
}
