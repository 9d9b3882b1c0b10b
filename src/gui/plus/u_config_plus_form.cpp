/*
 * Shows the parameters of a PX710 Plus in five tabs of combo boxes and time pickers, with a side
 * panel of buttons, a hardware picker, a speaker picture and a legend. Each bound widget is
 * recorded with its (block, index) row of the rules object, and every user change goes to rules
 * through a User* call followed by Sync, which repaints all widgets from rules while the syncing
 * flag keeps the widgets' own change signals from feeding back. ShowParameters opens the window,
 * reading the unit first when online, and the read and write buttons talk to the unit through
 * Converse, which holds a session conversation and disables the window meanwhile. UpdateStatus
 * writes live signal states from a job snapshot, and closeEvent stores the window geometry in the
 * settings.
 */
#include "u_config_plus_form.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QTimeEdit>
#include <QTimer>
#include <QVBoxLayout>

#include "plus/u_px710_plus.h"
#include "qt_text.h"
#include "u_screenshots.h"
#include "session/u_clock_watch.h"
#include "session/u_device_session.h"
#include "shell/u_access.h"
#include "shell/u_dialog.h"
#include "shell/u_logger.h"
#include "shell/u_setting.h"
#include "u_speaker_view.h"

namespace {

// The signal columns of the first tab: block, the letters of the control
// names, the activation list, its name.
struct Tcolumn {
    // Block of the signal in the parameter image, used with rules.binding.Find.
    int block;
    // Three letters: the first two head the column, the whole tag goes into object names.
    const char* tag;
    // Index in PB_GENERAL of this signal's activation list.
    int activation;
};
// Column k of the signal grid uses COLUMNS[k]; e.g. k = 1 reads block 3 and binds
// cboOSAActivationInput to PB_GENERAL index 3.
constexpr Tcolumn COLUMNS[4] = {{1, "FSA", 1}, {3, "OSA", 3}, {4, "SSA", 4}, {5, "QSA", 5}};

// The rows of the first tab: index in the signal blocks, label, control
// name (the signal's letters follow the prefix), picker or list.
struct Trow {
    // Same index in each column's block; a block without that index leaves its cell empty.
    int index;
    const char* label;
    // Middle part of the object name; the column tag is added in front (lists) or behind
    // (pickers).
    const char* name;
    // True for a QTimeEdit showing a clock value, false for a combo box.
    bool picker;
};
// Rows appear in this order; after the row with index 11 BuildSignals inserts the row of current
// maximum levels.
constexpr Trow SIGNAL_ROWS[] = {
    {14, N_("Laufzeit"), "Duration", false},
    {10, N_("Minimaler Pegel (dB)"), "VolumeMin", false},
    {11, N_("Maximaler Pegel (dB)"), "VolumeMax", false},
    {12, N_("Maximaler Anstieg (dB/s)"), "VolumeIncrease", false},
    {13, N_("Maximaler Abfall (dB/s)"), "VolumeDecrease", false},
    {16, N_("Überhöhung (dB)"), "VolumeElevation", false},
    {17, N_("Absenkung"), "LoweringControl", false},
    {18, N_("Absenkung (dB)"), "LoweringLevel", false},
    {19, N_("Absenkung Logiktyp"), "LoweringLogic", false},
    {20, N_("Absenkung Beginn"), "LoweringStart", true},
    {21, N_("Absenkung Ende"), "LoweringStop", true},
    {22, N_("(De)Aktivierung"), "DeactivationControl", false},
    {23, N_("(De)Aktivierung Art"), "DeactivationMode", false},
    {24, N_("(De)Aktivierung Logiktyp"), "DeactivationLogic", false},
    {25, N_("(De)Aktivierung Beginn"), "DeactivationStart", true},
    {26, N_("(De)Aktivierung Ende"), "DeactivationStop", true},
};

// Row labels of the voltage tab, one for each of the VOLTAGE_INPUTS inputs.
const char* const INPUTS[VOLTAGE_INPUTS] = {N_("Betriebsspannung"), N_("Freigabe Grün"), N_("optische Rückmeldung"),
                                            N_("OPT_1"), N_("OPT_2"), N_("OPT_3")};

// Items keep the order of texts, so a combo position equals the index into texts.
QComboBox* ListOf(const std::vector<std::string>& texts, QWidget* parent) {
    auto* c = new QComboBox(parent);
    for (const std::string& t : texts) c->addItem(T(t.c_str()));
    return c;
}

QLabel* Label(const char* text) { return new QLabel(T(text)); }

}  // namespace

// rules works on the session's Plus object, so its image is shared with the session.
Tconfig_plus_form::Tconfig_plus_form(QWidget* parent, Tdevice_session& s)
    : QWidget(parent, Qt::Window), session(s), rules(s.Plus()) {
    setObjectName("Tconfig_plus_form");
    setWindowTitle(T("Geräte-Parameter - Offline"));
    // Offline the clock counts as fine; connected, it depends on whether the clock watch sees a
    // clock present.
    rules.clockOk = [this] {
        if (!session.Snapshot().Connected()) return true;
        return session.ClockWatch().View().present;
    };
    // Opens its own conversation; when the unit is busy the && stops before any read and the
    // result is false.
    rules.readUnit = [this] {
        const auto flow = session.Begin("Tconfig_plus_form.RevertChanges");
        return flow && session.Plus().ReadParameters();
    };
    // Default folder question for export; a cancelled dialog returns an empty string, giving false
    // and leaving folder unchanged.
    chooseFolder = [this](std::string& folder) {
        const QString chosen =
            QFileDialog::getExistingDirectory(this, T("Verzeichnis zum Screenshot-Export auswählen"), Q(folder));
        if (chosen.isEmpty()) return false;
        folder = chosen.toStdString();
        return true;
    };

    tabParas = new QTabWidget(this);
    tabParas->setObjectName("tabParas");
    tabParas->addTab(BuildSignals(), T("Töne"));
    tabParas->addTab(BuildOutputs(), T("Ausgänge"));
    tabParas->addTab(BuildFeedback(), T("Rückmeldung"));
    tabParas->addTab(BuildGeneral(), T("Grundeinstellungen"));
    // Only the four signal columns need narrow lists; the others show their whole texts.
    for (int i = 1; i < tabParas->count(); ++i)
        for (QComboBox* c : tabParas->widget(i)->findChildren<QComboBox*>())
            c->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // Added after the loop, so the voltage lists keep their default size policy.
    tabParas->addTab(BuildVoltage(), T("Betriebs-Spannungs-Grenzen"));
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(tabParas, 1);
    layout->addWidget(BuildSide());
    // Only the size is restored here; closeEvent also stores the offset to the main window.
    resize(Setting().ParasWidth, Setting().ParasHeight);

    // The image decides which generation the file load takes while this window shows.
    s.Plus().shownHwGeneration = [w = QPointer<Tconfig_plus_form>(this)] {
        return w && w->isVisible() ? w->rules.Hardware() : 0;
    };
    // First paint, so every widget shows rules before the window opens.
    Sync();
}

// ------------------------------------------------------------ building

QComboBox* Tconfig_plus_form::Combo(int block, int index, const char* name) {
    // A row the block lacks gives an empty list; the widget is still recorded, and Sync skips it.
    const Tpara_binding* row = rules.binding.Find(block, index);
    auto* c = ListOf(row ? OptionTexts(row->list) : std::vector<std::string>{}, this);
    c->setObjectName(name);
    c->setMaxVisibleItems(20);
    // Narrow enough for the four signal columns side by side.
    c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    c->setMinimumContentsLength(8);
    // Recorded so that Sync and Control can find the widget by (block, index).
    bound.push_back({c, block, index});
    // activated comes from the user's choice, not from setCurrentIndex; the syncing check is a
    // further guard.
    connect(c, &QComboBox::activated, this, [this, block, index](int position) {
        if (syncing) return;
        rules.UserSelect(block, index, position);
        Sync();
    });
    return c;
}

QTimeEdit* Tconfig_plus_form::Picker(int block, int index, const char* name) {
    auto* t = new QTimeEdit(this);
    t->setObjectName(name);
    t->setDisplayFormat("HH:mm");
    bound.push_back({t, block, index});
    // timeChanged also fires on setTime inside Sync; the syncing check keeps that from reaching
    // rules.
    connect(t, &QTimeEdit::timeChanged, this, [this, block, index](QTime time) {
        if (syncing) return;
        // Rules hold the time as hour * 100 + minute, as Sync decodes it: 18:30 is 1830.
        rules.UserTime(block, index, time.hour(), time.minute());
        Sync();
    });
    return t;
}

QWidget* Tconfig_plus_form::BuildSignals() {
    auto* page = new QWidget;
    page->setObjectName("pnlSignals");
    auto* grid = new QGridLayout(page);
    grid->setVerticalSpacing(2);
    int r = 0;
    const char* heads[4] = {N_("Freigabesignal"), N_("Orientierungssignal"), N_("Sondersignal"),
                            N_("Quittierungssignal")};
    for (int k = 0; k < 4; ++k) {
        // The short name heads the column; the legend and the tool tip give the whole one.
        auto* head = new QLabel(QString(COLUMNS[k].tag).left(2));
        head->setToolTip(T(heads[k]));
        QFont f = head->font();
        f.setBold(true);
        head->setFont(f);
        grid->addWidget(head, r, k + 1);
    }
    ++r;
    grid->addWidget(Label("Zustand"), r, 0);
    for (int k = 0; k < 4; ++k) {
        // Text set by UpdateStatus; "-" until a snapshot arrives.
        signalState[k] = new QLabel("-");
        signalState[k]->setObjectName(QString("lblState%1").arg(COLUMNS[k].tag));
        grid->addWidget(signalState[k], r, k + 1);
    }
    ++r;
    grid->addWidget(Label("Aktivierung"), r, 0);
    for (int k = 0; k < 4; ++k) {
        // E.g. cboFSAActivationInput for the first column.
        const std::string name = std::string("cbo") + COLUMNS[k].tag + "ActivationInput";
        grid->addWidget(Combo(PB_GENERAL, COLUMNS[k].activation, name.c_str()), r, k + 1);
    }
    ++r;
    grid->addWidget(Label("Lautsprecher"), r, 0);
    for (int k = 0; k < 4; ++k) {
        // Filled with the whole speaker list here; SyncSpeakerList trims it to the count the rules
        // allow. These lists are not in bound.
        speakerLists[k] = ListOf(OptionTexts(Tplus_list::Speaker), this);
        speakerLists[k]->setObjectName(QString("cbo%1Speaker").arg(COLUMNS[k].tag));
        speakerLists[k]->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        speakerLists[k]->setMinimumContentsLength(8);
        connect(speakerLists[k], &QComboBox::activated, this, [this, k](int position) {
            if (syncing) return;
            rules.UserSpeaker(k, position);
            Sync();
        });
        grid->addWidget(speakerLists[k], r, k + 1);
    }
    ++r;
    for (const Trow& row : SIGNAL_ROWS) {
        grid->addWidget(Label(row.label), r, 0);
        for (int k = 0; k < 4; ++k) {
            const int b = COLUMNS[k].block;
            // Leaves the cell empty when this signal's block has no such parameter.
            if (!rules.binding.Find(b, row.index)) continue;
            // E.g. LoweringStart in the OS column gives dtpRtcLoweringStartOSA; Duration gives
            // cboOSADuration.
            const std::string name = row.picker ? std::string("dtpRtc") + row.name + COLUMNS[k].tag
                                                : std::string("cbo") + COLUMNS[k].tag + row.name;
            QWidget* w = row.picker ? static_cast<QWidget*>(Picker(b, row.index, name.c_str()))
                                    : static_cast<QWidget*>(Combo(b, row.index, name.c_str()));
            grid->addWidget(w, r, k + 1);
        }
        ++r;
        // After the row of index 11 (maximum level) comes a read-only row of the current maximum
        // level, filled by UpdateStatus.
        if (row.index == 11) {
            grid->addWidget(Label("aktueller Maximalpegel (dB)"), r, 0);
            for (int k = 0; k < 4; ++k) {
                currentLevel[k] = new QLabel("-");
                currentLevel[k]->setObjectName(QString("cbo%1VolumeCur").arg(COLUMNS[k].tag));
                grid->addWidget(currentLevel[k], r, k + 1);
            }
            ++r;
        }
    }
    grid->addWidget(Label("Grünblinken"), r, 0);
    // Green blinking and the vibrator have one value each, so they sit in the first column only.
    grid->addWidget(Combo(PB_GENERAL, 8, "cboFSABlinkDuration"), r, 1);
    ++r;
    grid->addWidget(Label("Vibrator"), r, 0);
    grid->addWidget(Combo(PB_GENERAL, 7, "cboVibActivationInput"), r, 1);
    grid->addWidget(Label("Vibrator-Laufzeit"), r, 2, Qt::AlignRight);
    grid->addWidget(Combo(PB_VIBRATOR, PW_VIB_DURATION, "cboFSADurationVib"), r, 3);
    // The stretch below the last row keeps the rows packed at the top.
    grid->setRowStretch(r + 1, 1);
    // The signal tab is the tallest, so it scrolls instead of forcing the window's height.
    auto* scroll = new QScrollArea;
    scroll->setWidget(page);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    return scroll;
}

QWidget* Tconfig_plus_form::BuildOutputs() {
    auto* page = new QWidget;
    page->setObjectName("pnlOutputs");
    auto* grid = new QGridLayout(page);
    // heads and parts run in parallel: column c has heading heads[c] and name part parts[c].
    const char* heads[] = {N_("GDT/GS (ms)"), N_("VDT (ms)"), N_("Fehler (ms)"), N_("Absenkung (ms)"), N_("Logiktyp")};
    const char* parts[] = {"GDT", "VDT", "Error", "Lowering", "Logic"};
    for (int c = 0; c < 5; ++c) grid->addWidget(Label(heads[c]), 0, c + 1);
    for (int o = 0; o < 3; ++o) {
        grid->addWidget(new QLabel(T("Ausgang") + " " + QString::number(o + 1)), o + 1, 0);
        for (int c = 0; c < 5; ++c) {
            const std::string name = "cboOutput" + std::to_string(o + 1) + parts[c];
            // Five parameters per output: output o, column c is index 1 + 5 * o + c, e.g. output
            // 2's Logiktyp is 1 + 5 + 4 = 10, so the outputs use indexes 1 to 15.
            grid->addWidget(Combo(PB_OUTPUTS, 1 + 5 * o + c, name.c_str()), o + 1, c + 1);
        }
    }
    grid->addWidget(Label("Signalverlängerung (GDT/VDT)"), 4, 0);
    grid->addWidget(Combo(PB_OUTPUTS, 21, "cbosignal_length"), 4, 1);
    grid->addWidget(Label("Vernetzung (Ausgang 3)"), 5, 0);
    grid->addWidget(Combo(PB_FS, 27, "cboOutputNetworking"), 5, 1);
    grid->setRowStretch(6, 1);
    grid->setColumnStretch(6, 1);
    return page;
}

QWidget* Tconfig_plus_form::BuildFeedback() {
    auto* page = new QWidget;
    page->setObjectName("pnlOpticalFeedback");
    auto* grid = new QGridLayout(page);
    grid->addWidget(Label("Betriebsart"), 0, 0);
    grid->addWidget(Combo(PB_FEEDBACK, 1, "cboFeedbackActive"), 0, 1);
    grid->addWidget(Label("Aktivierung"), 1, 0);
    grid->addWidget(Combo(PB_FEEDBACK, 2, "cboFeedbackInput"), 1, 1);
    grid->addWidget(Label("Zeit bis zur Quittierung"), 2, 0);
    grid->addWidget(Combo(PB_FEEDBACK, 3, "cboFeedbackConfirmationTimeNew"), 2, 1);
    grid->addWidget(Label("Logiktyp"), 3, 0);
    grid->addWidget(Combo(PB_FEEDBACK, 4, "cboFeedbackLogic"), 3, 1);
    grid->setRowStretch(4, 1);
    grid->setColumnStretch(2, 1);
    return page;
}

QWidget* Tconfig_plus_form::BuildGeneral() {
    auto* page = new QWidget;
    page->setObjectName("pnlGeneral");
    auto* grid = new QGridLayout(page);
    for (int n = 0; n < 3; ++n) {
        grid->addWidget(new QLabel(T("Bandsperre") + " " + QString::number(n + 1)), n, 0);
        const std::string name = "cboBandStop" + std::to_string(n + 1);
        // Band stops 1 to 3 use PB_GENERAL indexes 10 to 12.
        grid->addWidget(Combo(PB_GENERAL, 10 + n, name.c_str()), n, 1);
    }
    grid->addWidget(Label("Sonder-Funktion OPT-3"), 3, 0);
    grid->addWidget(Combo(PB_GENERAL, 9, "cboOPT3_func"), 3, 1);
    grid->setRowStretch(4, 1);
    grid->setColumnStretch(2, 1);
    return page;
}

QWidget* Tconfig_plus_form::BuildVoltage() {
    auto* page = new QWidget;
    page->setObjectName("pnlVoltage");
    auto* box = new QVBoxLayout(page);
    auto* grid = new QGridLayout;
    grid->addWidget(Label("Eingang"), 0, 0);
    grid->addWidget(Label("Bereich"), 0, 1);
    grid->addWidget(Label("Minimum"), 0, 2);
    grid->addWidget(Label("Maximum"), 0, 3);
    // Position r of these lists holds the limits of range r, so Sync can set all three lists of an
    // input to the same position.
    std::vector<std::string> mins, maxs;
    for (int r = 0; r < VOLTAGE_RANGES; ++r) {
        mins.push_back(VoltageText(VoltageLimits(r).min));
        maxs.push_back(VoltageText(VoltageLimits(r).max));
    }
    for (int k = 0; k < VOLTAGE_INPUTS; ++k) {
        grid->addWidget(Label(INPUTS[k]), k + 1, 0);
        rangeLists[k] = ListOf(OptionTexts(Tplus_list::VoltageRange), this);
        rangeLists[k]->setObjectName(QString("cb_u%1_range").arg(k + 1));
        connect(rangeLists[k], &QComboBox::activated, this, [this, k](int range) {
            if (syncing) return;
            rules.UserRange(k, range);
            Sync();
        });
        minLists[k] = ListOf(mins, this);
        maxLists[k] = ListOf(maxs, this);
        minLists[k]->setObjectName(QString("cb_u%1_min").arg(k + 1));
        maxLists[k]->setObjectName(QString("cb_u%1_max").arg(k + 1));
        // They follow the range; nobody picks them.
        minLists[k]->setEnabled(false);
        maxLists[k]->setEnabled(false);
        grid->addWidget(rangeLists[k], k + 1, 1);
        grid->addWidget(minLists[k], k + 1, 2);
        grid->addWidget(maxLists[k], k + 1, 3);
    }
    grid->setColumnStretch(4, 1);
    box->addLayout(grid);
    grpDeviceType = new QGroupBox(T("Geräte-Typ"));
    grpDeviceType->setObjectName("grpDeviceType");
    auto* g = new QHBoxLayout(grpDeviceType);
    // Device-wide range; shown only when rules.DeviceRangeVisible is true.
    cb_voltage_range = ListOf(OptionTexts(Tplus_list::VoltageRange), this);
    cb_voltage_range->setObjectName("cb_voltage_range");
    connect(cb_voltage_range, &QComboBox::activated, this, [this](int range) {
        if (syncing) return;
        rules.UserDeviceRange(range);
        Sync();
    });
    g->addWidget(cb_voltage_range);
    g->addStretch(1);
    box->addWidget(grpDeviceType);
    auto* attention = new QLabel(T("Achtung! Dieser Spannungsbereich ist nach DIN EN50556 nicht zulässig. Er darf nur "
                                   "mit der ausdrücklichen Zustimmung des Betreibers der Signalanlage eingestellt "
                                   "werden."));
    attention->setObjectName("panel_v_attention");
    attention->setWordWrap(true);
    // The warning shows only when rules.AttentionVisible is true.
    attention->setStyleSheet("background: #ffd24d; color: #000; border: 2px solid #c00000; padding: 8px;");
    panel_v_attention = attention;
    box->addWidget(attention);
    box->addStretch(1);
    return page;
}

QWidget* Tconfig_plus_form::BuildSide() {
    auto* side = new QWidget;
    side->setMaximumWidth(220);
    auto* box = new QVBoxLayout(side);
    box->setContentsMargins(0, 0, 0, 0);
    btnParasRead = new QPushButton(T("<- Lesen"));
    btnParasRead->setObjectName("btnParasRead");
    btnParasWrite = new QPushButton(T("Schreiben ->"));
    btnParasWrite->setObjectName("btnParasWrite");
    btnexport = new QPushButton(T("Export"));
    btnexport->setObjectName("btnexport");
    connect(btnParasRead, &QPushButton::clicked, this, [this] { btnParasReadClick(); });
    connect(btnParasWrite, &QPushButton::clicked, this, [this] { btnParasWriteClick(); });
    connect(btnexport, &QPushButton::clicked, this, [this] { btnexportClick(); });
    box->addWidget(btnParasRead);
    box->addWidget(btnParasWrite);
    box->addWidget(btnexport);
    auto* hw = new QHBoxLayout;
    hw->addWidget(Label("Hardware"));
    ComboBoxHwVersion = new QComboBox;
    ComboBoxHwVersion->setObjectName("ComboBoxHwVersion");
    // Position i stands for hardware generation i + 1; the default is position 1, generation 2.
    ComboBoxHwVersion->addItems({"1.x", "2.0"});
    ComboBoxHwVersion->setCurrentIndex(1);
    // The filter switches to the first tab as soon as the list is pressed, before any choice.
    ComboBoxHwVersion->installEventFilter(this);
    connect(ComboBoxHwVersion, &QComboBox::activated, this, [this](int i) {
        // Switched even during syncing, so the signal tab shows the effect of the hardware change.
        tabParas->setCurrentIndex(0);
        if (syncing) return;
        rules.UserHardware(i + 1);
        Sync();
    });
    hw->addWidget(ComboBoxHwVersion);
    box->addLayout(hw);
    PanelSpeakerConf = new Tspeaker_view;
    box->addWidget(PanelSpeakerConf);
    auto* legend = new QLabel(
        "FS: " + T("Freigabesignal") + "\nOS: " + T("Orientierungssignal") + "\nSS: " + T("Sondersignal") +
        "\nQS: " + T("Quittierungssignal") + "\n\nGDT: " + T("Großflächendrucktaster") + "\nVDT: " +
        T("Vibratordrucktaster") + "\nGS: " + T("Großflächensensor") + "\nQDT: " + T("Quittierung durch Drucktaste") +
        "\niQDT: " + T("invertiertes QDT") + "\nQDTS: " + T("Quittierung durch Drucktaste und Signalanlage") +
        "\nQDTE: " + T("QDT oder Eingang"));
    legend->setObjectName("lblLegend");
    legend->setWordWrap(true);
    legend->setMaximumWidth(210);
    box->addWidget(legend);
    box->addStretch(1);
    return side;
}

// ------------------------------------------------------------ showing the model

void Tconfig_plus_form::Paint(QWidget* w, bool changed) {
    // Skips work when the widget already shows this state; a widget never painted has no "painted"
    // property and is always painted once.
    if (w->property("changed").toBool() == changed && w->property("painted").toBool()) return;
    w->setProperty("changed", changed);
    w->setProperty("painted", true);
    // A changed value gets a red background; an unchanged one returns to the default style.
    w->setStyleSheet(changed ? "background-color: #ff6b6b;" : "");
}

void Tconfig_plus_form::SyncSpeakerList(QComboBox* c, int k) {
    // The number of speaker entries depends on the rules, so the list is cut from the end or
    // refilled in option order, keeping text n at position n; e.g. entries 3 with 5 items removes
    // items 4 and 3.
    const int entries = rules.SpeakerEntries();
    while (c->count() > entries) c->removeItem(c->count() - 1);
    const auto& texts = OptionTexts(Tplus_list::Speaker);
    while (c->count() < entries) c->addItem(T(texts[static_cast<size_t>(c->count())].c_str()));
    // Set after the count is adjusted, so the position exists in the list.
    c->setCurrentIndex(rules.Speaker(k));
    Paint(c, rules.SpeakerChanged(k));
}

void Tconfig_plus_form::Sync() {
    // Held for the whole pass, so no widget signal emitted here reaches the rules.
    syncing = true;
    for (const Tbound& b : bound) {
        const Tpara_binding* row = rules.binding.Find(b.block, b.index);
        // Widgets whose row the block lacks keep their empty state.
        if (!row) continue;
        if (auto* c = qobject_cast<QComboBox*>(b.widget)) c->setCurrentIndex(row->position);
        else if (auto* t = qobject_cast<QTimeEdit*>(b.widget)) t->setTime(QTime(row->clock / 100, row->clock % 100));
        b.widget->setEnabled(row->enabled);
        Paint(b.widget, rules.binding.Changed(*row));
    }
    for (int k = 0; k < 4; ++k) SyncSpeakerList(speakerLists[k], k);
    // The device range list is painted as changed when any single input range differs.
    bool anyRangeChanged = false;
    for (int k = 0; k < VOLTAGE_INPUTS; ++k) {
        const int r = rules.Range(k);
        rangeLists[k]->setCurrentIndex(r);
        // Min and max follow the range by position, matching how BuildVoltage filled them.
        minLists[k]->setCurrentIndex(r);
        maxLists[k]->setCurrentIndex(r);
        rangeLists[k]->setEnabled(rules.RangesEnabled());
        Paint(rangeLists[k], rules.RangeChanged(k));
        anyRangeChanged = anyRangeChanged || rules.RangeChanged(k);
    }
    cb_voltage_range->setCurrentIndex(rules.DeviceRange());
    Paint(cb_voltage_range, anyRangeChanged);
    grpDeviceType->setVisible(rules.DeviceRangeVisible());
    panel_v_attention->setVisible(rules.AttentionVisible());
    // Hardware generation 1 or 2 maps to list position 0 or 1.
    ComboBoxHwVersion->setCurrentIndex(rules.Hardware() - 1);
    PanelSpeakerConf->Show(rules.Picture());
    syncing = false;
}

// Linear search, first match; nullptr for an unbound (block, index).
QWidget* Tconfig_plus_form::Control(int block, int index) const {
    for (const Tbound& b : bound)
        if (b.block == block && b.index == index) return b.widget;
    return nullptr;
}

// ------------------------------------------------------------ opening, image

bool Tconfig_plus_form::ShowParameters(bool online) {
    // Online the unit's generation counts; offline the hardware picker decides.
    const int hw = online ? session.Plus().HwGeneration() : ComboBoxHwVersion->currentIndex() + 1;
    rules.Open(online, hw, Access().VoltageEditing);
    setWindowTitle(online ? T("Geräte-Parameter - Online") : T("Geräte-Parameter - Offline"));
    // The hardware picker is usable only offline; read and write only online.
    ComboBoxHwVersion->setEnabled(!online);
    btnParasRead->setEnabled(online);
    btnParasWrite->setEnabled(online);
    if (online) {
        bool read = false;
        // When the unit is busy Converse skips the lambda, read stays false and the window is not
        // shown.
        Converse("Tconfig_plus_form.ShowParameters", [&] { read = session.Plus().ReadParameters(); });
        if (!read) {
            ShowMessageBox(::tr("Parameter konnten nicht gelesen werden"), ::tr("Fehler"), MB_OK | MB_ICONERROR);
            return false;
        }
    }
    // The loaded image goes to the window state before the first paint and before show.
    rules.ImageToWindow();
    Sync();
    show();
    raise();
    return true;
}

// Each transfer is followed by Sync so the widgets match the rules at once.
void Tconfig_plus_form::WindowToImage() {
    rules.WindowToImage();
    Sync();
}

void Tconfig_plus_form::ImageToWindow() {
    rules.ImageToWindow();
    Sync();
}

// The conversation lives in flow until the function returns, so f runs inside it with the window
// disabled against input; a busy unit is only logged and gives false.
bool Tconfig_plus_form::Converse(const char* name, const std::function<void()>& f) {
    const auto flow = session.Begin(name);
    if (!flow) {
        Log(std::string(name) + ": the unit is busy with another conversation");
        return false;
    }
    setEnabled(false);
    f();
    setEnabled(true);
    return true;
}

void Tconfig_plus_form::btnParasReadClick() {
    // Only online; the result is not checked, Sync shows whatever the rules now hold.
    if (!rules.Online()) return;
    Converse("Tconfig_plus_form.btnParasReadClick", [this] { rules.ReadFromUnit(); });
    Sync();
}

void Tconfig_plus_form::btnParasWriteClick() {
    if (!rules.Online()) return;
    Converse("Tconfig_plus_form.btnParasWriteClick", [this] { rules.WriteToUnit(); });
    Sync();
}

void Tconfig_plus_form::UpdateStatus(const TjobSnapshot& s) {
    // Live states are only shown online and while the window is visible.
    if (!rules.Online() || !isVisible()) return;
    // One state per signal column, in COLUMNS order, derived from the snapshot's DSP channels.
    const auto states = rules.SignalStates(s.dsp1Channels);
    for (int k = 0; k < 4; ++k) {
        const Tsignal_state& st = states[static_cast<size_t>(k)];
        QStringList parts;
        if (st.active) parts << T("Signal aktiv");
        if (st.lowering) parts << T("Absenkung");
        if (st.switching) parts << T("(De)Aktivierung");
        // Parts joined in a fixed order, e.g. "Signal aktiv, Absenkung"; "-" when none is set.
        signalState[k]->setText(parts.isEmpty() ? "-" : parts.join(", "));
        currentLevel[k]->setText(QString::number(st.maxLevelDb));
    }
}

// ------------------------------------------------------------ export

void Tconfig_plus_form::btnexportClick() {
    // The export takes the tabs of this window plus the shots returned by extraShots, with
    // chooseFolder asking for the folder.
    Tscreenshot_export e;
    e.window = this;
    e.tabs = tabParas;
    e.chooseFolder = chooseFolder;
    e.extraShots = extraShots;
    e.logName = "Tconfig_plus_form.btnexportClick";
    ExportScreenshots(e);
}

// ------------------------------------------------------------ closing

bool Tconfig_plus_form::eventFilter(QObject* o, QEvent* e) {
    // The press only switches the tab; returning the base result lets the combo box still open.
    if (o == ComboBoxHwVersion && e->type() == QEvent::MouseButtonPress) tabParas->setCurrentIndex(0);
    return QWidget::eventFilter(o, e);
}

void Tconfig_plus_form::closeEvent(QCloseEvent* e) {
    if (QWidget* main = parentWidget()) {
        // Stored relative to the main window's top-level window, not as a screen position.
        const QPoint offset = pos() - main->window()->pos();
        Setting().ParasLeft = offset.x();
        Setting().ParasTop = offset.y();
    }
    Setting().ParasWidth = width();
    Setting().ParasHeight = height();
    // Saves all settings, not only this window's geometry.
    Setting().Save();
    QWidget::closeEvent(e);
    // Once the window is hidden, so that the main window's menus see it gone.
    QTimer::singleShot(0, this, [this] {
        if (onClosed && !isVisible()) onClosed();
    });
}
