/*
 * Shows the rows of Tpara_list as a two-level tree, with page rows at the top level and each item
 * row under the page row before it. Rebuild first has the list rebuild itself for the current
 * access level, then re-creates every tree item and keeps the pages that were open. EditRow runs
 * the shared edit dialog on an item row and writes the result back through the list; when online,
 * it does so inside a session flow. Every menu entry goes through RunFileEntry, which disables the
 * window while the list call runs and rebuilds the tree afterwards. SetMode swaps the online and
 * offline menus and popups.
 */
#include "u_para_form.h"

#include <QBrush>
#include <QContextMenuEvent>
#include <QFont>
#include <QHeaderView>
#include <QMenu>
#include <QMenuBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "link/u_job.h"
#include "params/u_display.h"
#include "params/u_px710.h"
#include "qt_text.h"
#include "session/u_device_session.h"
#include "shell/u_access.h"
#include "shell/u_dialog.h"
#include "u_para_edit_form.h"

namespace {
// Initial pixel widths of the four columns, in header order; Rebuild adds the shown ones into the
// window width.
constexpr int COLUMN_WIDTHS[PARA_COLUMNS] = {370, 140, 90, 90};
// Column-0 data role: the page number on a page row, the index into list.Rows() on an item row.
constexpr int ROW_ROLE = Qt::UserRole + 1;

// Black, and any value the switch does not name, falls through to black.
QColor Colour(TparaColour c) {
    switch (c) {
    case TparaColour::Red: return Qt::red;
    case TparaColour::Green: return QColor(0, 128, 0);
    case TparaColour::Grey: return Qt::gray;
    case TparaColour::Blue: return Qt::blue;
    case TparaColour::Black: break;
    }
    return Qt::black;
}
}  // namespace

// The window flag makes the form a top-level window that main still owns; list is built from the
// session's unit and Display() before the body runs.
Tpara_form::Tpara_form(QWidget* main, Tdevice_session& s)
    : QWidget(main, Qt::Window), session(s), list(s.Px(), Display()) {
    setObjectName("para_form");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    menuBar = new QMenuBar(this);
    menuBar->setObjectName("menu_bar");
    layout->setMenuBar(menuBar);
    tree = new QTreeWidget(this);
    tree->setObjectName("para_tree");
    tree->setColumnCount(PARA_COLUMNS);
    tree->setHeaderLabels({T("Parameter"), T("Wert"), T("Zugriff Sachb"), T("Zugriff Monteur")});
    for (int c = 0; c < PARA_COLUMNS; ++c) tree->setColumnWidth(c, COLUMN_WIDTHS[c]);
    tree->setContextMenuPolicy(Qt::CustomContextMenu);
    layout->addWidget(tree);
    // Every double click reaches EditRow, which itself ignores page rows.
    connect(tree, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* n) { EditRow(n); });
    connect(tree, &QTreeWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { PopupMenu()->popup(tree->viewport()->mapToGlobal(p)); });

    popupOnline = new QMenu(this);
    popupOnline->setObjectName("popup_online");
    // Only reading from the unit hides the window when it fails; the file entries leave it shown.
    connect(popupOnline->addAction(T("Auslesen")), &QAction::triggered, this,
            [this] { RunFileEntry(&Tpara_list::ReadFromUnit, true); });
    connect(popupOnline->addAction(T("speichern in Datei")), &QAction::triggered, this,
            [this] { RunFileEntry(&Tpara_list::SaveToFile, false); });
    connect(popupOnline->addAction(T("laden aus Datei")), &QAction::triggered, this,
            [this] { RunFileEntry(&Tpara_list::LoadFromFile, false); });
    popupOffline = new QMenu(this);
    popupOffline->setObjectName("popup_offline");
    connect(popupOffline->addAction(T("speichern")), &QAction::triggered, this,
            [this] { RunFileEntry(&Tpara_list::SaveToFile, false); });
    connect(popupOffline->addAction(T("laden")), &QAction::triggered, this,
            [this] { RunFileEntry(&Tpara_list::LoadFromFile, false); });

    // The window's own "Parameter" menu: the online entries, or offline
    // "Laden", "speichern" and "speichern unter" (which has no function).
    menuOnline = menuBar->addMenu(T("Parameter"));
    menuOnline->menuAction()->setObjectName("menu_online");
    // The online menu holds the very same action objects as the online popup, so both trigger the
    // same lambdas.
    menuOnline->addActions(popupOnline->actions());
    // Both menus have the same title; SetMode makes only one of them visible.
    menuOffline = menuBar->addMenu(T("Parameter"));
    menuOffline->menuAction()->setObjectName("menu_offline");
    connect(menuOffline->addAction(T("Laden")), &QAction::triggered, this,
            [this] { RunFileEntry(&Tpara_list::LoadFromFile, false); });
    connect(menuOffline->addAction(T("speichern")), &QAction::triggered, this,
            [this] { RunFileEntry(&Tpara_list::SaveToFile, false); });
    menuOffline->addAction(T("speichern unter"))->setEnabled(false);

    // One edit dialog is made here and reused for every row.
    editor = new Tpara_edit_form(this);
    setGeometry(10, 10, 400, 500);
}

// A window already visible is only switched to online mode and raised, without reading. False when
// no flow can begin or the read fails, and the window then stays as it was.
bool Tpara_form::Open() {
    if (!isVisible()) {
        auto flow = session.Begin("Tpara_form.Open");
        if (!flow) return false;
        if (!session.Px().ReadParameters()) {
            ShowMessageBox(::tr("Parameter konnten nicht ausgelesen werden!"), ::tr("Hinweis"),
                           MB_OK | MB_ICONINFORMATION);
            return false;
        }
    }
    SetMode(true);
    show();
    raise();
    return true;
}

void Tpara_form::SetMode(bool on) {
    online = on;
    menuOnline->menuAction()->setVisible(on);
    menuOffline->menuAction()->setVisible(!on);
    setWindowTitle(on ? T("Parameter(Online)") : T("Parameter (Offline)"));
    // Drops the page numbers kept from earlier rebuilds; Rebuild then records only the pages open
    // at this moment.
    expanded.clear();
    list.SetMode(on, Access().Level);
    Rebuild();
}

void Tpara_form::Rebuild() {
    // Only top-level rows are checked. The set only grows here, so a page recorded once stays
    // recorded until SetMode clears it.
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        if (tree->topLevelItem(i)->isExpanded()) expanded.insert(tree->topLevelItem(i)->data(0, ROW_ROLE).toInt());
    tree->clear();
    // The polling job writes the live status items of the catalogues.
    TjobPause pause(session.Px().job);
    // pause lives to the end of Rebuild, so it also covers the cell texts that ShowRow reads.
    list.Rebuild(Access().Level);
    const int level = Access().Level;
    // 20 plus each shown column; with all four shown at their initial widths: 20+370+140+90+90 =
    // 710.
    int width = 20;
    for (int c = 0; c < PARA_COLUMNS; ++c) {
        const bool shown = Tpara_list::ColumnShown(level, c);
        tree->setColumnHidden(c, !shown);
        if (shown) width += tree->columnWidth(c);
    }
    resize(width, height());
    // Each item row is attached to the most recent page row before it in list.Rows().
    QTreeWidgetItem* page = nullptr;
    const auto& rows = list.Rows();
    for (size_t i = 0; i < rows.size(); ++i) {
        const TparaRow& r = rows[i];
        QTreeWidgetItem* node = r.page ? new QTreeWidgetItem(tree) : new QTreeWidgetItem(page);
        // A page row stores page_no; an item row stores its position i, which EditRow uses to look
        // the row up again.
        node->setData(0, ROW_ROLE, r.page ? r.page_no : static_cast<int>(i));
        ShowRow(node, r);
        if (r.page) {
            page = node;
            node->setExpanded(expanded.count(r.page_no) != 0);
        }
    }
}

// Sets text, colour and boldness for all four columns, hidden ones included.
void Tpara_form::ShowRow(QTreeWidgetItem* node, const TparaRow& r) {
    for (int c = 0; c < PARA_COLUMNS; ++c) {
        node->setText(c, Q(list.CellText(r, c)));
        const TparaCellStyle s = list.CellStyle(r, c);
        node->setForeground(c, QBrush(Colour(s.colour)));
        QFont f = node->font(c);
        f.setBold(s.bold);
        node->setFont(c, f);
    }
}

void Tpara_form::EditRow(QTreeWidgetItem* node) {
    // Null nodes and top-level (page) rows have nothing to edit.
    if (!node || !node->parent()) return;
    const int index = node->data(0, ROW_ROLE).toInt();
    // An index outside the current rows ends the edit without a dialog.
    if (index < 0 || index >= static_cast<int>(list.Rows().size())) return;
    const TparaRow r = list.Rows()[static_cast<size_t>(index)];
    // The polling job writes the live status items of the catalogues.
    TjobPause pause(session.Px().job);
    // TeditGate::None closes the row to editing, and the dialog is never opened.
    if (list.Gate(r) == TeditGate::None) return;
    // The dialog starts from the value text the list currently shows.
    std::string text = list.CellText(r, COL_VALUE);
    Tvalue value{};
    uint8_t rights = 0;
    // Cancelling the dialog leaves the list and the tree unchanged.
    if (!editor->Edit(session.Px(), Access().Level, r.is_dsp, r.item, r.slot, text, value, rights)) return;
    if (online) {
        auto flow = session.Begin("Tpara_form.Edit");
        if (!flow) return;
        // A failed write has told the user and leaves the old value.
        if (!list.Apply(r, value, rights)) return;
    } else {
        // Offline, Apply's result is not checked; the row is redrawn either way.
        list.Apply(r, value, rights);
    }
    // Only this row is redrawn, from the copy r; no other row of the tree is refreshed.
    ShowRow(node, r);
}

void Tpara_form::RunFileEntry(bool (Tpara_list::*entry)(), bool hideOnFailure) {
    // The window stays disabled while the entry runs, so no edit or second entry can start from it
    // meanwhile.
    setEnabled(false);
    bool ok = false;
    {
        auto flow = session.Begin("Tpara_form.File");
        // Without a flow the entry is never called and ok stays false; the flow ends with the
        // inner scope, before the window is enabled again.
        if (flow) ok = (list.*entry)();
    }
    setEnabled(true);
    // A failed read hides the window without rebuilding; any other outcome, failure included,
    // rebuilds the tree from the list.
    if (!ok && hideOnFailure) {
        hide();
        return;
    }
    Rebuild();
}
