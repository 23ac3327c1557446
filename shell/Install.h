#pragma once
// The one place that connects the program: every view factory, tool, opener,
// picker, receiver, handler and hook that one part of the program offers
// another is set here, and nowhere else (not in a window's constructor, not
// in start-up). The program calls these once at start-up; tests that need a
// wired program call them too.
class InstanceGuard;
class QWidget;
class DataModule;
class MainWindow;

// The modules' hooks, the main window's commands and the handlers of the
// shell's own dialogs (the main window they act on is the one there is when
// they run).
void InstallModules();
// The data module's timers: the reminder and memo polls and the automatic
// backup (its progress shown above the main window while that is on screen).
void InstallDataModule(DataModule& data);
// What the first copy does with its guard's requests: a second start brings
// the main window to the front, the toggle shows or hides it, and the update
// program's "quit" is the program's normal exit.
void ConnectInstanceGuard(InstanceGuard& guard, MainWindow& main);

// What the program readies once its main window has painted and the user
// has left it alone for a moment (shell/IdleStart.h): the editors' web
// engine, so that the first editor opens as fast as later ones. The
// program calls it once, with its main window, before showing it.
void InstallIdleWork(QWidget* mainWindow);
