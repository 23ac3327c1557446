#pragma once
// Qt's own texts in Chinese (standard buttons, file, print and page set-up
// dialogs, shortcut editors), loaded from the system's Qt translations folder.
class QCoreApplication;

// Installs the catalogues found on the application; returns whether Qt's
// translation of its base module was found.
bool LoadQtChineseTranslations(QCoreApplication& app);
