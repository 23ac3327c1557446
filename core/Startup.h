#pragma once
// The program's start: settings, single copy, account and main window.
#include <QString>

class InstanceGuard;

int RunQuillmarch(int argc, char** argv);
// The message when the data folder refuses the single-instance lock file.
QString StartupLockFailedText(const QString& dataFolder);
// Takes the single-instance guard. False when the program must end at once,
// with exitCode: 0 after handing the toggle request to the running copy, 1
// after saying that the lock file cannot be made (never mistaken for a
// running copy).
bool PassInstanceGuard(InstanceGuard& guard, int& exitCode);
