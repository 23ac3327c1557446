#include "core/EditorRegistry.h"

#include <QList>

namespace {
struct Entry {
    RecordEditor* editor;
    QPointer<QWidget> window;
};
QList<Entry>& entries()
{
    static QList<Entry> e;
    return e;
}
} // namespace

void EditorRegistry::add(RecordEditor* editor)
{
    if (!editor) return;
    for (const Entry& e : entries())
        if (e.editor == editor) return;
    entries().append({editor, editor->editorWindow()});
}

void EditorRegistry::remove(RecordEditor* editor)
{
    entries().removeIf([editor](const Entry& e) { return e.editor == editor; });
}

QList<RecordEditor*> EditorRegistry::editors()
{
    QList<RecordEditor*> out;
    entries().removeIf([](const Entry& e) { return e.window.isNull(); });
    for (const Entry& e : entries()) out << e.editor;
    return out;
}
