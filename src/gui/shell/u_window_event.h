#pragma once
// "Ereignis-Speicher": the event memory of a PX710-PLUS as a list (read,
// delete, export to a workbook or a CSV file). The flows live in the
// session's Tevents; the window shows their rows and enables the buttons from
// what the polling job last saw.
#include <QDialog>

class QPushButton;
class QTreeWidget;
class Tdevice_session;
class Tevents;

class Twindow_event : public QDialog {
    Q_OBJECT
public:
    Twindow_event(QWidget* mainWindow, Tdevice_session& session);
    // The enabling of the buttons (the main window after every status update).
    void RefreshButtons();
    QTreeWidget* List() const { return msg_list; }

protected:
    void showEvent(QShowEvent* e) override;

private:
    void ReadClicked();
    void DeleteClicked();
    void ExportClicked(bool xlsx);
    void ShowRows();

    Tdevice_session& session;
    Tevents& events;
    QTreeWidget* msg_list;
    QPushButton* btnRead;
    QPushButton* btnDelete;
    QPushButton* btnExport;
    QPushButton* btnCsv;
};
