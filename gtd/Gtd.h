#pragma once
// Entry points of the GTD folder for the rest of the program: the floating
// collector windows ("GTD 信息收集器") that capture in-basket items, and the
// hand-off that turns an in-basket item into a task, a schedule item, a memo
// or a reference document. Other folders include this header, never the
// GTD windows.
#include "core/Attachments.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <functional>

class ModuleView;
class QWidget;
struct UnsavedDraft;

namespace Gtd {

// ---- The in-basket page "工作篮" -------------------------------------------
// Created by the main window for ViewKind::InBasket (once per open account).
ModuleView* CreateInBasketView(QWidget* parent);
// Full reload of the in-basket page after rows were added in bulk (imports,
// synchronisation); nothing while the page does not exist.
void ReloadInBasket();

// ---- The today page "墨舟今日" ----------------------------------------------
// Created by the main window for ViewKind::Today (once per open account;
// the task view first, whose to-do and delegated lists it borrows).
ModuleView* CreateTodayView(QWidget* parent);
// True while the today page exists.
bool TodayPageExists();
// Reloads the lists of the today page's selected tab; nothing while the
// page does not exist (editors call it after they changed data).
void RefreshCurrentTab();

// ---- Goals "目标" -----------------------------------------------------------
// The goal tree page, created by the main window for ViewKind::Goal (once
// per open account).
ModuleView* CreateGoalView(QWidget* parent);
// True while the goal tree page exists.
bool GoalViewExists();
// The goal editor "目标编辑" of goal id: the open one (registered as
// "Target" + id) is raised, else a new one loads the goal. Shown, not modal.
void OpenGoalEditor(qint64 id);
// A new goal editor for a new goal under parentGoalId (0: top level), shown.
QWidget* NewGoalEditor(qint64 parentGoalId = 0);
// The goal picker "选择归属目标", modal above parent. False on 取消; on OK
// goalId and goalText hold the chosen goal (0 and "" when none was chosen):
// its name after 确定, its path ("A\B\") after a double-click.
bool PickGoal(QWidget* parent, qint64& goalId, QString& goalText);
// The name the goal tree page shows for a goal; empty without the page or
// without such a goal.
QString GoalName(qint64 id);

// ---- The mind-sweep trigger list "GTD 大脑清理“启动器”" ------------------------
// Shows the one list window (created and loaded when missing).
QWidget* ShowMindSweep();
// Closes it, its pending entry saved (the in-basket page closes it when it
// goes); an entry that cannot be written keeps the window open.
void CloseMindSweep();

// ---- The processing wizard "GTD加工处理导航" --------------------------------
// Whether the wizard can be offered.
bool HasProcessingWizard();
// Opens the one wizard (made when missing) on in-basket item key with its
// text and labels, on its first page; it stays open beside the editors it
// opens. False when it could not be shown.
bool OpenProcessingWizard(qint64 key, const QString& text, const QString& labels);
// Closes the wizard when it is open, unasked (its item went on elsewhere).
void CloseProcessingWizard();
// A kept text of the wizard (EditorKinds::processing()) back in it, its own
// typed text asked about first; its save then writes a new item. True when
// it took it (taken() follows at once).
bool OpenProcessingDraft(QWidget* parent, const UnsavedDraft& draft, const std::function<void()>& taken);

// ---- The in-basket label picker "管理/选择标签" --------------------------------
// Runs it above parent with the label text labels; on 确定 labels := the
// ticked labels ("工作 家庭 ") and true. Label edits stay after 取消.
bool PickInBasketLabels(QWidget* parent, QString& labels);

// ---- Collectors ----------------------------------------------------------
// Every collector window is a floating tool window without a taskbar
// button, registered with SharedServices. The first one ("frmkj") is the one the
// in-basket, the today page, the reminder pop-up and the global search
// reuse, and the one whose geometry config.ini [GTDFrame] keeps.

// True while some collector window exists.
bool HasCollectors();
// The first collector, created (not shown) when missing and create is set.
QWidget* FirstCollector(bool create = false);
// A new collector window, shown.
QWidget* NewCollector();
// Shows in-basket item key in the first collector (created when missing).
void OpenInBasketItem(qint64 key);
// 操作 › 新信息: the first collector (created when missing), dropped down
// from the top edge, shown and in front.
void ShowFirstCollector();
// Tray 新信息: every collector shown with its top at 2 pixels; a new one
// when there is none.
void ShowAllCollectors();
// The collector toggle (hot key, tray 显示/隐藏GTD收集器): all shown when
// the first is hidden, all hidden when it shows; a new one when there is
// none. The caller has asked for the account password where one is needed.
void ToggleCollectors();
// Hides every collector (locking, hiding to the tray).
void HideCollectors();
// Each collector saves its changed item into the open account and closes
// (another account opens, the program ends).
void CloseCollectors();

// A click on a collector's quote line: the saying (kind 5) or tip (kind 4)
// with that key is shown in the sayings and articles view. Set by that
// view's module; until then the lines open nothing.
using QuoteLineOpener = std::function<void(qint64 key, int kind)>;
void SetQuoteOpener(QuoteLineOpener opener);
QuoteLineOpener QuoteOpener();

// ---- Documents: references and diary entries ------------------------------
// Set by the installation routine from the documents folder; a command whose
// opener is missing is not offered.
struct DocumentOpeners {
    // The today page's 新建资料 and 新日记 (each as its [DForm] setting says).
    std::function<void()> newReference;
    std::function<void()> newDiary;
    // The goal editor's 新资料 (docMode 0) and 新日记 (1): a new editor whose
    // goal is goalId / goalText; after each save it reports the record
    // (title, id, created, updated, kind 3 reference / 4 diary).
    using Saved = std::function<void(const QString& title, qint64 id, const QDateTime& created,
                                     const QDateTime& updated, int kind)>;
    std::function<void(int docMode, qint64 goalId, const QString& goalText, Saved onSaved)> newForGoal;
    // 打开 of a document row: its editor after the protection check.
    std::function<void(qint64 id, QWidget* parent)> open;
};
void SetDocumentOpeners(DocumentOpeners openers);
const DocumentOpeners& CurrentDocumentOpeners();
// The goal editor's 记账 tab opens the account book's record editor through
// this: recordId above 0 opens that record, else a new record filed under
// the goal. Modal above parent; true when a record was saved. Set by the
// installation routine; without it the tab offers neither 新建 nor 打开.
using MoneyRecordEditor = std::function<bool(QWidget* parent, qint64 recordId, qint64 goalId, const QString& goalText)>;
void SetMoneyRecordEditor(MoneyRecordEditor editor);
MoneyRecordEditor MoneyRecordEditorHook();

// ---- Hand-off ------------------------------------------------------------

enum class Outcome { Task, Schedule, Memo, Reference };

// One in-basket item handed to the editor of its outcome.
struct HandOffItem {
    qint64 inBasketItemKey = 0; // the item the receiver deletes after its save
    QString subject;            // cut from the text when empty
    QString text;
    QString labels;
    QList<Attachment> attachments; // new items of the receiver's list
    QString referencePage;         // Reference: the page the article editor starts from
    // Run once after the receiver stored its record and attachments and
    // deleted the item (the sender's own duty: clear a collector, close the
    // processing wizard, delete a memo).
    std::function<void(qint64 newId)> afterSave;
};

// A receiver fills its editor from the item, shows it (without waiting)
// and, after its first successful save, deletes the item
// (SharedServices::deleteInBasketItem) and runs afterSave. Closed without saving it
// leaves the item alone.
using Receiver = std::function<void(const HandOffItem& item)>;
// The shell's installation routine sets one for each editor that exists
// (task, schedule item, and later memo and article); an outcome without one
// is not offered.
void SetReceiver(Outcome outcome, Receiver receiver);
// Whether an outcome can be offered now.
bool CanHandOff(Outcome outcome);
// Hands the item over: the subject cut from the text when it has none,
// the attachments of the item (owner kind 3) when the item holds none, the
// reference page written for Reference (withLanguage: the collector and
// the wizard add the language declaration). False when the outcome has no
// receiver or the reference page could not be written.
bool HandOff(Outcome outcome, HandOffItem item, bool withLanguage = true);
// The hand-off's pieces for other senders (the memo editor's conversions):
// a record's attachments as new items of a receiver's list, and the
// reference page of a text (escaped, "<br>" per line break).
QList<Attachment> HandOffAttachments(qint64 ownerKey, int ownerKind);
QString ReferencePageHtml(const QString& text);
// The reference page written to TempDir() + "tep.htm"; its path, or empty
// when it could not be written.
QString WriteReferencePage(const QString& text);

// Do it now (立即做) from the in-basket page and the processing wizard:
// records the item as a finished schedule item and deletes it, all or
// nothing; says so when it failed (the item stays). The new series id, or 0.
qint64 DoItNow(QWidget* parent, qint64 key, const QString& text);

} // namespace Gtd
