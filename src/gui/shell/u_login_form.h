#pragma once
// The password dialog at every start.
#include <QDialog>

#include "shell/u_login.h"

class QCheckBox;
class QLineEdit;
class QPushButton;

class Tlogin_form : public QDialog {
    Q_OBJECT
public:
    explicit Tlogin_form(QWidget* parent = nullptr);
    // Runs the dialog modally; true after a successful login.
    bool Execute();
    bool VoltageEditing() const { return logic.VoltageEditing; }
    QLineEdit* PasswordField() const { return edtPwd; }

protected:
    void closeEvent(QCloseEvent* e) override;
    void reject() override;

private:
    void Check();

    Tlogin_logic logic;
    QLineEdit* edtPwd;
    QCheckBox* chkSavePw;
    QPushButton* okBtn;
    QPushButton* cancelBtn;
    bool mayClose = false;
    bool success = false;
};
