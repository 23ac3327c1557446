#pragma once
// The tool bar of the record editors (tasks, schedule items, contacts).
#include <QKeySequence>

class QAction;
class QString;
class QToolBar;
class QWidget;

// A text-only tool bar named "toolbar" in the editor.
QToolBar* NewEditorToolbar(QWidget* editor);
// A command on that tool bar with its object name and a key that works
// anywhere in the editor's window.
QAction* AddEditorCommand(QToolBar* bar, const QString& text, const QString& name, const QKeySequence& key = {});
// The save commands every record editor shares: 保存 (Alt+S), 保存并关闭
// (Alt+Q) and 保存并新增 (Alt+N).
void AddEditorSaveCommands(QToolBar* bar, QAction*& save, QAction*& saveClose, QAction*& saveNew);
