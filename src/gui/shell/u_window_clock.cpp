/*
 * Shows a PLUS unit's clock as a grid of rows built from the clock watch's view, with a
 * synchronise button. Refresh runs on every show and after each synchronisation. It refills the
 * rows and enables the button only when the view is of a PLUS that can synchronise.
 */
#include "u_window_clock.h"

#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "qt_text.h"
#include "session/u_clock_watch.h"

Twindow_clock::Twindow_clock(QWidget* main, Tclock_watch& c)
    : Tinfo_grid_form(main, "window_clock", 150, N_("Real-Time Clock")), clock(c) {
    btnSync = new QPushButton(T("synchronisieren"), this);
    btnSync->setObjectName("btnSync");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(grid);
    layout->addWidget(btnSync, 0, Qt::AlignLeft);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    connect(btnSync, &QPushButton::clicked, this, &Twindow_clock::Synchronise);
    Refresh();
}

void Twindow_clock::Refresh() {
    const TclockView v = clock.View();
    ShowRows(ClockWindowRows(v));
    btnSync->setEnabled(v.plus && v.canSynchronise);
}

void Twindow_clock::showEvent(QShowEvent* e) {
    Tinfo_grid_form::showEvent(e);
    Refresh();
}

void Twindow_clock::Synchronise() {
    // Disabled before the call; the Refresh afterwards decides from the new view whether it comes
    // back.
    btnSync->setEnabled(false);
    clock.SynchroniseWithPc();
    Refresh();
}
