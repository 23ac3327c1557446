#include "gtd/TodayStore.h"

#include "core/TextRoutines.h"

#include "core/Attachments.h"
#include "core/ChangeNotices.h"
#include "core/RepeatSeries.h"
#include "tasks/Tasks.h"
#include "core/InternalLink.h"
#include "core/LunarCalendar.h"
#include "core/TextCipher.h"
#include "gtd/InBasketStore.h"
#include "platform/Clock.h"
#include "platform/Database.h"
#include "platform/DbTime.h"
#include "platform/RunSql.h"
#include "platform/SqlCursor.h"

#include <algorithm>

namespace {

QString todayDayText(const QDate& d) { return d.toString(QStringLiteral("yyyy-MM-dd")); }

// The lists' dates and times, written from the stored fields (no moment
// made, no format string read for each painted row).
void todayAppendTwoDigits(QString& s, int n)
{
    s += QLatin1Char(char('0' + n / 10 % 10));
    s += QLatin1Char(char('0' + n % 10));
}

QString todayMonthDay(const LocalMoment& t)
{
    const QDate d = t.day();
    if (!d.isValid()) return QString();
    QString s;
    s.reserve(6);
    todayAppendTwoDigits(s, d.month());
    s += QChar(u'月');
    todayAppendTwoDigits(s, d.day());
    s += QChar(u'日');
    return s;
}

QString todayClock(const LocalMoment& t)
{
    const QTime c = t.timeOfDay();
    if (!c.isValid()) return QString();
    QString s;
    s.reserve(5);
    todayAppendTwoDigits(s, c.hour());
    s += QLatin1Char(':');
    todayAppendTwoDigits(s, c.minute());
    return s;
}

bool dayWithin(const QDate& d, const TodayPeriod& p) { return d.isValid() && d >= p.first && d <= p.last; }

// Earlier start first, by the stored fields.
bool todayStartsBefore(const TodayRow& a, const TodayRow& b)
{
    const QDate da = a.start.day(), db = b.start.day();
    if (da != db) return da < db;
    return a.start.timeOfDay() < b.start.timeOfDay();
}

// The contact's name: plain when kzfield2 is "2", else enciphered.
QString todayContactName(const SqlCursor& c, int name, int plain)
{
    const QString n = c.textOr(name);
    return c.textOr(plain).trimmed() == QLatin1String("2") ? n : DecryptHex(n);
}

QString twoDigitDayPart(int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); }

bool todayExec(Database& db, const QString& sql, const QVariantList& params)
{
    SqlQuery q(&db);
    return RunSql(q, sql, params);
}

// The texts a period's selects bind: its first and last days and the day
// after it. Stored moments are texts "yyyy-MM-dd HH:mm:ss" (or a day
// alone), which sort as time, and the upgrade rewrote any other shape of
// older data into that form: a moment's day lies within the period when
// its first ten characters do, or when its text is >= the first day and <
// the day after. Both forms are served by indexes (the first ten characters
// by expression indexes). NULL never passes; '' only where a test says so.
struct TodayDayBounds {
    QString first, last, next;
    explicit TodayDayBounds(const TodayPeriod& p)
        : first(todayDayText(p.first)), last(todayDayText(p.last)), next(todayDayText(p.last.addDays(1)))
    {
    }
    QVariantList params() const { return {first, last, next}; }
    QVariantList days() const { return {first, last}; }
};

} // namespace

TodayStore::TodayStore(Database& db) : db_(db) {}

// ---------------------------------------------------------------- loading

// Parameters: ?1 first day, ?2 last day, ?3 (where used) the day after the last.

TodayStore::Select TodayStore::occurrenceSelect(const TodayPeriod& period)
{
    // An occurrence is listed when it covers part of the period (it starts
    // on or before the last day and ends on or after the first), or starts
    // or ends within it (a reversed span too). A stored moment's day is on
    // or after the first day when its text is >= the first day, and on or
    // before the last when its text is < the day after. So it is listed when
    // - it starts within the period: a range of the index on startdate;
    // - or it ends within it: a range of the end-and-start index;
    // - or it starts before the period and ends after it: then it ends on
    //   a later day than it starts, so it is among the occurrences of the
    //   index of those alone (its condition repeated word for word: the
    //   planner takes an index with a condition only for a statement that
    //   states it), by its end, its start tested in the index.
    // Each range is bounded on both sides, so neither the occurrences of the
    // past nor those of the future are walked (a range open on one side
    // walks them all, each read from the table); the inner selects read
    // nothing but the indexes, only the rows listed are read from the table.
    // Latest start first, equal starts the later stored first; the sort is
    // done on the rows found ("+": the index is not walked for it).
    const TodayDayBounds b(period);
    return {QStringLiteral("select rctitle,startdate,enddate,groupid,id,isqtsj,rwjindw from rctable where id in ("
                           "select id from rctable where startdate>=?1 and startdate<?3 "
                           "union all select id from rctable where enddate>=?1 and enddate<?3 "
                           "union all select id from rctable where enddate>=?3 and enddate<'9999-12-32' and "
                           "+startdate>'' and +startdate<?1 and substr(enddate,1,10)>substr(startdate,1,10)) "
                           "order by +startdate desc,id desc"),
            b.params()};
}

TodayStore::Select TodayStore::contactReminderSelect(const TodayPeriod& period)
{
    const TodayDayBounds b(period);
    return {QStringLiteral("select title,alarmtime,groupid from usertable where alarmtime>=?1 and alarmtime<?3 "
                           "order by id"),
            b.params()};
}

TodayStore::Select TodayStore::taskSelect(const TodayPeriod& period)
{
    // In no order: the load orders the rows by id.
    const TodayDayBounds b(period);
    return {QStringLiteral("select rctitle,startdtime,enddtime,id,Achievetime,progress from mytask where "
                           "(substr(startdtime,1,10)>=?1 and substr(startdtime,1,10)<=?2) or "
                           "(substr(enddtime,1,10)>=?1 and substr(enddtime,1,10)<=?2) or "
                           "(substr(Achievetime,1,10)>=?1 and substr(Achievetime,1,10)<=?2)"),
            b.days()};
}

TodayStore::Select TodayStore::inBasketSelect(const TodayPeriod& period)
{
    // Newest first on a day tab (equal times in the order they were stored).
    const TodayDayBounds b(period);
    return {QStringLiteral("select nodetitle,isjm,createdate,keyid from usernote where substr(createdate,1,10)>=?1 and "
                           "substr(createdate,1,10)<=?2 order by ") +
                (period.singleDay() ? QStringLiteral("createdate desc,rowid") : QStringLiteral("rowid")),
            b.days()};
}

bool TodayStore::occurrenceRows(const TodayPeriod& period, QVector<TodayRow>& rows) const
{
    const Select s = occurrenceSelect(period);
    SqlCursor c(db_, s.sql, s.params);
    const int cTitle = c.column(QLatin1StringView("rctitle")), cStart = c.column(QLatin1StringView("startdate")),
              cEnd = c.column(QLatin1StringView("enddate")), cGroup = c.column(QLatin1StringView("groupid")),
              cId = c.column(QLatin1StringView("id")), cAllDay = c.column(QLatin1StringView("isqtsj")),
              cProgress = c.column(QLatin1StringView("rwjindw"));
    while (c.next()) {
        TodayRow r;
        r.title = c.textPrefix(cTitle, kDisplayReadChars, &r.titleCut);
        r.start = c.localMoment(cStart);
        r.end = c.localMoment(cEnd);
        r.groupId = qint32(c.integerOr(cGroup, 0));
        r.id = qint32(c.integerOr(cId, 0));
        r.allDay = c.flag(cAllDay);
        r.progress = qint32(c.integerOr(cProgress, 0));
        r.kind = TodayOccurrence;
        rows << std::move(r);
    }
    return !c.failed();
}

bool TodayStore::contactRows(const TodayPeriod& period, QVector<TodayRow>& rows) const
{
    const Select s = contactReminderSelect(period);
    SqlCursor c(db_, s.sql, s.params);
    const int cTitle = c.column(QLatin1StringView("title")), cAlarm = c.column(QLatin1StringView("alarmtime")),
              cGroup = c.column(QLatin1StringView("groupid"));
    while (c.next()) {
        const QString title = c.textOr(cTitle);
        const qsizetype colon = title.indexOf(QLatin1Char(':'));
        TodayRow r;
        r.title = todayMonthDay(c.moment(cAlarm)) + QStringLiteral(" 人脉提醒 联系 ") +
                  (colon >= 0 ? title.mid(colon + 1) : title);
        r.id = qint32(c.integerOr(cGroup, 0));
        r.kind = TodayContactReminder;
        rows << std::move(r);
    }
    return !c.failed();
}

QString TodayStore::lunarKey(const QDate& day)
{
    const int m = LunarMonth(day), n = LunarDay(day);
    if (m <= 0 || n <= 0) return QString();
    return twoDigitDayPart(m) + QLatin1Char('-') + twoDigitDayPart(n);
}

TodayStore::Select TodayStore::solarBirthdaySelect(const QDate& day)
{
    // The stored day's month and day are its characters 6 to 10 (the text
    // "yyyy-MM-dd" begins every stored day), found through an index on
    // that expression; the rows found are read as days by the load.
    return {QStringLiteral("select keyid,uname,udtfmt,kzfield2,glrq from userinfo where substr(glrq,6,5)=? and "
                           "udtfmt in (?,?) order by keyid"),
            {day.toString(QStringLiteral("MM-dd")), QStringLiteral("阳历"), QStringLiteral("阳历阴历")}};
}

TodayStore::Select TodayStore::lunarBirthdaySelect(const QString& lunarKey)
{
    return {QStringLiteral("select keyid,uname,udtfmt,kzfield2 from userinfo where srmd=? and udtfmt in (?,?) "
                           "order by keyid"),
            {lunarKey, QStringLiteral("阴历"), QStringLiteral("阳历阴历")}};
}

bool TodayStore::birthdayRows(const TodayPeriod& period, QVector<TodayRow>& rows) const
{
    // A contact kept in both calendars is listed on its Gregorian and on
    // its lunar day, each with its own text.
    for (QDate d = period.first; d.isValid() && d <= period.last; d = d.addDays(1)) {
        {
            const Select s = solarBirthdaySelect(d);
            SqlCursor c(db_, s.sql, s.params);
            const int cKey = c.column(QLatin1StringView("keyid")), cName = c.column(QLatin1StringView("uname")),
                      cPlain = c.column(QLatin1StringView("kzfield2")), cDay = c.column(QLatin1StringView("glrq"));
            while (c.next()) {
                // A stored text that is no day is no birthday (as the
                // contact's editor and the schedule view read it).
                const QDate born = c.day(cDay);
                if (!born.isValid() || born.month() != d.month() || born.day() != d.day()) continue;
                TodayRow r;
                r.title = d.toString(QStringLiteral("MM月dd日")) + QStringLiteral(" 阳历生日 ") + todayContactName(c, cName, cPlain);
                r.id = qint32(c.integerOr(cKey, 0));
                r.kind = TodayBirthday;
                rows << std::move(r);
            }
            if (c.failed()) return false;
        }
        const QString key = lunarKey(d);
        if (key.isEmpty()) continue;
        const Select s = lunarBirthdaySelect(key);
        SqlCursor c(db_, s.sql, s.params);
        const int cKey = c.column(QLatin1StringView("keyid")), cName = c.column(QLatin1StringView("uname")),
                  cPlain = c.column(QLatin1StringView("kzfield2"));
        while (c.next()) {
            TodayRow r;
            r.title = twoDigitDayPart(LunarMonth(d)) + QStringLiteral("月") + twoDigitDayPart(LunarDay(d)) +
                      QStringLiteral("日 阴历生日 ") + todayContactName(c, cName, cPlain);
            r.id = qint32(c.integerOr(cKey, 0));
            r.kind = TodayBirthday;
            rows << std::move(r);
        }
        if (c.failed()) return false;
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
                     &todayStartsBefore);
    return contacts + occurrences;
}

QVector<TodayRow> TodayStore::taskRows(const TodayPeriod& period, bool* ok) const
{
    const Select s = taskSelect(period);
    SqlCursor c(db_, s.sql, s.params);
    const int cTitle = c.column(QLatin1StringView("rctitle")), cStart = c.column(QLatin1StringView("startdtime")),
              cEnd = c.column(QLatin1StringView("enddtime")), cId = c.column(QLatin1StringView("id")),
              cDone = c.column(QLatin1StringView("Achievetime")), cProgress = c.column(QLatin1StringView("progress"));
    QVector<TodayRow> rows;
    while (c.next()) {
        TodayRow r;
        r.title = c.textPrefix(cTitle, kDisplayReadChars, &r.titleCut);
        r.id = qint32(c.integerOr(cId, 0));
        r.progress = qint32(c.integerOr(cProgress, 0));
        // One date per row: the completion, else the due date, else the start.
        if (dayWithin(c.day(cDone), period)) r.done = c.localMoment(cDone);
        else if (dayWithin(c.day(cEnd), period)) r.end = c.localMoment(cEnd);
        else if (dayWithin(c.day(cStart), period)) r.start = c.localMoment(cStart);
        rows << std::move(r);
    }
    const bool fine = !c.failed();
    if (ok) *ok = fine;
    if (!fine) return {};
    std::sort(rows.begin(), rows.end(), [](const TodayRow& a, const TodayRow& b) { return a.id < b.id; });
    return rows;
}

QVector<TodayRow> TodayStore::inBasketRows(const TodayPeriod& period, bool* ok) const
{
    const Select s = inBasketSelect(period);
    SqlCursor c(db_, s.sql, s.params);
    const int cTitle = c.column(QLatin1StringView("nodetitle")), cPlain = c.column(QLatin1StringView("isjm")),
              cCreated = c.column(QLatin1StringView("createdate")), cKey = c.column(QLatin1StringView("keyid"));
    QVector<TodayRow> rows;
    while (c.next()) {
        TodayRow r;
        // A plain text is read only as far as the list shows it.
        if (c.textOr(cPlain).trimmed() == QLatin1String("2")) r.title = c.textPrefix(cTitle, kDisplayReadChars, &r.titleCut);
        else r.title = InBasketStore::itemText(c.textOr(cTitle), c.textOr(cPlain));
        r.start = c.localMoment(cCreated);
        r.id = qint32(c.integerOr(cKey, 0));
        rows << std::move(r);
    }
    const bool fine = !c.failed();
    if (ok) *ok = fine;
    if (!fine) return {};
    return rows;
}

// ---------------------------------------------------------------- texts

QString TodayStore::rowText(TodayListTag list, const TodayRow& row)
{
    // The lists lay out a bounded first line of each title, whatever its length.
    const QString title = DisplayPrefix(row.title, list == TodayListTag::InBasket ? DisplayBreaks::AsBlanks : DisplayBreaks::FirstLine);
    switch (list) {
    case TodayListTag::Schedule:
        if (row.kind != TodayOccurrence) return title;
        if (row.allDay || row.start.day() > row.end.day())
            return todayMonthDay(row.start) + QStringLiteral(" 全天事件 ") + title;
        return todayMonthDay(row.start) + QLatin1Char(' ') + todayClock(row.start) + QStringLiteral(" - ") +
               todayClock(row.end) + QLatin1Char(' ') + title;
    case TodayListTag::Task:
        if (row.done.day().isValid()) return QLatin1Char('(') + todayMonthDay(row.done) + QStringLiteral(" 完成) ") + title;
        if (row.end.day().isValid()) return QLatin1Char('(') + todayMonthDay(row.end) + QStringLiteral(" 截止) ") + title;
        if (row.start.day().isValid()) return QLatin1Char('(') + todayMonthDay(row.start) + QStringLiteral(" 开始) ") + title;
        return QString();
    case TodayListTag::InBasket:
        // One line per item: line breaks of the text show as blanks.
        return todayMonthDay(row.start) + QLatin1Char(' ') + title;
    case TodayListTag::Goal: return title;
    }
    return title;
}

QString TodayStore::linkText(TodayListTag list, const TodayRow& row)
{
    QString tag, kind;
    qint64 id = row.id;
    switch (list) {
    case TodayListTag::Schedule:
        if (row.kind == TodayOccurrence) {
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
    case TodayListTag::InBasket: return QString(); // links know no in-basket kind
    }
    return QStringLiteral(" {") + tag + QLatin1Char('}') + row.title + QLatin1Char(' ') + InternalLink::token(kind, id) +
           QLatin1Char(' ');
}

QString TodayStore::wholeTitle(TodayListTag list, const TodayRow& row) const
{
    if (!row.titleCut) return row.title;
    QString sql;
    switch (list) {
    case TodayListTag::Schedule: sql = QStringLiteral("select rctitle from rctable where id=?"); break;
    case TodayListTag::Task: sql = QStringLiteral("select rctitle from mytask where id=?"); break;
    case TodayListTag::InBasket: sql = QStringLiteral("select nodetitle from usernote where keyid=?"); break;
    case TodayListTag::Goal: return row.title;
    }
    SqlCursor c(db_, sql, {row.id});
    return c.next() ? c.textOr(0) : row.title; // gone meanwhile: the part read
}

bool TodayStore::isFinished(TodayListTag list, const TodayRow& row)
{
    if (list == TodayListTag::Schedule) return row.kind == TodayOccurrence && row.progress == 100;
    return list == TodayListTag::Task && row.progress == 100;
}

// ---------------------------------------------------------------- writes

bool TodayStore::deleteOccurrence(qint64 id, qint64 groupId, bool* seriesGone)
{
    if (seriesGone) *seriesGone = false;
    Transaction t(db_);
    if (!t.isActive()) return false;
    // A repeating series keeps the date left out: a later save of it lays
    // out no occurrence there.
    if (!SeriesLeftOut::leaveOutRow(db_, id)) return false;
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
    // The task module's own delete: the task with its subtasks, their rows,
    // links and attachments, all or nothing.
    return Tasks::DeleteTask(int(id));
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
