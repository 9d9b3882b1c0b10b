#pragma once
// "Konfigurations-Manager": the window of a configuration transfer, shown
// only while one runs. Its log gets one line per step, its bar mirrors the
// progress window (which stays hidden meanwhile), and "&Abbrechen" cancels
// like the progress window's own button.
#include <QDialog>

#include "session/u_config_transfer.h"

class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class Tprogress_form;

class Tconfig_form : public QDialog, public Tconfig_view {
    Q_OBJECT
public:
    Tconfig_form(QWidget* mainWindow, Tprogress_form* progress);

    // --- Tconfig_view
    void Clear() override;
    void LogLine(const std::string& line) override;
    void Show(bool shown) override;
    bool CancelRequested() override { return cancelled; }

    QPlainTextEdit* Memo() const { return Memo1; }
    QProgressBar* Bar() const { return bar; }

signals:
    // The window came up (true) or went (false): the main window's menus follow.
    void transferShown(bool shown);

protected:
    // Escape cancels the transfer; the window itself stays until the transfer ends.
    void reject() override;

private:
    void Cancel();

    QWidget* mainWindow;
    Tprogress_form* progress;
    QPlainTextEdit* Memo1;
    QProgressBar* bar;
    QPushButton* BitBtn1;
    bool cancelled = false;
};
