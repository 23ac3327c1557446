#include "platform/WindowPlacement.h"

#include <QGuiApplication>
#include <QLayout>
#include <QPointer>
#include <QScreen>
#include <QWidget>

namespace {
QPointer<QWidget>& placementAnchor()
{
    static QPointer<QWidget> anchor;
    return anchor;
}
} // namespace

void SetPlacementAnchor(QWidget* mainWindow) { placementAnchor() = mainWindow; }

void CentreOnMainWindow(QWidget* window)
{
    if (!window) return;
    QWidget* anchor = placementAnchor();
    QRect area;
    if (anchor && anchor != window && anchor->isVisible() && !anchor->isMinimized()) {
        area = anchor->frameGeometry();
    } else {
        QScreen* screen = anchor ? anchor->screen() : QGuiApplication::primaryScreen();
        if (!screen) screen = QGuiApplication::primaryScreen();
        if (!screen) return;
        area = screen->availableGeometry();
    }
    if (!window->isVisible()) {
        // The size the window will show with: its layout may still grow it.
        window->ensurePolished();
        if (QLayout* l = window->layout()) l->activate();
        window->resize(window->size().expandedTo(window->minimumSizeHint()));
    }
    const QSize size = window->isVisible() ? window->frameGeometry().size() : window->size();
    QPoint topLeft(area.center().x() - size.width() / 2, area.center().y() - size.height() / 2);
    // Keep the title bar on the screen.
    if (QScreen* s = QGuiApplication::screenAt(area.center())) {
        const QRect avail = s->availableGeometry();
        topLeft.setX(qBound(avail.left(), topLeft.x(), qMax(avail.left(), avail.right() - size.width())));
        topLeft.setY(qBound(avail.top(), topLeft.y(), qMax(avail.top(), avail.bottom() - size.height())));
    }
    window->move(topLeft);
}

void MoveOnScreen(QWidget* popup, const QPoint& topLeft)
{
    if (!popup) return;
    QPoint p = topLeft;
    QScreen* s = QGuiApplication::screenAt(topLeft);
    if (!s) s = QGuiApplication::primaryScreen();
    if (s) {
        const QRect avail = s->availableGeometry();
        const QSize size = popup->size();
        p.setX(qBound(avail.left(), p.x(), qMax(avail.left(), avail.left() + avail.width() - size.width())));
        p.setY(qBound(avail.top(), p.y(), qMax(avail.top(), avail.top() + avail.height() - size.height())));
    }
    popup->move(p);
}
