#pragma once
// The program's start: settings, single copy, account and main window.
#include <QString>

class InstanceGuard;
class QApplication;
class Tfrmmain;

int RunQuillmarch(int argc, char** argv);
// The message when the data folder refuses the single-instance lock file.
QString StartupLockFailedText(const QString& dataFolder);
// Takes the single-instance guard. False when the program must end at once,
// with exitCode: 0 after asking the running copy to show its window, 1
// after saying that the lock file cannot be made (never mistaken for a
// running copy).
bool PassInstanceGuard(InstanceGuard& guard, int& exitCode);
// What the first copy does with its guard's requests: a second start brings
// the main window to the front, the toggle shows or hides it, and the update
// program's "quit" is the program's normal exit.
void ConnectInstanceGuard(InstanceGuard& guard, Tfrmmain& main);

// What the program sets on its application object before any window exists:
// its name and icon, the Chinese locale, and Qt's own Chinese translations
// (standard buttons, file, print and page set-up dialogs, shortcut editors),
// loaded from the system's Qt translations folder. Returns whether Qt's
// translation of its base module was found.
bool SetUpApplication(QApplication& app);
