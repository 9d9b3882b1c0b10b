/*
 * Builds a frameless white password dialog with a drawn mark and ties it to Tlogin_logic. Execute
 * resets the flags, fills in the remembered password and checkbox, and may log in from the
 * environment. Otherwise it runs the dialog modally, and it saves the settings either way. Check
 * and reject set mayClose before the dialog ends, and closeEvent refuses any close without it, so
 * the dialog ends only through an accepted password or a cancel.
 */
#include "u_login_form.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <cstdlib>

#include "qt_text.h"
#include "shell/u_setting.h"

namespace {
// The walkbeacon mark: a push-button unit with its sound waves.
QPixmap Mark() {
    QPixmap pm(64, 64);
    pm.fill(Qt::white);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(250, 200, 0));
    p.drawRoundedRect(8, 8, 26, 48, 5, 5);
    p.setBrush(QColor(40, 40, 40));
    p.drawEllipse(14, 22, 14, 14);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(40, 40, 40), 3));
    // Three arcs, of radius 10, 16 and 22, around (38, 32), each spanning 80 degrees from -40; Qt
    // counts these angles in sixteenths of a degree.
    for (int r = 10; r <= 22; r += 6) p.drawArc(QRect(38 - r, 32 - r, 2 * r, 2 * r), -40 * 16, 80 * 16);
    return pm;
}
}  // namespace

Tlogin_form::Tlogin_form(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint) {
    setObjectName("login_form");
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    auto* picture = new QLabel(this);
    picture->setPixmap(Mark());
    auto* label = new QLabel(T("Bitte Passwort eingeben:"), this);
    edtPwd = new QLineEdit(this);
    edtPwd->setObjectName("edtPwd");
    edtPwd->setEchoMode(QLineEdit::Password);
    chkSavePw = new QCheckBox(T("Passwort speichern"), this);
    chkSavePw->setObjectName("chkSavePw");
    okBtn = new QPushButton(T("&OK"), this);
    okBtn->setObjectName("OKBtn");
    okBtn->setDefault(true);
    cancelBtn = new QPushButton(T("&Abbrechen"), this);
    cancelBtn->setObjectName("CancelBtn");

    auto* fields = new QVBoxLayout;
    fields->addWidget(label);
    fields->addWidget(edtPwd);
    fields->addWidget(chkSavePw);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(okBtn);
    buttons->addWidget(cancelBtn);
    fields->addLayout(buttons);
    auto* top = new QHBoxLayout(this);
    top->addWidget(picture, 0, Qt::AlignTop);
    top->addLayout(fields);
    // At least 380 by 150, larger if the contents need it, and fixed so it cannot be resized.
    setFixedSize(sizeHint().expandedTo(QSize(380, 150)));

    connect(okBtn, &QPushButton::clicked, this, &Tlogin_form::Check);
    connect(edtPwd, &QLineEdit::returnPressed, this, &Tlogin_form::Check);
    connect(cancelBtn, &QPushButton::clicked, this, &Tlogin_form::reject);
}

bool Tlogin_form::Execute() {
    mayClose = false;
    success = false;
    edtPwd->clear();
    std::string remembered;
    bool checked = false;
    logic.LoadRemembered(remembered, checked);
    edtPwd->setText(Q(remembered));
    chkSavePw->setChecked(checked);
    if (QScreen* s = QGuiApplication::primaryScreen()) move(s->geometry().center() - rect().center());
    // Automation (the demo, scripted service runs): a password from the
    // environment logs in without the dialog and is never stored: the
    // remembered password and "Passwort speichern" stay as they are. When it
    // is refused, the dialog asks as usual.
    if (const char* pw = std::getenv("PTCONSOLE_PASSWORD"); pw && *pw) {
        if (logic.Authenticate(pw)) {
            mayClose = true;
            success = true;
        }
    }
    // The modal dialog runs only when the environment gave no accepted password.
    if (!success) exec();
    // Saved after every run, whether the login succeeded, failed or was cancelled.
    Setting().Save();
    return success;
}

void Tlogin_form::Check() {
    if (logic.Check(edtPwd->text().toStdString(), chkSavePw->isChecked())) {
        mayClose = true;
        success = true;
        accept();
    } else {
        // A refused password empties the field for the next try, and the dialog stays open.
        edtPwd->clear();
        edtPwd->setFocus();
    }
}

// "Abbrechen" and Escape both end here: the failure is recorded and the close is allowed.
void Tlogin_form::reject() {
    mayClose = true;
    success = false;
    QDialog::reject();
}

void Tlogin_form::closeEvent(QCloseEvent* e) {
    // A close from the window manager before OK or cancel is ignored.
    if (mayClose) e->accept();
    else e->ignore();
}
