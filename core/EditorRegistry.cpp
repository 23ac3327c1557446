/*
 * Keeps two lists for the whole program: the editors now registered, and an opener for each kind
 * of editor. An editor leaves the first list through remove(), its destructor or the loss of its
 * window. When the account closes, each editor still listed gets leaveAccount(), whose default
 * form saves the record, or else keeps a draft, or else warns, and then discards the work and
 * hides the window.
 */
#include "core/EditorRegistry.h"

#include "core/ChangeNotices.h"
#include "core/TypedFields.h"
#include "core/UnsavedDrafts.h"
#include "core/SaveFailureCause.h"
#include "platform/MsgBox.h"

#include <QDebug>

#include <QList>

namespace {
struct Entry {
    // Not owned. The guarded window beside it tells when the pointer may no longer be used.
    RecordEditor* editor;
    QPointer<QWidget> window;
};
QList<Entry>& entries()
{
    static QList<Entry> e;
    return e;
}

struct Kind {
    EditorRegistry::NewEditorOpener open;
    bool runsModal = false;
};
// In the order the kinds were set.
QList<QPair<QString, Kind>>& kindList()
{
    static QList<QPair<QString, Kind>> k;
    return k;
}
} // namespace

// The derived part is already gone here, so remove() may only compare the address and must not
// call the editor.
RecordEditor::~RecordEditor() { EditorRegistry::remove(this); }

QString RecordEditor::saveQuestion() const
{
    return QStringLiteral("是否保存资料：") + editorCaption() + QStringLiteral("?");
}

bool RecordEditor::keepDraft()
{
    const QWidget* w = editorWindow();
    return UnsavedDrafts::keep(editorKind(), editorCaption(), TypedFields::collect(w), TypedFields::secretKeys(w));
}

void RecordEditor::takeDraft(const QVariantMap& fields) { TypedFields::restore(editorWindow(), fields); }

bool RecordEditor::keepUnsaved()
{
    // The work is given up only once the draft is stored; on failure the editor keeps its state
    // and saveOrKeep() goes on to the warning.
    if (!keepDraft()) return false;
    abandonWork();
    return true;
}

bool RecordEditor::saveOrKeep()
{
    if (!isModified()) return true;
    // A record that would need an answer from the user is not saved here but goes straight to a
    // draft.
    if (savableAsItStands() && saveRecord()) return true;
    if (keepUnsaved()) return true;
    qWarning().noquote() << "unsaved work could be neither saved nor kept:" << editorCaption();
    QWidget* w = editorWindow();
    MsgBox::warn(w && w->isVisible() ? w : nullptr, SaveFailedText(SaveSite::SettledEditor, editorCaption()));
    return false;
}

void RecordEditor::leaveAccount()
{
    saveOrKeep();
    discardWork();
    if (QWidget* w = editorWindow()) w->hide();
}

void EditorRegistry::setKindOpener(const QString& kind, NewEditorOpener open, bool runsModal)
{
    for (auto& k : kindList())
        if (k.first == kind) {
            // Replaced in place, so the kind keeps its position. An empty opener drops it from
            // kinds() and makes openNew() return false.
            k.second = {std::move(open), runsModal};
            return;
        }
    kindList().append({kind, Kind{std::move(open), runsModal}});
}

QStringList EditorRegistry::kinds()
{
    QStringList out;
    for (const auto& k : kindList())
        if (k.second.open) out << k.first;
    return out;
}

bool EditorRegistry::runsModal(const QString& kind)
{
    for (const auto& k : kindList())
        if (k.first == kind) return k.second.runsModal;
    return false;
}

bool EditorRegistry::openNew(const QString& kind, QWidget* parent)
{
    for (const auto& k : kindList())
        if (k.first == kind && k.second.open) {
            // A copy: the opener may run modally while the kinds change.
            const NewEditorOpener open = k.second.open;
            open(parent);
            // True says that the opener was called, not that a record came of it.
            return true;
        }
    return false;
}

void EditorRegistry::add(RecordEditor* editor)
{
    if (!editor) return;
    static const bool hooked = [] {
        // Connected once, at the first registration. The loop runs over the copy that editors()
        // returns, because leaving the account can hide a window and so remove its entry from the
        // list.
        QObject::connect(ChangeNotices::instance(), &ChangeNotices::accountClosing, [] {
            for (RecordEditor* e : editors()) e->leaveAccount();
        });
        return true;
    }();
    Q_UNUSED(hooked);
    // Entries of windows that are gone go first: a new editor may take the
    // address of one that went.
    entries().removeIf([](const Entry& e) { return e.window.isNull(); });
    // Showing a window again may register it twice; one entry per editor keeps it from being
    // settled twice.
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
    // Pruned before the pointers are handed out, so an editor whose window is gone is not
    // returned.
    entries().removeIf([](const Entry& e) { return e.window.isNull(); });
    for (const Entry& e : entries()) out << e.editor;
    return out;
}

QString EditorRegistry::abandonQuestion(const QString& caption)
{
    return QStringLiteral("“") + caption +
           QStringLiteral("”的内容未能保存，仍保留在窗口中。\n"
                          "选择“丢弃”将丢弃这些内容并继续关闭；选择“取消”则不关闭，"
                          "改正内容或腾出磁盘空间后可再保存。");
}

bool EditorRegistry::askToAbandon(QWidget* parent, const QString& caption)
{
    // Any answer other than Discard counts as a refusal, and Cancel is the preset button.
    return MsgBox::show(parent, abandonQuestion(caption), QMessageBox::Warning,
                        QMessageBox::Discard | QMessageBox::Cancel, QMessageBox::Cancel) == QMessageBox::Discard;
}
