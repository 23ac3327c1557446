#include "core/EditorRegistry.h"

#include "core/ChangeNotices.h"
#include "platform/MsgBox.h"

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

bool EditorRegistry::askToAbandon(QWidget* parent, const QString& caption)
{
    const QString text = QStringLiteral("“") + caption +
                         QStringLiteral("”的内容未能保存，仍保留在窗口中。\n"
                                        "选择“放弃”将丢弃这些内容并继续关闭；选择“取消”则不关闭，"
                                        "腾出磁盘空间后可再保存。");
    return MsgBox::show(parent, text, QMessageBox::Warning, QMessageBox::Discard | QMessageBox::Cancel,
                        QMessageBox::Cancel) == QMessageBox::Discard;
}

bool EditorRegistry::settleAll(QWidget* parent, Settle how)
{
    for (RecordEditor* e : editors()) {
        if (!e->isModified()) continue;
        if (how == Settle::Ask && !e->savesUnasked()) {
            const auto answer = MsgBox::askYesNoCancel(parent, QStringLiteral("是否保存资料：") + e->editorCaption() +
                                                                   QStringLiteral("?"));
            if (answer == QMessageBox::Cancel) return false;
            if (answer == QMessageBox::No) continue;
        }
        if (e->saveRecord()) continue;
        // The window said why; it stays with its text unless the user
        // throws the text away.
        QWidget* w = e->editorWindow();
        if (w && w->isWindow() && w->isHidden()) w->show();
        QWidget* top = w && w->isVisible() ? w->window() : parent;
        if (!askToAbandon(top, e->editorCaption())) {
            if (top) {
                top->raise();
                top->activateWindow();
            }
            return false;
        }
        e->abandonWork();
    }
    return true;
}
