#pragma once
// Entry points of the records folder (memos) for the rest of the program.
// Other folders include this header, never the memo windows.
//
// The memo view exists at most once (one per open account); every function
// that works on it does nothing while it does not exist.
#include "core/Attachments.h"
#include "core/UnsavedDrafts.h"
#include "records/AccountBook.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <functional>

class ModuleView;
class QWidget;

namespace Records {

// ---- The memo view "备忘录" ---------------------------------------------------
// Created by the main window for ViewKind::Memo (once per open account).
ModuleView* CreateMemoView(QWidget* parent);
// True while the memo view exists.
bool MemoViewExists();
// Rebuilds the memo view's label list (after the label manager changed labels).
void LoadLabelList();

// ---- The sayings and articles view "墨舟资讯" ------------------------------------
// Created by the main window for ViewKind::Sayings (once per open account).
ModuleView* CreateSayingsView(QWidget* parent);
// Selects the saying (kind 5) or article (kind 4) with that key in the
// sayings and articles view; false when the view or the node is missing.
bool SelectSayingsNode(qint64 key, int kind);

// ---- The password safe "密码保险箱" ------------------------------------------------
// The 保险箱 command: the safe's question first (when one is set), then the
// safe window.
void OpenPasswordSafe(QWidget* parent);
// The safe's 新建: the safe opens (its question first), then a new entry.
void NewSafeEntry(QWidget* parent);
// A safe entry kept unsaved when the program last ended: the safe opens (its
// question first), then a new entry holding the kept text. True when the
// entry's window took the text.
bool OpenSafeEntryDraft(QWidget* parent, const UnsavedDraft& draft, const std::function<void()>& taken);

// ---- The memo editor ------------------------------------------------------------
// Opens memo id in its editor window: the open window of that memo is raised,
// else a new window loads it. Shown, not modal.
void OpenMemo(qint64 id);

// What a new memo starts with.
struct NewMemoPresets {
    QString subject;
    QString text;
    QString labels;
    qint64 goalId = 0;            // 0: none
    QString goalText;
    QWidget* goalEditor = nullptr; // a goal editor that opened it: the goal is fixed
    // After each save (the goal editor lists the memo).
    std::function<void(const QString& title, qint64 id, const QDateTime& created, const QDateTime& updated)> onSaved;
    qint64 inBasketItemKey = 0;    // an in-basket item deleted after the first save
    QList<Attachment> attachments; // new items of the attachment list
    // Run once after the first successful save, with the memo's key.
    std::function<void(qint64 id)> afterSave;
};
// A new memo editor window with the presets, shown.
QWidget* NewMemo(const NewMemoPresets& presets = {});

// The goal picker of the memo editor's 归属目标 (false on 取消).
using GoalPicker = std::function<bool(QWidget* parent, qint64& goalId, QString& goalText)>;
void SetGoalPicker(GoalPicker picker);

// ---- Conversions out of a memo (the memo editor's sub-menu) ---------------------
// The receivers that take a memo over; the memo goes after their save (the
// receiver runs afterSave). A conversion without a receiver is not offered.
struct MemoHandOff {
    QString subject;
    QString text;
    QString labels;
    QList<Attachment> attachments;
    QString page;  // the reference page (参考资料)
    std::function<void(qint64 newId)> afterSave;
};
enum class MemoOutcome { Task, Schedule, Reference };
using MemoReceiver = std::function<void(const MemoHandOff& item)>;
void SetMemoReceiver(MemoOutcome outcome, MemoReceiver receiver);
bool CanConvert(MemoOutcome outcome);

// The memo text as the HTML page a reference document starts from: every line
// break a "<br>", the text escaped.
QString WrapMemoHtml(const QString& text);

} // namespace Records
