#include "core/EditorToolbar.h"

#include <QAction>
#include <QToolBar>

QToolBar* NewEditorToolbar(QWidget* editor)
{
    auto* bar = new QToolBar(editor);
    bar->setObjectName(QStringLiteral("toolbar"));
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    return bar;
}

QAction* AddEditorCommand(QToolBar* bar, const QString& text, const QString& name, const QKeySequence& key)
{
    QAction* a = bar->addAction(text);
    a->setObjectName(name);
    if (!key.isEmpty()) a->setShortcut(key);
    a->setShortcutContext(Qt::WindowShortcut);
    return a;
}

void AddEditorSaveCommands(QToolBar* bar, QAction*& save, QAction*& saveClose, QAction*& saveNew)
{
    save = AddEditorCommand(bar, QStringLiteral("保存"), QStringLiteral("actSave"), QKeySequence(Qt::ALT | Qt::Key_S));
    saveClose = AddEditorCommand(bar, QStringLiteral("保存并关闭"), QStringLiteral("actSaveClose"),
                                 QKeySequence(Qt::ALT | Qt::Key_Q));
    saveNew = AddEditorCommand(bar, QStringLiteral("保存并新增"), QStringLiteral("actSaveNew"),
                               QKeySequence(Qt::ALT | Qt::Key_N));
}
