/*
 * Passes calls from the rest of the program on to the memo, sayings and safe windows, and keeps
 * the callbacks others install for the memo windows. SetGoalPicker and SetMemoReceiver fill two
 * static holders, and the functions in RecordsHooks read them, so a memo window can hand work over
 * without knowing who takes it. Calls that act on an existing view ask for its instance first and
 * do nothing when it is null.
 */
#include "records/Records.h"

#include "gtd/Gtd.h"
#include "records/RecordsHooks.h"
#include "records/MemosPage.h"
#include "records/SayingsPage.h"
#include "records/SafeWindow.h"
#include "records/MemoEditor.h"

#include <QHash>

namespace {
Records::GoalPicker& memoGoalPicker()
{
    static Records::GoalPicker picker;
    return picker;
}
QHash<int, Records::MemoReceiver>& memoReceivers()
{
    // Keyed by the int value of MemoOutcome; an outcome nobody registered has no entry, which
    // reads as an empty function.
    static QHash<int, Records::MemoReceiver> receivers;
    return receivers;
}
} // namespace

namespace Records {

ModuleView* CreateMemoView(QWidget* parent) { return new MemosPage(parent); }

ModuleView* CreateSayingsView(QWidget* parent) { return new SayingsPage(parent); }

bool SelectSayingsNode(qint64 key, int kind)
{
    SayingsPage* v = SayingsPage::instance();
    return v && v->selectNode(key, kind);
}

void OpenPasswordSafe(QWidget* parent) { SafeWindow::openSafe(parent); }

void NewSafeEntry(QWidget* parent)
{
    SafeWindow::openSafe(parent);
    // The safe may not be showing after openSafe, as when its question was not answered; no new
    // entry is opened then.
    if (SafeWindow* w = SafeWindow::instance(); w && w->isVisible()) w->newEntry();
}
bool OpenSafeEntryDraft(QWidget* parent, const UnsavedDraft& draft, const std::function<void()>& taken)
{
    return SafeWindow::openDraft(parent, draft, taken);
}

bool MemoViewExists() { return MemosPage::instance() != nullptr; }

void LoadLabelList()
{
    if (MemosPage* v = MemosPage::instance()) v->loadLabelList();
}

void OpenMemo(qint64 id)
{
    // One window per memo: a second editor on the same id could save over the text of the first.
    // showNormal also brings back a minimised window.
    if (MemoEditor* open = MemoEditor::openEditorOf(id)) {
        open->showNormal();
        open->raise();
        open->activateWindow();
        return;
    }
    auto* e = new MemoEditor();
    e->loadNote(QString::number(id));
    e->show();
    e->raise();
    e->activateWindow();
}

QWidget* NewMemo(const NewMemoPresets& presets)
{
    auto* e = new MemoEditor();
    e->loadNote(QString());
    // Either one is enough: with goalId 0 but a goalEditor given, the goal is still handed over.
    if (presets.goalId != 0 || presets.goalEditor) e->setGoal(presets.goalId, presets.goalText, presets.goalEditor);
    if (presets.inBasketItemKey > 0) e->setInBasketItem(presets.inBasketItemKey);
    if (!presets.subject.isEmpty() || !presets.text.isEmpty() || !presets.labels.isEmpty())
        e->setPresets(presets.subject, presets.text, presets.labels);
    e->addAttachmentItems(presets.attachments);
    if (presets.afterSave) e->setAfterSave(presets.afterSave);
    if (presets.onSaved) e->setOnSaved(presets.onSaved);
    e->show();
    e->raise();
    e->activateWindow();
    return e;
}

void SetGoalPicker(GoalPicker picker) { memoGoalPicker() = std::move(picker); }

void SetMemoReceiver(MemoOutcome outcome, MemoReceiver receiver)
{
    memoReceivers().insert(int(outcome), std::move(receiver));
}

// value() gives an empty function for an unknown outcome and adds nothing to the hash, so asking
// leaves the table unchanged.
bool CanConvert(MemoOutcome outcome) { return bool(memoReceivers().value(int(outcome))); }

QString WrapMemoHtml(const QString& text) { return Gtd::ReferencePageHtml(text); }

} // namespace Records

namespace RecordsHooks {

bool hasGoalPicker() { return bool(memoGoalPicker()); }

bool pickGoal(QWidget* parent, qint64& goalId, QString& goalText)
{
    // The first test keeps an empty picker from being called, which would throw
    // std::bad_function_call; no picker therefore gives the same false as a cancelled one.
    return memoGoalPicker() && memoGoalPicker()(parent, goalId, goalText);
}

void convert(Records::MemoOutcome outcome, const Records::MemoHandOff& item)
{
    // Works on a copy, so a receiver that calls SetMemoReceiver while it runs does not destroy
    // itself.
    const Records::MemoReceiver receiver = memoReceivers().value(int(outcome));
    if (receiver) receiver(item);
}

} // namespace RecordsHooks
