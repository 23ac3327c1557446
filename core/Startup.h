#pragma once
// The program's start: settings, single copy, account and main window.
class QApplication;

int RunQuillmarch(int argc, char** argv);

// What the program sets on its application object before any window exists:
// its name and icon, the Chinese locale, and Qt's own Chinese translations
// (standard buttons, file, print and page set-up dialogs, shortcut editors),
// loaded from the system's Qt translations folder. Returns whether Qt's
// translation of its base module was found.
bool SetUpApplication(QApplication& app);
