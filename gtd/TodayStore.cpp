#include "gtd/TodayStore.h"

#include "core/Attachments.h"
#include "core/ChangeNotices.h"
#include "core/InternalLink.h"
#include "core/LunarCalendar.h"
#include "core/TextCipher.h"
#include "gtd/InboxStore.h"
#include "platform/Clock.h"
#include "platform/Database.h"
#include "platform/DbTime.h"
#include "platform/RunSql.h"

#include <algorithm>

namespace {

QString todayDayText(const QDate& d) { return d.toString(QStringLiteral("yyyy-MM-dd")); }

QString todayMonthDay(const QDateTime& t) { return t.date().toString(QStringLiteral("MM月dd日")); }

bool dayWithin(const QDateTime& t, const TodayPeriod& p)
{
    return t.isValid() && t.date() >= p.first && t.date() <= p.last;
}

// The contact's name: plain when kzfield2 is "2", else enciphered.
QString todayContactName(const SqlQuery& q)
{
    const QString name = q.str(QStringLiteral("uname"));
    return q.str(QStringLiteral("kzfield2")).trimmed() == QLatin1String("2") ? name : DecryptHex(name);
}

QString twoDigitDayPart(int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); }

bool todayExec(Database& db, const QString& sql, const QVariantList& params)
{
    SqlQuery q(&db);
    return RunSql(q, sql, params);
}

} // namespace

TodayStore::TodayStore(Database& db) : db_(db) {}

// ---------------------------------------------------------------- loading

bool TodayStore::occurrenceRows(const TodayPeriod& period, QVector<TodayRow>& rows) const
{
    const QString p = todayDayText(period.first), q = todayDayText(period.last);
    SqlQuery s(&db_);
    if (!RunSql(s,
                QStringLiteral("select rctitle,startdate,enddate,groupid,id,isqtsj,rwjindw from rctable where "
                               "(strftime('%Y-%m-%d',startdate)<=? and strftime('%Y-%m-%d',enddate)>=?) or "
                               "(strftime('%Y-%m-%d',startdate)<=? and strftime('%Y-%m-%d',enddate)>=?) or "
                               "(strftime('%Y-%m-%d',startdate) between ? and ?) or "
                               "(strftime('%Y-%m-%d',enddate) between ? and ?) order by startdate desc"),
                {p, p, q, q, p, q, p, q}))
        return false;
    for (; !s.eof(); s.next()) {
        TodayRow r;
        r.Title = s.str(QStringLiteral("rctitle"));
        r.Start = s.dateTime(QStringLiteral("startdate"));
        r.End = s.dateTime(QStringLiteral("enddate"));
        r.GroupId = s.toInt(QStringLiteral("groupid"));
        r.Id = s.toInt(QStringLiteral("id"));
        r.AllDay = s.toBool(QStringLiteral("isqtsj"));
        r.Progress = s.toInt(QStringLiteral("rwjindw"));
        r.Kind = TodayOccurrence;
        rows << r;
    }
    return true;
}

bool TodayStore::contactRows(const TodayPeriod& period, QVector<TodayRow>& rows) const
{
    SqlQuery s(&db_);
    if (!RunSql(s,
                QStringLiteral("select title,alarmtime,groupid from usertable where "
                               "strftime('%Y-%m-%d',alarmtime) between ? and ?"),
                {todayDayText(period.first), todayDayText(period.last)}))
        return false;
    for (; !s.eof(); s.next()) {
        const QString title = s.str(QStringLiteral("title"));
        const qsizetype colon = title.indexOf(QLatin1Char(':'));
        TodayRow r;
        r.Title = todayMonthDay(s.dateTime(QStringLiteral("alarmtime"))) + QStringLiteral(" 人脉提醒 联系 ") +
                  (colon >= 0 ? title.mid(colon + 1) : title);
        r.Id = s.toInt(QStringLiteral("groupid"));
        r.Kind = TodayContactReminder;
        rows << r;
    }
    return true;
}

QString TodayStore::lunarKey(const QDate& day)
{
    const int m = LunarMonth(day), n = LunarDay(day);
    if (m <= 0 || n <= 0) return QString();
    return twoDigitDayPart(m) + QLatin1Char('-') + twoDigitDayPart(n);
}

bool TodayStore::birthdayRows(const TodayPeriod& period, QVector<TodayRow>& rows) const
{
    // A contact kept in both calendars is listed on its Gregorian and on
    // its lunar day, each with its own text.
    const QString solar = QStringLiteral("阳历"), lunar = QStringLiteral("阴历"), both = QStringLiteral("阳历阴历");
    for (QDate d = period.first; d.isValid() && d <= period.last; d = d.addDays(1)) {
        SqlQuery s(&db_);
        if (!RunSql(s,
                    QStringLiteral("select keyid,uname,udtfmt,kzfield2 from userinfo where udtfmt in (?,?) and "
                                   "strftime('%m-%d',glrq)=? order by keyid"),
                    {solar, both, d.toString(QStringLiteral("MM-dd"))}))
            return false;
        for (; !s.eof(); s.next()) {
            TodayRow r;
            r.Title = d.toString(QStringLiteral("MM月dd日")) + QStringLiteral(" 阳历生日 ") + todayContactName(s);
            r.Id = s.toInt(QStringLiteral("keyid"));
            r.Kind = TodayBirthday;
            rows << r;
        }
        const QString key = lunarKey(d);
        if (key.isEmpty()) continue;
        if (!RunSql(s,
                    QStringLiteral("select keyid,uname,udtfmt,kzfield2 from userinfo where udtfmt in (?,?) and srmd=? "
                                   "order by keyid"),
                    {lunar, both, key}))
            return false;
        for (; !s.eof(); s.next()) {
            TodayRow r;
            r.Title = twoDigitDayPart(LunarMonth(d)) + QStringLiteral("月") + twoDigitDayPart(LunarDay(d)) +
                      QStringLiteral("日 阴历生日 ") + todayContactName(s);
            r.Id = s.toInt(QStringLiteral("keyid"));
            r.Kind = TodayBirthday;
            rows << r;
        }
    }
    return true;
}

QVector<TodayRow> TodayStore::scheduleRows(const TodayPeriod& period, bool* ok) const
{
    QVector<TodayRow> occurrences, contacts;
    const bool fine = occurrenceRows(period, occurrences) && contactRows(period, contacts) &&
                      birthdayRows(period, contacts);
    if (ok) *ok = fine;
    if (!fine) return {};
    // Contact rows (no start) first in load order, then the occurrences by start.
    std::stable_sort(occurrences.begin(), occurrences.end(),
                     [](const TodayRow& a, const TodayRow& b) { return a.Start < b.Start; });
    return contacts + occurrences;
}

QVector<TodayRow> TodayStore::taskRows(const TodayPeriod& period, bool* ok) const
{
    const QString p = todayDayText(period.first), q = todayDayText(period.last);
    SqlQuery s(&db_);
    const bool fine = RunSql(s,
                             QStringLiteral("select rctitle,startdtime,enddtime,id,Achievetime,progress from mytask where "
                                            "strftime('%Y-%m-%d',startdtime) between ? and ? or "
                                            "strftime('%Y-%m-%d',enddtime) between ? and ? or "
                                            "strftime('%Y-%m-%d',Achievetime) between ? and ?"),
                             {p, q, p, q, p, q});
    if (ok) *ok = fine;
    QVector<TodayRow> rows;
    if (!fine) return rows;
    for (; !s.eof(); s.next()) {
        TodayRow r;
        r.Title = s.str(QStringLiteral("rctitle"));
        r.Id = s.toInt(QStringLiteral("id"));
        r.Progress = s.toInt(QStringLiteral("progress"));
        const QDateTime start = s.dateTime(QStringLiteral("startdtime"));
        const QDateTime end = s.dateTime(QStringLiteral("enddtime"));
        const QDateTime done = s.dateTime(QStringLiteral("Achievetime"));
        // One date per row: the completion, else the due date, else the start.
        if (dayWithin(done, period)) r.Done = done;
        else if (dayWithin(end, period)) r.End = end;
        else if (dayWithin(start, period)) r.Start = start;
        rows << r;
    }
    return rows;
}

QVector<TodayRow> TodayStore::inboxRows(const TodayPeriod& period, bool* ok) const
{
    SqlQuery s(&db_);
    const QString order = period.singleDay() ? QStringLiteral(" order by createdate desc") : QString();
    const bool fine = RunSql(s,
                             QStringLiteral("select nodetitle,isjm,createdate,keyid from usernote where "
                                            "strftime('%Y-%m-%d',createdate) between ? and ?") + order,
                             {todayDayText(period.first), todayDayText(period.last)});
    if (ok) *ok = fine;
    QVector<TodayRow> rows;
    if (!fine) return rows;
    for (; !s.eof(); s.next()) {
        TodayRow r;
        r.Title = InboxStore::ItemText(s.str(QStringLiteral("nodetitle")), s.str(QStringLiteral("isjm")));
        r.Start = s.dateTime(QStringLiteral("createdate"));
        r.Id = s.toInt(QStringLiteral("keyid"));
        rows << r;
    }
    return rows;
}

// ---------------------------------------------------------------- texts

QString TodayStore::rowText(TodayListTag list, const TodayRow& row)
{
    switch (list) {
    case TodayListTag::Schedule:
        if (row.Kind != TodayOccurrence) return row.Title;
        if (row.AllDay || row.Start.date() > row.End.date())
            return todayMonthDay(row.Start) + QStringLiteral(" 全天事件 ") + row.Title;
        return row.Start.toString(QStringLiteral("MM月dd日 HH:mm")) + QStringLiteral(" - ") +
               row.End.toString(QStringLiteral("HH:mm")) + QLatin1Char(' ') + row.Title;
    case TodayListTag::Task:
        if (row.Done.isValid()) return QLatin1Char('(') + todayMonthDay(row.Done) + QStringLiteral(" 完成) ") + row.Title;
        if (row.End.isValid()) return QLatin1Char('(') + todayMonthDay(row.End) + QStringLiteral(" 截止) ") + row.Title;
        if (row.Start.isValid()) return QLatin1Char('(') + todayMonthDay(row.Start) + QStringLiteral(" 开始) ") + row.Title;
        return QString();
    case TodayListTag::Inbox: {
        // One line per item: line breaks of the text show as blanks.
        QString title = row.Title;
        title.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
        title.replace(QLatin1Char('\n'), QLatin1Char(' '));
        title.replace(QLatin1Char('\r'), QLatin1Char(' '));
        return todayMonthDay(row.Start) + QLatin1Char(' ') + title;
    }
    case TodayListTag::Goal: return row.Title;
    }
    return row.Title;
}

QString TodayStore::linkText(TodayListTag list, const TodayRow& row)
{
    QString tag, kind;
    qint64 id = row.Id;
    switch (list) {
    case TodayListTag::Schedule:
        if (row.Kind == TodayOccurrence) {
            tag = QStringLiteral("日程");
            kind = QStringLiteral("Schedule");
        } else {
            tag = QStringLiteral("人脉");
            kind = QStringLiteral("Contact");
        }
        break;
    case TodayListTag::Task:
        tag = QStringLiteral("任务");
        kind = QStringLiteral("Task");
        break;
    case TodayListTag::Goal:
        tag = QStringLiteral("目标");
        kind = QStringLiteral("Goal");
        break;
    case TodayListTag::Inbox: return QString(); // links know no in-basket kind
    }
    return QStringLiteral(" {") + tag + QLatin1Char('}') + row.Title + QLatin1Char(' ') + InternalLink::token(kind, id) +
           QLatin1Char(' ');
}

bool TodayStore::isFinished(TodayListTag list, const TodayRow& row)
{
    if (list == TodayListTag::Schedule) return row.Kind == TodayOccurrence && row.Progress == 100;
    return list == TodayListTag::Task && row.Progress == 100;
}

// ---------------------------------------------------------------- writes

bool TodayStore::deleteOccurrence(qint64 id, qint64 groupId, bool* seriesGone)
{
    if (seriesGone) *seriesGone = false;
    Transaction t(db_);
    if (!t.isActive()) return false;
    if (!todayExec(db_, QStringLiteral("delete from rctable where id=?"), {id})) return false;
    bool lastOne = false;
    if (groupId > 0) {
        // A failed check keeps the series: only the occurrence goes.
        SqlQuery s(&db_);
        lastOne = RunSql(s, QStringLiteral("select id from rctable where groupid=? limit 1"), {groupId}) && s.eof();
    }
    if (lastOne) {
        for (const char* sql : {"delete from rctasklinkplace where taskid=?", "delete from rcmytask where id=?",
                                "delete from useraction where flag=5 and linkid=?"})
            if (!todayExec(db_, QString::fromLatin1(sql), {groupId})) return false;
        if (!DeleteRecordAttachments(int(groupId), OwnerSchedule)) return false;
        if (!todayExec(db_, QStringLiteral("delete from rctable where groupid=?"), {groupId})) return false;
        ChangeNotices::announce(RecordKind::ScheduleItem, groupId, ChangeKind::Deleted);
    }
    ChangeNotices::announce(RecordKind::ScheduleOccurrence, id, ChangeKind::Deleted);
    if (!t.commit()) return false;
    if (seriesGone) *seriesGone = lastOne;
    return true;
}

bool TodayStore::deleteTask(qint64 id)
{
    Transaction t(db_);
    if (!t.isActive()) return false;
    if (!todayExec(db_, QStringLiteral("delete from tasklinkplace where taskid=?"), {id})) return false;
    if (!todayExec(db_, QStringLiteral("delete from useraction where flag=1 and linkid=?"), {id})) return false;
    // The attachments go with the task; one that cannot be removed does not
    // keep it.
    DeleteRecordAttachments(int(id), OwnerTask);
    if (!todayExec(db_, QStringLiteral("delete from mytask where id=?"), {id})) return false;
    if (!todayExec(db_, QStringLiteral("delete from rwtable where groupid=?"), {id})) return false;
    ChangeNotices::announce(RecordKind::Task, id, ChangeKind::Deleted);
    return t.commit();
}

bool TodayStore::setOccurrenceDone(qint64 id, qint64 groupId, bool done)
{
    const int progress = done ? 100 : 50;
    const QVariant now = DbTime::toDb(Clock::now());
    Transaction t(db_);
    if (!t.isActive()) return false;
    if (!todayExec(db_, QStringLiteral("update rctable set rwjindw=?,updatetime=? where id=?"), {progress, now, id}))
        return false;
    if (groupId > 0) {
        SqlQuery s(&db_);
        if (!RunSql(s, QStringLiteral("select count(*) from rctable where groupid=?"), {groupId})) return false;
        if (s.value(0).toInt() == 1) {
            if (!todayExec(db_, QStringLiteral("update rcmytask set progress=?,updatetime=? where id=?"),
                           {progress, now, groupId}))
                return false;
            ChangeNotices::announce(RecordKind::ScheduleItem, groupId, ChangeKind::Updated);
        }
    }
    ChangeNotices::announce(RecordKind::ScheduleOccurrence, id, ChangeKind::Updated);
    return t.commit();
}

bool TodayStore::setTaskDone(qint64 id, bool done)
{
    const QVariant now = DbTime::toDb(Clock::now());
    Transaction t(db_);
    if (!t.isActive()) return false;
    if (done) {
        if (!todayExec(db_, QStringLiteral("update mytask set progress=100,txxxmsg=?,Achievetime=?,updatetime=? where id=?"),
                       {QStringLiteral("已完成"), now, now, id}))
            return false;
        if (!todayExec(db_, QStringLiteral("update rwtable set rwjindw=100 where groupid=?"), {id})) return false;
    } else {
        if (!todayExec(db_, QStringLiteral("update mytask set progress=50,txxxmsg=?,updatetime=? where id=?"),
                       {QStringLiteral("进行中"), now, id}))
            return false;
        if (!todayExec(db_, QStringLiteral("update rwtable set rwjindw=50 where groupid=?"), {id})) return false;
    }
    ChangeNotices::announce(RecordKind::Task, id, ChangeKind::Updated);
    return t.commit();
}
