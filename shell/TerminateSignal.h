#pragma once
// SIGTERM (the session's end, a system shutdown, `kill`) and SIGINT end the
// program through the main window's end without questions: unsaved work is
// saved or kept for the next start (MainWindow::endSession). The signal only
// writes a byte; the work runs on the event loop.
class QObject;

void InstallTerminateHandler(QObject* owner);
