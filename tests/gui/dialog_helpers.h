#pragma once
// Helpers of the window tests: acting inside a modal dialog's event loop,
// closing it on every way out, and waiting for something the event loop brings.
#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <functional>
#include <gtest/gtest.h>

#include "test_support.h"

// Runs f as soon as the event loop runs, that is inside the exec() of a
// modal dialog that is being opened.
inline void WhenShown(std::function<void()> f) { QTimer::singleShot(0, qApp, std::move(f)); }

// Ends the modal dialog that a callback of WhenShown drives, on every way
// out of the callback. A failed ASSERT returns from the callback early; were
// the closing click skipped, the dialog's exec() would wait for ever and the
// failure would become a hang. Made first thing in the callback, while the
// dialog is the active modal window; at the end of the scope it makes the
// given click (the one that ends the dialog in the normal course) if the
// dialog is still open, and if even that left it open, it ends the dialog as
// rejected and reports that as a failure.
class ClosesOnExit {
public:
    explicit ClosesOnExit(std::function<void()> click = {})
        : click(std::move(click)), dialog(QApplication::activeModalWidget()) {}
    ~ClosesOnExit() {
        if (click && Open()) click();
        if (!Open()) return;
        ADD_FAILURE() << "the dialog was still open at the end of the callback";
        if (auto* d = qobject_cast<QDialog*>(dialog.data())) d->done(QDialog::Rejected);
        else dialog->close();
    }
    ClosesOnExit(const ClosesOnExit&) = delete;
    ClosesOnExit& operator=(const ClosesOnExit&) = delete;

private:
    bool Open() const { return dialog && dialog->isVisible(); }
    std::function<void()> click;
    QPointer<QWidget> dialog;
};

// Clicks the push button of that name in parent; a missing button is a
// failure of the test, not a crash of the whole run.
inline void ClickButton(QWidget* parent, const char* name) {
    QPushButton* button = parent ? parent->findChild<QPushButton*>(name) : nullptr;
    if (!button) {
        ADD_FAILURE() << "no button " << name;
        return;
    }
    QTest::mouseClick(button, Qt::LeftButton);
}

// WaitFor with the event loop running between the checks, for conditions
// that queued calls, timers or the polling job's hand-over bring.
inline bool WaitForWithEvents(const std::function<bool()>& cond,
                              std::chrono::milliseconds limit = std::chrono::seconds(30)) {
    return WaitFor(cond, limit, [] { QTest::qWait(10); });
}

template <class W>
W* Child(QWidget* parent, const char* name) {
    return parent->findChild<W*>(name);
}
