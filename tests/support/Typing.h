#pragma once
// Typing into a widget and finding a menu entry by its caption, as a user
// reads it (without the accelerator's ampersand).
#include <QAction>
#include <QMenu>
#include <QTest>
#include <QWidget>

namespace TestWidgets {

// Types s into w one character at a time, as key presses.
inline void typeText(QWidget* w, const QString& s)
{
    w->setFocus();
    for (QChar c : s) QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// The entry of menu whose caption is caption; null when there is none.
inline QAction* menuEntry(QMenu* menu, const QString& caption)
{
    for (QAction* a : menu->actions())
        if (a->text().remove(QLatin1Char('&')) == caption) return a;
    return nullptr;
}

} // namespace TestWidgets
