#pragma once
// The one place that connects the modules: every view factory, tool, opener,
// picker, receiver and hook that one part of the program offers another is
// set here. The program calls it once at start-up; tests that need a wired
// program call it too.
void InstallModules();

class QWidget;
// What the program readies once its main window has painted and the user
// has left it alone for a moment (shell/IdleStart.h): the editors' web
// engine, so that the first editor opens as fast as later ones. The
// program calls it once, with its main window, before showing it.
void InstallIdleWork(QWidget* mainWindow);
