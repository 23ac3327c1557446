/*
 * Works out where a window docked at the top edge moves on one tick, and supplies the two inputs
 * that needs: the cursor position and the screen's rectangle. nextTop is plain arithmetic on a
 * State, while cursor and screenOf ask a replaceable source first and turn to the platform when
 * none is set. An empty result means "stay" from nextTop and "unknown" from the other two.
 */
#include "gtd/CollectorDocker.h"

#include <QCursor>
#include <cstdlib>
#include <QGuiApplication>
#include <QScreen>

namespace {
CollectorDocker::CursorSource& dockerCursorSource()
{
    static CollectorDocker::CursorSource s;
    return s;
}
CollectorDocker::ScreenSource& dockerScreenSource()
{
    static CollectorDocker::ScreenSource s;
    return s;
}
} // namespace

// With a screen top of 0 and a height of 300 this gives -297: the window covers rows -297 to 2, so
// rows 0, 1 and 2 stay in view.
int CollectorDocker::hiddenTop(const QRect& screen, int height) { return screen.top() + 3 - height; }

std::optional<int> CollectorDocker::nextTop(const State& s)
{
    if (s.maximized || s.menuOpen) return std::nullopt;
    // Positions relative to the screen's top edge.
    const int top = s.frame.top() - s.screen.top();
    const int left = s.frame.left();
    const int width = s.frame.width();
    const int height = s.frame.height();
    const int x = s.cursor.x();
    const int y = s.cursor.y() - s.screen.top();
    // The 10-pixel bands around the edges apply only to a window that is fully down; a hidden one
    // has a negative top and must answer a touch on its strip at once.
    if (top >= 0) {
        // Near one of the four edge lines: nothing happens.
        if (x <= left && left - x < 10) return std::nullopt;
        if (x > left && std::abs(x - (left + width)) < 10) return std::nullopt;
        if (y <= top && top - y < 10) return std::nullopt;
        if (y > top && std::abs(y - (top + height)) < 10) return std::nullopt;
    }
    if (s.cursorOnWindow) {
        if (top < 0) return s.screen.top() + 1; // the strip was touched: drop down
        return std::nullopt;
    }
    if (top > 1) return std::nullopt; // not docked: never hides
    const int hidden = hiddenTop(s.screen, height);
    if (s.frame.top() != hidden) return hidden;
    return std::nullopt;
}

void CollectorDocker::setCursorSource(CursorSource source) { dockerCursorSource() = std::move(source); }

void CollectorDocker::setScreenSource(ScreenSource source) { dockerScreenSource() = std::move(source); }

std::optional<QPoint> CollectorDocker::cursor()
{
    if (dockerCursorSource()) return dockerCursorSource()();
    // Only X11 tells where the cursor is while it is over other programs.
    if (QGuiApplication::platformName() == QLatin1String("xcb")) return QCursor::pos();
    return std::nullopt;
}

std::optional<QRect> CollectorDocker::screenOf(const QRect& frame)
{
    if (dockerScreenSource()) return dockerScreenSource()(frame);
    QScreen* screen = QGuiApplication::screenAt(frame.center());
    if (!screen) screen = QGuiApplication::screenAt(QPoint(frame.center().x(), frame.bottom()));
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (!screen) return std::nullopt;
    return screen->geometry();
}
