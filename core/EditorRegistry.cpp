#include "core/EditorRegistry.h"

#include "core/ChangeNotices.h"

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

void RecordEditor::leaveAccount()
{
    if (isModified()) saveRecord();
    discardWork();
    if (QWidget* w = editorWindow()) w->hide();
}

void EditorRegistry::add(RecordEditor* editor)
{
    if (!editor) return;
    static const bool hooked = [] {
        QObject::connect(ChangeNotices::instance(), &ChangeNotices::accountClosing, [] {
            for (RecordEditor* e : editors()) e->leaveAccount();
        });
        return true;
    }();
    Q_UNUSED(hooked);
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
