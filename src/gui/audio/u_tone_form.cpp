/*
 * A modal editor for a polyphonic tone. Grid rows 1 to VOICES are the voices, each with a
 * frequency and an amplitude cell, followed by one cell per time slot whose colour shows whether
 * that voice is marked in that slot. All values live in the editor member: Push writes them into
 * the fields and the grid, Pull reads the fields back before every action, and Paint redraws the
 * grid. Execute calls Prepare and then exec. The first generation commits through Transmit, the
 * second through Accept, and after an accepted dialog Execute stores the result into work.
 */
#include "u_tone_form.h"

#include <QComboBox>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "audio/u_local_audio.h"
#include "audio/u_wave.h"
#include "qt_text.h"
#include "shell/u_setting.h"

namespace {

// The colour of a marked slot cell; unmarked cells are painted white.
const QColor MARKED(0, 128, 0);
// Leaves room for the time labels, which are written rotated in the header.
constexpr int HEADER_HEIGHT = 64;
constexpr int SLOT_WIDTH = 22;

}  // namespace

// The header row written rotated, the numeric editor of columns 1 and 2 and
// the check of what was typed there.
class Ttone_cell_delegate : public QStyledItemDelegate {
public:
    explicit Ttone_cell_delegate(Ttone_form* form) : QStyledItemDelegate(form), form(form) {}

    // Only header cells of the slot columns are drawn rotated. The painter is moved to the cell's
    // bottom-left corner and turned by -90 degrees, so the text runs upward; the rectangle's width
    // and height are swapped to match.
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        if (index.row() != 0 || index.column() < TONE_COL_FIRST_SLOT) {
            QStyledItemDelegate::paint(p, option, index);
            return;
        }
        p->save();
        p->setClipRect(option.rect);
        p->translate(option.rect.left(), option.rect.bottom());
        p->rotate(-90);
        const QRect r(0, 0, option.rect.height(), option.rect.width());
        p->drawText(r.adjusted(2, 0, -2, 0), Qt::AlignLeft | Qt::AlignVCenter, index.data().toString());
        p->restore();
    }

    // Every editable cell gets a field that accepts an empty value or up to five digits; InitGrid
    // makes only the frequency and amplitude cells editable.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override {
        auto* edit = new QLineEdit(parent);
        edit->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]{0,5}"), edit));
        return edit;
    }

    // The typed value reaches the model only if the form accepts it.
    void setModelData(QWidget* w, QAbstractItemModel* model, const QModelIndex& index) const override {
        const QString value = static_cast<QLineEdit*>(w)->text();
        if (form->TakeCell(index.row(), index.column(), value)) {
            model->setData(index, value);
            return;
        }
        // A rejected value keeps the user in the cell.
        QTimer::singleShot(0, form->freq_grid, [grid = form->freq_grid, index] { grid->edit(index); });
    }

private:
    Ttone_form* form;
};

Ttone_form::Ttone_form(bool plus, Taudio_data& a, Twave_plus* w, QWidget* parent)
    : QDialog(parent), editor(plus), audio(a), work(w) {
    setObjectName(plus ? "tone_form_plus" : "tone_form");
    setWindowTitle(T("Tonsequenz-Editor"));

    // The column count is provisional; Prepare sets it from the editor before the grid is built.
    freq_grid = new QTableWidget(VOICES + 1, TONE_COL_FIRST_SLOT + TIME_SLOTS, this);
    freq_grid->setObjectName("freq_grid");
    freq_grid->horizontalHeader()->hide();
    freq_grid->verticalHeader()->hide();
    freq_grid->setItemDelegate(new Ttone_cell_delegate(this));
    freq_grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                               QAbstractItemView::AnyKeyPressed);
    freq_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    freq_grid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(freq_grid, &QTableWidget::cellClicked, this, &Ttone_form::ClickCell);

    name_edit = new QLineEdit(this);
    name_edit->setObjectName("name_edit");
    typ_cb = new QComboBox(this);
    typ_cb->setObjectName("typ_cb");
    // The combo index is the signal type that Pull and Push exchange with the editor.
    for (int i = 0; i < SIGNAL_SLOTS; ++i) typ_cb->addItem(T(SignalEditorLabel(i)));
    pause_edit = new QLineEdit(this);
    pause_edit->setObjectName("pause_edit");
    pause_edit->setMaxLength(4);
    pause_edit->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]{0,4}"), pause_edit));
    gain_cb = new QComboBox(this);
    gain_cb->setObjectName("gain_cb");
    // The first generation writes "-20 dB", the second "-20dB".
    for (int i = 0; i <= GAIN_MAX; ++i) gain_cb->addItem(Q(GainText(i, !plus)));

    play_button = new QPushButton(T("Abspielen"), this);
    play_button->setObjectName("play_button");
    stop_button = new QPushButton(T("Stop"), this);
    stop_button->setObjectName("stop_button");
    connect(play_button, &QPushButton::clicked, this, &Ttone_form::Play);
    connect(stop_button, &QPushButton::clicked, this, &Ttone_form::Stop);

    popup = new QMenu(T("Signal"), this);
    popup->setObjectName("popup");
    QAction* save = popup->addAction(T("speichern"), this, &Ttone_form::SaveFile);
    save->setObjectName("speicherninDatei1Click");
    QAction* load = popup->addAction(T("laden"), this, &Ttone_form::LoadFile);
    load->setObjectName("ladenausDatei1Click");
    auto* signalButton = new QPushButton(T("Signal"), this);
    signalButton->setObjectName("signal_button");
    signalButton->setMenu(popup);
    connect(freq_grid, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { popup->popup(freq_grid->viewport()->mapToGlobal(at)); });

    auto* fields = new QHBoxLayout;
    auto labelled = [&](const char* text, QWidget* w) {
        fields->addWidget(new QLabel(T(text), this));
        fields->addWidget(w);
    };
    labelled("Name:", name_edit);
    labelled("Typ:", typ_cb);
    labelled("Pause in ms:", pause_edit);
    labelled("Verstärkung:", gain_cb);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(play_button);
    buttons->addWidget(stop_button);
    buttons->addWidget(signalButton);
    buttons->addStretch();
    // The second generation gets Übernehmen and Abbrechen buttons. The first gets a single
    // transmit button whose text Prepare sets; Prepare checks transmit_button to tell the two
    // layouts apart.
    if (plus) {
        button_ok = new QPushButton(T("Übernehmen"), this);
        button_ok->setObjectName("button_ok");
        connect(button_ok, &QPushButton::clicked, this, &Ttone_form::Accept);
        auto* cancel = new QPushButton(T("Abbrechen"), this);
        cancel->setObjectName("button_cancel");
        connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
        buttons->addWidget(button_ok);
        buttons->addWidget(cancel);
    } else {
        transmit_button = new QPushButton(this);
        transmit_button->setObjectName("transmit_button");
        connect(transmit_button, &QPushButton::clicked, this, &Ttone_form::Transmit);
        buttons->addWidget(transmit_button);
    }

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(freq_grid, 1);
    layout->addLayout(fields);
    layout->addLayout(buttons);
    resize(980, 420);
}

Ttone_form::~Ttone_form() = default;

// The header of slot column k, counted from 0, reads k × TIME_SLOT_MS ms. Slot cells are enabled
// but neither selectable nor editable, so they change only through ClickCell.
void Ttone_form::InitGrid() {
    auto fixed = [this](int row, int col, const QString& text) {
        auto* item = new QTableWidgetItem(text);
        item->setFlags(Qt::ItemIsEnabled);
        if (row == 0 || col == 0) item->setTextAlignment(Qt::AlignCenter);
        freq_grid->setItem(row, col, item);
    };
    fixed(0, 0, T("Nr"));
    fixed(0, TONE_COL_FREQ, "\n" + T("Frequenz") + "\n" + T("in Hz"));
    fixed(0, TONE_COL_AMP, T("Amplitude"));
    const int slot_count = freq_grid->columnCount() - TONE_COL_FIRST_SLOT;
    // The slot count is derived from the current column count, so setColumnCount must come first.
    for (int k = 0; k < slot_count; ++k) fixed(0, k + TONE_COL_FIRST_SLOT, QString::number(k * TIME_SLOT_MS) + " ms");
    for (int v = 1; v <= VOICES; ++v) {
        fixed(v, 0, QString::number(v));
        for (int c : {TONE_COL_FREQ, TONE_COL_AMP}) {
            auto* item = new QTableWidgetItem;
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable);
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            freq_grid->setItem(v, c, item);
        }
        for (int k = 1; k <= slot_count; ++k) {
            auto* item = new QTableWidgetItem;
            item->setFlags(Qt::ItemIsEnabled);
            freq_grid->setItem(v, SlotColumn(k), item);
        }
    }
    freq_grid->setColumnWidth(0, 50);
    freq_grid->setColumnWidth(TONE_COL_FREQ, 70);
    freq_grid->setColumnWidth(TONE_COL_AMP, 62);
    for (int k = 1; k <= slot_count; ++k) freq_grid->setColumnWidth(SlotColumn(k), SLOT_WIDTH);
    freq_grid->setRowHeight(0, HEADER_HEIGHT);
}

// Playback is stopped before the editor reopens. The column count is set before InitGrid, which
// derives the slot count from it, and Push then fills the fields and the grid from the freshly
// opened editor.
void Ttone_form::Prepare(bool online, int type, bool extended) {
    Stop();
    editor.Open(online, type, extended);
    // A new window starts without the samples of an earlier preview or import.
    if (editor.plus) {
        if (work) work->Empty();
    } else {
        Audio().wave.Empty();
    }
    play_button->setEnabled(true);
    stop_button->setEnabled(false);
    if (transmit_button) {
        setWindowTitle(online ? T("Tonsequenz-Editor (Online)") : T("Tonsequenz-Editor (Offline)"));
        transmit_button->setText(online ? T("Upload in walkbeacon") : T("Übernehmen"));
    }
    // The first generation hides the slot_count an older unit cannot play.
    freq_grid->setColumnCount(editor.Columns());
    InitGrid();
    Push();
}

int Ttone_form::Execute(bool online, int type, bool extended) {
    Prepare(online, type, extended);
    const int result = exec();
    // Values are stored into the work data only for the second generation, only after acceptance
    // and only when work was given.
    if (editor.plus && result == QDialog::Accepted && work) editor.StorePlus(*work, device);
    return result;
}

void Ttone_form::showEvent(QShowEvent* e) {
    // The dialog is centred over its parent each time it is shown.
    if (QWidget* owner = parentWidget()) move(owner->geometry().center() - rect().center());
    QDialog::showEvent(e);
}

void Ttone_form::done(int r) {
    // Playback stops however the dialog closes.
    Stop();
    QDialog::done(r);
}

void Ttone_form::Paint() {
    for (int v = 1; v <= VOICES; ++v) {
        freq_grid->item(v, TONE_COL_FREQ)->setText(Q(editor.freq[static_cast<size_t>(v - 1)]));
        freq_grid->item(v, TONE_COL_AMP)->setText(Q(editor.amp[static_cast<size_t>(v - 1)]));
        // Only the editor's slot_count columns are painted.
        for (int k = 1; k <= editor.slot_count; ++k)
            freq_grid->item(v, SlotColumn(k))->setBackground(editor.Marked(v, k) ? MARKED : QColor(Qt::white));
    }
}

void Ttone_form::Pull() {
    editor.name = name_edit->text().toStdString();
    editor.pause = pause_edit->text().toStdString();
    editor.gain = gain_cb->currentIndex();
    editor.type = typ_cb->currentIndex();
}

void Ttone_form::Push() {
    name_edit->setText(Q(editor.name));
    pause_edit->setText(Q(editor.pause));
    gain_cb->setCurrentIndex(editor.gain);
    typ_cb->setCurrentIndex(editor.type);
    Paint();
}

bool Ttone_form::TakeCell(int row, int column, const QString& value) {
    // The header row and any column other than frequency or amplitude are refused.
    if (row < 1 || (column != TONE_COL_FREQ && column != TONE_COL_AMP)) return false;
    return editor.SetCell(column, row, value.toStdString(), Setting().Language);
}

void Ttone_form::ClickCell(int row, int column) {
    if (row < 1 || column < TONE_COL_FIRST_SLOT) return;
    // Slot numbers start at 1: the column TONE_COL_FIRST_SLOT gives k = 1.
    const int k = column - TONE_COL_FIRST_SLOT + 1;
    if (!editor.Toggle(row, k)) return;
    // Only the toggled cell is repainted.
    freq_grid->item(row, column)->setBackground(editor.Marked(row, k) ? MARKED : QColor(Qt::white));
}

void Ttone_form::Play() {
    Pull();
    std::vector<int16_t> samples;
    const bool built = editor.Preview(samples);
    // The pause field is rewritten from the editor after Preview, even when no preview was built.
    pause_edit->setText(Q(editor.pause));
    // The buttons swap only when a preview was built and the player accepted it.
    if (!built || !Audio().player.Play(samples, true, RATE_LOCAL, samples.size())) return;
    play_button->setEnabled(false);
    stop_button->setEnabled(true);
}

void Ttone_form::Stop() {
    Audio().player.Stop();
    play_button->setEnabled(true);
    stop_button->setEnabled(false);
}

void Ttone_form::Transmit() {
    Pull();
    // The dialog closes only when CommitGen1 reports so; the pause field is updated either way.
    const bool closes = editor.CommitGen1(audio, device);
    pause_edit->setText(Q(editor.pause));
    if (closes) accept();
}

void Ttone_form::Accept() {
    Pull();
    // Without work, or when CommitPlus refuses, the dialog stays open.
    if (work && editor.CommitPlus(audio, *work)) accept();
}

void Ttone_form::SaveFile() {
    Pull();
    editor.Save(version);
}

void Ttone_form::LoadFile() {
    // The fields are pulled first, so a failed load leaves the editor holding what the user typed.
    Pull();
    Paint();
    if (editor.Load()) Push();
    Paint();
}
