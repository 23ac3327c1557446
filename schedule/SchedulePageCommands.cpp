// The schedule view's item commands: new, edit, delete, importance,
// progress, mail, copy and paste, links and saving as a task, from the
// planners, the day tree and the review table.
#include "schedule/SchedulePage.h"
#include "schedule/ScheduleItemSource.h"
#include "schedule/SchedulePageParts.h"

#include "contacts/Contacts.h"
#include "core/SelectionWork.h"
#include "core/AccountState.h"
#include "core/ChangeNotices.h"
#include "core/InternalLink.h"
#include "core/LongWork.h"
#include "core/ReportPreview.h"
#include "core/DataModule.h"
#include "platform/Clock.h"
#include "platform/Database.h"
#include "platform/IniFile.h"
#include "platform/MsgBox.h"
#include "platform/RunSql.h"
#include "platform/Shell.h"
#include "platform/VclColor.h"
#include "schedule/DayTreeDelegate.h"
#include "schedule/Schedule.h"
#include "schedule/ScheduleCommandStore.h"
#include "schedule/ScheduleLoader.h"
#include "schedule/SchedulePrint.h"
#include "schedule/ScheduleReviewPanel.h"
#include "platform/Report.h"
#include "schedule/MiniMonthCalendar.h"
#include "schedule/DayPlanner.h"
#include "schedule/PlannerImageList.h"
#include "schedule/MonthPlanner.h"
#include "core/ProgramSettings.h"
#include "core/SettingsEvents.h"
#include "core/MainWindowCommands.h"
#include "tasks/Tasks.h"

#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QStandardItemModel>
#include <QTimer>
#include <QTreeView>
#include <QUrl>

namespace {

// A reminder is told by its icons alone: the item counts as one when image 11 is among them,
// whatever its kind. The delete command, the planner menu and removeItemsOfSeries rely on this
// test, so a change to how reminders are drawn changes what can be deleted.
bool isContactReminder(PlannerItem* item)
{
    const PlannerItemIcons& icons = item->icons();
    for (int i = 0; i < icons.count(); ++i)
        if (icons.get(i) == 11) return true;
    return false;
}

// The four images given here are the ones setImportance takes off an item before it adds the new
// one, so both places must list the same numbers. Tag 3, for example, gives image 4. A tag outside
// 1 to 4 gives -1, which the caller takes as no image to add.
int importanceImageOfTag(int tag)
{
    switch (tag) {
    case 1: return 2;
    case 2: return 3;
    case 3: return 4;
    case 4: return 7;
    default: return -1;
    }
}

// Completes a question for askYesNoCancel with the meaning of its answers: yes is the whole
// series, no the chosen occurrence. The first part must be UTF-8, since it is decoded as such.
QString recurringQuestion(const char* first)
{
    return QString::fromUtf8(first) + QStringLiteral("\r\r 是 - 循环序列日程\r\r 否 - 只是选择的日程");
}

} // namespace

// The whole title of a shown schedule entry: views read only the first
// characters of a long title, so it is read again where it is edited or
// copied.
QString SchedulePage::wholeScheduleTitle(const ScheduleEntry& info)
{
    // Contact entries and titles that were not cut need no query. If the store gives a null string
    // the cut title serves instead, while a title that is empty but not null is taken as it is.
    if (!info.titleCut || info.kind == QStringLiteral("人脉")) return info.title;
    const QString whole = ScheduleCommandStore(Db()).wholeTitle(info.id);
    return whole.isNull() ? info.title : whole;
}

// ---------------------------------------------------------------- item commands

PlannerItem* SchedulePage::selectedItem() const
{
    // With several items selected the first one is acted on. The result is null without a planner
    // or a selection, so callers test it before use.
    return currentPlanner_ && currentPlanner_->selectedCount() > 0 ? currentPlanner_->getSelected(0) : nullptr;
}

// Contact items, holidays and items without a record give null here, and info is then left
// untouched. What info receives is a copy: a command that changes it has to hand it back to the
// item with setRecord.
PlannerItem* SchedulePage::selectedScheduleItem(ScheduleEntry* info) const
{
    PlannerItem* item = selectedItem();
    if (!item || item->kind() != QStringLiteral("日程") || !hasRecord(item)) return nullptr;
    if (info) *info = infoOf(item);
    return item;
}

// The message comes first, then a reload queued for a later turn of the event loop. Callers such
// as plannerSourceItemSave still hold a pointer to an item when they call this, and a reload on
// the spot would replace the items under them. The timer is bound to this page, so it does not
// fire once the page is gone.
void SchedulePage::reportFailure(const QString& what, const QString& why)
{
    MsgBox::warn(this, what + (why.isEmpty() ? QString() : QStringLiteral("：") + why));
    // What the planners show may no longer be what is stored.
    QTimer::singleShot(0, this, [this] {
        refreshSchedule(true);
        refreshDayTree();
    });
}

void SchedulePage::removeItemsOfSeries(qint64 groupId, const QString& kind, int onlyIcon)
{
    // While the guard lives, saveDetached_ is above 0 and plannerSourceItemSave returns at once.
    // Without it, taking items away or changing them from code could be written back to the
    // account as if the user had edited them.
    SaveDetach detach(saveDetached_);
    // Walked from the last item to the first, so that destroying one does not shift the positions
    // still to be visited.
    for (int i = plannerSource_->count() - 1; i >= 0; --i) {
        PlannerItem* it = plannerSource_->getItem(i);
        if (it->kind() != kind || !hasRecord(it) || infoOf(it).groupId != groupId) continue;
        // The value 11 narrows the removal to contact reminders, which leaves other entries of the
        // same contact in place. With the default of -1 the whole group goes.
        if (onlyIcon == 11 && !isContactReminder(it)) continue;
        it->destroy();
    }
}

void SchedulePage::newTaskClick()
{
    // Without times the item starts on the selected day at the time now.
    NewScheduleItemWith({});
}

void SchedulePage::newtaskActExecute()
{
    QString resource;
    PlanTime s, e;
    // Without a selected range both times are the present moment, which outside the month view
    // gives the editor a start equal to its end.
    const bool ranged = currentPlanner_ && currentPlanner_->getSelectedRange(resource, s, e);
    const QDateTime now = Clock::now();
    QDateTime start = ranged ? s.toDateTime() : now;
    QDateTime end = ranged ? e.toDateTime() : now;
    // Cells of the month view stand for whole days, so working hours are put in. A range ending on
    // another date than it starts is taken to end at the beginning of the day after: 3 March to 6
    // March becomes 3 March 9:00 to 5 March 18:00. A range within one date keeps that date.
    if (view_ == View::Month) {
        QDate endDay = end.date();
        if (start.date() != endDay) endDay = endDay.addDays(-1);
        start = QDateTime(start.date(), QTime(9, 0));
        end = QDateTime(endDay, QTime(18, 0));
    }
    ScheduleEditorPresets presets;
    presets.start = start;
    presets.end = end;
    NewScheduleItemWith(presets);
}

// The branch is chosen by info.kind, so callers must have set it. For a contact entry groupId is
// passed as the contact to open, and nothing happens when no contact editor is available. For a
// recurring entry the answer decides between the series and the one occurrence, and cancelling
// opens neither.
void SchedulePage::openRecord(const ScheduleEntry& info)
{
    if (info.kind == QStringLiteral("人脉")) {
        if (Contacts::HasContactEditor()) Contacts::OpenContactEditor(info.groupId);
        return;
    }
    if (info.recurring) {
        const auto answer = MsgBox::askYesNoCancel(
            this, QStringLiteral("打开定期循环日程吗？\r\r 是 - 循环序列日程\r\r 否 - 只是选择的日程"));
        if (answer == QMessageBox::Yes) OpenScheduleItem(info.groupId, info.id);
        else if (answer == QMessageBox::No) OpenScheduleOccurrenceAlone(info.id);
        return;
    }
    OpenScheduleItem(info.groupId, info.id);
}

void SchedulePage::itemUpdateExecute()
{
    if (tableShown()) return reviewPanel()->openFocused();
    endInplaceEdits();
    PlannerItem* item = selectedItem();
    if (!item || !hasRecord(item)) return;
    ScheduleEntry info = infoOf(item);
    // The kind is taken from the item because its record may lack one: plannerSourceItemSave
    // builds the record of a typed item without setting it. openRecord would then miss the contact
    // branch or judge by an empty kind.
    info.kind = item->kind();
    if (info.kind != QStringLiteral("人脉") && info.kind != QStringLiteral("日程")) return;
    openRecord(info);
    if (isVisible()) refreshDayTree();
}

// Handles three cases in turn: an item typed into an empty cell is stored as a new occurrence, an
// unchanged item is passed over, and a moved, resized or renamed one is written over its record.
// Saves that come while saveDetached_ is above 0 are ignored, since they stem from the view's own
// changes.
void SchedulePage::plannerSourceItemSave(PlannerItem* item)
{
    if (saveDetached_ > 0 || !item) return;
    if (item->kind().isEmpty() && !hasRecord(item)) {
        const QDateTime start = item->startTime().toDateTime(), end = item->endTime().toDateTime();
        // Typed into an empty cell: a stand-alone occurrence.
        ScheduleCommandStore store(Db());
        // Raised just around the store call so that the change notice of this write is not applied
        // again to planners that already show it. The commands below do the same, and each raise
        // needs its matching decrement before any return, or later changes from elsewhere would be
        // taken for the view's own.
        ++ownWrites_;
        const qint64 id = store.addTypedItem(item->caption(), start, end, item->allDay());
        --ownWrites_;
        if (id <= 0) {
            reportFailure(QStringLiteral("保存日程失败"), store.error());
            return;
        }
        ScheduleEntry info;
        info.id = qint32(id);
        info.title = item->caption();
        info.start = start;
        info.end = end;
        // Setting the kind and the record changes the item, which must not start another save.
        // From here on the item has a record, so its next save takes the path for stored items
        // instead of adding a second row.
        SaveDetach detach(saveDetached_);
        item->setKind(QStringLiteral("日程"));
        item->setRecord(info);
        monthCalendar_->markDay(false, start.date());
        refreshDayTree();
        return;
    }
    if (item->kind() != QStringLiteral("日程") || !hasRecord(item)) return;
    // Unchanged since it was loaded or last written (the save of every item
    // that a switch of views makes): nothing to write.
    if (!item->changedSinceSnapshot() && !unsavedItems_.contains(item)) return;
    ScheduleEntry info = infoOf(item);
    const QDateTime start = item->startTime().toDateTime();
    // An item drawn longer than it is stored (one that ends at its start)
    // and moved without a resize keeps its stored length.
    QDateTime end = item->endTime().toDateTime();
    // Compares the drawn length with the length now on the item. Say an item is stored from 10:00
    // to 10:00 and drawn to 10:30: moved to 14:00 it reads 14:00 to 14:30, the lengths match, and
    // the stored end becomes 14:00. Resized to 15:00 the lengths differ, and 15:00 is what gets
    // stored.
    const QDateTime drawnEnd = ScheduleLoader::shownEnd(info.start, info.end, item->allDay());
    if (drawnEnd != info.end && info.start.isValid() && info.start.msecsTo(drawnEnd) == start.msecsTo(end))
        end = start.addMSecs(info.start.msecsTo(info.end));
    const bool sameTitle = info.title == item->caption();
    if (sameTitle && info.start == start && info.end == end) return;
    SaveDetach detach(saveDetached_);
    ScheduleCommandStore store(Db());
    ++ownWrites_;
    // A caption cut from a long title and not renamed leaves the stored
    // title as it is.
    const std::optional<QString> title =
        sameTitle && info.titleCut ? std::nullopt : std::optional<QString>(item->caption());
    const bool ok = store.saveMovedItem(info.id, info.groupId, info.recurring, title, start, end);
    --ownWrites_;
    if (!ok) {
        unsavedItems_.insert(item); // written with the next save of the item
        reportFailure(QStringLiteral("保存日程失败"), store.error());
        return;
    }
    unsavedItems_.remove(item);
    // A title that was written is the complete one, even if it was a cut title the user renamed,
    // so the mark is cleared and wholeScheduleTitle need not read it again. When no title was
    // passed the record keeps both the cut text and the mark.
    if (title) {
        info.title = *title;
        info.titleCut = false;
    }
    // The record has to follow what was just stored, because the next save compares the item's
    // times and caption against it. The occurrence is also marked as no longer in its series, as
    // setImportance does after a change to one item.
    info.start = start;
    info.end = end;
    info.inSeries = false;
    item->setRecord(info);
    refreshDayTree();
}

void SchedulePage::itemDeleteExecute()
{
    if (tableShown()) return tableDelete();
    // An open cell edit is ended before the selection is read, so that the item is judged by what
    // it holds afterwards. One typed a moment ago may get its kind and record through
    // plannerSourceItemSave at this point.
    if (currentPlanner_) currentPlanner_->endInplaceEdit(true);
    PlannerItem* item = selectedItem();
    if (!item) {
        MsgBox::show(this, QStringLiteral("请在日历表中选择要删除的日程！"), QMessageBox::Warning, QMessageBox::Ok);
        return;
    }
    // A copy of its own, because removeItemsOfSeries takes the kind by reference and compares
    // against it while it destroys items, this one among them.
    const QString kind = item->kind();
    ScheduleCommandStore store(Db());
    if (kind == QStringLiteral("人脉")) {
        // Only contact reminders have rows of their own; birthdays and
        // anniversaries belong to the contact.
        if (!hasRecord(item) || !isContactReminder(item)) return;
        const ScheduleEntry info = infoOf(item);
        const auto answer = MsgBox::askYesNoCancel(
            this, QStringLiteral("从日历表中删除人脉提醒重复序列吗？\r\r是 - 删除此重复序列\r\r否 - 只是选择的人脉提醒"));
        if (answer == QMessageBox::Cancel) return;
        ++ownWrites_;
        const bool ok = answer == QMessageBox::Yes ? store.deleteContactReminders(info.groupId)
                                                   : store.deleteContactReminder(info.id);
        --ownWrites_;
        if (!ok) return reportFailure(QStringLiteral("删除失败"), store.error());
        // Passing 11 keeps the contact's birthday and anniversary entries in the planner, since
        // the store call removed reminders and nothing else of the contact.
        if (answer == QMessageBox::Yes) removeItemsOfSeries(info.groupId, kind, 11);
        else {
            SaveDetach detach(saveDetached_);
            item->destroy();
        }
        refreshDayTree();
        return;
    }
    if (kind != QStringLiteral("日程")) return;
    // Nothing of this item is stored, so it leaves the planner without a question and without a
    // store call.
    if (!hasRecord(item)) {
        SaveDetach detach(saveDetached_);
        item->destroy();
        refreshDayTree();
        return;
    }
    const ScheduleEntry info = infoOf(item);
    if (info.recurring) {
        const auto answer = MsgBox::askYesNoCancel(
            this, QStringLiteral("从日历表中删除重复日程序列？\r\r是 - 删除此重复序列\r\r否 - 只是选择的日程"));
        if (answer == QMessageBox::Cancel) return;
        ++ownWrites_;
        // Deleting by series needs a valid series id. If the user answers yes for an item whose
        // groupId is 0 or negative, just its own occurrence is deleted, and the planner then drops
        // that one item to match.
        const bool whole = answer == QMessageBox::Yes && info.groupId > 0;
        const bool ok = whole ? store.deleteSeries(info.groupId) : store.deleteOccurrence(info.id, info.groupId);
        --ownWrites_;
        if (!ok) return reportFailure(QStringLiteral("删除失败"), store.error());
        if (whole) removeItemsOfSeries(info.groupId, kind);
        else {
            SaveDetach detach(saveDetached_);
            item->destroy();
        }
    } else {
        if (!MsgBox::ask(this, QStringLiteral("从日历表中删除选择日程吗？"))) return;
        ++ownWrites_;
        const bool ok = store.deleteOccurrence(info.id, info.groupId);
        --ownWrites_;
        if (!ok) return reportFailure(QStringLiteral("删除失败"), store.error());
        SaveDetach detach(saveDetached_);
        item->destroy();
    }
    refreshDayTree();
}

// Tags count from 1 and the stored importance from 0: tag 4 is written as 3 and shown with image
// 7. The write touches the one occurrence by its id, without asking about the series even for a
// recurring item.
void SchedulePage::setImportance(int tag)
{
    if (tableShown()) return tableSetImportance(tag);
    ScheduleEntry info;
    PlannerItem* item = selectedScheduleItem(&info);
    if (!item) return;
    SaveDetach detach(saveDetached_);
    ScheduleCommandStore store(Db());
    ++ownWrites_;
    const bool ok = store.setImportance(info.id, tag - 1);
    --ownWrites_;
    if (!ok) return reportFailure(QStringLiteral("保存日程失败"), store.error());
    info.inSeries = false;
    item->setRecord(info);
    PlannerItemIcons& icons = item->icons();
    // Takes off the first importance image found and leaves other icons of the item alone. The
    // loop stops right after the removal, since the positions behind it have moved.
    for (int i = 0; i < icons.count(); ++i) {
        const int v = icons.get(i);
        if (v == 2 || v == 3 || v == 4 || v == 7) {
            icons.remove(i);
            break;
        }
    }
    const int image = importanceImageOfTag(tag);
    if (image >= 0) icons.add(image);
}

void SchedulePage::setProgress(int progress)
{
    if (tableShown()) return tableSetProgress(progress);
    ScheduleEntry info;
    PlannerItem* item = selectedScheduleItem(&info);
    if (!item) return;
    SaveDetach detach(saveDetached_);
    ScheduleCommandStore store(Db());
    // Single is for items that do not recur and needs no question. For a recurring item yes
    // selects Series and no selects Occurrence; cancelling returns before anything is written.
    ScheduleCommandStore::ProgressScope scope = ScheduleCommandStore::ProgressScope::Single;
    if (info.recurring) {
        const auto answer = MsgBox::askYesNoCancel(this, recurringQuestion("修改整个循环日程序列吗？"));
        if (answer == QMessageBox::Cancel) return;
        scope = answer == QMessageBox::Yes ? ScheduleCommandStore::ProgressScope::Series
                                           : ScheduleCommandStore::ProgressScope::Occurrence;
    }
    ++ownWrites_;
    const bool ok = store.setProgress(info.id, info.groupId, progress, scope);
    --ownWrites_;
    if (!ok) return reportFailure(QStringLiteral("保存日程失败"), store.error());
    if (scope == ScheduleCommandStore::ProgressScope::Series) {
        // The other occurrences shown are brought in line by hand, as the view's own write does
        // not reload the planners. Items are hidden and not destroyed here, so walking forward by
        // index holds.
        for (int i = 0; i < plannerSource_->count(); ++i) {
            PlannerItem* it = plannerSource_->getItem(i);
            if (it->kind() == QStringLiteral("日程") && hasRecord(it) && infoOf(it).groupId == info.groupId) {
                it->setProgress(progress);
                if (progress == 100 && hideDoneAction_->isChecked()) it->setVisible(false);
            }
        }
    } else {
        // An occurrence changed by itself is marked as out of its series on the item too. A Single
        // item had no series to leave, so its record stays as it is.
        if (scope == ScheduleCommandStore::ProgressScope::Occurrence) {
            info.inSeries = false;
            item->setRecord(info);
        }
        item->setProgress(progress);
        if (progress == 100 && hideDoneAction_->isChecked()) item->setVisible(false);
    }
    refreshDayTree();
}

void SchedulePage::openMail(const ScheduleEntry& info)
{
    QString text;
    if (info.kind == QStringLiteral("人脉")) {
        // For a contact entry info.text is used as the mail address.
        text = QStringLiteral("mailto:") + info.text;
    } else {
        // An item typed into a planner has no series row: it is sent by its
        // own title, without notes.
        QString title = info.title, notes;
        SqlQuery q(&Db());
        if (RunSql(q, QStringLiteral("select rctitle,remarck from rcmytask where id=?"), {info.groupId}) && !q.eof()) {
            title = q.str(QStringLiteral("rctitle"));
            notes = q.str(QStringLiteral("remarck"));
        }
        const QString body = QStringLiteral("日程:") + title + QStringLiteral(";行动备注:") + notes;
        // Title and body are percent-encoded so that characters with a meaning in a mailto link
        // stay part of the text: a title A&B is sent as A%26B and does not end the subject early.
        // The encoded bytes are plain ASCII, so reading them as Latin-1 loses nothing.
        text = QStringLiteral("mailto:?subject=") + QString::fromLatin1(QUrl::toPercentEncoding(title)) +
               QStringLiteral("&body=") + QString::fromLatin1(QUrl::toPercentEncoding(body));
    }
    if (!text.isEmpty()) SendMailTo(this, text);
}

void SchedulePage::mailItem()
{
    if (tableShown()) {
        ScheduleEntry r = reviewPanel()->focusedRow();
        if (r.id > 0) openMail(r);
        return;
    }
    PlannerItem* item = selectedItem();
    if (!item || !hasRecord(item)) return;
    ScheduleEntry info = infoOf(item);
    info.kind = item->kind();
    if (info.kind == QStringLiteral("人脉") || info.kind == QStringLiteral("日程")) openMail(info);
}

// The clipboard receives just a mark and the id, such as Calendar=57, which pasteItem looks for.
// The entry's content is not copied, so pasting works from what is stored under that id at that
// later time.
void SchedulePage::copyItem()
{
    if (tableShown()) {
        const ScheduleEntry r = reviewPanel()->focusedRow();
        if (r.id > 0) QApplication::clipboard()->setText(QStringLiteral("Calendar=") + QString::number(r.id));
        return;
    }
    ScheduleEntry info;
    if (!selectedScheduleItem(&info)) return;
    QApplication::clipboard()->setText(QStringLiteral("Calendar=") + QString::number(info.id));
}

void SchedulePage::pasteItem()
{
    const QString text = QApplication::clipboard()->text();
    if (!text.startsWith(QLatin1String("Calendar="))) return;
    bool ok = false;
    // The mark is nine characters long, so Calendar=57 leaves 57. Text that is not a number, or a
    // number of 0 or less, is ignored without a message.
    const qint64 from = text.mid(9).toLongLong(&ok);
    if (!ok || from <= 0 || !currentPlanner_) return;
    QString resource;
    PlanTime s, e;
    if (!currentPlanner_->getSelectedRange(resource, s, e)) return;
    ScheduleCommandStore store(Db());
    ++ownWrites_;
    const qint64 id = store.paste(from, s.toDateTime(), e.toDateTime());
    --ownWrites_;
    if (id <= 0) {
        // A paste can give no id and yet no error text, in which case the command ends silently
        // and the planners are not reloaded.
        if (!store.error().isEmpty()) reportFailure(QStringLiteral("粘贴失败"), store.error());
        return;
    }
    ScheduleLoader loader(Db());
    PlannerEntry entry = loader.occurrence(id, Account().calendarStyles, images_->count());
    if (!entry.hasRecord) return;
    // The new item takes the times of the selected cells and stands alone, whatever the copied
    // entry belonged to. With a groupId of -1 and recurring off, deleting it later goes by its own
    // id and cannot reach the series of the original.
    entry.recordStart = s.toDateTime();
    entry.recordEnd = e.toDateTime();
    entry.groupId = -1;
    entry.recurring = false;
    entry.inSeries = false;
    SaveDetach detach(saveDetached_);
    addEntry(entry);
    monthCalendar_->markDay(false, entry.recordStart.date());
    refreshDayTree();
}

void SchedulePage::copyInternalLinks()
{
    if (tableShown()) return tableCopyLinks();
    if (!currentPlanner_) return;
    QString text;
    for (int i = 0; i < currentPlanner_->selectedCount(); ++i) {
        PlannerItem* it = currentPlanner_->getSelected(i);
        // Holidays, contact entries and items without a record are skipped. If that leaves
        // nothing, the clipboard keeps its former content.
        if (!hasRecord(it) || it->kind() != QStringLiteral("日程")) continue;
        text += QStringLiteral("\r\n{日程}") + wholeScheduleTitle(infoOf(it)) + QLatin1Char(' ') +
                InternalLink::token(QStringLiteral("Schedule"), infoOf(it).id);
    }
    if (text.isEmpty()) return;
    QApplication::clipboard()->setText(text + QStringLiteral("\r\n "));
}

void SchedulePage::saveAsTask(bool convert)
{
    if (tableShown()) return tableSaveAsTask(convert);
    ScheduleEntry info;
    PlannerItem* item = selectedScheduleItem(&info);
    if (!item) return;
    if (convert && !MsgBox::ask(this, QStringLiteral("将该日程转换为任务，并从日程表中删除？"))) return;
    ScheduleCommandStore store(Db());
    ++ownWrites_;
    // The task is written before the item is deleted, so a failure here leaves the schedule
    // untouched. When the deletion afterwards fails, the task exists already, deleteScheduleItem
    // has reported the error, and the message of completion is left out.
    const qint64 taskId = store.saveAsTask(info.groupId, info.id);
    --ownWrites_;
    if (taskId <= 0) return reportFailure(convert ? QStringLiteral("转换失败") : QStringLiteral("另存为任务失败"), store.error());
    Tasks::RefreshTask(int(taskId));
    if (convert && !deleteScheduleItem(item)) return;
    MsgBox::info(this, QStringLiteral("完成！"));
}

void SchedulePage::deleteSelectedScheduleItem()
{
    if (currentPlanner_) currentPlanner_->endInplaceEdit(true);
    PlannerItem* item = selectedItem();
    if (!item) {
        MsgBox::show(this, QStringLiteral("请在日历表中选择要删除的日程！"), QMessageBox::Warning, QMessageBox::Ok);
        return;
    }
    if (item->kind() == QStringLiteral("日程")) deleteScheduleItem(item);
}

bool SchedulePage::deleteScheduleItem(PlannerItem* selected)
{
    PlannerItemRef item(selected); // removing the series may free it
    if (hasRecord(item)) {
        const ScheduleEntry info = infoOf(item);
        // A recurring item loses the one occurrence, while one that does not recur loses all rows
        // of its group. With groupId 12 and recurring off, deleteSeries(12) runs; a pasted item
        // with groupId -1 goes through deleteOccurrence.
        const bool whole = !info.recurring && info.groupId > 0;
        ScheduleCommandStore store(Db());
        ++ownWrites_;
        const bool ok = whole ? store.deleteSeries(info.groupId) : store.deleteOccurrence(info.id, info.groupId);
        --ownWrites_;
        if (!ok) {
            reportFailure(QStringLiteral("删除失败"), store.error());
            return false;
        }
        if (whole) removeItemsOfSeries(info.groupId, QStringLiteral("日程"));
    }
    // The reference is empty when removeItemsOfSeries has already destroyed this item. It still
    // holds for a single occurrence and for an item without a record, which are removed here.
    if (item) {
        SaveDetach detach(saveDetached_);
        item->destroy();
    }
    refreshDayTree();
    return true;
}

void SchedulePage::toggleHideDone()
{
    // The action's check mark is read as the new state, so it must have changed before this runs.
    // Items at exactly 100 are shown or hidden and the rest are left alone; both planners are
    // repainted because they draw from one source.
    const bool hide = hideDoneAction_->isChecked();
    for (int i = 0; i < plannerSource_->count(); ++i) {
        PlannerItem* it = plannerSource_->getItem(i);
        if (it->progress() == 100) it->setVisible(!hide);
    }
    dayPlanner_->viewport()->update();
    monthPlanner_->viewport()->update();
}

// This menu is shared with the review table, so entries that tablePopupMenuPopup hid or showed are
// first set back for the planners. The selected item's kind then decides what is enabled: nothing
// selected, a contact entry, a schedule item, or anything else.
void SchedulePage::taskPopupMenuPopup()
{
    // Opened on a planner.
    for (QAction* a : {m_->exportSep, m_->exportAll, m_->exportSelected}) a->setVisible(false);
    m_->newItem->setVisible(true);
    m_->viewsMenu->setVisible(true);
    m_->paste->setVisible(true);
    for (QAction* a : {static_cast<QAction*>(hideDoneAction_), m_->importance, m_->progress, m_->timeScale, m_->toToday, m_->goTo,
                       m_->afterGoToSep})
        a->setVisible(true);
    // A quick look at the start of the clipboard text; pasteItem checks the full mark and the id
    // itself, so an enabled entry may still paste nothing.
    m_->paste->setEnabled(QApplication::clipboard()->text().startsWith(QLatin1String("Calendar")));
    PlannerItem* item = selectedItem();
    if (!item) {
        for (QAction* a : {m_->link, m_->edit, m_->del, m_->mail, m_->done, m_->notDone, m_->copy, m_->saveAsTask, m_->convert})
            a->setEnabled(false);
        m_->newItem->setEnabled(true);
        m_->importanceSep->setVisible(true);
        m_->importance->setVisible(true);
        return;
    }
    if (item->kind() == QStringLiteral("人脉")) {
        const bool reminder = isContactReminder(item);
        m_->edit->setEnabled(true);
        m_->del->setEnabled(reminder);
        m_->newItem->setEnabled(false);
        m_->importanceSep->setVisible(false);
        m_->importance->setVisible(false);
        m_->mail->setText(QStringLiteral("给此人发邮件"));
        m_->mail->setEnabled(true);
        for (QAction* a : {m_->done, m_->notDone, m_->link, m_->copy, m_->saveAsTask, m_->convert}) a->setEnabled(false);
        return;
    }
    if (item->kind() == QStringLiteral("日程")) {
        for (QAction* a : {m_->link, m_->edit, m_->newItem, m_->del, m_->done, m_->notDone, m_->copy, m_->saveAsTask,
                           m_->convert})
            a->setEnabled(true);
        m_->importanceSep->setVisible(true);
        m_->importance->setVisible(true);
        m_->mail->setText(QStringLiteral("通过邮件发送"));
        m_->mail->setEnabled(true);
        return;
    }
    // A holiday: nothing to act on.
    for (QAction* a : {m_->link, m_->edit, m_->del, m_->mail, m_->done, m_->notDone, m_->copy, m_->saveAsTask, m_->convert})
        a->setEnabled(false);
}

// ---------------------------------------------------------------- day tree

bool SchedulePage::treeRecord(ScheduleEntry& info) const
{
    // A node that carries no entry, or no current node at all, yields a value that does not
    // convert. The result is then false and info stays as the caller had it.
    const QModelIndex node = dayTree_->currentIndex();
    const QVariant v = node.data(DayTreeDelegate::InfoRole);
    if (!v.canConvert<ScheduleEntry>()) return false;
    info = v.value<ScheduleEntry>();
    return true;
}

void SchedulePage::prepareDayTreeMenu(const QModelIndex& node)
{
    // A node without an entry gives a default one here, so it is treated like any kind other than
    // a schedule item: mail remains visible and the other entries are hidden.
    const ScheduleEntry info = node.data(DayTreeDelegate::InfoRole).value<ScheduleEntry>();
    const bool schedule = info.kind == QStringLiteral("日程");
    for (QAction* a : dayTreeMenu_->actions()) a->setVisible(schedule);
    m_->tMail->setVisible(true);
}

void SchedulePage::treeOpen()
{
    ScheduleEntry info;
    if (!treeRecord(info)) return;
    if (info.kind == QStringLiteral("人脉") || info.kind == QStringLiteral("日程")) openRecord(info);
}

void SchedulePage::treeDelete()
{
    ScheduleEntry info;
    if (!treeRecord(info) || info.kind != QStringLiteral("日程")) return;
    if (!MsgBox::ask(this, QStringLiteral("从日历表中删除选择日程吗？"))) return;
    ScheduleCommandStore store(Db());
    ++ownWrites_;
    // Deletes the chosen occurrence even when it belongs to a series. The tree node has no link to
    // a planner item, so the planners are reloaded as a whole afterwards instead of having one
    // item taken out.
    const bool ok = store.deleteOccurrence(info.id, info.groupId);
    --ownWrites_;
    if (!ok) return reportFailure(QStringLiteral("删除失败"), store.error());
    refreshSchedule(true);
    refreshDayTree();
}

void SchedulePage::treeMail()
{
    ScheduleEntry info;
    if (treeRecord(info)) openMail(info);
}

void SchedulePage::treeCopyLink()
{
    ScheduleEntry info;
    if (!treeRecord(info) || info.kind != QStringLiteral("日程")) return;
    QApplication::clipboard()->setText(QStringLiteral("\r\n{日程}") + wholeScheduleTitle(info) + QLatin1Char(' ') +
                                       InternalLink::token(QStringLiteral("Schedule"), info.id) + QStringLiteral(" \r\n "));
}

void SchedulePage::treeSetProgress(int progress)
{
    ScheduleEntry info;
    if (!treeRecord(info) || info.kind != QStringLiteral("日程")) return;
    ScheduleCommandStore store(Db());
    ++ownWrites_;
    const bool ok = store.setProgress(info.id, info.groupId, progress, ScheduleCommandStore::ProgressScope::DayTree);
    --ownWrites_;
    if (!ok) return reportFailure(QStringLiteral("保存日程失败"), store.error());
    // The node's own copy of the entry is updated and the tree repainted, which shows the new
    // progress without a rebuild and keeps the selection. The planners hold separate items and are
    // therefore reloaded.
    info.progress = progress;
    dayModel_->setData(dayTree_->currentIndex(), QVariant::fromValue(info), DayTreeDelegate::InfoRole);
    dayTree_->viewport()->update();
    refreshSchedule(true);
}

void SchedulePage::treeSaveAsTask(bool convert)
{
    ScheduleEntry info;
    if (!treeRecord(info) || info.kind != QStringLiteral("日程")) return;
    if (convert && !MsgBox::ask(this, QStringLiteral("将该日程转换为任务，并从日程表中删除？"))) return;
    ScheduleCommandStore store(Db());
    ++ownWrites_;
    // Converting is one store call that makes the task and removes the occurrence, unlike
    // saveAsTask for planner items, which deletes in a second step.
    const qint64 taskId = convert ? store.convertToTask(info.groupId, info.id, false) : store.saveAsTask(info.groupId, info.id);
    --ownWrites_;
    if (taskId <= 0) return reportFailure(convert ? QStringLiteral("转换失败") : QStringLiteral("另存为任务失败"), store.error());
    Tasks::RefreshTask(int(taskId));
    if (convert) {
        refreshSchedule(true);
        refreshDayTree();
    }
    MsgBox::info(this, QStringLiteral("完成！"));
}

// ---------------------------------------------------------------- review table commands

void SchedulePage::tablePopupMenuPopup()
{
    const ScheduleEntry r = reviewPanel()->focusedRow();
    // The focused row counts as present when its id is above 0. It governs the commands that act
    // on one row, while deleting and copying links are set again further down by the selection,
    // since focus and selection can differ.
    const bool row = r.id > 0;
    for (QAction* a : {m_->paste, m_->newItem, static_cast<QAction*>(hideDoneAction_), m_->timeScale, m_->toToday, m_->goTo,
                       m_->afterGoToSep, m_->viewsMenu})
        a->setVisible(false);
    for (QAction* a : {m_->edit, m_->del, m_->mail, m_->done, m_->notDone, m_->copy, m_->saveAsTask, m_->convert,
                       m_->link, m_->importance, m_->progress})
        a->setEnabled(row);
    m_->importanceSep->setVisible(true);
    m_->importance->setVisible(true);
    m_->progress->setVisible(true);
    m_->mail->setText(QStringLiteral("通过邮件发送"));
    for (QAction* a : {m_->exportSep, m_->exportAll, m_->exportSelected}) a->setVisible(true);
    // 删除 and the links act on the selected rows.
    const bool selected = !reviewPanel()->selectedRows().isEmpty();
    m_->del->setEnabled(selected);
    m_->link->setEnabled(selected);
    m_->exportAll->setEnabled(reviewPanel()->foundCount() > 0);
    m_->exportSelected->setEnabled(!reviewPanel()->table()->selectionModel()->selectedRows().isEmpty());
}

void SchedulePage::tableDelete()
{
    const QVector<ScheduleEntry> rows = reviewPanel()->selectedRows();
    if (rows.isEmpty()) {
        MsgBox::show(this, QStringLiteral("请在日历表中选择要删除的日程！"), QMessageBox::Warning, QMessageBox::Ok);
        return;
    }
    if (!MsgBox::ask(this, QStringLiteral("从日历表中删除选择日程吗？"))) return;
    ScheduleCommandStore store(Db());
    // A row listed under two headings is deleted once.
    QSet<qint64> gone;
    QVector<ScheduleEntry> each;
    for (const ScheduleEntry& r : rows)
        if (!gone.contains(r.id)) {
            gone.insert(r.id);
            each.append(r);
        }
    // One transaction and one batch of notices, under a progress with 取消
    // for many.
    ++ownWrites_;
    const SelectionWorkResult done = RunOverSelection(this, DeletingText(), int(each.size()), [&store, &each](int i) {
        return store.deleteOccurrence(each[i].id, each[i].groupId);
    });
    --ownWrites_;
    if (done == SelectionWorkResult::Failed) return reportFailure(QStringLiteral("删除失败"), store.error());
    // Any outcome but Done, such as the user's cancelling, leaves the rows in the table and skips
    // the reload.
    if (done != SelectionWorkResult::Done) return;
    reviewPanel()->removeRows(gone);
    scheduleReload();
}

void SchedulePage::tableSetProgress(int progress)
{
    const ScheduleEntry r = reviewPanel()->focusedRow();
    if (r.id <= 0) return;
    ScheduleCommandStore::ProgressScope scope = ScheduleCommandStore::ProgressScope::Single;
    // The question depends on inSeries, so a row that was already changed by itself is written as
    // Single without asking.
    if (r.inSeries) {
        const auto answer = MsgBox::askYesNoCancel(this, recurringQuestion("修改整个循环日程序列吗？"));
        if (answer == QMessageBox::Cancel) return;
        scope = answer == QMessageBox::Yes ? ScheduleCommandStore::ProgressScope::Series
                                           : ScheduleCommandStore::ProgressScope::Occurrence;
    }
    ScheduleCommandStore store(Db());
    ++ownWrites_;
    const bool ok = store.setProgress(r.id, r.groupId, progress, scope);
    --ownWrites_;
    if (!ok) return reportFailure(QStringLiteral("保存日程失败"), store.error());
    const bool series = scope == ScheduleCommandStore::ProgressScope::Series;
    // The function returns true for the rows it changed. An id may be listed under several
    // headings, so all rows are offered and compared, not just the focused one. For a series the
    // rows with the same groupId change as well.
    reviewPanel()->changeRows([&](ScheduleEntry& row) {
        if (row.id != r.id && !(series && row.groupId == r.groupId)) return false;
        row.progress = progress;
        if (scope == ScheduleCommandStore::ProgressScope::Occurrence && row.id == r.id) row.inSeries = false;
        return true;
    });
    scheduleReload();
}

void SchedulePage::tableSetImportance(int tag)
{
    const ScheduleEntry r = reviewPanel()->focusedRow();
    if (r.id <= 0) return;
    ScheduleCommandStore store(Db());
    ++ownWrites_;
    const bool ok = store.setImportance(r.id, tag - 1);
    --ownWrites_;
    if (!ok) return reportFailure(QStringLiteral("保存日程失败"), store.error());
    // The table is changed in place with the value that was stored, tag 4 as 3 for instance, and
    // the row leaves its series. The planners are brought up to date by the reload that follows.
    reviewPanel()->changeRows([&](ScheduleEntry& row) {
        if (row.id != r.id) return false;
        row.importance = tag - 1;
        row.inSeries = false;
        return true;
    });
    scheduleReload();
}

void SchedulePage::tableSaveAsTask(bool convert)
{
    const ScheduleEntry r = reviewPanel()->focusedRow();
    if (r.id <= 0) return;
    if (convert && !MsgBox::ask(this, QStringLiteral("将该日程转换为任务，并从日程表中删除？"))) return;
    ScheduleCommandStore store(Db());
    ++ownWrites_;
    // Converting a row removes only that occurrence (and its series when it
    // was the series' last).
    const qint64 taskId = convert ? store.convertToTask(r.groupId, r.id, false) : store.saveAsTask(r.groupId, r.id);
    --ownWrites_;
    if (taskId <= 0)
        return reportFailure(convert ? QStringLiteral("转换失败") : QStringLiteral("另存为任务失败"), store.error());
    Tasks::RefreshTask(int(taskId));
    if (convert) {
        reviewPanel()->removeRows({r.id});
        scheduleReload();
    }
    MsgBox::info(this, QStringLiteral("完成！"));
}

void SchedulePage::tableCopyLinks()
{
    QString text;
    for (const ScheduleEntry& r : reviewPanel()->selectedRows())
        text += QStringLiteral("\r\n{日程}") + r.title + QLatin1Char(' ') + InternalLink::token(QStringLiteral("Schedule"), r.id);
    if (text.isEmpty()) return;
    QApplication::clipboard()->setText(text + QStringLiteral("\r\n "));
}

// Makes a schedule item from a task for callers that have no page at hand, so ownWrites_ is not
// raised. The text in error is replaced on success too, so callers should judge the result by the
// returned id.
qint64 ScheduleItemFromTask(qint64 taskId, const QDateTime& start, const QDateTime& end, bool allDay, QString* error)
{
    ScheduleCommandStore store(Db());
    const qint64 id = store.itemFromTask(taskId, start, end, allDay);
    if (error) *error = store.error();
    return id;
}
