#pragma once
// 另存为日程 and 转换为日程 of the task view: task taskId copied into the
// schedule as a new item, or moved there (the task and its subtasks are
// deleted in the same transaction, after the item is written). Times the
// task lacks are asked in "请设置时间"; Cancel there does nothing. Says
// "另存为日程成功!" / "转换为日程成功!" or the failure; true on success.
class QWidget;

bool SaveTaskAsScheduleItem(QWidget* parent, int taskId, bool convert);
