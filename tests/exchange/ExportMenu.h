#pragma once
// The File menu's 导入 and 导出 commands of the running main window, found by
// their object names and triggered where the user finds them.
#include "support/WhenShown.h"
#include "shell/MainWindow.h"

#include <QAction>
#include <QDialog>
#include <QMenu>
#include <QTest>
#include <functional>

inline QAction* exportMenuAction(QMenu* menu, const QString& objectName)
{
    for (QAction* a : menu->actions()) {
        if (a->objectName() == objectName) return a;
        if (a->menu())
            if (QAction* inner = exportMenuAction(a->menu(), objectName)) return inner;
    }
    return nullptr;
}

// Triggers the command of that name; act drives the dialog it opens.
inline void runFileMenuCommand(MainWindow* main, const QString& name, const std::function<void(QDialog*)>& act)
{
    WhenShown<QDialog> dialog([&](QDialog* d) { act(d); });
    QAction* a = exportMenuAction(main->importMenu(), name);
    if (!a) a = exportMenuAction(main->exportMenu(), name);
    QVERIFY2(a, qPrintable(name));
    QVERIFY(a->isEnabled() && a->isVisible());
    a->trigger();
    QVERIFY(dialog.fired());
}
