#pragma once
// Entry points of the schedule folder: the schedule item editor, the
// calendar types, the reminder pop-up and its polls, the reminder action
// dialog, the default reminder sounds and the mini month calendar that other
// views place above their lists. Other folders include this header, never
// the schedule windows.
#include "core/Attachments.h"
#include "core/RepeatRule.h"
#include "schedule/MiniMonthCalendar.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QtGlobal>
#include <functional>

class Database;
class QDate;
class QWidget;
struct ContactDateAnswer;
struct ContactDateRequest;
struct PersonReminder;
class DataModule;
class ReminderPopup;
class ModuleView;

// ---- The schedule item editor "日程" ---------------------------------------
// One shared editor window, created on demand and freed when it closes;
// modal runs use a private window. A schedule item is one series row
// (rcmytask) and one occurrence row per date (rctable); ids below 1 mean
// "not given".

// 操作 › 新建日程 (and the tray's, its hot key): the shared editor, created
// with a new item when there is none (starting and ending on the day chosen
// in the schedule view at the time now), else shown as it is.
void NewScheduleItem();
// The shared editor on a whole item (seriesId) or on one occurrence
// (seriesId < 1, occurrenceId: the occurrence as an item of its own, saved
// as a new series). Unsaved changes of the shared editor are asked about
// first.
void OpenScheduleItem(qint64 seriesId, qint64 occurrenceId);
// One occurrence as an item of its own with the recurrence page hidden
// (internal links, the schedule view's lists).
void OpenScheduleOccurrenceAlone(qint64 occurrenceId);
// True while the shared editor exists.
bool ScheduleEditorExists();

// What a caller hands to the editor for a new item or a hand-over.
struct ScheduleEditorPresets {
    QString subject;             // senders cut long texts (TruncateGbk)
    QString notes;               // 行动备注
    QString labels;              // "工作 家庭 "
    QDateTime start;             // invalid (both): a new item's start, see NewScheduleItemWith
    QDateTime end;
    qint64 goalId = 0;           // the goal the item belongs to
    QString goalPath;
    bool goalFixed = false;        // the goal editor decides the goal
    qint64 inBasketItemKey = 0;    // in-basket item turned into this item
    QList<Attachment> attachments; // not stored yet; the save stores them
    // Called after each save with the series id (the goal editor's list,
    // the collector's clearing, the memo editor's deletion).
    std::function<void(qint64 seriesId)> afterSave;
};

// The values a modal run leaves for its caller.
struct ScheduleEditorResult {
    qint64 id = 0;               // the series; 0 when nothing was saved
    QString subject;
    QString labels;
    QDateTime end;
    int progress = 0;
};

// The shared editor with a new item and the presets, shown without
// waiting; unsaved changes of the shared editor are asked about first (a
// hand-over never overwrites them). Without start and end (the in-basket's
// 日程安排) the item starts as a new item of NewScheduleItem does.
void NewScheduleItemWith(const ScheduleEditorPresets& presets);
// A window of its own with a new item and the presets, shown without
// waiting (the goal editor's 新日程).
void NewScheduleItemInOwnWindow(const ScheduleEditorPresets& presets);
// A private editor run modally above caller on series seriesId (< 1: a new
// item) with the presets; true when it ended with OK (then *result holds
// its values).
bool RunScheduleEditor(QWidget* caller, qint64 seriesId, const ScheduleEditorPresets& presets,
                       ScheduleEditorResult* result);

// Rewrites the label links of schedule item itemId from its labels text
// (blanks and commas separate, double quotes group; "全部" is never a
// label); labels not yet known are added. False when a statement failed.
bool SaveScheduleLabels(const QString& labels, qint64 itemId);

// Views that show schedule items (the schedule view, the today page) refresh
// after each save and delete of the editor, besides the notices of the hub:
// they connect to refreshRequested() while they exist.
class ScheduleRefresh : public QObject {
    Q_OBJECT
public:
    static ScheduleRefresh* instance();
Q_SIGNALS:
    void refreshRequested();
};
void RefreshScheduleViews();

// The goal picker of 归属目标: false on Cancel, else the chosen goal's id and
// path. The link is offered only while it is set.
using ScheduleGoalPicker = std::function<bool(QWidget* parent, qint64& goalId, QString& goalPath)>;
void SetScheduleGoalPicker(ScheduleGoalPicker picker);
ScheduleGoalPicker GetScheduleGoalPicker();

// ---- The schedule view "日程" ---------------------------------------------

// Creates the schedule view (the main window shows it for ViewKind::Schedule
// and calls its firstLoad()).
ModuleView* CreateScheduleView(QWidget* parent);
// True while the schedule view exists.
bool ScheduleViewExists();
// The main window's 全局 keys of the schedule view.
enum class ScheduleViewCommand { DayView, WeekView, MonthView, GoToday, GoToDate, SearchView };
void RunScheduleViewCommand(ScheduleViewCommand command);

// A schedule item made from task taskId (另存为日程, 转换为日程 of the task
// view): one series row and one occurrence row from start to end, the task's
// delegates as its contacts, copies of its attachments. Joins the caller's
// transaction when one is open. The new series id, or 0 (*error says why).
qint64 ScheduleItemFromTask(qint64 taskId, const QDateTime& start, const QDateTime& end, bool allDay,
                            QString* error = nullptr);

// ---- Repeating items of other programs' calendars ---------------------------

// A repeating schedule item as another program's calendar holds it (the
// OutLook同步): what the sync maps. Everything else of an existing item
// (labels, goal, contacts, type, summary) stays as it was.
struct ScheduleSeriesValues {
    QString subject;
    QString notes;               // 行动备注
    QString sound;               // soundfile
    QDateTime start, end;        // the first occurrence
    bool allDay = false;
    bool alarmOn = false;
    bool remindBefore = false;   // 开始前 leadSeconds, else the first occurrence's time point alarmAt
    qint64 leadSeconds = 0;
    QDateTime alarmAt;
    RepeatRule repeat;           // off: the item no longer repeats
    QList<QDate> excluded;       // rule dates whose occurrence is left out
    QDateTime changed;           // updatetime of the series and its rows
};
// Writes the values over series seriesId, or (seriesId < 1) as a new series
// whose start-date row is the occurrence row occurrenceId (with its own
// series when it has one; < 1: a new row). Occurrences are laid out as the
// editor lays them out, then those of excluded dates go. Joins the caller's
// transaction. The series' id, 0 on failure (*error says why); *startRow
// is its start-date row.
qint64 SaveScheduleSeries(Database& db, qint64 seriesId, qint64 occurrenceId, const ScheduleSeriesValues& values,
                          qint64* startRow = nullptr, QString* error = nullptr);

// ---- Dialogs of the contact editor -------------------------------------------
// InstallScheduleEditor hands them to the contact editor.

// The birthday dialog "设置生日提醒" ("设置纪念日提醒" for an anniversary),
// modal above parent, seeded with the stored kind, date and lead.
ContactDateAnswer RunBirthdayDialog(QWidget* parent, const ContactDateRequest& request);
// The contact reminder dialog "提醒设置" modal above parent, seeded with the
// reminder and its message; on 确定 both are updated and the result is true.
bool EditContactReminder(QWidget* parent, PersonReminder& reminder, QString& message);
// Rewrites the contact's usertable rows from its reminder (joins the
// caller's transaction when one is open); the schedule view and the
// reminder poll see them through the notices. False when a statement failed.
bool GenerateContactReminders(qint64 contactKey, const PersonReminder& reminder, const QString& message);

// ---- Calendar types ("日历类型") ---------------------------------------------

// Runs the calendar types dialog modally above parent, then reloads the
// program's calendar types (the settings dialog's 设置日历类型 and the
// editors' 类型).
void EditCalendarTypes(QWidget* parent);

// ---- Reminder pop-up -------------------------------------------------------

// The program's one reminder pop-up; created (hidden, with the application
// as owner) on first need unless create is false.
ReminderPopup* ReminderPopupWindow(bool create = true);
// Frees the pop-up (program end, tests).
void ReleaseReminderPopupWindow();
// Shows the pop-up with its list as it is.
void ShowReminders();

// Hooks the reminder and memo polls into the data module's timers (the
// program's data module when data is null). Call once at start-up.
void InstallReminderPolls(DataModule* data = nullptr);

// The daily contact-date check: lists today's contact birthdays and
// anniversaries (and those whose days of notice begin today) in the pop-up,
// once per lunar day of the run. Call it as the last step of opening an
// account and each time the main window is shown while an account is open.
int CheckBirthdays();
// The lunar calendar the check uses: a date's lunar month and day as "MM-DD"
// (two digits each). Until it is set the check lists nothing.
void SetLunarMonthDay(std::function<QString(const QDate&)> lunarMonthDay);

// ---- Hooks that other folders fill -----------------------------------------

// Opens the record behind a pop-up entry of one ItemRecord kind (1 task, 2 schedule
// occurrence, 3 contact, 4 memo, 5 in-basket item) in its editor and shows
// it. Kinds without an opener are not offered: 打开项目 is disabled for them.
using ReminderOpener = std::function<void(const QString& id)>;
void SetReminderOpener(int kind, ReminderOpener opener);
ReminderOpener ReminderOpenerFor(int kind);

// Called after 标记完成 wrote a task (refresh the task view's row) or a
// schedule occurrence (refresh the schedule view, its day tree and the
// today page).
std::function<void(qint64 taskId)>& OnReminderTaskDone();
std::function<void(qint64 occurrenceId)>& OnReminderOccurrenceDone();

// ---- Reminder action dialog (提醒设置) --------------------------------------

// Lets the user choose what a reminder does. path: the caller's current
// path (preset into the dialog). True after 确定, with the chosen path in
// path (the sound file when 播放声音 is chosen, else the program path).
bool ChooseReminderAction(QWidget* parent, QString& path);

// ---- Sounds ----------------------------------------------------------------

// Copies the program's own reminder sounds into AppDir() + "res/sound/"
// where they are missing. Call once at start-up.
void InstallDefaultSounds();
// The names of those sounds ("DefaultAlarm.wav", ...).
QStringList DefaultSoundNames();
