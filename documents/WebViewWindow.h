#pragma once
// A window that may come to hold a web view (the main window: the
// documents page's preview), made with what one needs from the start: a
// web view joining a window whose native window was made for plain drawing
// has the toolkit make that native window anew (it vanishes and comes back
// under another id). Call before the window is first shown. Where the
// window system draws no OpenGL (offscreen) the views draw plainly and
// nothing is needed.
class QWidget;

namespace Documents {
void PrepareWindowForWebViews(QWidget* window);
}
