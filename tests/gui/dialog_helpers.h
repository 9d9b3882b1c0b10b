#pragma once
// Helpers of the window tests: acting inside a modal dialog's event loop and
// waiting for something the event loop brings.
#include <QApplication>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <functional>

#include "test_support.h"

// Runs f as soon as the event loop runs, that is inside the exec() of a
// modal dialog that is being opened.
inline void WhenShown(std::function<void()> f) { QTimer::singleShot(0, qApp, std::move(f)); }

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
