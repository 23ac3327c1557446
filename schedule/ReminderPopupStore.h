#pragma once
// What the reminder pop-up writes: marking a task or one schedule occurrence
// done. Each runs as one transaction.
#include <QtGlobal>

class Database;

class ReminderPopupStore {
public:
    // The task gets progress 100, status "已完成", completion and update time
    // now; all its reminder occurrences (rwtable) get progress 100.
    static bool markTaskDone(Database& db, qint64 taskId);
    // Only this occurrence (rctable) gets progress 100 and update time now;
    // its series and the other occurrences stay as they are.
    static bool markOccurrenceDone(Database& db, qint64 occurrenceId);
};
