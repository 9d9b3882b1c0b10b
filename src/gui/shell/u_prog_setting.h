#pragma once
// The program-settings dialog: time-out and retries of the second-generation
// firmware transfer.
#include <QDialog>

class QLineEdit;
class QPushButton;

class Tprog_setting_form : public QDialog {
    Q_OBJECT
public:
    explicit Tprog_setting_form(QWidget* mainWindow = nullptr);

    // Fills the fields from the settings and shows the dialog modally.
    int Execute();

protected:
    void showEvent(QShowEvent* e) override;

private:
    void ok_buttonClick();

    QWidget* mainWindow;
    QLineEdit* timeout_edit;
    QLineEdit* retries_edit;
    QPushButton* ok_button;
    QPushButton* cancel_button;
};
