#pragma once
// The writes of the schedule view's quick commands on occurrence rows
// (rctable) and series rows (rcmytask): items typed or moved in a planner,
// deletes, importance, progress, paste and save as task. No widgets here.
//
// Each command runs in one transaction and announces what it committed;
// a false result means nothing stuck (error() says why).
#include <QDateTime>
#include <QString>
#include <optional>
#include <QtGlobal>

class Database;

class ScheduleCommandStore {
public:
    explicit ScheduleCommandStore(Database& db);

    QString error() const { return error_; }

    // An item typed into an empty planner cell: a stand-alone occurrence row
    // (groupid 0, tasklevel -1, no series). Its id, or 0 on failure.
    qint64 addTypedItem(const QString& title, const QDateTime& start, const QDateTime& end, bool allDay);

    // An item renamed, moved or resized in a planner: its occurrence row gets
    // the title and times (its reminder moves by as much as its start), and
    // leaves its series when recurring; a single item's series row gets the
    // title and times too. Without a title (an item whose caption shows only
    // the first characters of its title and was not renamed) both rows keep
    // their stored titles.
    bool saveMovedItem(qint64 id, qint64 groupId, bool recurring, const std::optional<QString>& title,
                       const QDateTime& start, const QDateTime& end);
    // The whole stored title of occurrence id (a null text when it is gone).
    QString wholeTitle(qint64 id);

    // Deletes the series seriesId in this order: its label links, its series
    // row, its contact links, its attachments and all its occurrence rows.
    // Only series ids above 0 name a series (typed items have 0, pasted -1).
    bool deleteSeries(qint64 seriesId);
    // Deletes occurrence id; when no occurrence of seriesId remains (and
    // seriesId names a series), the series goes with it. *seriesGone tells.
    bool deleteOccurrence(qint64 id, qint64 seriesId, bool* seriesGone = nullptr);
    // Contact reminder rows (usertable): one, or every row of a contact.
    bool deleteContactReminder(qint64 id);
    bool deleteContactReminders(qint64 contactKey);

    // Importance (tasklevel) of one occurrence: it leaves its series.
    bool setImportance(qint64 id, int taskLevel);

    enum class ProgressScope {
        Series,     // the series row and every occurrence of it
        Occurrence, // this occurrence only, taken out of its series
        Single,     // the series row and this occurrence
        DayTree,    // this occurrence; its series row too when it has no other
    };
    bool setProgress(qint64 id, qint64 seriesId, int progress, ProgressScope scope);

    // A copy of occurrence fromId at [start, end] as a stand-alone row
    // (groupid -1, activelevel -1, no attachments flag). Its id, or 0 when
    // fromId names no row or the write failed (error() empty for the first).
    qint64 paste(qint64 fromId, const QDateTime& start, const QDateTime& end);

    // A task (mytask row) made from the series seriesId with its contact
    // links ("任务") and attachments (owner kind 1); without the series, from
    // the occurrence occurrenceId. The new task id, or 0.
    qint64 saveAsTask(qint64 seriesId, qint64 occurrenceId);
    // saveAsTask, then the occurrence deleted as deleteOccurrence does (or,
    // wholeSeries, the series), in one transaction.
    qint64 convertToTask(qint64 seriesId, qint64 occurrenceId, bool wholeSeries);

    // A schedule item (one series row, one occurrence row from start to end)
    // made from task taskId, with the task's delegates as its contacts and
    // copies of its attachments. Runs inside the caller's transaction when
    // one is open. The new series id, or 0.
    qint64 itemFromTask(qint64 taskId, const QDateTime& start, const QDateTime& end, bool allDay);

private:
    bool deleteSeriesRows(qint64 seriesId);
    qint64 saveAsTaskRows(qint64 seriesId, qint64 occurrenceId);
    bool exec(const QString& sql, const QVariantList& params);

    Database& db_;
    QString error_;
};
