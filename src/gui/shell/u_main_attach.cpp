// Windows attached to the main window: they keep their offset and stay inside it.
#include <QApplication>
#include <QMoveEvent>
#include <QResizeEvent>

#include "u_main.h"

namespace {
// Client areas throughout: frames differ between window managers.
Trect RectOf(const QWidget* w) { return Trect{w->geometry().x(), w->geometry().y(), w->width(), w->height()}; }
}  // namespace

// Windows are told apart by objectName, so a second widget with a listed name is ignored, as is
// any window past 40 entries. The offset is taken between client-area top-left corners. The event
// filter sends the window's Move events through eventFilter into AttachedWindowMoving.
void Tmain_form::AttachWindow(QWidget* w) {
    if (!w) return;
    for (const auto& a : attached)
        if (a.name == w->objectName()) return;
    if (attached.size() >= 40) return;
    attached.push_back({w, w->objectName(), w->geometry().topLeft() - geometry().topLeft()});
    w->installEventFilter(this);
}

// p is both the wanted position and the result after PlaceAttached. Only a move of the active
// window, such as a drag, stores a new offset; moves made by code keep the old one.
void Tmain_form::AttachedWindowMoving(QWidget* w, QPoint& p) {
    Trect r = RectOf(w);
    r.left = p.x();
    r.top = p.y();
    const Trect placed = PlaceAttached(RectOf(this), r);
    p = QPoint(placed.left, placed.top);
    if (w != QApplication::activeWindow()) return;
    for (auto& a : attached)
        if (a.window == w) a.offset = p - geometry().topLeft();
}

void Tmain_form::PlaceAttachedWindows() {
    if (closingDown) return;
    int widest = 0, tallest = 0;
    for (auto& a : attached) {
        if (!a.window) continue;
        Trect r = RectOf(a.window);
        // For example, main at (100,50) with offset (20,30) asks for (120,80) before
        // PlaceAttached; windows already destroyed stay listed but are skipped.
        r.left = geometry().x() + a.offset.x();
        r.top = geometry().y() + a.offset.y();
        const Trect placed = PlaceAttached(RectOf(this), r);
        a.window->setGeometry(placed.left, placed.top, placed.width, placed.height);
        widest = std::max(widest, placed.width);
        tallest = std::max(tallest, placed.height);
    }
    setMinimumSize(MinMainWidth(widest), MinMainHeight(tallest));
}

void Tmain_form::resizeEvent(QResizeEvent* e) {
    QMainWindow::resizeEvent(e);
    PlaceAttachedWindows();
}

void Tmain_form::moveEvent(QMoveEvent* e) {
    QMainWindow::moveEvent(e);
    PlaceAttachedWindows();
}
