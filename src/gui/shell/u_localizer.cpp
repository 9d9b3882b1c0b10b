/*
 * Builds the first-start language dialog and installs Qt's own translation file for a chosen code.
 * The dialog lists LanguageNames() in order, and ChosenCode maps the selected row back through
 * LanguageCodeFor, so both lists must keep the same order. LoadQtTranslations keeps the one
 * installed translator in a function-level static and replaces it on every call.
 */
#include "u_localizer.h"

#include <QApplication>
#include <QComboBox>
#include <QLibraryInfo>
#include <QTranslator>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <cstdio>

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
    // The language names go through T as msgids, so they are shown in the current catalogue's
    // wording.
    for (const std::string& name : LanguageNames()) cboLang->addItem(T(name.c_str()));
    // The first language is preselected, so OK without any change still yields a code.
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
    // The result of exec is not checked: reject does nothing, so the dialog ends only through OK.
    dlg.exec();
    return dlg.ChosenCode();
}

bool LoadQtTranslations(const std::string& code) {
    static QTranslator* installed = nullptr;
    // The previous translator is removed first, so English, an invalid code or a failed load
    // leaves Qt with its built-in English texts rather than the old language.
    if (installed) {
        QCoreApplication::removeTranslator(installed);
        delete installed;
        installed = nullptr;
    }
    if (code.empty() || code == "en") return true;
    // The code comes from the settings file: a language name, never part of a path.
    for (char c : code)
        if (!(c >= 'a' && c <= 'z') && c != '_') return false;
    const QString dir = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    // Parented to the application, but deleted here directly when loading fails.
    auto* t = new QTranslator(qApp);
    if (!t->load("qtbase_" + Q(code), dir)) {
        std::fprintf(stderr, "LoadQtTranslations(): qtbase_%s.qm not found in %s, Qt's own texts stay English\n",
                     code.c_str(), dir.toLocal8Bit().constData());
        delete t;
        return false;
    }
    QCoreApplication::installTranslator(t);
    installed = t;
    return true;
}
