#pragma once
// Entry points of the task folder's small dialogs and of the label picker,
// for the editors and views of every module.
//
// Each runs its dialog modally above parent (window-modal; application-modal
// without a parent) and frees it afterwards. They return true for 确定 and
// change their in/out arguments only then.
#include <QDate>
#include <QDateTime>
#include <QString>
#include <functional>

class QWidget;

// The label picker "管理/选择标签" for task labels (isSchedule false) or
// schedule labels (true): labels is the record's labels text; on 确定 it
// becomes the ticked labels, each followed by one blank ("工作 家庭 ").
// Label edits made in the dialog are stored even when it is cancelled.
bool PickLabels(QWidget* parent, bool isSchedule, QString& labels);

// Rewrites the label links of task taskId from its labels text, adding
// labels that do not exist yet; "全部" is refused with a warning. (The caller
// stores the text itself in placenames.)
bool SaveTaskLabels(QWidget* parent, const QString& labels, qint64 taskId);

// Called whenever the picker changed the task labels, so the task module can
// reload its label filter menu.
void SetTaskLabelsChangedHandler(std::function<void()> handler);

// "选择日期": opens on today; on 确定 date := the chosen day.
bool PickDate(QWidget* parent, QDate& date);

// "请设置时间": start and end of a schedule item (presets: the caller's values;
// an end before the start is moved onto it); on 确定 start, end (never before
// start) and allDay (保存为全天事件) are set.
bool PickTimeSpan(QWidget* parent, QDateTime& start, QDateTime& end, bool& allDay);

// "设置任务完成时间": preset with moment (now when invalid); on 确定 moment :=
// the chosen date and time (to the minute).
bool PickCompletionTime(QWidget* parent, QDateTime& moment);
