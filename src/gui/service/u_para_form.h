#pragma once
// "Parameter": the generic list of the first-generation parameters by display
// page, with the value editor on a double click and the file entries in the
// popup menu. The rows, texts, colours and rules come from Tpara_list.
#include <QWidget>
#include <set>

#include "params/u_para_list.h"

class QMenu;
class QMenuBar;
class QTreeWidget;
class QTreeWidgetItem;
class Tdevice_session;
class Tpara_edit_form;

class Tpara_form : public QWidget {
    Q_OBJECT
public:
    Tpara_form(QWidget* mainWindow, Tdevice_session& session);

    // Opening from the menu: reads the unit first when the window is not shown.
    bool Open();
    void SetMode(bool online);
    void Rebuild();
    // Edits the item of a tree row (double click).
    void EditRow(QTreeWidgetItem* node);

    QTreeWidget* Tree() const { return tree; }
    Tpara_list& Model() { return list; }
    Tpara_edit_form* Editor() const { return editor; }
    QMenu* PopupMenu() const { return online ? popupOnline : popupOffline; }

private:
    void ShowRow(QTreeWidgetItem* node, const TparaRow& r);
    void RunFileEntry(bool (Tpara_list::*entry)(), bool hideOnFailure);

    Tdevice_session& session;
    Tpara_list list;
    QTreeWidget* tree;
    QMenuBar* menuBar;
    QMenu* menuOnline;
    QMenu* menuOffline;
    QMenu* popupOnline;
    QMenu* popupOffline;
    Tpara_edit_form* editor;
    bool online = false;
    std::set<int> expanded;  // page numbers
};
