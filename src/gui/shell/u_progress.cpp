/*
 * Runs a non-modal, always-on-top tool window with a progress bar and a cancel button; long
 * operations poll Cancelled, and cancelling only sets a flag. Start resets that flag, sets the
 * range on the bar and on an optional mirror bar, and shows the window unless it is suppressed.
 * After that, SetPosition moves both bars.
 */
#include "u_progress.h"

#include <QEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "qt_text.h"

Tprogress_form::Tprogress_form(QWidget* main) : QDialog(main, Qt::Tool | Qt::WindowStaysOnTopHint), mainWindow(main) {
    setObjectName("progress_form");
    setModal(false);
    bar = new QProgressBar(this);
    bar->setObjectName("bar");
    cancelButton = new QPushButton(T("&Abbrechen"), this);
    cancelButton->setObjectName("cancel_button");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(bar);
    layout->addWidget(cancelButton, 0, Qt::AlignHCenter);
    connect(cancelButton, &QPushButton::clicked, this, [this] { cancelled = true; });
    resize(360, 90);
}

void Tprogress_form::Start(int min, int max, const QString& caption) {
    cancelled = false;
    for (QProgressBar* b : {bar, mirror}) {
        if (!b) continue;
        b->setMinimum(-1);  // accept any range
        b->setRange(min, max);
        // Starts at 0 when the range contains it, else at min: Start(0, 100) starts at 0, Start(5,
        // 20) at 5, Start(-10, -2) at -10.
        b->setValue(min <= 0 && max >= 0 ? 0 : min);
    }
    setWindowTitle(caption);
    if (!suppressed) show();
}

void Tprogress_form::SetPosition(int value) {
    bar->setValue(value);
    if (mirror) mirror->setValue(value);
}

void Tprogress_form::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    if (mainWindow) move(mainWindow->geometry().center() - rect().center());
}

void Tprogress_form::changeEvent(QEvent* e) {
    QDialog::changeEvent(e);
    // Signals only when the window gains activation, not when it loses it.
    if (e->type() == QEvent::ActivationChange && isActiveWindow()) emit activated();
}

// Escape and the close box cancel like the button does.
void Tprogress_form::reject() {
    cancelled = true;
    QDialog::reject();
}
