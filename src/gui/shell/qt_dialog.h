#pragma once
// The dialogue port on Qt: task-modal message boxes, file dialogs, the
// progress window, event processing and the blocking call on the UI thread.
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <QString>

#include "shell/u_dialog.h"

#include "u_progress.h"
class QWidget;

class TqtDialog : public QObject, public TdialogPort {
    Q_OBJECT
public:
    explicit TqtDialog(QObject* parent = nullptr);
    ~TqtDialog() override;

    int MessageBox(const std::string& text, const std::string& caption, int flags) override;
    bool OpenFile(const TfileDialog& d, std::string& fileName) override;
    bool SaveFile(const TfileDialog& d, std::string& fileName) override;
    void ProgressStart(int min, int max, const std::string& caption) override;
    void ProgressSetPosition(int value) override;
    bool ProgressCancelled() override;
    void ProgressSuppress(bool on) override;
    void ProgressHide() override;
    void ProcessEvents() override;
    bool IsUiThread() const override;
    void RunOnUiThread(const std::function<void()>& f) override;
    void Notify(Tnotify what, const std::string& text) override;

    void SetProgressWindow(Tprogress_form* p) { progress = p; }
    // Window that message boxes and file dialogs belong to (the main window).
    void SetOwner(QWidget* w) { owner = w; }

    // "Desc (*.px)|*.px|All (*.*)|*.*" -> "Desc (*.px);;All (*.*)"
    static QString QtFilter(const std::string& filter);

signals:
    void notified(int what, const QString& text);

private:
    QWidget* Parent() const;
    QPointer<Tprogress_form> progress;
    QPointer<QWidget> owner;
};
