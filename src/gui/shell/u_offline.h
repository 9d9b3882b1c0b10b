#pragma once
// The offline-settings dialog: which firmware versions the offline windows assume.
#include <QDialog>

class QCheckBox;
class QComboBox;
class QPushButton;
class Tpx710;

class TfrmOfflineMode : public QDialog {
    Q_OBJECT
public:
    TfrmOfflineMode(QWidget* mainWindow, Tpx710& px);

protected:
    void showEvent(QShowEvent* e) override;

private:
    void FormShow();
    void chkPlusClick();
    void btnOkClick();

    QWidget* mainWindow;
    Tpx710& px;
    QComboBox* cboMain;
    QComboBox* cboCo;
    QComboBox* cboDsp;
    QCheckBox* chkPlus;
    QPushButton* btnOk;
    QPushButton* btnCancel;
};
