/*
 * Implements three tool windows for the DSP: a level meter, a signal simulation and a status view.
 * Tdsp_view_form holds the shared part: a timer, running only while the window is shown, calls
 * Refresh, which hands the session's latest snapshot to the subclass's Show. Decoding of the
 * snapshot is left to core functions (LevelViewPlus/LevelViewGen1, TdspState, StatusView), so each
 * Show only copies strings and numbers into widgets. The simulation and the codec-register field
 * send commands through a device conversation obtained from session.Begin and do nothing when that
 * yields no conversation.
 */
#include "u_dsp_forms.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "audio/u_dsp_state.h"
#include "params/u_dsp_service.h"
#include "qt_text.h"
#include "session/u_device_session.h"
#include "shell/u_dialog.h"
#include "shell/u_misc.h"

namespace {
// The windows follow the polling job, which reads about ten times a second.
constexpr int REFRESH_MS = 200;
// Upper end of every vertical bar, whose lower end is 0.
constexpr int BAR_RANGE = 600;
// SIGNALS (captions) and SIGNAL_NAMES (object name parts) run parallel by signal index t; index 5
// is the "Aus" button. Example: t = 1 on channel index 0 gives "fsb_1_button" and "fsb_1_square".
const char* const SIGNALS[6] = {N_("FS"), N_("FSB"), N_("OS"), N_("SS"), N_("QT"), N_("Aus")};
const char* const SIGNAL_NAMES[6] = {"fs", "fsb", "os", "ss", "qt", "aus"};
// First-column captions of the status grid, one per row of DSP_STATE_ROWS. Row r here lines up
// with v.master[r] and v.slave[r] in Tsystem_form::Show.
const char* const STATUS_ROWS[DSP_STATE_ROWS] = {N_("I2C-Fehler"), N_("I2C-Fehlerzähler"), N_("I2C-OK-Zähler"), N_("R1"), N_("R2"), N_("R3A"),
                                                 N_("R3B"),        N_("R3C"),              N_("R3D"),           N_("R4A"), N_("R4B"), N_("R5A"),
                                                 N_("R5B"),        N_("R5C"),              N_("R5D"),           N_("R6A"), N_("R6B")};
const char* const STATUS2_ROWS[4] = {N_("Input-Process-Time"), N_("Output-Process-Time"), N_("Overflow-Counter"), N_("Retrigger-Fehler")};

QProgressBar* VerticalBar(QWidget* parent, const QString& name) {
    auto* b = new QProgressBar(parent);
    b->setObjectName(name);
    b->setOrientation(Qt::Vertical);
    b->setRange(0, BAR_RANGE);
    b->setTextVisible(false);
    return b;
}

// Every cell gets an item up front, so Show can call item(r, c)->setText without null checks.
// Cells are read-only to the user.
QTableWidget* Grid(QWidget* parent, const char* name, const QStringList& header, int rows) {
    auto* g = new QTableWidget(rows, header.size(), parent);
    g->setObjectName(name);
    g->setHorizontalHeaderLabels(header);
    g->verticalHeader()->hide();
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < header.size(); ++c) g->setItem(r, c, new QTableWidgetItem);
    return g;
}

// The state also goes into the dynamic property "on", which is what Tdsp_simu_form::SquareOn reads
// back instead of the style sheet.
void SetSquare(QLabel* square, bool on) {
    square->setProperty("on", on);
    square->setStyleSheet(on ? "background: #00c000; border: 1px solid gray;" : "background: white; border: 1px solid gray;");
}
}  // namespace

// ------------------------------------------------------------------ common

Tdsp_view_form::Tdsp_view_form(QWidget* parent, Tdevice_session& s, const char* name, const char* caption)
    : QDialog(parent, Qt::Tool), session(s) {
    // The timer is a child of the dialog, so Qt deletes it with the window. It is only started in
    // showEvent.
    setObjectName(name);
    setWindowTitle(T(caption));
    timer = new QTimer(this);
    timer->setInterval(REFRESH_MS);
    connect(timer, &QTimer::timeout, this, &Tdsp_view_form::Refresh);
}

// Takes a fresh copy of the last poll round on each call, so a window never shows data older than
// one timer interval.
void Tdsp_view_form::Refresh() { Show(session.Snapshot()); }

void Tdsp_view_form::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // Refreshes before starting the timer, so a freshly shown window is filled at once rather than
    // after the first 200 ms.
    Refresh();
    timer->start();
}

void Tdsp_view_form::hideEvent(QHideEvent* e) {
    // Stopping on hide means closed (hidden) windows cost nothing while the dialog object lives
    // on.
    timer->stop();
    QDialog::hideEvent(e);
}

// ------------------------------------------------------------------ level meter

Tpegel_form::Tpegel_form(QWidget* parent, Tdevice_session& s) : Tdsp_view_form(parent, s, "pegel_form", N_("Pegel-Anzeige")) {
    // The spectrum bars are named band_1, band_2, … so they can be found by object name.
    auto* layout = new QHBoxLayout(this);
    auto* group = new QGroupBox(T("Spektrum"), this);
    auto* gl = new QHBoxLayout(group);
    for (int i = 0; i < SPECTRUM_BANDS; ++i) {
        spectrum[static_cast<size_t>(i)] = VerticalBar(group, QString("band_%1").arg(i + 1));
        gl->addWidget(spectrum[static_cast<size_t>(i)]);
    }
    layout->addWidget(group, 1);
    // bar and text are references to the member pointers, so each call fills aBar/aText or
    // lBar/lText. The text label is named after the bar with "_text" appended, e.g. "a_bar_text".
    auto addLevel = [&](const char* caption, const char* name, QProgressBar*& bar, QLabel*& text) {
        auto* box = new QGroupBox(T(caption), this);
        auto* bl = new QVBoxLayout(box);
        bar = VerticalBar(box, name);
        text = new QLabel(box);
        text->setObjectName(QString(name) + "_text");
        bl->addWidget(bar, 1, Qt::AlignHCenter);
        bl->addWidget(text);
        layout->addWidget(box);
    };
    addLevel(N_("A-Pegel"), "a_bar", aBar, aText);
    addLevel(N_("L-Pegel"), "l_bar", lBar, lText);
    resize(620, 260);
}

void Tpegel_form::Show(const TjobSnapshot& s) {
    // The snapshot's isPlus picks the decoder: a PLUS unit is read from dsp1ExtStatus, any other
    // from levels. The result has the same shape either way.
    const TlevelView v = s.isPlus ? LevelViewPlus(s.dsp1ExtStatus) : LevelViewGen1(s.levels);
    for (int i = 0; i < SPECTRUM_BANDS; ++i) spectrum[static_cast<size_t>(i)]->setValue(v.spectrum[static_cast<size_t>(i)]);
    aBar->setValue(v.aBar);
    lBar->setValue(v.lBar);
    aText->setText(Q(v.aText));
    lText->setText(Q(v.lText));
}

// ------------------------------------------------------------------ simulation

Tdsp_simu_form::Tdsp_simu_form(QWidget* parent, Tdevice_session& s) : Tdsp_view_form(parent, s, "dsp_simu_form", N_("Simulation")) {
    // Builds two channel groups of six buttons each; channel index c is 0 or 1 while captions and
    // object names count from 1.
    auto* layout = new QVBoxLayout(this);
    auto* channels = new QHBoxLayout;
    for (int c = 0; c < 2; ++c) {
        auto* box = new QGroupBox(c == 0 ? T("Kanal 1") : T("Kanal 2"), this);
        auto* gl = new QGridLayout(box);
        for (int t = 0; t < 6; ++t) {
            auto* b = new QPushButton(T(SIGNALS[t]), box);
            b->setObjectName(QString("%1_%2_button").arg(SIGNAL_NAMES[t]).arg(c + 1));
            auto* sq = new QLabel(box);
            sq->setObjectName(QString("%1_%2_square").arg(SIGNAL_NAMES[t]).arg(c + 1));
            sq->setFixedSize(14, 14);
            SetSquare(sq, false);
            squares[static_cast<size_t>(c)][static_cast<size_t>(t)] = sq;
            gl->addWidget(b, t, 0);
            gl->addWidget(sq, t, 1);
            // t and c are captured by value, so each button keeps its own pair after the loop
            // variables move on.
            connect(b, &QPushButton::clicked, this, [this, t, c] { SignalClicked(t, c); });
        }
        channels->addWidget(box);
    }
    layout->addLayout(channels);
    auto* both = new QPushButton(T("Aus"), this);
    both->setObjectName("aus_1_2_button");
    // Sends signal 5 ("Aus") with channel value 2, unlike the per-channel Aus buttons, which pass
    // 0 or 1.
    connect(both, &QPushButton::clicked, this, [this] { Send(5, 2, 0); });
    layout->addWidget(both);
    auto* reg = new QGroupBox(T("Regelung"), this);
    auto* rl = new QGridLayout(reg);
    auto* active = new QPushButton(T("geregelt"), reg);
    active->setObjectName("active_button");
    auto* inactive = new QPushButton(T("ungeregelt"), reg);
    inactive->setObjectName("inactive_button");
    activeSquare = new QLabel(reg);
    activeSquare->setObjectName("active_square");
    inactiveSquare = new QLabel(reg);
    inactiveSquare->setObjectName("inactive_square");
    for (QLabel* sq : {activeSquare, inactiveSquare}) {
        sq->setFixedSize(14, 14);
        SetSquare(sq, false);
    }
    rl->addWidget(active, 0, 0);
    rl->addWidget(activeSquare, 0, 1);
    rl->addWidget(inactive, 1, 0);
    rl->addWidget(inactiveSquare, 1, 1);
    layout->addWidget(reg);
    connect(active, &QPushButton::clicked, this, [this] { RegulationClicked(true); });
    connect(inactive, &QPushButton::clicked, this, [this] { RegulationClicked(false); });
}

// Null-safe: a missing square counts as off.
bool Tdsp_simu_form::SquareOn(QLabel* square) const { return square && square->property("on").toBool(); }

void Tdsp_simu_form::Show(const TjobSnapshot& s) {
    // Keeps the snapshot so SignalClicked can decide on/off from the same state the squares show.
    last = s;
    // Squares light only with a connected DSP on a unit that is not a PLUS; otherwise every square
    // shows off.
    const bool dsp = s.dspConnected && !s.isPlus;
    const TdspState st = TdspState::FromHeldBlock(s.stateBlock);
    for (int c = 0; c < 2; ++c)
        for (int t = 0; t < 6; ++t) SetSquare(Square(t, c), dsp && t < 5 && st.Running(t, c));
    // Regulated() may be empty; then both regulation squares stay off rather than one of them
    // claiming a state.
    const auto regulated = st.Regulated();
    SetSquare(activeSquare, dsp && regulated && *regulated);
    SetSquare(inactiveSquare, dsp && regulated && !*regulated);
}

// Decides from the last snapshot, which can be up to one refresh interval old. Example: FS (t = 0)
// running on channel 1 (c = 0) sends Send(0, 0, 0), switching it off; if not running, Send(0, 0,
// 1).
void Tdsp_simu_form::SignalClicked(int t, int c) {
    if (t == 5) {
        Send(5, static_cast<uint8_t>(c), 0);
        return;
    }
    // A toggle: on when the signal does not run on that channel now.
    const bool running = TdspState::FromHeldBlock(last.stateBlock).Running(t, c);
    Send(static_cast<uint8_t>(t), static_cast<uint8_t>(c), running ? 0 : 1);
}

void Tdsp_simu_form::Send(uint8_t t, uint8_t c, uint8_t s) {
    auto flow = session.Begin("Tdsp_simu_form");
    // When Begin yields no conversation, the command is dropped without a message.
    if (flow) SimulateSignal(session.Px(), t, c, s);
}

void Tdsp_simu_form::RegulationClicked(bool on) {
    auto flow = session.Begin("Tdsp_simu_form");
    if (flow) SetRegulation(session.Px(), on);
}

// ------------------------------------------------------------------ status

Tsystem_form::Tsystem_form(QWidget* parent, Tdevice_session& s) : Tdsp_view_form(parent, s, "system_form", N_("System-Status")) {
    // The status grid has one row per DSP_STATE_ROWS entry, with a Master column (Ch2) and a Slave
    // column (Ch1). The second grid has four rows, and the filter grid has LEVEL_VALUES rows F1,
    // F2, ….
    auto* layout = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    status_grid = Grid(this, "status_grid", {T("Parameter"), T("Master (Ch2)"), T("Slave  (Ch1)")}, DSP_STATE_ROWS);
    for (int r = 0; r < DSP_STATE_ROWS; ++r) status_grid->item(r, 0)->setText(T(STATUS_ROWS[r]));
    status2_grid = Grid(this, "status2_grid", {T("Parameter"), T("Wert")}, 4);
    for (int r = 0; r < 4; ++r) status2_grid->item(r, 0)->setText(T(STATUS2_ROWS[r]));
    left->addWidget(status_grid, 3);
    left->addWidget(status2_grid, 1);
    auto* aic = new QHBoxLayout;
    channel_edit = new QLineEdit("0", this);
    channel_edit->setObjectName("channel_edit");
    aic_reg = new QLineEdit(this);
    aic_reg->setObjectName("aic_reg");
    aic_value = new QLineEdit(this);
    aic_value->setObjectName("aic_value");
    auto* set = new QPushButton(T("Set"), this);
    set->setObjectName("aic_set_button");
    // The casts give the initializer list one element type (QWidget*), which mixed QLineEdit* and
    // QPushButton* would not have.
    for (QWidget* w : {static_cast<QWidget*>(channel_edit), static_cast<QWidget*>(aic_reg),
                       static_cast<QWidget*>(aic_value), static_cast<QWidget*>(set)})
        aic->addWidget(w);
    left->addLayout(aic);
    connect(set, &QPushButton::clicked, this, &Tsystem_form::aic_set_buttonClick);
    layout->addLayout(left, 2);
    filter_grid = Grid(this, "filter_grid", {T("Filter"), T("Wert")}, LEVEL_VALUES);
    for (int r = 0; r < LEVEL_VALUES; ++r) filter_grid->item(r, 0)->setText(QString("F%1").arg(r + 1));
    layout->addWidget(filter_grid, 1);
    resize(720, 560);
}

void Tsystem_form::Show(const TjobSnapshot& s) {
    // StatusView turns the held state block and the level values into ready strings. This method
    // only places them at the matching rows.
    const TstatusView v = StatusView(TdspState::FromHeldBlock(s.stateBlock), s.levels);
    for (int r = 0; r < DSP_STATE_ROWS; ++r) {
        status_grid->item(r, 1)->setText(Q(v.master[static_cast<size_t>(r)]));
        status_grid->item(r, 2)->setText(Q(v.slave[static_cast<size_t>(r)]));
    }
    for (int r = 0; r < 4; ++r) status2_grid->item(r, 1)->setText(Q(v.second[static_cast<size_t>(r)]));
    for (int r = 0; r < LEVEL_VALUES; ++r) filter_grid->item(r, 1)->setText(Q(v.filters[static_cast<size_t>(r)]));
}

void Tsystem_form::aic_set_buttonClick() {
    int channel = 0, reg = 0, value = 0;
    // All three fields must parse as integers, and register and value must lie in 0..255, so the
    // uint8_t casts below cannot truncate. Example: a value of "300" or an empty field gives the
    // "Ungültige Eingabe!" box and sends nothing. The channel is passed on unchecked.
    if (!TryStrToInt(channel_edit->text().toStdString(), channel) || !TryStrToInt(aic_reg->text().toStdString(), reg) ||
        !TryStrToInt(aic_value->text().toStdString(), value) || reg < 0 || reg > 255 || value < 0 || value > 255) {
        ShowMessageBox(::tr("Ungültige Eingabe!"), ::tr("Hinweis"), MB_OK | MB_ICONINFORMATION);
        return;
    }
    bool ok = false;
    {
        auto flow = session.Begin("Tsystem_form.aic_set");
        // ok stays false both when no conversation was obtained and when the write reports
        // failure, and both give the same "Fehler" box.
        ok = flow && WriteCodecRegister(session.Px(), channel, static_cast<uint8_t>(reg), static_cast<uint8_t>(value));
    }
    if (!ok) ShowMessageBox(::tr("Fehler"), ::tr("Hinweis"), MB_OK | MB_ICONINFORMATION);
}
