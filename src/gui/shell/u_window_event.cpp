/*
 * Shows the session's event store as a four-column list, with buttons to refresh it, delete every
 * event and export it as a workbook or a CSV file. Button enabling comes from the session's latest
 * job snapshot through StatusOf. RefreshButtons recomputes it on construction, on each show and
 * after each read or delete. Read and delete check the snapshot again, run the events operation
 * inside a session flow, then rebuild the rows and refresh the buttons. Export only hands off to
 * the events object.
 */
#include "u_window_event.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "diag/u_events.h"
#include "qt_text.h"
#include "session/u_device_session.h"

namespace {
// What the latest snapshot allows for the event store, with the event count taken from the DSP 1
// status.
struct Tstatus {
    bool canRead = false, canDelete = false;
    int count = 0;
};

Tstatus StatusOf(const TjobSnapshot& s) {
    Tstatus t;
    t.count = EventCountOf(s.dsp1Status);
    // Both permissions also need isPlus: without it they stay false whatever the event helpers
    // report.
    t.canRead = s.isPlus && EventsCanRead(s.dsp1Present, s.dsp1Running);
    t.canDelete = s.isPlus && EventsCanDelete(s.dsp1Present, s.dsp1Running, t.count);
    return t;
}
}  // namespace

Twindow_event::Twindow_event(QWidget* main, Tdevice_session& s)
    : QDialog(main), session(s), events(s.Events()) {
    setObjectName("window_event");
    setWindowTitle(T("Ereignis-Speicher"));
    msg_list = new QTreeWidget(this);
    msg_list->setObjectName("msg_list");
    msg_list->setRootIsDecorated(false);
    msg_list->setHeaderLabels({T("Nr"), T("Typ"), T("Datum"), T("Uhrzeit")});
    msg_list->setColumnWidth(0, 50);
    msg_list->setColumnWidth(1, 280);
    msg_list->setColumnWidth(2, 90);
    msg_list->setMinimumSize(560, 320);
    btnRead = new QPushButton(T("Aktualisieren"), this);
    btnRead->setObjectName("btnRead");
    btnDelete = new QPushButton(T("alle Ereignisse löschen"), this);
    btnDelete->setObjectName("btnDelete");
    btnExport = new QPushButton(T("Export nach Excel..."), this);
    btnExport->setObjectName("btnExport");
    QFont bold = btnExport->font();
    bold.setBold(true);
    btnExport->setFont(bold);
    btnCsv = new QPushButton(T("Export als CSV-Datei..."), this);
    btnCsv->setObjectName("btnCsv");
    auto* buttons = new QHBoxLayout;
    // With autoDefault off, a focused button does not become the dialog's default, so Enter does
    // not press it.
    for (QPushButton* b : {btnRead, btnDelete, btnExport, btnCsv}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(msg_list);
    layout->addLayout(buttons);
    connect(btnRead, &QPushButton::clicked, this, &Twindow_event::ReadClicked);
    connect(btnDelete, &QPushButton::clicked, this, &Twindow_event::DeleteClicked);
    // The lambdas choose the format: true for the workbook, false for CSV.
    connect(btnExport, &QPushButton::clicked, this, [this] { ExportClicked(true); });
    connect(btnCsv, &QPushButton::clicked, this, [this] { ExportClicked(false); });
    RefreshButtons();
}

void Twindow_event::RefreshButtons() {
    const Tstatus t = StatusOf(session.Snapshot());
    btnRead->setEnabled(t.canRead);
    btnDelete->setEnabled(t.canDelete);
}

void Twindow_event::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // Centred on the main window.
    if (QWidget* main = parentWidget()) move(main->geometry().center() - rect().center());
    // The rows are rebuilt on every show, so the list matches the store even if the store changed
    // while the dialog was hidden.
    ShowRows();
    RefreshButtons();
}

void Twindow_event::ReadClicked() {
    const Tstatus t = StatusOf(session.Snapshot());
    // Checked again because the snapshot may have changed since the buttons were last enabled.
    if (!t.canRead) return;
    // Stays disabled during the read; RefreshButtons at the end enables it again from the new
    // snapshot.
    btnRead->setEnabled(false);
    {
        // The braces end the flow before the list is redrawn. The operation runs only when Begin
        // yields a true flow; otherwise nothing is read, but rows and buttons are still refreshed.
        const auto flow = session.Begin("Twindow_event.Read");
        if (flow) events.Read(t.count);
    }
    ShowRows();
    RefreshButtons();
}

void Twindow_event::DeleteClicked() {
    if (!StatusOf(session.Snapshot()).canDelete) return;
    {
        const auto flow = session.Begin("Twindow_event.Delete");
        if (flow) events.Delete();
    }
    ShowRows();
    RefreshButtons();
}

void Twindow_event::ExportClicked(bool xlsx) {
    if (xlsx) events.ExportToExcel();
    else events.ExportToCsv();
}

void Twindow_event::ShowRows() {
    // The whole list is rebuilt from events.rows; the items are collected first and handed to the
    // tree in one call, which then owns them.
    msg_list->clear();
    QList<QTreeWidgetItem*> items;
    for (const Tevent_row& r : events.rows)
        items.append(new QTreeWidgetItem(QStringList{QString::number(r.nr), Q(r.text), Q(r.date), Q(r.time)}));
    msg_list->addTopLevelItems(items);
}
