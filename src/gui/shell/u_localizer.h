#pragma once
// The language choice of the first start: one question in each of the four
// languages, a list of the languages and "OK". It cannot be closed otherwise.
#include <QDialog>
#include <string>

class QComboBox;
class QPushButton;

class TfrmLocalizer : public QDialog {
    Q_OBJECT
public:
    explicit TfrmLocalizer(QWidget* parent = nullptr);

    // Shows the dialog modally and returns "de", "en", "es" or "pl".
    static std::string Choose(QWidget* parent);
    std::string ChosenCode() const;
    // Without a choice the program cannot go on: Escape and the window manager's close do nothing.
    void reject() override {}

private:
    QComboBox* cboLang;
    QPushButton* btnOk;
};

// Installs Qt's own translations (standard buttons such as "Abbrechen", file
// dialogs) for the language code, from Qt's translations folder (Debian:
// package qt6-translations-l10n). English needs none. A missing file is
// reported on stderr and leaves Qt's English texts. True when loaded.
bool LoadQtTranslations(const std::string& code);
