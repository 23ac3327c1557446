#pragma once
// Entry points of the schedule folder: the reminder pop-up and its polls,
// the reminder action dialog, the default reminder sounds and the mini month
// calendar that other views place above their lists.
#include "schedule/TMyCalendar.h"

#include <QString>
#include <QtGlobal>
#include <functional>

class QDate;
class QWidget;
class TCustomerData;
class Tfrmalarmwin;

// ---- Reminder pop-up -------------------------------------------------------

// The program's one reminder pop-up; created (hidden, with the application
// as owner) on first need unless create is false.
Tfrmalarmwin* AlarmWindow(bool create = true);
// Frees the pop-up (program end, tests).
void ReleaseAlarmWindow();
// Shows the pop-up with its list as it is.
void ShowReminders();

// Hooks the reminder and memo polls into the data module's timers (the
// program's data module when data is null). Call once at start-up.
void InstallReminderPolls(TCustomerData* data = nullptr);

// The daily contact-date check: lists today's contact birthdays and
// anniversaries (and those whose days of notice begin today) in the pop-up,
// once per lunar day of the run. Call it as the last step of opening an
// account and each time the main window is shown while an account is open.
int CheckBirthdays();
// The lunar calendar the check uses: a date's lunar month and day as "MM-DD"
// (two digits each). Until it is set the check lists nothing.
void SetLunarMonthDay(std::function<QString(const QDate&)> lunarMonthDay);

// ---- Hooks that other folders fill -----------------------------------------

// Opens the record behind a pop-up entry of one TIQ kind (1 task, 2 schedule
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
