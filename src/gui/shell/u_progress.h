#pragma once
// The progress window of long device operations: a bar and "&Abbrechen".
#include <QDialog>

class QProgressBar;
class QPushButton;

class Tprogress_form : public QDialog {
    Q_OBJECT
public:
    explicit Tprogress_form(QWidget* mainWindow);

    void Start(int min, int max, const QString& caption);
    void SetPosition(int value);
    bool Cancelled() const { return cancelled; }
    // What the cancel button does (the configuration window's cancels through it).
    void Cancel() { cancelled = true; }
    // While suppressed, Start does not show the window (its bar still follows).
    void Suppress(bool on) { suppressed = on; }
    bool IsSuppressed() const { return suppressed; }
    QProgressBar* Bar() const { return bar; }
    // A second bar that mirrors this one (the configuration window's).
    void SetMirror(QProgressBar* b) { mirror = b; }

signals:
    void activated();

protected:
    void showEvent(QShowEvent* e) override;
    void changeEvent(QEvent* e) override;
    void reject() override;

private:
    QWidget* mainWindow;
    QProgressBar* bar;
    QProgressBar* mirror = nullptr;
    QPushButton* cancelButton;
    bool cancelled = false;
    bool suppressed = false;
};
