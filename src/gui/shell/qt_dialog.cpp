/*
 * Implements the dialogue port with Qt widgets; the constructor registers the object with
 * SetDialog and the destructor clears it. Message boxes map flag bits to an icon and a button set
 * and return the id of the button clicked. A call from another thread runs on the UI thread while
 * the caller waits. File dialogs take a "|"-separated filter converted to Qt form. Progress calls
 * reach the progress window only while one is set and still exists.
 */
#include "qt_dialog.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>

#include "u_progress.h"
#include "qt_text.h"


TqtDialog::TqtDialog(QObject* parent) : QObject(parent) { SetDialog(this); }

TqtDialog::~TqtDialog() { SetDialog(nullptr); }

// Dialogs belong to the active window, or to the owner from SetOwner when none is active.
QWidget* TqtDialog::Parent() const {
    if (QWidget* w = QApplication::activeWindow()) return w;
    return owner;
}

int TqtDialog::MessageBox(const std::string& text, const std::string& caption, int flags) {
    // result starts as IDCANCEL and is overwritten by the nested call that runs on the UI thread.
    if (!IsUiThread()) {
        int result = IDCANCEL;
        RunOnUiThread([&] { result = MessageBox(text, caption, flags); });
        return result;
    }
    QMessageBox box(Parent());
    box.setWindowModality(Qt::ApplicationModal);
    box.setWindowTitle(Q(caption));
    box.setText(Q(text));
    // The high nibble picks the icon; any other value gives no icon.
    switch (flags & 0xF0) {
    case MB_ICONERROR: box.setIcon(QMessageBox::Critical); break;
    case MB_ICONQUESTION: box.setIcon(QMessageBox::Question); break;
    case MB_ICONWARNING: box.setIcon(QMessageBox::Warning); break;
    case MB_ICONINFORMATION: box.setIcon(QMessageBox::Information); break;
    default: break;
    }
    std::vector<std::pair<QAbstractButton*, int>> buttons;
    auto add = [&](const char* label, QMessageBox::ButtonRole role, int id) {
        buttons.emplace_back(box.addButton(T(label), role), id);
    };
    // The low nibble picks the button set; any other value, MB_OK included, gives a single OK.
    switch (flags & 0x0F) {
    case MB_OKCANCEL:
        add(N_("OK"), QMessageBox::AcceptRole, IDOK);
        add(N_("Abbrechen"), QMessageBox::RejectRole, IDCANCEL);
        break;
    case MB_YESNO:
        add(N_("&Ja"), QMessageBox::YesRole, IDYES);
        add(N_("&Nein"), QMessageBox::NoRole, IDNO);
        break;
    case MB_YESNOCANCEL:
        add(N_("&Ja"), QMessageBox::YesRole, IDYES);
        add(N_("&Nein"), QMessageBox::NoRole, IDNO);
        add(N_("Abbrechen"), QMessageBox::RejectRole, IDCANCEL);
        break;
    default: add(N_("OK"), QMessageBox::AcceptRole, IDOK); break;
    }
    // A question whose safe answer is the second button asks for it as the default.
    const size_t def = (flags & MB_DEFBUTTON2) && buttons.size() > 1 ? 1 : 0;
    // addButton with a label creates a QPushButton, so the cast matches the stored button.
    box.setDefaultButton(static_cast<QPushButton*>(buttons[def].first));
    box.exec();
    for (const auto& [button, id] : buttons)
        if (box.clickedButton() == button) return id;
    // Closed without a button: Escape means the last (cancelling) choice.
    return (flags & 0x0F) == MB_YESNO ? IDNO : (flags & 0x0F) == MB_OK ? IDOK : IDCANCEL;
}

QString TqtDialog::QtFilter(const std::string& filter) {
    const QStringList parts = Q(filter).split('|');
    QStringList out;
    // Takes description/pattern pairs; an unpaired last part is ignored. "Desc|*.a;*.b" becomes
    // "Desc (*.a *.b)", while a description already containing '(' is kept as it is.
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString desc = parts[i];
        const QString patterns = QString(parts[i + 1]).replace(';', ' ');
        if (!desc.contains('(')) desc += " (" + patterns + ")";
        out << desc;
    }
    return out.join(";;");
}

bool TqtDialog::OpenFile(const TfileDialog& d, std::string& fileName) {
    QFileDialog dlg(Parent(), Q(d.title), QString(), QtFilter(d.filter));
    dlg.setAcceptMode(QFileDialog::AcceptOpen);
    // Accepts only a single file that already exists.
    dlg.setFileMode(QFileDialog::ExistingFile);
    if (!d.defaultExt.empty()) dlg.setDefaultSuffix(Q(d.defaultExt));
    if (!d.initialName.empty()) dlg.selectFile(Q(d.initialName));
    // Cancelling leaves fileName unchanged.
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return false;
    fileName = dlg.selectedFiles().first().toStdString();
    return true;
}

bool TqtDialog::SaveFile(const TfileDialog& d, std::string& fileName) {
    QFileDialog dlg(Parent(), Q(d.title), QString(), QtFilter(d.filter));
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    // Qt asks about overwriting only when dialogAsksOverwrite is set.
    dlg.setOption(QFileDialog::DontConfirmOverwrite, !d.dialogAsksOverwrite);
    if (!d.defaultExt.empty()) dlg.setDefaultSuffix(Q(d.defaultExt));
    if (!d.initialName.empty()) dlg.selectFile(Q(d.initialName));
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return false;
    fileName = dlg.selectedFiles().first().toStdString();
    return true;
}

void TqtDialog::ProgressStart(int min, int max, const std::string& caption) {
    // The lambda captures by reference; RunOnUiThread returns only after it has run.
    if (progress) RunOnUiThread([&] { progress->Start(min, max, Q(caption)); });
}

void TqtDialog::ProgressSetPosition(int value) {
    if (progress) RunOnUiThread([&] { progress->SetPosition(value); });
}

// Cancelled and Suppress are called on the calling thread, not through RunOnUiThread.
bool TqtDialog::ProgressCancelled() { return progress && progress->Cancelled(); }

void TqtDialog::ProgressSuppress(bool on) {
    if (progress) progress->Suppress(on);
}

void TqtDialog::ProgressHide() {
    if (progress) RunOnUiThread([&] { progress->hide(); });
}

// Handles pending events for at most 10 ms per call.
void TqtDialog::ProcessEvents() { QCoreApplication::processEvents(QEventLoop::AllEvents, 10); }

// The UI thread is the thread of the application object.
bool TqtDialog::IsUiThread() const { return QThread::currentThread() == QCoreApplication::instance()->thread(); }

void TqtDialog::RunOnUiThread(const std::function<void()>& f) {
    if (IsUiThread()) {
        f();
        return;
    }
    // BlockingQueuedConnection makes the caller wait until f has run in the UI thread's event
    // loop, which keeps the reference to f valid.
    QMetaObject::invokeMethod(this, [&f] { f(); }, Qt::BlockingQueuedConnection);
}

// Passes the enum value as an int with the text to whatever is connected to notified.
void TqtDialog::Notify(Tnotify what, const std::string& text) { emit notified(static_cast<int>(what), Q(text)); }
