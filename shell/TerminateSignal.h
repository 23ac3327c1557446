#pragma once
// SIGTERM (the session's end, a system shutdown, `kill`) and SIGINT end the
// program through the main window's end without questions: unsaved work is
// saved or kept for the next start (MainWindow::endSession). Before the main
// window is there (a box of the start), nothing holds work yet: the box
// closes and the start ends (TerminateRequested). The signal only writes a
// byte; the work runs on the event loop, a box's loop included.
class QObject;

void InstallTerminateHandler(QObject* owner);
// A signal came before the main window was there: the start ends.
bool TerminateRequested();
