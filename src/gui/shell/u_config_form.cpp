/*
 * Implements the transfer window as the Tconfig_view that the transfer code drives: it clears it,
 * shows or hides it, writes log lines and polls CancelRequested. While the window is shown, the
 * progress window mirrors its values into this window's bar, and hiding removes that mirror again.
 * A cancel sets a flag that only Clear resets and also passes on to the progress window.
 */
#include "u_config_form.h"

#include <QCoreApplication>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "qt_text.h"
#include "u_progress.h"

// The customised hints give a title bar without system buttons, and the window stays on top while
// a transfer runs.
Tconfig_form::Tconfig_form(QWidget* main, Tprogress_form* p)
    : QDialog(main, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint),
      mainWindow(main),
      progress(p) {
    setObjectName("config_form");
    setWindowTitle(T("Konfigurations-Manager"));
    setModal(false);
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName("Memo1");
    Memo1->setReadOnly(true);
    bar = new QProgressBar(this);
    bar->setObjectName("bar");
    BitBtn1 = new QPushButton(T("&Abbrechen"), this);
    BitBtn1->setObjectName("BitBtn1");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Memo1, 1);
    layout->addWidget(bar);
    layout->addWidget(BitBtn1, 0, Qt::AlignHCenter);
    connect(BitBtn1, &QPushButton::clicked, this, &Tconfig_form::Cancel);
    resize(420, 300);
}

void Tconfig_form::Clear() {
    Memo1->clear();
    bar->setValue(0);
    cancelled = false;
}

void Tconfig_form::LogLine(const std::string& line) {
    Memo1->appendPlainText(Q(line));
    // The line shows before the step it announces starts.
    QCoreApplication::processEvents();
}

void Tconfig_form::Show(bool shown) {
    // Repeated calls with the same state return at once, so transferShown is emitted only on a
    // real change.
    if (shown == isVisible()) return;
    if (shown) {
        if (progress) progress->SetMirror(bar);
        if (mainWindow) move(mainWindow->geometry().center() - rect().center());
        show();
        raise();
    } else {
        hide();
        if (progress) progress->SetMirror(nullptr);
    }
    emit transferShown(shown);
    QCoreApplication::processEvents();
}

void Tconfig_form::Cancel() {
    // Sticky until the next transfer: a click between two device phases
    // (when the progress window's flag is reset) still counts.
    cancelled = true;
    if (progress) progress->Cancel();
}

void Tconfig_form::reject() { Cancel(); }
