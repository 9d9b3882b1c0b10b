/*
 * Builds the modal offline-mode dialog where the user picks the main-processor, coprocessor and
 * DSP versions and the PLUS flag that the offline windows assume. Each time the dialog is shown,
 * FormShow loads the stored choice into the controls, and chkPlusClick greys out the three version
 * lists while PLUS is ticked. OK gathers the current texts into a TofflineChoice. It passes that
 * choice to the Apply callback when one is set, otherwise to ApplyOfflineChoice with the device
 * and the settings. Cancel only rejects.
 */
#include "u_offline.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "qt_text.h"
#include "session/u_offline_mode.h"
#include "shell/u_setting.h"

namespace {

// Fills the box in the order of the given list, so an index into that list is also an index into
// the box, which FormShow relies on.
QComboBox* VersionList(QWidget* parent, const char* name, const std::vector<std::string>& versions) {
    auto* c = new QComboBox(parent);
    c->setObjectName(name);
    for (const std::string& v : versions) c->addItem(Q(v));
    return c;
}

}  // namespace

TfrmOfflineMode::TfrmOfflineMode(QWidget* main, Tpx710& device) : QDialog(main), mainWindow(main), px(device) {
    setObjectName("frmOfflineMode");
    setWindowTitle(T("Offline-Modus"));
    setModal(true);

    auto* heading = new QLabel(T("Firmware-Kompatibilität Offline-Modus:"), this);
    heading->setObjectName("lblHeading");
    auto* group = new QGroupBox(T("PX710"), this);
    group->setObjectName("grpPx710");
    // The main processor and the coprocessor are filled from the same list, and FormShow looks
    // both stored values up in that list again.
    cboMain = VersionList(group, "cboMain", OfflineProcessorVersions());
    cboCo = VersionList(group, "cboCo", OfflineProcessorVersions());
    cboDsp = VersionList(group, "cboDsp", OfflineDspVersions());
    auto* form = new QFormLayout(group);
    form->addRow(T("Hauptprozessor:"), cboMain);
    form->addRow(T("Coprozessor:"), cboCo);
    form->addRow(T("DSP:"), cboDsp);

    chkPlus = new QCheckBox(T("PX710 PLUS"), this);
    chkPlus->setObjectName("chkPlus");
    btnOk = new QPushButton(T("&OK"), this);
    btnOk->setObjectName("btnOk");
    btnOk->setDefault(true);
    btnCancel = new QPushButton(T("&Abbrechen"), this);
    btnCancel->setObjectName("btnCancel");

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(heading);
    layout->addWidget(group);
    layout->addWidget(chkPlus);
    layout->addLayout(buttons);

    // toggled fires on setChecked as well as on a click, so loading the stored flag in FormShow
    // also updates the enabling whenever the flag changes.
    connect(chkPlus, &QCheckBox::toggled, this, [this] { chkPlusClick(); });
    connect(btnOk, &QPushButton::clicked, this, [this] { btnOkClick(); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmOfflineMode::showEvent(QShowEvent* e) {
    FormShow();
    QDialog::showEvent(e);
    // Centres the dialog over the main window's frame; without a main window the placement Qt
    // chose stays.
    if (mainWindow) move(mainWindow->frameGeometry().center() - rect().center());
}

void TfrmOfflineMode::FormShow() {
    const TofflineChoice stored = StoredOfflineChoice(Setting());
    chkPlus->setChecked(stored.plus);
    cboMain->setCurrentIndex(ChoiceIndex(OfflineProcessorVersions(), stored.main));
    cboCo->setCurrentIndex(ChoiceIndex(OfflineProcessorVersions(), stored.co));
    cboDsp->setCurrentIndex(ChoiceIndex(OfflineDspVersions(), stored.dsp));
    // Called directly because no toggled signal fires when the stored flag equals the box's
    // current state.
    chkPlusClick();
}

// The first-generation versions mean nothing for a PX710-PLUS.
void TfrmOfflineMode::chkPlusClick() {
    const bool firstGeneration = !chkPlus->isChecked();
    cboMain->setEnabled(firstGeneration);
    cboCo->setEnabled(firstGeneration);
    cboDsp->setEnabled(firstGeneration);
}

void TfrmOfflineMode::btnOkClick() {
    TofflineChoice c;
    // The texts are stored, not the indices, and they are read even from boxes that are disabled
    // for a PLUS.
    c.main = cboMain->currentText().toStdString();
    c.co = cboCo->currentText().toStdString();
    c.dsp = cboDsp->currentText().toStdString();
    c.plus = chkPlus->isChecked();
    // The dialog accepts whether or not Apply reports success.
    if (Apply) Apply(c);
    else ApplyOfflineChoice(px, Setting(), c);
    accept();
}
