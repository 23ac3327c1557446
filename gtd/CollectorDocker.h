#pragma once
// The auto-hide of a collector docked at the top edge of the screen: once
// the mouse leaves a window whose top is at most 1 pixel below the screen's
// top, the window slides up until only a 3-pixel strip shows; touching the
// strip brings it down again. A window placed lower never hides.
//
// The rule works on plain numbers so it can be checked without a screen.
// The cursor comes from a source: X11 reads QCursor::pos(); where the
// desktop does not tell the cursor position (native Wayland, offscreen)
// there is none and docking is off. Tests put their own source in place.
#include <QPoint>
#include <QRect>
#include <functional>
#include <optional>

class CollectorDocker {
public:
    struct State {
        QRect frame;          // the window, in global coordinates
        QRect screen;         // the screen it is on
        QPoint cursor;        // global cursor position
        bool cursorOnWindow;  // the window under the cursor is this one
        bool maximized = false;
        bool menuOpen = false;
    };
    // The new top (global) for one tick, or nothing when the window stays.
    static std::optional<int> nextTop(const State& s);
    // The top that hides a window of that height under the screen's top
    // edge, leaving the 3-pixel strip.
    static int hiddenTop(const QRect& screen, int height);

    using CursorSource = std::function<std::optional<QPoint>()>;
    using ScreenSource = std::function<std::optional<QRect>(const QRect& frame)>;
    // nullptr restores the platform's own.
    static void setCursorSource(CursorSource source);
    static void setScreenSource(ScreenSource source);
    static std::optional<QPoint> cursor();
    static std::optional<QRect> screenOf(const QRect& frame);
};
