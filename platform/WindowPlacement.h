#pragma once
// Where a top-level window of its own (no owner, a taskbar button of its own)
// appears the first time it is shown: centred on the main window while that
// is on the screen, else centred on the screen. Without this such a window
// opens wherever the window system puts it, often the top-left corner.
class QPoint;
class QSize;
class QWidget;

// The main window registers itself once it exists. From then on every
// top-level window the program shows (editors, dialogs, tool windows; not
// menus, tips or pop-ups) lies whole on the screen's free area, its frame
// included, wherever the window manager would have put it: a window of its
// own that has no place yet is centred on the main window first
// (CentreOnMainWindow), one that would stick out is moved in, and one
// larger than the free area is made smaller (never below its minimum).
void SetPlacementAnchor(QWidget* mainWindow);
// Moves window (not shown yet, or shown) to the centre of the anchor, or of
// the anchor's screen (the primary screen without one) when the anchor is
// hidden or minimised. The window keeps its size.
void CentreOnMainWindow(QWidget* window);
// Gives a top-level window that is not shown yet the size wanted, made
// smaller where the screen's free area cannot hold it with its frame, and
// centres it there: on the anchor's screen while the anchor is on the
// screen, else the screen under the mouse. Once it has shown, a frame that
// still sticks out (the window system's frame larger than reckoned) is
// brought inside.
void PlaceOnScreen(QWidget* window, const QSize& wanted);
// Moves a small pop-up window to topLeft, shifted as little as needed to lie
// whole on the screen's free area (the screen under topLeft).
void MoveOnScreen(QWidget* popup, const QPoint& topLeft);
