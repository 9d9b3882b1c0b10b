#pragma once
// The offline-settings dialog: which firmware versions the offline windows assume.
#include <QDialog>
#include <functional>

class QCheckBox;
class QComboBox;
class QPushButton;
class Tpx710;
struct TofflineChoice;

class TfrmOfflineMode : public QDialog {
    Q_OBJECT
public:
    TfrmOfflineMode(QWidget* mainWindow, Tpx710& px);

    // Takes the choice over (the polling job reads the versions while it
    // identifies the unit, so the main window does it while the job is
    // paused). Unset: straight into the device object and the settings.
    std::function<bool(const TofflineChoice&)> Apply;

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
