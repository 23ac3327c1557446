/*
 * Offers the schedule editor, the reminder window and the contact-date dialogs as free functions,
 * so callers need not handle the window classes. Most editor calls meet in openSharedSchedule(),
 * which reuses one editor after asking about unsaved input; the own-window and modal variants
 * build their own. The reminder part keeps the single popup, the poller that feeds it, and the
 * openers and done hooks that the popup looks up when it acts. This shared state sits in
 * function-local statics, created at first use, so callers can register in any order.
 */
#include "schedule/Schedule.h"

#include "gtd/Gtd.h"

#include "core/LunarCalendar.h"

#include "core/FileRoutines.h"
#include "core/ReminderPoller.h"
#include "core/DataModule.h"
#include "platform/AppDir.h"
#include "schedule/ReminderAction.h"
#include "schedule/ReminderActionDialog.h"
#include "schedule/ReminderPopup.h"
#include "schedule/CalendarTypesDialog.h"
#include "schedule/ScheduleItemEditor.h"
#include "schedule/SchedulePage.h"
#include "schedule/MiniMonthCalendar.h"
#include "core/AccountService.h"
#include "core/SharedServices.h"
#include "tasks/Tasks.h"
#include "contacts/Contacts.h"
#include "platform/Clock.h"
#include "schedule/AnniversaryReminderDialog.h"
#include "schedule/ContactReminderDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QHash>
#include <QPointer>
#include <QSpinBox>

namespace {
// A QPointer turns null when the popup is destroyed, so ReminderPopupWindow() can tell that a new
// one is needed.
QPointer<ReminderPopup>& frmalarmwin()
{
    static QPointer<ReminderPopup> w;
    return w;
}

// One opener for each kind; registering a kind again replaces the earlier one.
QHash<int, ReminderOpener>& openers()
{
    static QHash<int, ReminderOpener> h;
    return h;
}

ScheduleGoalPicker& scheduleGoalPicker()
{
    static ScheduleGoalPicker p;
    return p;
}

// The editor takes ids as text, with -1 for none: 42 becomes "42", while 0 and negative ids become
// "-1".
QString scheduleIdText(qint64 id) { return id > 0 ? QString::number(id) : QStringLiteral("-1"); }

// Applies just the presets that are filled in, so the editor's own values stand for the others.
void applySchedulePresets(ScheduleItemEditor* e, const ScheduleEditorPresets& p)
{
    if (p.start.isValid() || p.end.isValid()) {
        e->setTimes(p.start, p.end);
        // Comes after setTimes() so that it works with the new times.
        e->resetRecurrenceDefaults();
    }
    // goalFixed counts on its own, which allows an item to be fixed to having no goal.
    if (p.goalId != 0 || !p.goalPath.isEmpty() || p.goalFixed) e->setGoal(p.goalId, p.goalPath, p.goalFixed);
    if (p.inBasketItemKey != 0) e->setInBasketItem(p.inBasketItemKey);
    if (p.afterSave) e->setAfterSave(p.afterSave);
    if (!p.subject.isEmpty()) e->setSubject(p.subject);
    if (!p.notes.isEmpty()) e->setNotes(p.notes);
    if (!p.labels.isEmpty()) e->setLabels(p.labels);
    if (!p.attachments.isEmpty()) e->addAttachments(p.attachments);
}

void showScheduleEditor(ScheduleItemEditor* e)
{
    e->show();
    e->raise();
    e->activateWindow();
}

// The shared editor on an item (after asking about unsaved changes);
// prepare runs on the freshly loaded editor.
void openSharedSchedule(const QString& series, const QString& occurrence,
                        const std::function<void(ScheduleItemEditor*)>& prepare = {})
{
    ScheduleItemEditor* e = ScheduleItemEditor::sharedEditor(true);
    // If the user declines, the old item stays loaded and prepare is skipped, but the editor still
    // comes to the front.
    if (e->confirmSwitch()) {
        e->openScheduleItem(series, occurrence);
        if (prepare) prepare(e);
    }
    showScheduleEditor(e);
}

// A new item starts as the schedule view's 新日程 starts one: on the day
// chosen in the view (today without the view) at the time now, ending then.
void presetNewItemTimes(ScheduleEditorPresets& presets)
{
    // One given time is enough to leave both alone; the missing one is not filled in.
    if (presets.start.isValid() || presets.end.isValid()) return;
    const SchedulePage* view = SchedulePage::instance();
    QDate day = view ? view->calendar()->getSelectedDate() : QDate();
    if (!day.isValid()) day = Clock::today();
    // With 10 May chosen in the view at 14:20, both start and end become 10 May 14:20.
    presets.start = presets.end = QDateTime(day, Clock::time());
}
} // namespace

// ---- the schedule item editor

void NewScheduleItem()
{
    // An editor that is open is shown as it is; a new one starts a new item.
    if (ScheduleItemEditor::sharedEditor(false)) {
        // Loads nothing, so unsaved input stays and no question is needed.
        showScheduleEditor(ScheduleItemEditor::sharedEditor(false));
        return;
    }
    NewScheduleItemWith({});
}

void OpenScheduleItem(qint64 seriesId, qint64 occurrenceId)
{
    openSharedSchedule(scheduleIdText(seriesId), scheduleIdText(occurrenceId));
}

void OpenScheduleOccurrenceAlone(qint64 occurrenceId)
{
    // Passes no series, only the occurrence, and so hides the recurrence page. The page is left as
    // it is if the user keeps the item that was open.
    openSharedSchedule(QStringLiteral("-1"), scheduleIdText(occurrenceId), [](ScheduleItemEditor* e) { e->hideRecurrencePage(); });
}

bool ScheduleEditorExists() { return ScheduleItemEditor::sharedEditor(false) != nullptr; }

void NewScheduleItemWith(const ScheduleEditorPresets& given)
{
    // A copy, because the missing times are filled in. The lambda below may hold it by reference
    // since it runs before openSharedSchedule() returns.
    ScheduleEditorPresets presets = given;
    presetNewItemTimes(presets);
    openSharedSchedule(QStringLiteral("-1"), QStringLiteral("-1"),
                       [&presets](ScheduleItemEditor* e) { applySchedulePresets(e, presets); });
}

void NewScheduleItemInOwnWindow(const ScheduleEditorPresets& presets)
{
    auto* e = new ScheduleItemEditor;
    // No pointer to this editor is kept, so it has to free itself when closed. Times are not
    // filled in here: without them in the presets the editor keeps its own.
    e->setAttribute(Qt::WA_DeleteOnClose, true);
    e->openScheduleItem(QStringLiteral("-1"), QStringLiteral("-1"));
    applySchedulePresets(e, presets);
    showScheduleEditor(e);
}

// Blocks until the editor closes. The result is written on OK alone and may be null; a series id
// of 0 or less starts a new item.
bool RunScheduleEditor(QWidget* caller, qint64 seriesId, const ScheduleEditorPresets& presets,
                       ScheduleEditorResult* result)
{
    ScheduleItemEditor editor;
    editor.setModalMode(true);
    editor.openScheduleItem(scheduleIdText(seriesId), QStringLiteral("-1"));
    applySchedulePresets(&editor, presets);
    if (editor.exec(caller) != ScheduleItemEditor::OK) return false;
    if (result) {
        // Read after exec(), once the editor is finished; text that is not a number gives 0.
        result->id = editor.curid().toLongLong();
        result->subject = editor.subject();
        result->labels = editor.labels();
        result->end = editor.endMoment();
        result->progress = editor.progress();
    }
    return true;
}

bool SaveScheduleLabels(const QString& labels, qint64 itemId)
{
    // Labels can be linked only to a stored item in an open account.
    if (itemId <= 0 || !Db().isOpen()) return false;
    return Tasks::SaveScheduleLabelLinks(Db(), itemId, labels.trimmed());
}

ScheduleRefresh* ScheduleRefresh::instance()
{
    // Never deleted, so the object stays valid for senders and receivers until the process ends.
    static ScheduleRefresh* r = new ScheduleRefresh;
    return r;
}

void RefreshScheduleViews() { Q_EMIT ScheduleRefresh::instance()->refreshRequested(); }

void SetScheduleGoalPicker(ScheduleGoalPicker picker) { scheduleGoalPicker() = std::move(picker); }
ScheduleGoalPicker GetScheduleGoalPicker() { return scheduleGoalPicker(); }

// ---- the contact editor's dialogs

ContactDateAnswer RunBirthdayDialog(QWidget* parent, const ContactDateRequest& request)
{
    AnniversaryReminderDialog dialog(parent);
    dialog.setWindowTitle(request.anniversary ? QStringLiteral("设置纪念日提醒") : QStringLiteral("设置生日提醒"));
    dialog.loadBirthday(request.kind.trimmed(), request.value.trimmed());
    // A negative daysAhead means no reminder: -1 unticks the box and shows 0, 0 ticks it for the
    // day itself, and 3 ticks it with 3 days.
    dialog.remindAheadCheck->setChecked(request.daysAhead >= 0);
    dialog.daysAheadEdit->setValue(std::max(0, request.daysAhead));
    ContactDateAnswer answer;
    const int r = dialog.exec();
    // The dialog's Yes code means that the date is to be deleted. Apart from OK, other codes
    // return the untouched default answer.
    if (r == AnniversaryReminderDialog::Yes) {
        answer.result = ContactDateAnswer::Deleted;
        return answer;
    }
    if (r != AnniversaryReminderDialog::OK) return answer;
    answer.result = ContactDateAnswer::Saved;
    answer.lunar = dialog.lunarChosen();
    answer.solar = dialog.solarDate();
    answer.yearText = dialog.yearBox->currentText().trimmed();
    // List positions start at 0, so the first month gives 1; a box with nothing chosen, index -1,
    // gives 0.
    answer.month = dialog.monthBox->currentIndex() + 1;
    answer.day = dialog.dayBox->currentIndex() + 1;
    answer.monthText = dialog.monthBox->currentText();
    answer.dayText = dialog.dayBox->currentText();
    answer.remind = dialog.remindAheadCheck->isChecked();
    answer.days = dialog.daysAheadEdit->value();
    return answer;
}

namespace {
// EditContactReminder() copies the same fields back. A new recurrence field must be added in both
// places, or editing would lose it.
ContactRecurrence recurrenceOfReminder(const PersonReminder& r)
{
    ContactRecurrence c;
    c.count = r.count;
    c.kind = r.kind;
    c.start = r.start;
    c.end = r.end;
    c.rule = r.rule;
    c.heldMonth = r.heldMonth;
    c.heldInterval = r.heldInterval;
    return c;
}

// The dialog as the contact editor prepares it: presets, the stored rule,
// the stored time of day and the message.
void prepareReminderDialog(ContactReminderDialog& dialog, const PersonReminder& reminder, const QString& message)
{
    // Reset comes first, as it would otherwise wipe what the next calls load.
    dialog.resetControls();
    dialog.loadRecurrenceRule(recurrenceOfReminder(reminder));
    // Midnight counts as no stored time and leaves the dialog's own time: 00:00 is 0 ms, while
    // 09:30 is 34,200,000 ms and is set.
    if (reminder.alarm.isValid() && reminder.alarm.time().msecsSinceStartOfDay() > 0)
        dialog.setTimeOfDay(reminder.alarm.time());
    dialog.setMessage(message);
}
} // namespace

// reminder and message are both input and output, and stay unchanged when the dialog is cancelled.
bool EditContactReminder(QWidget* parent, PersonReminder& reminder, QString& message)
{
    ContactReminderDialog dialog(parent);
    prepareReminderDialog(dialog, reminder, message);
    if (dialog.exec() != QDialog::Accepted) return false;
    const ContactRecurrence c = dialog.getRecurrenceSettings();
    reminder.count = c.count;
    reminder.kind = c.kind;
    reminder.start = c.start;
    reminder.end = c.end;
    reminder.rule = c.rule;
    reminder.heldMonth = c.heldMonth;
    reminder.heldInterval = c.heldInterval;
    // The alarm joins the day on which the recurrence starts with the time chosen in the dialog.
    reminder.alarm = QDateTime(c.start.date(), dialog.timeOfDay());
    message = dialog.message();
    return true;
}

bool GenerateContactReminders(qint64 contactKey, const PersonReminder& reminder, const QString& message)
{
    if (contactKey <= 0 || !Db().isOpen()) return false;
    // Never shown: the dialog serves here for its generating code, and is prepared exactly as for
    // editing so that both work from the same settings.
    ContactReminderDialog dialog;
    prepareReminderDialog(dialog, reminder, message);
    return dialog.generateContactReminders(contactKey);
}

// ---- calendar types

void EditCalendarTypes(QWidget* parent)
{
    {
        // The inner block destroys the dialog before the styles are loaded again. Its result is
        // not looked at, so the reload follows a cancel too.
        CalendarTypesDialog dialog(parent);
        dialog.exec();
    }
    if (Db().isOpen()) AccountService::loadCalendarStyles();
}

// Without create the result is null when no popup exists, so a caller can check for one without
// making it.
ReminderPopup* ReminderPopupWindow(bool create)
{
    QPointer<ReminderPopup>& w = frmalarmwin();
    if (!w && create) {
        w = new ReminderPopup;
        // The popup has no parent to delete it, so the end of the application does. Without an
        // application object there is nothing to connect to.
        if (QCoreApplication* app = QCoreApplication::instance())
            QObject::connect(app, &QCoreApplication::aboutToQuit, w, &QObject::deleteLater);
    }
    return w;
}

// Deletes at once, not through the event loop, so no caller may still be inside one of the popup's
// methods. Does nothing when there is no popup.
void ReleaseReminderPopupWindow()
{
    QPointer<ReminderPopup>& w = frmalarmwin();
    delete w.data();
    w = nullptr;
}

void ShowReminders() { ReminderPopupWindow()->showReminders(); }

// The program's poller: its per-run state (the memo poll's last minute, the
// contact-date check's last lunar day) lives as long as the program.
static ReminderPoller& programPoller()
{
    // Hands over a function and not a pointer, so the popup is looked up at the moment of use and
    // made again if it was released.
    static ReminderPoller poller([]() -> ReminderSink* { return ReminderPopupWindow(); });
    return poller;
}

void InstallReminderPolls(DataModule* data)
{
    // Without an argument the shared data module is used; if that does not exist either, nothing
    // is installed.
    if (!data) data = DataModule::instance();
    if (!data) return;
    InstallReminderPoller(*data, programPoller());
    // Set only if still empty, so a function given earlier through SetLunarMonthDay() is kept.
    if (!programPoller().lunarMonthDay)
        programPoller().lunarMonthDay = [](const QDate& d) {
            const int month = LunarMonth(d), day = LunarDay(d);
            // A date that the lunar calendar cannot convert gives an empty string instead of a
            // false date.
            if (month <= 0 || day <= 0) return QString();
            // Both parts are padded to two digits: month 8, day 15 gives "08-15", and month 1, day
            // 5 gives "01-05".
            return QStringLiteral("%1-%2").arg(month, 2, 10, QLatin1Char('0')).arg(day, 2, 10, QLatin1Char('0'));
        };
}

int CheckBirthdays() { return programPoller().checkBirthdays(); }

// An empty function clears the current one, and the next InstallReminderPolls() then puts the
// built-in conversion back.
void SetLunarMonthDay(std::function<QString(const QDate&)> lunarMonthDay)
{
    programPoller().lunarMonthDay = std::move(lunarMonthDay);
}

void SetReminderOpener(int kind, ReminderOpener opener)
{
    // An empty opener removes the kind, so openers() holds no function that cannot be called.
    if (opener) openers().insert(kind, std::move(opener));
    else openers().remove(kind);
}

// An unknown kind gives an empty function, which tests false; callers must check before calling.
ReminderOpener ReminderOpenerFor(int kind) { return openers().value(kind); }

// Returns a reference, so the hook is set by assigning to the result. It is empty until then and
// must be tested before the call.
std::function<void(qint64)>& OnReminderTaskDone()
{
    static std::function<void(qint64)> f;
    return f;
}

std::function<void(qint64)>& OnReminderOccurrenceDone()
{
    static std::function<void(qint64)> f;
    return f;
}

// path goes in as the preset and is replaced only after 确定.
bool ChooseReminderAction(QWidget* parent, QString& path)
{
    ReminderActionDialog dialog(parent);
    dialog.presetReminderAction(path);
    if (dialog.exec() != QDialog::Accepted) return false;
    path = dialog.chosenPath();
    return true;
}

// Each name serves twice, as the resource under :/sound/ and as the file name in the sound folder.
QStringList DefaultSoundNames()
{
    return {QStringLiteral("DefaultAlarm.wav"), QStringLiteral("Chime.wav"), QStringLiteral("Bell.wav"),
            QStringLiteral("Beeps.wav")};
}

void InstallDefaultSounds()
{
    const QString folder = ReminderAction::soundFolder();
    if (!ForceFolderOf(folder)) return;
    for (const QString& name : DefaultSoundNames()) {
        const QString target = folder + name;
        // Existing files are not overwritten, so a sound that the user replaced under the same
        // name survives, while a deleted one comes back at the next call.
        if (QFileInfo::exists(target)) continue;
        SaveResourceToFile(QStringLiteral(":/sound/") + name, target);
    }
}
