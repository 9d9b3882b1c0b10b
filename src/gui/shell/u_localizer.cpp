#include "u_localizer.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "qt_text.h"
#include "shell/u_language.h"

namespace {

QLabel* Line(QWidget* parent, const QString& text, const char* name) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    return l;
}

}  // namespace

TfrmLocalizer::TfrmLocalizer(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setObjectName("frmLocalizer");
    setWindowTitle("ptConsole");
    setModal(true);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Line(this, T("Bitte Sprache auswählen:"), "lblGerman"));
    layout->addWidget(Line(this, T("Please choose language:"), "lblEnglish"));
    layout->addWidget(Line(this, T("Elegir idioma, por favor:"), "lblSpanish"));
    layout->addWidget(Line(this, T("Proszę wybrać język:"), "lblPolish"));

    cboLang = new QComboBox(this);
    cboLang->setObjectName("cboLang");
    for (const std::string& name : LanguageNames()) cboLang->addItem(T(name.c_str()));
    cboLang->setCurrentIndex(0);
    layout->addWidget(cboLang);

    btnOk = new QPushButton(T("OK"), this);
    btnOk->setObjectName("btnOk");
    btnOk->setDefault(true);
    layout->addWidget(btnOk, 0, Qt::AlignHCenter);
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
}

std::string TfrmLocalizer::ChosenCode() const { return LanguageCodeFor(cboLang->currentIndex()); }

std::string TfrmLocalizer::Choose(QWidget* parent) {
    TfrmLocalizer dlg(parent);
    dlg.exec();
    return dlg.ChosenCode();
}
