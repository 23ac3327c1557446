/*
 * Carries out the edits of the schedule on the database: adding, moving, rating, pasting and
 * deleting items, and turning them into tasks and back. An occurrence row in rctable points to its
 * series row in rcmytask through groupid; a value below 1 means it has no series. A method that
 * opens a Transaction clears error_ first, writes through exec, announces the touched records and
 * commits last, so an early return leaves without committing. deleteSeriesRows and saveAsTaskRows
 * open no transaction of their own: they are shared steps that run inside the caller's and leave
 * the commit to it.
 */
#include "schedule/ScheduleCommandStore.h"

#include "core/Attachments.h"
#include "core/ChangeNotices.h"
#include "core/RepeatSeries.h"
#include "platform/Clock.h"
#include "platform/Database.h"
#include "platform/DbTime.h"
#include "platform/RunSql.h"
#include "platform/SqlCursor.h"

ScheduleCommandStore::ScheduleCommandStore(Database& db) : db_(db) {}

// Runs one writing statement and turns a failure into text in error_. The query's own message is
// preferred, then the connection's, then a fixed text, so error_ is not empty after a false result
// and callers can simply return.
bool ScheduleCommandStore::exec(const QString& sql, const QVariantList& params)
{
    SqlQuery q(&db_);
    if (RunSql(q, sql, params)) return true;
    error_ = q.lastError().isEmpty() ? db_.lastError() : q.lastError();
    if (error_.isEmpty()) error_ = QStringLiteral("数据库写入失败");
    return false;
}

// Adds an occurrence row that stands alone: groupid 0 keeps it out of the series steps elsewhere,
// which ask for an id above 0. Returns the new row's id, or 0 with the reason in error_.
qint64 ScheduleCommandStore::addTypedItem(const QString& title, const QDateTime& start, const QDateTime& end, bool allDay)
{
    error_.clear();
    Transaction t(db_);
    if (!exec(QStringLiteral("insert into rctable (rctitle,isgroup,startdate,enddate,updatetime,isqtsj,tasklevel,groupid) "
                             "values (?,0,?,?,?,?,-1,0)"),
              {title, DbTime::toDb(start), DbTime::toDb(end), DbTime::toDb(Clock::now()), allDay}))
        return 0;
    // Read straight after the insert, because another insert on the same connection would replace
    // the value.
    const qint64 id = db_.lastInsertId();
    ChangeNotices::announce(RecordKind::ScheduleOccurrence, id, ChangeKind::Inserted);
    if (!t.commit()) {
        error_ = db_.lastError();
        return 0;
    }
    return id;
}

// Moves or resizes an occurrence and, when title holds a value, renames it; an absent title leaves
// the column alone, while an empty one is written as empty. For an item that does not repeat, the
// series row follows with the same title and times. For a repeating one the series row stays as it
// is, since it stands for the other dates too.
bool ScheduleCommandStore::saveMovedItem(qint64 id, qint64 groupId, bool recurring, const std::optional<QString>& title,
                                         const QDateTime& start, const QDateTime& end)
{
    error_.clear();
    Transaction t(db_);
    SqlQuery q(&db_);
    if (!RunSql(q, QStringLiteral("select startdate,alarmdate from rctable where id=?"), {id})) {
        error_ = q.lastError();
        return false;
    }
    if (q.eof()) {
        error_ = QStringLiteral("该日程已不存在");
        return false;
    }
    // The old start has to be read before the update overwrites it; it is what the reminder's
    // shift is measured from.
    const QDateTime oldStart = q.dateTime(QStringLiteral("startdate"));
    QDateTime alarm = q.dateTime(QStringLiteral("alarmdate"));
    // Keeps the reminder's distance to the start. With an old start of 10:00, a reminder at 09:45
    // and a new start of 14:00, secsTo gives 14400 seconds and the reminder moves to 13:45. An
    // earlier start gives a negative shift. If either time is invalid there is no distance to
    // keep, and the reminder is written back as it was read.
    if (alarm.isValid() && oldStart.isValid()) alarm = alarm.addSecs(oldStart.secsTo(start));
    // A changed row of a repeating series also gets isgroup=0, as in setImportance and in the
    // Occurrence scope of setProgress.
    const QString series = recurring ? QStringLiteral("isgroup=0,") : QString();
    QVariantList params{DbTime::toDb(start), DbTime::toDb(end), DbTime::toDb(alarm), DbTime::toDb(Clock::now()), id};
    // The parameters are bound by position. The title's placeholder comes first in the statement,
    // so its value must go to the front of the list; titleSet and this line have to stay in step.
    if (title) params.prepend(*title);
    const QString titleSet = title ? QStringLiteral("rctitle=?,") : QString();
    if (!exec(QStringLiteral("update rctable set ") + titleSet + series +
                  QStringLiteral("startdate=?,enddate=?,alarmdate=?,updatetime=? where id=?"),
              params))
        return false;
    ChangeNotices::announce(RecordKind::ScheduleOccurrence, id, ChangeKind::Updated);
    // Rows without a series have nothing more to update. The series row keeps its times in
    // startdtime and enddtime, and the optional title is put in front here as well.
    if (!recurring && groupId > 0) {
        QVariantList seriesParams{DbTime::toDb(start), DbTime::toDb(end), DbTime::toDb(Clock::now()), groupId};
        if (title) seriesParams.prepend(*title);
        if (!exec(QStringLiteral("update rcmytask set ") + titleSet +
                      QStringLiteral("startdtime=?,enddtime=?,updatetime=? where id=?"),
                  seriesParams))
            return false;
        ChangeNotices::announce(RecordKind::ScheduleItem, groupId, ChangeKind::Updated);
    }
    if (!t.commit()) {
        error_ = db_.lastError();
        return false;
    }
    return true;
}

// Tells two cases apart for the caller: a null string means the row does not exist, while a row
// whose title is null in the database gives an empty string that is not null. Test the result with
// isNull(), not isEmpty().
QString ScheduleCommandStore::wholeTitle(qint64 id)
{
    SqlCursor c(db_, QStringLiteral("select rctitle from rctable where id=?"), {id});
    if (!c.next()) return {};
    const QString title = c.textOr(0);
    return title.isNull() ? QStringLiteral("") : title;
}

// Removes a series with its contacts, place links, attachments and occurrence rows. It must run
// inside an open transaction, as a failure halfway returns false with some of the deletes already
// done. An id below 1 counts as success, with nothing to delete.
bool ScheduleCommandStore::deleteSeriesRows(qint64 seriesId)
{
    if (seriesId <= 0) return true;
    // The row ids are collected before anything is deleted; afterwards they could no longer be
    // found, and the notices at the end need them.
    SqlQuery q(&db_);
    QList<qint64> rows;
    if (RunSql(q, QStringLiteral("select id from rctable where groupid=?"), {seriesId}))
        for (; !q.eof(); q.next()) rows << q.toInt64(QStringLiteral("id"));
    if (!exec(QStringLiteral("delete from rctasklinkplace where taskid=?"), {seriesId})) return false;
    if (!exec(QStringLiteral("delete from rcmytask where id=?"), {seriesId})) return false;
    // useraction is shared by several kinds of record: flag 5 marks the contacts of a series and
    // flag 1 the delegates of a task. Without the flag, a task with the same id would lose its
    // people.
    if (!exec(QStringLiteral("delete from useraction where flag=5 and linkid=?"), {seriesId})) return false;
    // The 2 is the number that the doc copies further down use as dbtype for a series. This call
    // does not go through exec, so the error text is set here.
    if (!AttachmentStore::deleteRecordAttachments(int(seriesId), 2)) {
        error_ = QStringLiteral("附件删除失败");
        return false;
    }
    if (!exec(QStringLiteral("delete from rctable where groupid=?"), {seriesId})) return false;
    for (qint64 r : rows) ChangeNotices::announce(RecordKind::ScheduleOccurrence, r, ChangeKind::Deleted);
    ChangeNotices::announce(RecordKind::ScheduleItem, seriesId, ChangeKind::Deleted);
    return true;
}

// An id below 1 returns true before a transaction is opened.
bool ScheduleCommandStore::deleteSeries(qint64 seriesId)
{
    error_.clear();
    if (seriesId <= 0) return true;
    Transaction t(db_);
    if (!deleteSeriesRows(seriesId)) return false;
    if (!t.commit()) {
        error_ = db_.lastError();
        return false;
    }
    return true;
}

// Deletes one occurrence, and the series with it when that was its last row. *seriesGone may be
// left out by passing null; it is set to false at the start and becomes true only after the
// commit, so a failed call does not report a deleted series.
bool ScheduleCommandStore::deleteOccurrence(qint64 id, qint64 seriesId, bool* seriesGone)
{
    error_.clear();
    if (seriesGone) *seriesGone = false;
    Transaction t(db_);
    // A repeating series keeps the date left out.
    if (!SeriesLeftOut::leaveOutRow(db_, id)) {
        error_ = db_.lastError();
        return false;
    }
    // Must come after leaveOutRow, which is handed the id of the row and so runs while the row is
    // still there.
    if (!exec(QStringLiteral("delete from rctable where id=?"), {id})) return false;
    ChangeNotices::announce(RecordKind::ScheduleOccurrence, id, ChangeKind::Deleted);
    bool gone = false;
    // Counted after the delete, so 0 means that no occurrence is left. Of a series with three
    // rows, two remain and the series stays; with a single row the count is 0 and the series row,
    // its contacts and its attachments go too.
    if (seriesId > 0 && db_.scalar(QStringLiteral("select count(*) from rctable where groupid=?"), {seriesId}).toInt() == 0) {
        if (!deleteSeriesRows(seriesId)) return false;
        gone = true;
    }
    if (!t.commit()) {
        error_ = db_.lastError();
        return false;
    }
    if (seriesGone) *seriesGone = gone;
    return true;
}

bool ScheduleCommandStore::deleteContactReminder(qint64 id)
{
    error_.clear();
    Transaction t(db_);
    if (!exec(QStringLiteral("delete from usertable where id=?"), {id})) return false;
    ChangeNotices::announce(RecordKind::ContactReminder, id, ChangeKind::Deleted);
    if (!t.commit()) {
        error_ = db_.lastError();
        return false;
    }
    return true;
}

// In usertable, groupid holds the contact's key, not a series id as in rctable. The ids are read
// before the delete so that each removed reminder can be announced.
bool ScheduleCommandStore::deleteContactReminders(qint64 contactKey)
{
    error_.clear();
    Transaction t(db_);
    QList<qint64> rows;
    SqlQuery q(&db_);
    if (RunSql(q, QStringLiteral("select id from usertable where groupid=?"), {contactKey}))
        for (; !q.eof(); q.next()) rows << q.toInt64(QStringLiteral("id"));
    if (!exec(QStringLiteral("delete from usertable where groupid=?"), {contactKey})) return false;
    for (qint64 r : rows) ChangeNotices::announce(RecordKind::ContactReminder, r, ChangeKind::Deleted);
    if (!t.commit()) {
        error_ = db_.lastError();
        return false;
    }
    return true;
}

// Sets the level on this occurrence alone; the tasklevel of the series row is not touched.
bool ScheduleCommandStore::setImportance(qint64 id, int taskLevel)
{
    error_.clear();
    Transaction t(db_);
    if (!exec(QStringLiteral("update rctable set tasklevel=?,isgroup=0,updatetime=? where id=?"),
              {taskLevel, DbTime::toDb(Clock::now()), id}))
        return false;
    ChangeNotices::announce(RecordKind::ScheduleOccurrence, id, ChangeKind::Updated);
    if (!t.commit()) {
        error_ = db_.lastError();
        return false;
    }
    return true;
}

// Writes a progress value as far as scope says. Series sets the rows of the series and the series
// row, Occurrence this row alone, Single this row and its series row, and DayTree this row plus
// the series row if the series has no other occurrence.
bool ScheduleCommandStore::setProgress(qint64 id, qint64 seriesId, int progress, ProgressScope scope)
{
    error_.clear();
    // Taken once, so the occurrence rows and the series row carry the same update time.
    const QVariant now = DbTime::toDb(Clock::now());
    Transaction t(db_);
    bool seriesRow = false;
    switch (scope) {
    case ProgressScope::Series: {
        QList<qint64> rows;
        SqlQuery q(&db_);
        if (RunSql(q, QStringLiteral("select id from rctable where groupid=?"), {seriesId}))
            for (; !q.eof(); q.next()) rows << q.toInt64(QStringLiteral("id"));
        if (!exec(QStringLiteral("update rctable set rwjindw=?,updatetime=? where groupid=?"), {progress, now, seriesId}))
            return false;
        for (qint64 r : rows) ChangeNotices::announce(RecordKind::ScheduleOccurrence, r, ChangeKind::Updated);
        seriesRow = true;
        break;
    }
    case ProgressScope::Occurrence:
        if (!exec(QStringLiteral("update rctable set isgroup=0,rwjindw=?,updatetime=? where id=?"), {progress, now, id}))
            return false;
        break;
    case ProgressScope::Single:
        if (!exec(QStringLiteral("update rctable set rwjindw=?,updatetime=? where id=?"), {progress, now, id})) return false;
        seriesRow = true;
        break;
    case ProgressScope::DayTree:
        if (!exec(QStringLiteral("update rctable set rwjindw=?,updatetime=? where id=?"), {progress, now, id})) return false;
        // The series row takes over the progress only when this is its sole occurrence. Setting 40
        // on a series with one row also writes 40 to rcmytask; with three rows the count is 3 and
        // the series row keeps its value.
        seriesRow = seriesId > 0 &&
                    db_.scalar(QStringLiteral("select count(*) from rctable where groupid=?"), {seriesId}).toInt() == 1;
        break;
    }
    // The Series scope has already announced its rows one by one, and id plays no part in it.
    if (scope != ProgressScope::Series) ChangeNotices::announce(RecordKind::ScheduleOccurrence, id, ChangeKind::Updated);
    if (seriesRow && seriesId > 0) {
        if (!exec(QStringLiteral("update rcmytask set progress=?,updatetime=? where id=?"), {progress, now, seriesId}))
            return false;
        ChangeNotices::announce(RecordKind::ScheduleItem, seriesId, ChangeKind::Updated);
    }
    if (!t.commit()) {
        error_ = db_.lastError();
        return false;
    }
    return true;
}

// Copies an occurrence to a new time as a row without a series. A source that does not exist gives
// 0 with error_ left empty, unlike a failed statement, which sets a text.
qint64 ScheduleCommandStore::paste(qint64 fromId, const QDateTime& start, const QDateTime& end)
{
    error_.clear();
    if (fromId <= 0 || !db_.scalar(QStringLiteral("select id from rctable where id=?"), {fromId}).isValid()) return 0;
    QStringList columns;
    // The column names come from the table itself, so columns added to rctable later are copied
    // without a change here. id is left out so that the copy gets its own, and groupid so that it
    // does not join the source's series.
    for (const QString& c : db_.columns(QStringLiteral("rctable")))
        if (c.compare(QLatin1String("id"), Qt::CaseInsensitive) != 0 &&
            c.compare(QLatin1String("groupid"), Qt::CaseInsensitive) != 0)
            columns << c;
    const QString list = columns.join(QLatin1Char(','));
    Transaction t(db_);
    if (!exec(QStringLiteral("insert into rctable (") + list + QStringLiteral(") select ") + list +
                  QStringLiteral(" from rctable where id=?"),
              {fromId}))
        return 0;
    const qint64 id = db_.lastInsertId();
    // Overwrites what must not be taken over from the source. groupid -1 is below 1, so the copy
    // is treated as having no series, just like the 0 of addTypedItem.
    if (!exec(QStringLiteral("update rctable set startdate=?,enddate=?,activelevel=-1,fjnum=0,groupid=-1 where id=?"),
              {DbTime::toDb(start), DbTime::toDb(end), id}))
        return 0;
    ChangeNotices::announce(RecordKind::ScheduleOccurrence, id, ChangeKind::Inserted);
    if (!t.commit()) {
        error_ = db_.lastError();
        return 0;
    }
    return id;
}

// Creates the task for saveAsTask and convertToTask inside their transaction. If the series row
// exists, the task is made from it together with its contacts and attachments, and occurrenceId is
// not used. Otherwise the occurrence row alone serves as the source. Returns the task's id, or 0
// with error_ set.
qint64 ScheduleCommandStore::saveAsTaskRows(qint64 seriesId, qint64 occurrenceId)
{
    const QVariant now = DbTime::toDb(Clock::now());
    qint64 taskId = 0;
    if (seriesId > 0 && db_.scalar(QStringLiteral("select id from rcmytask where id=?"), {seriesId}).isValid()) {
        // The same list names the target and the source columns, so a column added here must exist
        // in both mytask and rcmytask.
        const QString cols = QStringLiteral(
            "txsyfs,rctitle,startdate,enddate,alarmdate,isalarm,progress,sxqd,jlxq,soundfile,activelevel,tasklevel,"
            "nodelevel,text1,text2,text3,text4,text5,sfsxmb,minhour,maxhour,activetype,days,existenddate,activedate,"
            "remarck,f1,f2,placenames,updatetime,existfile,styletype,startdtime,enddtime,daystr,activestdate,cfnum,cffs,"
            "title,txfs,txfstqnum,txfstqtype,txxxfs,txxxmsg,txsjfilename,tagpath,tagid");
        if (!exec(QStringLiteral("insert into mytask (") + cols + QStringLiteral(") select ") + cols +
                      QStringLiteral(" from rcmytask where id=?"),
                  {seriesId}))
            return 0;
        taskId = db_.lastInsertId();
        // The series' contacts become the task's delegates.
        if (!exec(QStringLiteral("insert into useraction (useruid,linkid,titlemsg,typestr,createdate,flag) "
                                 "select useruid,?,titlemsg,?,createdate,1 from useraction where flag=5 and linkid=?"),
                  {taskId, QStringLiteral("任务"), seriesId}))
            return 0;
        // In doc, dbtype 1 belongs to tasks and 2 to series. The file contents are copied, not
        // relinked, so the task keeps its attachments when convertToTask deletes the series
        // afterwards.
        if (!exec(QStringLiteral("insert into doc (dbtype,dbid,filename,filedatetime,filesize,fileblob) "
                                 "select 1,?,filename,filedatetime,filesize,fileblob from doc where dbtype=2 and dbid=?"),
                  {taskId, seriesId}))
            return 0;
    } else {
        if (occurrenceId <= 0 || !db_.scalar(QStringLiteral("select id from rctable where id=?"), {occurrenceId}).isValid()) {
            error_ = QStringLiteral("该日程已不存在");
            return 0;
        }
        // An occurrence row names some fields differently: rwjindw becomes progress, qvtext5
        // becomes text5 and qvtext4 becomes remarck. The start and end each fill two columns of
        // the task.
        if (!exec(QStringLiteral("insert into mytask (rctitle,startdate,enddate,alarmdate,isalarm,progress,text5,remarck,"
                                 "startdtime,enddtime,updatetime) select rctitle,startdate,enddate,alarmdate,isalarm,"
                                 "rwjindw,qvtext5,qvtext4,startdate,enddate,? from rctable where id=?"),
                  {now, occurrenceId}))
            return 0;
        taskId = db_.lastInsertId();
    }
    ChangeNotices::announce(RecordKind::Task, taskId, ChangeKind::Inserted);
    return taskId;
}

// Makes the task and leaves the schedule item in place; convertToTask is the variant that removes
// it.
qint64 ScheduleCommandStore::saveAsTask(qint64 seriesId, qint64 occurrenceId)
{
    error_.clear();
    Transaction t(db_);
    const qint64 id = saveAsTaskRows(seriesId, occurrenceId);
    if (id <= 0) return 0;
    if (!t.commit()) {
        error_ = db_.lastError();
        return 0;
    }
    return id;
}

// Makes the task and removes its source in one transaction. The copy must come first, because the
// deletes take away the rows it reads. With wholeSeries the entire series goes; otherwise, or when
// there is no series, just the given occurrence does.
qint64 ScheduleCommandStore::convertToTask(qint64 seriesId, qint64 occurrenceId, bool wholeSeries)
{
    error_.clear();
    Transaction t(db_);
    const qint64 id = saveAsTaskRows(seriesId, occurrenceId);
    if (id <= 0) return 0;
    if (wholeSeries && seriesId > 0) {
        if (!deleteSeriesRows(seriesId)) return 0;
    } else {
        if (!SeriesLeftOut::leaveOutRow(db_, occurrenceId)) {
            error_ = db_.lastError();
            return 0;
        }
        if (!exec(QStringLiteral("delete from rctable where id=?"), {occurrenceId})) return 0;
        ChangeNotices::announce(RecordKind::ScheduleOccurrence, occurrenceId, ChangeKind::Deleted);
        // The order of the conditions matters: the count is taken after the delete above, and
        // deleteSeriesRows runs only when it is 0. A series with other dates left survives, and an
        // emptied one is removed as in deleteOccurrence.
        if (seriesId > 0 &&
            db_.scalar(QStringLiteral("select count(*) from rctable where groupid=?"), {seriesId}).toInt() == 0 &&
            !deleteSeriesRows(seriesId))
            return 0;
    }
    if (!t.commit()) {
        error_ = db_.lastError();
        return 0;
    }
    return id;
}

// The reverse of saveAsTaskRows: builds a series row and one occurrence row from a task, which
// itself stays. Returns the id of the series, not that of the occurrence.
qint64 ScheduleCommandStore::itemFromTask(qint64 taskId, const QDateTime& start, const QDateTime& end, bool allDay)
{
    error_.clear();
    if (!db_.scalar(QStringLiteral("select id from mytask where id=?"), {taskId}).isValid()) {
        error_ = QStringLiteral("该任务已不存在");
        return 0;
    }
    // The start and end columns are missing from this list on purpose: they come from the
    // arguments, not from the task, and are added to the statement separately.
    const QString cols = QStringLiteral(
        "txsyfs,rctitle,alarmdate,isalarm,progress,sxqd,jlxq,soundfile,activelevel,tasklevel,nodelevel,text1,text2,"
        "text3,text4,text5,sfsxmb,minhour,maxhour,activetype,days,existenddate,activedate,remarck,f1,f2,placenames,"
        "updatetime,existfile,styletype,daystr,activestdate,cfnum,cffs,title,txfs,txfstqnum,txfstqtype,txxxfs,txxxmsg,"
        "txsjfilename,tagid,tagpath");
    Transaction t(db_);
    // The values are bound in the order of the added columns: start twice, end twice, then allDay,
    // with the task's id last for the where clause.
    if (!exec(QStringLiteral("insert into rcmytask (") + cols +
                  QStringLiteral(",startdate,startdtime,enddate,enddtime,isqtsj) select ") + cols +
                  QStringLiteral(",?,?,?,?,? from mytask where id=?"),
              {DbTime::toDb(start), DbTime::toDb(start), DbTime::toDb(end), DbTime::toDb(end), allDay, taskId}))
        return 0;
    const qint64 id = db_.lastInsertId();
    // A reminder whose day has passed is not shown again at once.
    const QDateTime alarm = DbTime::fromDb(db_.scalar(QStringLiteral("select alarmdate from rcmytask where id=?"), {id}));
    // Compares days, not times. If today is the 10th, a reminder on the 9th at 23:00 counts as
    // fired, while one on the 10th at 08:00 does not, even at noon.
    const bool fired = alarm.isValid() && alarm.date() < Clock::today();
    // Selected from the series row just written, not from the task, so both rows agree on the new
    // times and the all-day mark. progress goes into rwjindw, the occurrence's own column for it.
    if (!exec(QStringLiteral("insert into rctable (groupid,rctitle,soundfile,isalarm,alarmdate,isqtsj,startdate,enddate,"
                             "gqwtx,styletype,activelevel,tasklevel,rwjindw,isgroup,updatetime,tagid,tagpath) "
                             "select id,rctitle,soundfile,isalarm,alarmdate,isqtsj,startdtime,enddtime,?,styletype,"
                             "activelevel,tasklevel,progress,0,?,tagid,tagpath from rcmytask where id=?"),
              {fired, DbTime::toDb(Clock::now()), id}))
        return 0;
    const qint64 row = db_.lastInsertId();
    // The task's delegates (flag 1) are copied as the contacts of the series (flag 5), with the
    // type text changed to match; the task keeps its own entries.
    if (!exec(QStringLiteral("insert into useraction (useruid,linkid,titlemsg,typestr,createdate,flag) "
                             "select useruid,?,titlemsg,?,createdate,5 from useraction where flag=1 and linkid=?"),
              {id, QStringLiteral("日程"), taskId}))
        return 0;
    if (!exec(QStringLiteral("insert into doc (dbtype,dbid,filename,filedatetime,filesize,fileblob) "
                             "select 2,?,filename,filedatetime,filesize,fileblob from doc where dbtype=1 and dbid=?"),
              {id, taskId}))
        return 0;
    ChangeNotices::announce(RecordKind::ScheduleItem, id, ChangeKind::Inserted);
    ChangeNotices::announce(RecordKind::ScheduleOccurrence, row, ChangeKind::Inserted);
    if (!t.commit()) {
        error_ = db_.lastError();
        return 0;
    }
    return id;
}
