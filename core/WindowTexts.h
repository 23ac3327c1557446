#pragma once
// What each top-level window held in its text fields when it showed, and
// whether the user typed into it since: the settling step (WorkSettler) tells
// by this which window holds text the user changed, whether or not the window
// takes part through EditorRegistry, so no window's text is passed over
// because nothing registered it.
//
// The watch looks at the windows' Show events and at what reaches their
// fields from the user (keys, the input method, a drop, a paste from the
// field's own menu); a window counts as changed once it was typed into and
// its fields differ from what they held when it showed.
class QWidget;

namespace WindowTexts {
// Starts the application's watch over its windows (once; shell/Install.cpp).
void watch();
// The window's typed text differs from what it held when it showed, and the
// user typed into it.
bool changed(const QWidget* window);
// The window's typed text is all in parts of it that take part in the
// settling themselves (the main window's pages); its own fields look things
// up (search, filters). It is not watched.
void leaveToParts(QWidget* window);
bool leftToParts(const QWidget* window);
// What the window holds now counts as its starting point (its text was kept
// or given up).
void rebase(QWidget* window);
} // namespace WindowTexts
