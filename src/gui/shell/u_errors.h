#pragma once
// The error display of the first-generation controller: the error states of
// main and co-processor, a legend of the error bits and periodic logging.
#include <QDialog>
#include <functional>

class QPlainTextEdit;
class QPushButton;
class QTimer;

class TfrmErrors : public QDialog {
    Q_OBJECT
public:
    // requestStates forgets the texts and flags of earlier answers and asks
    // the unit for its error states ("stme"/"stce"), both while the polling
    // job is paused; the answers arrive as notifications of the dialogue port
    // (connect TqtDialog::notified to Notified).
    TfrmErrors(QWidget* mainWindow, std::function<void()> requestStates);

    // "Aktualisieren" and "Legende" follow the connection.
    void UpdateButtonState(bool connected);
    // What "Aktualisieren" and F5 do.
    void Refresh();
    void AppendLine(const QString& line);
    // The line of 84 '-' that goes before every request.
    void AppendSeparator();

public slots:
    // ErrorLine appends its text; ErrorRefreshEnabled ("1"/"0") drives "Aktualisieren".
    void Notified(int what, const QString& text);

protected:
    void showEvent(QShowEvent* e) override;

private:
    void CreateControls();
    void CreateKeys();
    void btnClearClick();
    void btnLoggingClick();
    void btnLegendClick();
    void tmrErrorAnswerTimer();
    void tmrErrorLoggingTimer();
    void SetWidth(int w);

    QWidget* mainWindow;
    std::function<void()> requestStates;
    QPlainTextEdit* lstErrors = nullptr;
    QPlainTextEdit* lstLegend = nullptr;
    QPushButton* btnRefresh = nullptr;
    QPushButton* btnClear = nullptr;
    QPushButton* btnLogging = nullptr;
    QPushButton* btnLegend = nullptr;
    QTimer* tmrErrorAnswer = nullptr;
    QTimer* tmrErrorLogging = nullptr;
};
