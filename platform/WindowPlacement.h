#pragma once
// Where a top-level window of its own (no owner, a taskbar button of its own)
// appears the first time it is shown: centred on the main window while that
// is on the screen, else centred on the screen. Without this such a window
// opens wherever the window system puts it, often the top-left corner.
class QWidget;

// The main window registers itself once it exists.
void SetPlacementAnchor(QWidget* mainWindow);
// Moves window (not shown yet, or shown) to the centre of the anchor, or of
// the anchor's screen (the primary screen without one) when the anchor is
// hidden or minimised. The window keeps its size.
void CentreOnMainWindow(QWidget* window);
// Moves a small pop-up window to topLeft, shifted as little as needed to lie
// whole on the screen's free area (the screen under topLeft).
void MoveOnScreen(QWidget* popup, const QPoint& topLeft);
