/*
 * A modal editor for a stored signal's name, pause and gain. Edit loads the values from the record
 * into the query, fills the three fields from it and runs the dialog. In done, an OK press first
 * pulls the fields into the query and lets Confirm decide, for the given row, whether the dialog
 * may close. Only an accepted dialog writes the values back into the record through Apply.
 */
#include "u_seq_query_form.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "qt_text.h"

Tseq_query_form::Tseq_query_form(QWidget* parent) : QDialog(parent) {
    setObjectName("seq_query_form");
    setWindowTitle(T("Sequenz-Eigenschaften"));
    name_edit = new QLineEdit(this);
    name_edit->setObjectName("name_edit");
    pause_edit = new QLineEdit(this);
    pause_edit->setObjectName("pause_edit");
    pause_edit->setMaxLength(4);
    // Digits only: a pause is a number of milliseconds.
    pause_edit->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]{0,4}"), pause_edit));
    gain_cb = new QComboBox(this);
    gain_cb->setObjectName("gain_cb");
    // The combo index is the gain value itself, from 0 to GAIN_MAX.
    for (int i = 0; i <= GAIN_MAX; ++i) gain_cb->addItem(Q(GainText(i)));
    ok_button = new QPushButton(T("OK"), this);
    ok_button->setObjectName("ok_button");
    ok_button->setDefault(true);
    cancel_button = new QPushButton(T("Abbrechen"), this);
    cancel_button->setObjectName("cancel_button");
    connect(ok_button, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel_button, &QPushButton::clicked, this, &QDialog::reject);

    auto* form = new QFormLayout;
    form->addRow(T("Name:"), name_edit);
    form->addRow(T("Pause in ms:"), pause_edit);
    form->addRow(T("Anhebung:"), gain_cb);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok_button);
    buttons->addWidget(cancel_button);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
}

void Tseq_query_form::Pull() {
    query.name = name_edit->text().toStdString();
    query.pause = pause_edit->text().toStdString();
    query.gain = gain_cb->currentIndex();
}

void Tseq_query_form::done(int r) {
    if (r == QDialog::Accepted) {
        Pull();
        // A refused OK returns before QDialog::done, so exec keeps running.
        if (!query.Confirm(row)) return;  // the dialog stays open
    }
    QDialog::done(r);
}

bool Tseq_query_form::Edit(Tsequence& seq, int selectedRow) {
    row = selectedRow;
    query.Open(seq);
    name_edit->setText(Q(query.name));
    pause_edit->setText(Q(query.pause));
    gain_cb->setCurrentIndex(query.gain);
    name_edit->setFocus();
    if (exec() != QDialog::Accepted) return false;
    // The fields are read again after exec, so Apply receives their final values.
    Pull();
    query.Apply(seq);
    return true;
}
