#pragma once
// Helpers of the window tests: acting inside a modal dialog's event loop and
// waiting for something the event loop brings.
#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>
#include <functional>

// Runs f as soon as the event loop runs, that is inside the exec() of a
// modal dialog that is being opened.
inline void WhenShown(std::function<void()> f) { QTimer::singleShot(0, qApp, std::move(f)); }

// Processes events until cond holds. The limit only ends a broken test; it decides nothing.
inline bool WaitUntil(const std::function<bool()>& cond, int limitMs = 20000) {
    QElapsedTimer t;
    t.start();
    while (!cond()) {
        if (t.elapsed() > limitMs) return false;
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

template <class W>
W* Child(QWidget* parent, const char* name) {
    return parent->findChild<W*>(name);
}
