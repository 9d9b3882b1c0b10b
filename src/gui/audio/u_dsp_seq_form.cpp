/*
 * The window lists a unit's or the program's signal slots in a grid, where row 0 holds bold
 * headers and each row r from 1 on shows slot r-1, and previews the selected slot's samples in a
 * wave view below. Each action first checks the selected row. Any step that may reach the unit
 * then runs through Conversation, which holds the session's flow while the body runs and keeps the
 * window busy until it ends. Refill then rebuilds the grid texts, the button states and the
 * preview from AudioData. Button states come from SeqButtons and are refreshed by a 250 ms timer
 * that Open starts and done stops.
 */
#include "u_dsp_seq_form.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "audio/u_default_signals.h"
#include "audio/u_local_audio.h"
#include "audio/u_synth.h"
#include "plus/u_px710_plus.h"
#include "link/u_busy.h"
#include "params/u_px710.h"
#include "qt_text.h"
#include "session/u_device_session.h"
#include "session/u_seq_manager.h"
#include "session/u_tone_editor.h"
#include "shell/u_dialog.h"
#include "shell/u_logger.h"
#include "shell/u_setting.h"
#include "u_seq_query_form.h"
#include "u_tone_form.h"
#include "u_wave_form.h"
#include "u_wave_view.h"

namespace {

// The text must be a message id, because it is translated here; Ask, by contrast, expects a text
// that is already translated.
void Notice(const char* text) { ShowMessageBox(::tr(text), ::tr("Hinweis"), MB_OK | MB_ICONINFORMATION); }

// True only for the Yes answer; closing the box counts as No.
bool Ask(const std::string& text) { return ShowMessageBox(text, ::tr("Frage"), MB_YESNO | MB_ICONQUESTION) == IDYES; }

// Slots of the first-generation tone synthesis; the second generation always has all.
int ToneSlots(bool plus) { return plus ? TIME_SLOTS : Gen1ToneSlots(); }

}  // namespace

Tdsp_seq_form::Tdsp_seq_form(Tdevice_session& s, QWidget* parent) : QDialog(parent), session(s) {
    setObjectName("dsp_seq_form");
    setWindowTitle(T("Audio-Sequenzen"));
    setModal(false);

    seq_grid = new QTableWidget(SEQ_GRID_ROWS, SEQ_GRID_COLS, this);
    seq_grid->setObjectName("seq_grid");
    seq_grid->horizontalHeader()->hide();
    seq_grid->verticalHeader()->hide();
    seq_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    seq_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    seq_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    seq_grid->setContextMenuPolicy(Qt::CustomContextMenu);
    // Row 0 carries only the enabled flag, so it can never be selected and SelectedRow reports 0
    // or a slot row; columns 2 to 4 are right-aligned.
    for (int r = 0; r < SEQ_GRID_ROWS; ++r)
        for (int c = 0; c < SEQ_GRID_COLS; ++c) {
            auto* item = new QTableWidgetItem;
            item->setFlags(r == 0 ? Qt::ItemIsEnabled : Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            if (r == 0) {
                QFont f = item->font();
                f.setBold(true);
                item->setFont(f);
            }
            if (c >= 2 && c <= 4) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            seq_grid->setItem(r, c, item);
        }
    seq_grid->setColumnWidth(0, 170);
    seq_grid->setColumnWidth(1, 190);
    for (int c = 2; c < SEQ_GRID_COLS; ++c) seq_grid->setColumnWidth(c, 105);
    // The sum of the widths set above, 170 + 190 + 4 × 105, plus 6 pixels: 786.
    seq_grid->setMinimumWidth(170 + 190 + 4 * 105 + 6);
    // All rows are sized at the height of row 0, plus 4 pixels, so the grid's height depends on
    // that row's height.
    seq_grid->setFixedHeight(SEQ_GRID_ROWS * seq_grid->rowHeight(0) + 4);
    // The button states depend on the selected row, and so does the wave shown.
    connect(seq_grid, &QTableWidget::itemSelectionChanged, this, [this] {
        RefreshButtons();
        ShowWave();
    });
    // A double-click on the header row does nothing; on a slot row it opens the change dialog,
    // which returns on its own when the slot is empty.
    connect(seq_grid, &QTableWidget::cellDoubleClicked, this, [this](int row, int) {
        if (row >= 1) change_menuClick();
    });

    play_button = new QPushButton(T("Abspielen"), this);
    play_button->setObjectName("play_button");
    stop_button = new QPushButton(T("Stop"), this);
    stop_button->setObjectName("stop_button");
    connect(play_button, &QPushButton::clicked, this, &Tdsp_seq_form::play_buttonClick);
    connect(stop_button, &QPushButton::clicked, this, &Tdsp_seq_form::stop_buttonClick);

    signal_menu = new QMenu(T("Signal"), this);
    signal_menu->setObjectName("signal_menu");
    QMenu* neu = signal_menu->addMenu(T("neu"));
    new_menu = neu->menuAction();
    neu->addAction(T("Wave"), this, &Tdsp_seq_form::Wave1Click)->setObjectName("Wave1");
    neu->addAction(T("polyphon"), this, &Tdsp_seq_form::polyphon1Click)->setObjectName("polyphon1");
    delete_menu = signal_menu->addAction(T("löschen"), this, &Tdsp_seq_form::delete_menuClick);
    delete_menu->setObjectName("delete_menu");
    change_menu = signal_menu->addAction(T("ändern"), this, &Tdsp_seq_form::change_menuClick);
    change_menu->setObjectName("change_menu");
    signal_button = new QPushButton(T("Signal"), this);
    signal_button->setObjectName("signal_button");
    signal_button->setMenu(signal_menu);
    // The grid's context menu is the same menu the Signal button opens, placed at the click point
    // after mapping it from viewport to screen coordinates.
    connect(seq_grid, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { signal_menu->popup(seq_grid->viewport()->mapToGlobal(at)); });

    seq_menu = new QMenu(T("Sequenzen"), this);
    seq_menu->setObjectName("seq_menu");
    seq_load_menu = seq_menu->addAction(T("laden"), this, &Tdsp_seq_form::seq_load_menuClick);
    seq_load_menu->setObjectName("seq_load_menu");
    seq_save_menu = seq_menu->addAction(T("speichern"), this, &Tdsp_seq_form::seq_save_menuClick);
    seq_save_menu->setObjectName("seq_save_menu");
    seq_button = new QPushButton(T("Sequenzen"), this);
    seq_button->setObjectName("seq_button");
    seq_button->setMenu(seq_menu);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(play_button);
    buttons->addWidget(stop_button);
    buttons->addStretch();
    buttons->addWidget(signal_button);
    buttons->addWidget(seq_button);

    // The default signals: Freigabe (FS) and Orientierung (OS).
    auto* group = new QGroupBox(T("Standard-Ton"), this);
    auto* grid = new QGridLayout(group);
    grid->addWidget(new QLabel(T("Freigabe"), group), 0, 0);
    grid->addWidget(new QLabel(T("Orientierung"), group), 1, 0);
    // The buttons are built for the second-generation layout; RefreshGeneration later sets their
    // captions, visibility and hints for the actual generation, looking them up by the same names.
    // A name containing "FS" goes to the Freigabe row 0, any other to row 1, and its last digit
    // picks the column, so a name ending in '3' lands in column 3.
    for (const Tdefault_button_view& v : DefaultButtonViews(true)) {
        auto* b = new QPushButton(Q(v.caption), group);
        b->setObjectName(Q(v.name));
        b->setFixedWidth(44);
        const bool fs = v.name.find("FS") != std::string::npos;
        const int index = v.name.back() - '0';
        grid->addWidget(b, fs ? 0 : 1, index);
        connect(b, &QPushButton::clicked, this, [this, name = v.name] { DefaultClick(name); });
        defaults[v.name] = b;
    }
    // Column 9 takes the spare width, so the buttons stay packed to the left.
    grid->setColumnStretch(9, 1);

    wave_view = new Twave_view(this);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(seq_grid);
    layout->addLayout(buttons);
    layout->addWidget(group);
    layout->addWidget(wave_view, 1);

    // Button states follow the player and other conversations (the polling
    // job's window update, another window's transfer).
    tmrState = new QTimer(this);
    // The timer is only configured here; Open starts it.
    tmrState->setInterval(250);
    connect(tmrState, &QTimer::timeout, this, &Tdsp_seq_form::RefreshButtons);
    resize(minimumSizeHint().width() + 20, 560);
}

Tdsp_seq_form::~Tdsp_seq_form() = default;

Tseq_manager& Tdsp_seq_form::Manager() { return session.Seq(); }

// If the session refuses the flow, the body never runs and the current holder is logged. Otherwise
// busy makes RefreshButtons report a transfer, and disabling the grid keeps the selection, and
// with it the slot the body works on, fixed until the body returns. The flow is held by the local
// until this method returns.
bool Tdsp_seq_form::Conversation(const char* name, const std::function<void()>& body) {
    auto flow = session.Begin(name);
    if (!flow) {
        Log(std::string("Tdsp_seq_form.") + name + ": the unit is busy with " + TdeviceBusy::Holder());
        return false;
    }
    busy = true;
    seq_grid->setEnabled(false);
    RefreshButtons();
    body();
    busy = false;
    seq_grid->setEnabled(true);
    RefreshButtons();
    return true;
}

void Tdsp_seq_form::RefreshGeneration() {
    // The polling thread writes the unit's generation; the window reads its copy.
    const TjobSnapshot snap = session.Snapshot();
    // The manager's generation must be updated first, because the next line reads the plus flag
    // from the data it maintains.
    Manager().RefreshGeneration(snap.Connected(), snap.isPlus);
    const bool plus = AudioData().plus;
    for (const Tdefault_button_view& v : DefaultButtonViews(plus)) {
        QPushButton* b = defaults[v.name];
        b->setText(Q(v.caption));
        b->setVisible(v.visible);
        b->setToolTip(Q(v.hint));
    }
}

// The window stays hidden and the method returns false in two cases: another conversation holds
// the unit, or the manager fails to open. If no slot row is selected, row 1 is chosen so that the
// buttons and the preview have a slot.
bool Tdsp_seq_form::Open(bool on) {
    online = on;
    setWindowTitle(online ? T("Audio-Sequenzen (Online)") : T("Audio-Sequenzen (Offline)"));
    bool ok = false;
    if (!Conversation("Open", [&] { ok = Manager().Open(online); })) return false;
    if (!ok) return false;
    RefreshGeneration();
    if (SelectedRow() < 1) SelectRow(1);
    Refill();
    tmrState->start();
    show();
    raise();
    return true;
}

int Tdsp_seq_form::SelectedRow() const {
    const auto rows = seq_grid->selectionModel()->selectedRows();
    // 0 means no selection and is handled like the header row: no slot.
    return rows.isEmpty() ? 0 : rows.first().row();
}

void Tdsp_seq_form::SelectRow(int row) {
    // Header row 0 and rows outside the grid are ignored.
    if (row >= 1 && row < SEQ_GRID_ROWS) seq_grid->selectRow(row);
}

// Every cell is filled, the header row included, from the slot data.
void Tdsp_seq_form::Refill() {
    const Taudio_data& audio = AudioData();
    for (int r = 0; r < SEQ_GRID_ROWS; ++r)
        for (int c = 0; c < SEQ_GRID_COLS; ++c) seq_grid->item(r, c)->setText(Q(SeqGridText(audio, r, c)));
    RefreshButtons();
    ShowWave();
}

void Tdsp_seq_form::RefreshButtons() {
    Tseq_state st;
    // The polling thread writes the connection; the window reads its copy.
    st.connected = session.Snapshot().Connected();
    st.playing = Audio().player.Playing();
    // A transfer is reported both while this window's own conversation runs and while any other
    // holder has the unit.
    st.transfer = busy || TdeviceBusy::Taken();
    const Tseq_buttons b = SeqButtons(AudioData(), SelectedRow(), st);
    play_button->setEnabled(b.play);
    stop_button->setEnabled(b.stop);
    new_menu->setEnabled(b.create);
    delete_menu->setEnabled(b.del);
    change_menu->setEnabled(b.change);
    seq_load_menu->setEnabled(b.seqLoad);
    seq_save_menu->setEnabled(b.seqSave);
    // These two buttons depend only on the transfer; the entries of their menus are enabled
    // separately above.
    signal_button->setEnabled(!st.transfer);
    seq_button->setEnabled(!st.transfer);
    for (auto& [name, button] : defaults) button->setEnabled(b.defaults);
}

// Works on a copy of the slot, so neither the synthesis nor the trimming below changes AudioData.
// There are four early exits: no slot row, an empty slot, a tone whose synthesis fails, and a wave
// whose samples are not loaded.
void Tdsp_seq_form::ShowWave() {
    const int row = SelectedRow();
    if (row < 1) {
        wave_view->SetSamples({}, 0);
        return;
    }
    Tsignal slot = AudioData().slot[static_cast<size_t>(row - 1)];
    if (!slot.Present()) {
        wave_view->SetSamples({}, 0, T("kein Signal"));
        return;
    }
    // A tone is drawn from its synthesis; a wave once its samples are here.
    if (slot.seq.typ == TYP_TONE && !SynthesizeSignal(slot, ToneSlots(AudioData().plus))) {
        wave_view->SetSamples({}, 0, T("kein Signal"));
        return;
    }
    if (slot.seq.typ != TYP_TONE && (!slot.samples_loaded || slot.wave.empty())) {
        wave_view->SetSamples({}, 0, T("Samples nicht geladen (Abspielen lädt sie vom walkbeacon)"));
        return;
    }
    // The copy is trimmed to the recorded sample count when that count is nonzero. With 12000
    // loaded samples and seq.samples 10000, 10000 are shown; with seq.samples 0, all 12000 are
    // shown.
    slot.wave.resize(std::min<size_t>(slot.wave.size(), slot.seq.samples ? slot.seq.samples : slot.wave.size()));
    wave_view->SetSamples(std::move(slot.wave), RATE_GEN1);
}

void Tdsp_seq_form::play_buttonClick() {
    const int row = SelectedRow();
    if (row < 1) return;
    // A reference into AudioData, so setting samples_loaded below persists for later plays and
    // previews.
    Tsignal& slot = AudioData().slot[static_cast<size_t>(row - 1)];
    if (!slot.Present()) return;
    const bool plus = AudioData().plus;
    // A wave without local samples is downloaded first, after the user agrees; tones are
    // synthesized and need no download.
    if (slot.seq.typ != TYP_TONE && !slot.samples_loaded) {
        if (!Ask(::tr("Vor dem Abspielen muss ein Download der Samples durchgeführt werden! Fortsetzen?"))) return;
        bool ok = false;
        if (!Conversation("play_buttonClick", [&] { ok = Manager().LoadSlotSamples(slot); })) return;
        if (!ok) {
            // The failure notice is shown only for the first generation.
            if (!plus) Notice("Fehler beim Download der Wave-Datei.");
            RefreshButtons();
            return;
        }
        slot.samples_loaded = true;
        ShowWave();
    }
    PlaySignalSlot(slot, ToneSlots(plus));
    RefreshButtons();
}

void Tdsp_seq_form::stop_buttonClick() {
    Audio().player.Stop();
    RefreshButtons();
}

// The generation is re-read first, because it decides which import dialog opens. The chosen file
// is remembered and saved even if the import is cancelled afterwards.
void Tdsp_seq_form::Wave1Click() {
    const int row = SelectedRow();
    if (row < 1) return;
    RefreshGeneration();
    TfileDialog d;
    d.filter = ::tr("Wav-Dateien") + "|*.wav";
    d.initialName = Setting().LastWaveFile;
    std::string file;
    if (!Dialog().OpenFile(d, file)) return;
    Setting().LastWaveFile = file;
    Setting().Save();
    bool confirmed = false;
    if (AudioData().plus) {
        Twindow_wave_plus w(AudioData(), Manager().Work(), this);
        // The plus dialog's device steps open their own flow, without setting busy or disabling
        // the grid, and report false when the unit is held elsewhere.
        w.device.Conversation = [this](const std::function<void()>& body) {
            auto flow = session.Begin("Twindow_wave_plus");
            if (!flow) return false;
            body();
            return true;
        };
        w.device.StoreWaveFile = [this](const std::string& f, const std::string& name, uint8_t gain, int type,
                                        uint16_t pause) {
            return session.Plus().StoreWaveFile(Manager().Work(), f, name, gain, type, pause);
        };
        // The dialog works online only when the window is online and the unit is connected at this
        // moment.
        confirmed = w.Execute(file, row, online && session.Snapshot().Connected());
    } else {
        Twave_form w(AudioData(), this);
        w.device = ToneDevice(session);
        w.extendedTones = session.Px().proto.SupportsExtendedTones();
        confirmed = w.Execute(file, online, row) == QDialog::Accepted;
    }
    // Whatever the unit took, the grid shows what it holds now.
    if (confirmed && online) Conversation("Wave1Click", [this] { Manager().ReadDeviceTable(); });
    // Refill runs even when the import was cancelled or the conversation was refused.
    Refill();
}

void Tdsp_seq_form::polyphon1Click() {
    const int row = SelectedRow();
    if (row < 1) return;
    RefreshGeneration();
    const bool plus = AudioData().plus;
    int result = QDialog::Rejected;
    {
        // The scope destroys the editor before the device table is read again.
        Ttone_form f(plus, AudioData(), &Manager().Work(), this);
        f.device = ToneDevice(session);
        f.version = session.Px().proto.m_sVersionMain;
        result = f.Execute(online, row, session.Px().proto.SupportsExtendedTones());
    }
    // For the second generation, a cancelled editor ends here. The first generation re-reads the
    // table whenever the window is online, even after a cancel.
    if (plus && result != QDialog::Accepted) return;
    if (online) Conversation("polyphon1Click", [this] { Manager().ReadDeviceTable(); });
    Refill();
}

void Tdsp_seq_form::delete_menuClick() {
    const int row = SelectedRow();
    if (row < 1 || !AudioData().slot[static_cast<size_t>(row - 1)].Present()) return;
    // The question is built from three translated pieces, the slot's label being translated as
    // well.
    if (!Ask(::tr("Signal vom Typ ") + ::tr(SignalGridLabel(row - 1)) + ::tr(" wirklich löschen?"))) return;
    Conversation("delete_menuClick", [&] { Manager().DeleteSlot(row - 1); });
    Refill();
}

void Tdsp_seq_form::change_menuClick() {
    const int row = SelectedRow();
    if (row < 1 || !AudioData().slot[static_cast<size_t>(row - 1)].Present()) return;
    // The change dialog edits a copy; only its name, pause and gain reach ChangeSlot, and the slot
    // record is left unchanged if the dialog is cancelled.
    Tsequence copy = AudioData().slot[static_cast<size_t>(row - 1)].seq;
    {
        Tseq_query_form q(this);
        // The scope closes the dialog before the conversation starts.
        if (!q.Edit(copy, row)) return;
    }
    Conversation("change_menuClick", [&] {
        // For the second generation only, the table is re-read after a successful change.
        if (Manager().ChangeSlot(row - 1, copy.name, copy.pause, copy.gain) && AudioData().plus)
            Manager().ReadDeviceTable();
    });
    Refill();
}

void Tdsp_seq_form::seq_load_menuClick() {
    TfileDialog d;
    d.filter = ::tr("Seq-Dateien") + "|*.seq";
    d.initialName = Setting().LastSequenceFile;
    std::string file;
    if (!Dialog().OpenFile(d, file)) return;
    Setting().LastSequenceFile = file;
    Setting().Save();
    // UploadAll's outcome is not checked here; Refill shows whatever the manager holds afterwards.
    Conversation("seq_load_menuClick", [&] { Manager().UploadAll(file); });
    Refill();
}

void Tdsp_seq_form::seq_save_menuClick() {
    TfileDialog d;
    d.filter = ::tr("Seq-Dateien") + "|*.seq";
    d.defaultExt = "seq";
    d.initialName = Setting().LastSequenceFile;
    // The flow asks its own overwrite question.
    d.dialogAsksOverwrite = false;
    std::string file;
    if (!Dialog().SaveFile(d, file)) return;
    Setting().LastSequenceFile = file;
    Setting().Save();
    Conversation("seq_save_menuClick", [&] { Manager().DownloadAll(file); });
    Refill();
}

// Finds the default signal for the current generation and selects its grid row, slot + 1, so slot
// 0 selects row 1.
void Tdsp_seq_form::DefaultClick(const std::string& button) {
    RefreshGeneration();
    const Tdefault_signal* entry = FindDefaultSignal(AudioData().plus, button);
    if (!entry) return;
    SelectRow(entry->slot + 1);
    // The defaults are disabled before the conversation starts. If it is refused, they stay
    // disabled until the RefreshButtons inside Refill.
    for (auto& [name, b] : defaults) b->setEnabled(false);
    Conversation("DefaultClick", [&] { Manager().StoreDefaultSignal(*entry); });
    Refill();
}

// Stops the timer and playback for every way of closing. The position is saved relative to the
// parent, so it can be restored there.
void Tdsp_seq_form::done(int r) {
    tmrState->stop();
    Audio().player.Stop();
    if (QWidget* owner = parentWidget()) {
        Setting().AudioLeft = x() - owner->x();
        Setting().AudioTop = y() - owner->y();
        Setting().Save();
    }
    QDialog::done(r);
    // Closed runs after QDialog::done has processed the close.
    if (Closed) Closed();
}

void Tdsp_seq_form::keyReleaseEvent(QKeyEvent* e) {
    // Releasing Delete runs the same deletion as the menu, including its confirmation question;
    // every other key goes to QDialog.
    if (e->key() == Qt::Key_Delete) {
        delete_menuClick();
        return;
    }
    QDialog::keyReleaseEvent(e);
}
