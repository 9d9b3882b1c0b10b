/*
 * Two WAV import dialogs are built here from shared widget helpers: Twave_form wraps a
 * Twave_editor, and Twindow_wave_plus wraps a Twave_plus_editor working on the shared buffer. Each
 * action follows the same order. Pull copies the fields into the editor, the editor does the work,
 * and Push or Prepare writes the editor's values back into the fields and the info grid. The first
 * window commits through its transmit button, which closes it with accept or reject. The second
 * window only closes on OK, and its Execute stores the signal afterwards.
 */
#include "u_wave_form.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTableWidget>
#include <QVBoxLayout>

#include "audio/u_local_audio.h"
#include "qt_text.h"

namespace {

// Six rows hold the bold header plus the editor's info rows. The fixed height is six times the
// height of row 0, plus 4 px, so every row shows without a scroll bar as long as all rows are
// equally tall.
QTableWidget* MakeInfoGrid(QWidget* parent) {
    auto* grid = new QTableWidget(6, 2, parent);
    grid->setObjectName("info_grid");
    grid->horizontalHeader()->hide();
    grid->verticalHeader()->hide();
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionMode(QAbstractItemView::NoSelection);
    grid->setColumnWidth(0, 140);
    grid->horizontalHeader()->setStretchLastSection(true);
    grid->setFixedHeight(6 * grid->rowHeight(0) + 4);
    grid->setMinimumWidth(346);
    return grid;
}

QLineEdit* PauseEdit(QWidget* parent, const char* name) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setMaxLength(4);
    // Digits only, zero to four of them, so the pause text is either empty or a number from 0 to
    // 9999.
    e->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]{0,4}"), e));
    return e;
}

// One entry per signal slot, in slot order, so the combo index is the editor's type number itself;
// Pull and Push pass currentIndex straight through.
QComboBox* TypeBox(QWidget* parent, const char* name) {
    auto* cb = new QComboBox(parent);
    cb->setObjectName(name);
    for (int i = 0; i < SIGNAL_SLOTS; ++i) cb->addItem(T(SignalEditorLabel(i)));
    return cb;
}

// The entries cover gains 0..GAIN_MAX, so the index is the gain value. The initial choice is
// GAIN_ZERO, and blank is handed to GainText unchanged.
QComboBox* GainBox(QWidget* parent, const char* name, bool blank) {
    auto* cb = new QComboBox(parent);
    cb->setObjectName(name);
    for (int i = 0; i <= GAIN_MAX; ++i) cb->addItem(Q(GainText(i, blank)));
    cb->setCurrentIndex(GAIN_ZERO);
    return cb;
}

}  // namespace

void FillWaveInfo(QTableWidget* grid, const Twave_info& info) {
    auto set = [grid](int row, int col, const QString& text) {
        auto* item = new QTableWidgetItem(text);
        if (row == 0) {
            QFont f = item->font();
            f.setBold(true);
            item->setFont(f);
        }
        grid->setItem(row, col, item);
    };
    set(0, 0, T("Wav-Information"));
    set(0, 1, {});
    // Info row i goes to grid row i + 1, because row 0 is the header.
    for (size_t i = 0; i < info.rows.size(); ++i) {
        set(static_cast<int>(i) + 1, 0, Q(info.rows[i].first));
        set(static_cast<int>(i) + 1, 1, Q(info.rows[i].second));
    }
}

// ---------------------------------------------------------- first generation

Twave_form::Twave_form(Taudio_data& audio, QWidget* parent) : QDialog(parent), editor(audio) {
    setObjectName("wave_form");
    setWindowTitle(T("Wave-Datei-Editor"));
    typ_cb = TypeBox(this, "typ_cb");
    name_edit = new QLineEdit(this);
    name_edit->setObjectName("name_edit");
    pause_edit = PauseEdit(this, "pause_edit");
    gain_cb = GainBox(this, "gain_cb", true);
    info_grid = MakeInfoGrid(this);
    play_button = new QPushButton(T("Abspielen"), this);
    play_button->setObjectName("play_button");
    stop_button = new QPushButton(T("Stop"), this);
    stop_button->setObjectName("stop_button");
    // The button gets its text only in Prepare, which picks it from the online flag.
    transmit_button = new QPushButton(this);
    transmit_button->setObjectName("transmit_button");
    connect(play_button, &QPushButton::clicked, this, &Twave_form::Play);
    connect(stop_button, &QPushButton::clicked, this, &Twave_form::Stop);
    connect(transmit_button, &QPushButton::clicked, this, &Twave_form::Transmit);

    // The "Signal" button's menu has one entry, which reloads the signal through LoadFile.
    auto* popup = new QMenu(T("Signal"), this);
    popup->setObjectName("popup");
    popup->addAction(T("laden"), this, &Twave_form::LoadFile)->setObjectName("laden1");
    auto* signal = new QPushButton(T("Signal"), this);
    signal->setObjectName("signal_button");
    signal->setMenu(popup);

    auto* fields = new QFormLayout;
    fields->addRow(T("Typ:"), typ_cb);
    fields->addRow(T("Name:"), name_edit);
    fields->addRow(T("Pause in ms:"), pause_edit);
    fields->addRow(T("Verstärkung:"), gain_cb);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(play_button);
    buttons->addWidget(stop_button);
    buttons->addWidget(signal);
    buttons->addStretch();
    buttons->addWidget(transmit_button);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(info_grid);
    layout->addLayout(fields);
    layout->addLayout(buttons);
}

// The pause stays text here. Play, Transmit and LoadFile call this first so that the editor works
// on what the window shows.
void Twave_form::Pull() {
    editor.name = name_edit->text().toStdString();
    editor.pause = pause_edit->text().toStdString();
    editor.gain = gain_cb->currentIndex();
    editor.type = typ_cb->currentIndex();
}

void Twave_form::Push() {
    name_edit->setText(Q(editor.name));
    pause_edit->setText(Q(editor.pause));
    gain_cb->setCurrentIndex(editor.gain);
    typ_cb->setCurrentIndex(editor.type);
    // Rebuilding the info grid here keeps it in step with the file the editor has just opened.
    FillWaveInfo(info_grid, editor.Info());
}

bool Twave_form::Prepare(const std::string& file, bool online, int type) {
    // This ends any playback from the previous file. When Open fails, it returns before the title
    // or fields change, so the window keeps its old content.
    Stop();
    if (!editor.Open(file, online, type)) return false;
    setWindowTitle(online ? T("Tonsequenz-Editor (online)") : T("Tonsequenz-Editor (Offline)"));
    transmit_button->setText(online ? T("Upload in walkbeacon") : T("Übernehmen"));
    Push();
    return true;
}

int Twave_form::Execute(const std::string& file, bool online, int type) {
    // An unreadable file yields Rejected without the window ever being shown.
    if (!Prepare(file, online, type)) return QDialog::Rejected;
    return exec();
}

// Every way of closing ends here, whether accept, reject, Escape or the close box, so playback
// never outlives the window.
void Twave_form::done(int r) {
    Stop();
    QDialog::done(r);
}

void Twave_form::Play() {
    Pull();
    if (!editor.Play()) return;
    // The buttons flip only when the editor actually started playback.
    play_button->setEnabled(false);
    stop_button->setEnabled(true);
}

void Twave_form::Stop() {
    // This stops the shared player and resets both buttons, whether or not anything is playing.
    Audio().player.Stop();
    play_button->setEnabled(true);
    stop_button->setEnabled(false);
}

void Twave_form::Transmit() {
    Pull();
    Stop();
    // The window is disabled while the commit runs, so no second click or edit can reach the
    // editor. A failed commit also closes the window, with Rejected.
    setEnabled(false);
    const bool committed = editor.Transmit(device, extendedTones);
    setEnabled(true);
    if (committed) accept();
    else reject();
}

void Twave_form::LoadFile() {
    Pull();
    // Only the info grid is refreshed after a load. The fields keep what the user typed.
    if (editor.Load()) FillWaveInfo(info_grid, editor.Info());
}

// --------------------------------------------------------- second generation

Twindow_wave_plus::Twindow_wave_plus(Taudio_data& audio, Twave_plus& work, QWidget* parent)
    : QDialog(parent), editor(audio, work) {
    setObjectName("window_wave_plus");
    setWindowTitle(T("Wave-Info"));
    cb_typ = TypeBox(this, "cb_typ");
    edit_name = new QLineEdit(this);
    edit_name->setObjectName("edit_name");
    edit_pause = PauseEdit(this, "edit_pause");
    // The initial pause is 250. Prepare reads this field into the editor before Open, so the
    // field's current text is the pause a file starts with.
    edit_pause->setText("250");
    pegel_cb = GainBox(this, "pegel_cb", false);
    info_grid = MakeInfoGrid(this);
    play_button = new QPushButton(T("Abspielen"), this);
    play_button->setObjectName("play_button");
    // This plays the editor's current values; the fields are not pulled first.
    connect(play_button, &QPushButton::clicked, this, [this] { editor.Play(); });
    auto* ok = new QPushButton(T("Übernehmen"), this);
    ok->setObjectName("button_ok");
    ok->setDefault(true);
    auto* cancel = new QPushButton(T("Abbrechen"), this);
    cancel->setObjectName("button_cancel");
    // OK and Cancel only close the window. Storing happens in Execute once exec returns.
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* pauseRow = new QHBoxLayout;
    pauseRow->addWidget(edit_pause);
    pauseRow->addWidget(new QLabel(T("ms"), this));
    auto* fields = new QFormLayout;
    fields->addRow(T("Typ:"), cb_typ);
    fields->addRow(T("Name:"), edit_name);
    fields->addRow(T("Pause:"), pauseRow);
    fields->addRow(T("Pegel:"), pegel_cb);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(play_button);
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(info_grid);
    layout->addLayout(fields);
    layout->addLayout(buttons);
}

void Twindow_wave_plus::Pull() {
    editor.name = edit_name->text().toStdString();
    editor.pause = edit_pause->text().toStdString();
    editor.gain = pegel_cb->currentIndex();
    editor.type = cb_typ->currentIndex();
}

bool Twindow_wave_plus::Prepare(const std::string& file, int type) {
    editor.pause = edit_pause->text().toStdString();
    if (!editor.Open(file, type)) return false;
    FillWaveInfo(info_grid, editor.Info());
    cb_typ->setCurrentIndex(editor.type);
    // On every open the name is cleared and the gain reset, while the type comes from the editor.
    edit_name->clear();
    pegel_cb->setCurrentIndex(GAIN_ZERO);
    edit_pause->setText(Q(editor.pause));
    return true;
}

bool Twindow_wave_plus::Execute(const std::string& file, int type, bool online) {
    if (!Prepare(file, type)) return false;
    // The fields reach the editor and the unit only when the window closed with OK.
    if (exec() != QDialog::Accepted) return false;
    Pull();
    editor.Store(device, online);
    return true;
}
