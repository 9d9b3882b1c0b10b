/*
 * Builds the modal dialog for the flash transfer's time-out in milliseconds and its retry count,
 * both as free-text fields. Execute fills the fields from the settings before exec, so each
 * opening shows the stored values rather than text typed in an earlier, cancelled run. OK hands
 * both texts to ApplyFlashSettings and closes only on an Ok verdict. On any other verdict the
 * dialog warns, stays open and selects the field the verdict points to.
 */
#include "u_prog_setting.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "qt_text.h"
#include "shell/u_dialog.h"
#include "shell/u_flash_settings.h"
#include "shell/u_setting.h"
#include "shell/u_translate.h"

Tprog_setting_form::Tprog_setting_form(QWidget* main) : QDialog(main), mainWindow(main) {
    setObjectName("prog_setting_form");
    setWindowTitle(T("Programmier-Einstellungen"));
    setModal(true);

    timeout_edit = new QLineEdit(this);
    timeout_edit->setObjectName("timeout_edit");
    retries_edit = new QLineEdit(this);
    retries_edit->setObjectName("retries_edit");
    ok_button = new QPushButton(T("OK"), this);
    ok_button->setObjectName("ok_button");
    ok_button->setDefault(true);
    cancel_button = new QPushButton(T("Cancel"), this);
    cancel_button->setObjectName("cancel_button");

    auto* form = new QFormLayout;
    form->addRow(T("Timeout in Millisekunden"), timeout_edit);
    form->addRow(T("Wiederholungs-Versuche"), retries_edit);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok_button);
    buttons->addWidget(cancel_button);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);

    connect(ok_button, &QPushButton::clicked, this, [this] { ok_buttonClick(); });
    connect(cancel_button, &QPushButton::clicked, this, &QDialog::reject);
}

int Tprog_setting_form::Execute() {
    timeout_edit->setText(QString::number(Setting().FlashTimeout));
    retries_edit->setText(QString::number(Setting().FlashRetries));
    return exec();
}

void Tprog_setting_form::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    if (mainWindow) move(mainWindow->frameGeometry().center() - rect().center());
    // The time-out field takes the focus on every showing, after the window has been moved into
    // place.
    timeout_edit->setFocus();
}

// A value the transfer cannot work with is refused and the dialog stays open.
void Tprog_setting_form::ok_buttonClick() {
    // The raw texts go to ApplyFlashSettings unparsed; judging the values is its job, and this
    // method only acts on the verdict.
    const TflashCheck check =
        ApplyFlashSettings(Setting(), timeout_edit->text().toStdString(), retries_edit->text().toStdString());
    if (check != TflashCheck::Ok) {
        ShowMessageBox(FlashCheckMessage(check), ::tr("Hinweis"), MB_OK | MB_ICONWARNING);
        // Any failing verdict other than BadTimeout is put on the retries field.
        QLineEdit* bad = check == TflashCheck::BadTimeout ? timeout_edit : retries_edit;
        bad->setFocus();
        // Selecting the refused text lets the next keystroke replace it.
        bad->selectAll();
        return;
    }
    accept();
}
