/*
 * Builds the error dialog at fixed sizes, with the error list on the left and the legend beside it
 * only at the wide width. Refresh disables "Aktualisieren", starts the answer timer, writes a
 * separator and calls the request callback. Answers come back through Notified as appended lines
 * or as a flag for the button. The answer timer enables the button again at the latest after three
 * seconds. Logging mode repeats a Refresh on a cleared list at each tick of its own timer until
 * the button is pressed again.
 */
#include "u_errors.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>

#include "shell/u_dialog.h"
#include "qt_text.h"
#include "shell/u_error_legend.h"
#include "shell/u_logger.h"
#include "shell/u_setting.h"

namespace {

constexpr int kNarrow = 400;   // error list only
constexpr int kWide = 964;     // with the legend beside it
constexpr int kHeight = 460;
// After this many milliseconds "Aktualisieren" is enabled again, whether or not answers came.
constexpr int kAnswerWaitMs = 3000;
constexpr int kDefaultLogIntervalMs = 1000;

QPlainTextEdit* ReadOnlyText(QWidget* parent, const char* name, const QRect& r) {
    auto* t = new QPlainTextEdit(parent);
    t->setObjectName(name);
    t->setReadOnly(true);
    t->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    t->setGeometry(r);
    return t;
}

QPushButton* Button(QWidget* parent, const QString& text, const char* name, int left) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    // All buttons share one row 40 pixels above the bottom; lefts of 8, 104, 200 and 296 step by
    // 96, leaving 6 pixels between the 90-pixel buttons.
    b->setGeometry(left, kHeight - 40, 90, 28);
    // Without auto-default, Enter does not press whichever button happens to have focus.
    b->setAutoDefault(false);
    return b;
}

}  // namespace

TfrmErrors::TfrmErrors(QWidget* main, std::function<void()> request)
    : QDialog(main), mainWindow(main), requestStates(std::move(request)) {
    setObjectName("frmErrors");
    setWindowTitle(T("Fehlerspeicher"));
    CreateControls();
    CreateKeys();
    // Starts narrow, and SetWidth hides the legend, which begins at x=400, the right edge of the
    // narrow window.
    SetWidth(kNarrow);
}

void TfrmErrors::CreateControls() {
    lstErrors = ReadOnlyText(this, "lstErrors", QRect(8, 8, kNarrow - 16, kHeight - 56));
    // One error state or separator per line, never broken.
    lstErrors->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Left edge 400, width 964 - 400 - 8 = 556, so the legend ends 8 pixels inside the wide
    // window.
    lstLegend = ReadOnlyText(this, "lstLegend", QRect(kNarrow, 8, kWide - kNarrow - 8, kHeight - 16));
    lstLegend->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    lstLegend->setPlainText(Q(ErrorLegendText()));
    btnRefresh = Button(this, T("Aktualisieren"), "btnRefresh", 8);
    btnClear = Button(this, T("Liste leeren"), "btnClear", 104);
    btnLogging = Button(this, T("Logging"), "btnLogging", 200);
    btnLegend = Button(this, T("Legende"), "btnLegend", 296);

    tmrErrorAnswer = new QTimer(this);
    tmrErrorAnswer->setObjectName("tmrErrorAnswer");
    tmrErrorAnswer->setInterval(kAnswerWaitMs);
    tmrErrorLogging = new QTimer(this);
    tmrErrorLogging->setObjectName("tmrErrorLogging");
    // A zero or negative interval from a damaged settings file would flood the unit with requests.
    const int interval = Setting().TimerLogErrors;
    tmrErrorLogging->setInterval(interval > 0 ? interval : kDefaultLogIntervalMs);

    connect(btnRefresh, &QPushButton::clicked, this, [this] { Refresh(); });
    connect(btnClear, &QPushButton::clicked, this, [this] { btnClearClick(); });
    connect(btnLogging, &QPushButton::clicked, this, [this] { btnLoggingClick(); });
    connect(btnLegend, &QPushButton::clicked, this, [this] { btnLegendClick(); });
    connect(tmrErrorAnswer, &QTimer::timeout, this, [this] { tmrErrorAnswerTimer(); });
    connect(tmrErrorLogging, &QTimer::timeout, this, [this] { tmrErrorLoggingTimer(); });
}

// F5 works while the button waits for the answers; Ctrl+W and Escape close.
void TfrmErrors::CreateKeys() {
    connect(new QShortcut(QKeySequence(Qt::Key_F5), this), &QShortcut::activated, this, [this] { Refresh(); });
    connect(new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_W), this), &QShortcut::activated, this, &QDialog::close);
    connect(new QShortcut(QKeySequence(Qt::Key_Escape), this), &QShortcut::activated, this, &QDialog::close);
}

void TfrmErrors::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // Centred on the main window each time it is shown, not only the first time.
    if (mainWindow) move(mainWindow->frameGeometry().center() - rect().center());
    // The logging button follows the setting as it is at each showing.
    btnLogging->setVisible(Setting().ShowErrorLogging);
}

void TfrmErrors::SetWidth(int w) {
    setFixedSize(w, kHeight);
    // Only the exact wide width shows the legend; btnLegendClick switches between the two widths
    // only.
    lstLegend->setVisible(w == kWide);
}

void TfrmErrors::UpdateButtonState(bool connected) {
    btnRefresh->setEnabled(connected);
    btnLegend->setEnabled(connected);
}

void TfrmErrors::Refresh() {
    btnRefresh->setEnabled(false);
    // start() restarts a running timer, so a second refresh within three seconds pushes the
    // re-enable back.
    tmrErrorAnswer->start();
    AppendSeparator();
    // Without a callback only the separator appears, and the button comes back when the answer
    // timer fires.
    if (requestStates) requestStates();
}

void TfrmErrors::AppendLine(const QString& line) { lstErrors->appendPlainText(line); }

void TfrmErrors::AppendSeparator() { AppendLine(Q(ErrorSeparator())); }

void TfrmErrors::Notified(int what, const QString& text) {
    switch (static_cast<Tnotify>(what)) {
    case Tnotify::ErrorLine: AppendLine(text); break;
    // Any text other than exactly "1" disables the button.
    case Tnotify::ErrorRefreshEnabled: btnRefresh->setEnabled(text == "1"); break;
    default: break;
    }
}

void TfrmErrors::btnClearClick() { lstErrors->clear(); }

void TfrmErrors::btnLoggingClick() {
    if (tmrErrorLogging->isActive()) {
        tmrErrorLogging->stop();
        Log("############# END ERROR LOGGING #############");
    } else {
        Log("############# BEGIN ERROR LOGGING #############");
        // A new logging run starts on an empty list.
        lstErrors->clear();
        tmrErrorLogging->start();
    }
}

void TfrmErrors::btnLegendClick() { SetWidth(width() == kNarrow ? kWide : kNarrow); }

void TfrmErrors::tmrErrorAnswerTimer() {
    // Stopped at once, so it fires once per Refresh.
    tmrErrorAnswer->stop();
    btnRefresh->setEnabled(true);
}

void TfrmErrors::tmrErrorLoggingTimer() {
    // Each tick leaves only the newest answers: the list is emptied, then Refresh adds a separator
    // and asks again. With the default 1000 ms interval and the 3000 ms wait, every tick restarts
    // the answer timer before it fires, so while logging, "Aktualisieren" is enabled only by
    // notifications.
    lstErrors->clear();
    Refresh();
}
