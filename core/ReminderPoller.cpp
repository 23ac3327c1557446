#include "core/ReminderPoller.h"

#include "core/HomePath.h"
#include "core/DataModule.h"
#include "core/TextCipher.h"
#include "platform/AppDir.h"
#include "platform/Clock.h"
#include "platform/Database.h"
#include "platform/DbTime.h"
#include "platform/DebugLog.h"
#include "platform/IniFile.h"
#include "platform/RunSql.h"

#include <QTime>
#include <algorithm>
#include <optional>
#include <exception>

// How the statements find their rows: every due test is a range on an
// indexed time column, read through the partial indexes of pending
// reminders (see resources/indexes.sql), so a poll touches only the rows
// that are due. A time text "yyyy-MM-dd HH:mm" cut to the minute is at most
// N exactly when the stored text is below the next minute's text; texts
// before "1900" are "no date".

namespace {

const QString NoDate = QStringLiteral("1900");

const QString TaskSql = QStringLiteral(
    "select id,groupid,rctitle,alarmdate,soundfile,gqwtx from rwtable "
    "where gqwtx=0 and rwjindw<>100 and alarmdate>=? and alarmdate<? order by alarmdate,id");
const QString ScheduleSql = QStringLiteral(
    "select id,groupid,rctitle,alarmdate,rwjindw,soundfile,gqwtx from rctable "
    "where isalarm<>0 and gqwtx=0 and myfield1=0 and alarmdate>=? and alarmdate<? order by alarmdate,id");
// The longest lead of the pending advance reminders: no row that starts
// later than the next minute plus this lead can be due.
const QString AdvanceLeadSql = QStringLiteral(
    "select myfield2*myfield3 as lead from rctable where isalarm<>0 and gqwtx=0 and myfield1<>0 "
    "order by myfield2*myfield3 desc limit 1");
const QString AdvanceSql = QStringLiteral(
    "select id,groupid,rctitle,datetime(startdate,(-(myfield2*myfield3))||' seconds') as duetime,startdate,rwjindw,"
    "soundfile,gqwtx from rctable "
    "where isalarm<>0 and gqwtx=0 and myfield1<>0 and startdate<? "
    "and datetime(startdate,(-(myfield2*myfield3))||' seconds')<? order by startdate,id");
const QString ContactSql = QStringLiteral(
    "select id,groupid,title,alarmtime,gqwtx from usertable "
    "where gqwtx=0 and alarmtime>=? and alarmtime<? order by alarmtime,id");
const QString InbasketSql = QStringLiteral(
    "select keyid,txtime,nodetitle,gqwtx,soundfile from usernote "
    "where gqwtx=0 and txtime>=? and txtime<? order by txtime,rowid");
const QString MemoOnceSql = QStringLiteral(
    "select keyid,txtime,nodetitle,gqwtx,soundfile from newnote "
    "where istx<>0 and nodetype=2 and ((gqwtx=0 and txtime>=? and txtime<?) or (txtime>=? and txtime<?)) "
    "order by txtime,keyid");
// Interval memos: every row inside its daily window is marked fired; the
// rows whose interval, counted in minutes from stime (a stime that is no
// time counts as 00:00), meets the current minute fire. A memo's repeats
// fall on the minutes of the day that leave the remainder of stime's
// minute by its interval; the index on interval and remainder
// (ix_newnote_interval_repeat) finds the memos due this minute with one lookup
// per distinct interval, however many memos there are. Rows not yet marked
// come from their own partial index, which rows leave once marked.
#define QM_INTERVAL_RESIDUE \
    "(((cast(substr(stime,1,2) as integer)*60+cast(substr(stime,4,2) as integer))%jgfz)+jgfz)%jgfz"
const QString MemoIntervalUnmarkedSql = QStringLiteral(
    "select keyid from newnote where istimetx<>0 and nodetype=2 and gqwtx=0 and stime<=? and etime>=? "
    "order by stime,keyid");
// The smallest interval above the one given (0 or more): walks the distinct
// intervals through the index, one seek each. The bound given is the only
// lower bound, so the seek starts at it.
const QString MemoIntervalNextSql = QStringLiteral(
    "select jgfz from newnote where istimetx<>0 and nodetype=2 and jgfz>? order by jgfz limit 1");
// The memos of one interval (above 0) due at a remainder.
const QString MemoIntervalDueSql = QStringLiteral(
    "select keyid,nodetitle,soundfile,gqwtx,stime from newnote "
    "where istimetx<>0 and nodetype=2 and jgfz=? and " QM_INTERVAL_RESIDUE "=? "
    "and stime<=? and etime>=?");
#undef QM_INTERVAL_RESIDUE

QString minuteStamp(const QDateTime& t) { return t.toString(QStringLiteral("yyyy-MM-dd HH:mm")); }

// The pop-up entry of a polled row whose title, record id and sound
// ("soundfile"; none where the table has no such column) are its own columns.
ReminderEntry rowEntry(const SqlQuery& q, const QString& titleColumn, const QString& timeText, int image,
                       const QString& idColumn, ItemRecordKind kind)
{
    ReminderEntry e;
    e.caption = q.str(titleColumn);
    e.timeText = timeText;
    e.image = image;
    e.record.id = q.str(idColumn);
    e.record.kind = kind;
    e.sound = q.str(QStringLiteral("soundfile"));
    return e;
}

// The start before which every due advance reminder lies: the next minute
// plus the longest pending lead. Empty when no advance reminder is pending.
QString advanceBound(Database& db, const QDateTime& now)
{
    SqlQuery q(&db);
    if (!RunSql(q, AdvanceLeadSql) || q.eof() || q.isNull(QStringLiteral("lead"))) return {};
    const qint64 lead = q.toInt64(QStringLiteral("lead"));
    constexpr qint64 Century = 100LL * 366 * 24 * 3600;
    if (lead > Century) return QStringLiteral("9999");
    if (lead < -Century) return {};
    // Wall-clock arithmetic, as the statement's datetime() does it.
    const QDateTime next(now.date(), QTime(now.time().hour(), now.time().minute()), Qt::UTC);
    return next.addSecs(60 + lead).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

} // namespace

struct ReminderPoller::Step {
    QString table;
    QString keyColumn;  // the row's key, for its fired mark
    QString dueColumn;  // the row's due text, part of the shown-unmarked key
    QString select;     // must also return keyColumn, dueColumn and gqwtx
    QVariantList params;
    // Makes the entry of a row.
    std::function<ReminderEntry(const SqlQuery&)> make;
};

QString ContactReminderSound()
{
    IniFile ini(ConfigIniPath());
    const QString file = HomePath::fromStored(ini.readString(QStringLiteral("USERSET"), QStringLiteral("vidfilename")));
    return file.isEmpty() ? AppDir() + QStringLiteral("res/sound/DefaultAlarm.wav") : file;
}

ReminderPoller::ReminderPoller(std::function<ReminderSink*()> sink, std::function<Database*()> db)
    : contactSound(&ContactReminderSound), sink_(std::move(sink)), db_(std::move(db))
{
}

Database* ReminderPoller::connection() const
{
    Database* db = db_ ? db_() : &Db();
    return db && db->isOpen() ? db : nullptr;
}

void ReminderPoller::fire(Database& db, const Step& step, QVector<PendingReminder>& out)
{
    // Only read here: a row is marked fired in the step that puts its entry
    // on screen (handOff), so a failure before that shows it again.
    SqlQuery q(&db);
    if (!RunSql(q, step.select, step.params)) return;
    for (; !q.eof(); q.next()) {
        try {
            PendingReminder p;
            p.entry = step.make(q);
            p.table = step.table;
            p.keyColumn = step.keyColumn;
            p.keyValue = q.value(step.keyColumn);
            p.needsMark = !q.toBool(QStringLiteral("gqwtx"));
            p.key = db.path() + QLatin1Char(':') + step.table + QLatin1Char(':') + q.str(step.keyColumn) +
                    QLatin1Char(':') + q.str(step.dueColumn);
            out.append(std::move(p));
        } catch (const std::exception& e) {
            qCWarning(lcSql) << "reminder row skipped in" << step.table << e.what();
        }
    }
}

void ReminderPoller::handOff(ReminderSink& sink, Database& db, Transaction& tick, QVector<PendingReminder>& pending)
{
    // A row whose mark did not stick comes back on every tick: it is shown
    // the first time only.
    pending.removeIf([this](const PendingReminder& p) { return shownUnmarked_.contains(p.key); });
    for (const PendingReminder& p : std::as_const(pending)) sink.addReminder(p.entry, true);
    if (!pending.isEmpty()) {
        // On screen first; marked fired in the same step; the sound last, so
        // nothing the sound does can lose a reminder.
        sink.showReminders();
        // The marks go into the tick's transaction, which takes the file's
        // write lock only now; one of its own when the tick's did not open.
        std::optional<Transaction> own;
        if (!tick.isActive()) own.emplace(db);
        Transaction& t = own ? *own : tick;
        SqlQuery u(&db);
        bool allMarked = true;
        QVector<bool> marked(pending.size(), true);
        for (qsizetype i = 0; i < pending.size(); ++i) {
            const PendingReminder& p = pending[i];
            if (!p.needsMark) continue;
            // Table and key column are the poller's own names, never data.
            const QString mark = QStringLiteral("update %1 set gqwtx=1 where %2=?").arg(p.table, p.keyColumn);
            marked[i] = RunSql(u, mark, {p.keyValue});
            if (!marked[i]) {
                allMarked = false;
                qCWarning(lcSql) << "reminder row could not be marked fired in" << p.table;
            }
        }
        u.close();
        const bool committed = t.isActive() ? t.commit() : allMarked;
        for (qsizetype i = 0; i < pending.size(); ++i)
            if (pending[i].needsMark && !(marked[i] && committed)) shownUnmarked_.insert(pending[i].key);
        sink.playReminderSound();
    } else if (tick.isActive()) {
        tick.commit();
    }
    sink.setReminderCaption(QString::number(sink.reminderCount()) + QStringLiteral(" 个提醒"));
}

int ReminderPoller::pollReminders()
{
    if (busy_) return 0;
    Database* db = connection();
    if (!db) return 0;
    ReminderSink* sink = sink_ ? sink_() : nullptr;
    if (!sink) return 0;
    busy_ = true;

    const QDateTime now = Clock::now();
    const QString nextMinute = minuteStamp(now.addSecs(60));
    const QString thisMinute = minuteStamp(now);
    QVector<PendingReminder> fired;

    // One transaction for the whole tick: it only reads (and so never waits
    // for the file's write lock) unless a row fires, whose fired mark is
    // then written in the same transaction that read it.
    Transaction t(*db, Database::Lock::Read);

    // Task reminder occurrences.
    fire(*db,
         {QStringLiteral("rwtable"), QStringLiteral("id"), QStringLiteral("alarmdate"), TaskSql, {NoDate, nextMinute},
          [](const SqlQuery& q) {
              return rowEntry(q, QStringLiteral("rctitle"), q.str(QStringLiteral("alarmdate")), 0,
                              QStringLiteral("groupid"), ItemRecordTask);
          }},
         fired);

    // Schedule occurrences at their reminder time, then those reminded a
    // given time before their start (whatever their alarmdate says).
    // A row shows the moment it was due: its reminder time, or for an
    // advance reminder its start less the lead.
    auto occurrenceDueAt = [](const QString& dueColumn) {
        return [dueColumn](const SqlQuery& q) {
            ReminderEntry e = rowEntry(q, QStringLiteral("rctitle"), q.str(dueColumn), 1, QStringLiteral("id"),
                                       ItemRecordSchedule);
            e.record.groupId = q.str(QStringLiteral("groupid"));
            e.record.progress = q.toInt(QStringLiteral("rwjindw"));
            return e;
        };
    };
    const Step schedule{QStringLiteral("rctable"), QStringLiteral("id"), QStringLiteral("alarmdate"), ScheduleSql,
                        {NoDate, nextMinute}, occurrenceDueAt(QStringLiteral("alarmdate"))};
    fire(*db, schedule, fired);

    if (const QString latestStart = advanceBound(*db, now); !latestStart.isEmpty()) {
        Step advance = schedule;
        advance.dueColumn = QStringLiteral("startdate");
        advance.select = AdvanceSql;
        advance.params = {latestStart, nextMinute};
        advance.make = occurrenceDueAt(QStringLiteral("duetime"));
        fire(*db, advance, fired);
    }

    // Contact reminders fire only during their own minute, with the sound
    // of contact reminders.
    QString contactSoundFile;
    bool contactSoundRead = false;
    fire(*db,
         {QStringLiteral("usertable"), QStringLiteral("id"), QStringLiteral("alarmtime"), ContactSql,
          {thisMinute, nextMinute},
          [&](const SqlQuery& q) {
              if (!contactSoundRead) {
                  contactSoundFile = contactSound ? contactSound() : QString();
                  contactSoundRead = true;
              }
              ReminderEntry e = rowEntry(q, QStringLiteral("title"), q.str(QStringLiteral("alarmtime")), 2,
                                         QStringLiteral("groupid"), ItemRecordContact);
              e.sound = contactSoundFile;
              return e;
          }},
         fired);

    // In-basket items.
    fire(*db,
         {QStringLiteral("usernote"), QStringLiteral("keyid"), QStringLiteral("txtime"), InbasketSql,
          {NoDate, nextMinute},
          [](const SqlQuery& q) {
              return rowEntry(q, QStringLiteral("nodetitle"), q.str(QStringLiteral("txtime")), 4,
                              QStringLiteral("keyid"), ItemRecordInBasket);
          }},
         fired);

    handOff(*sink, *db, t, fired);
    busy_ = false;
    return int(fired.size());
}

int ReminderPoller::pollMemos()
{
    if (busy_) return 0;
    Database* db = connection();
    if (!db) return 0;
    ReminderSink* sink = sink_ ? sink_() : nullptr;
    if (!sink) return 0;

    const QDateTime now = Clock::now();
    const QString thisMinute = minuteStamp(now);
    if (thisMinute == lastMemoPollMinute) return 0;
    lastMemoPollMinute = thisMinute;
    busy_ = true;
    const QString nextMinute = minuteStamp(now.addSecs(60));
    const QString timeOfDay = now.time().toString(QStringLiteral("HH:mm")) + QStringLiteral(":00");
    QVector<PendingReminder> fired;
    Transaction t(*db, Database::Lock::Read);

    // One-time memo reminders: one due this minute fires whatever its flag,
    // one due earlier when it has not fired yet.
    fire(*db,
         {QStringLiteral("newnote"), QStringLiteral("keyid"), QStringLiteral("txtime"), MemoOnceSql,
          {NoDate, thisMinute, thisMinute, nextMinute},
          [](const SqlQuery& q) {
              return rowEntry(q, QStringLiteral("nodetitle"), q.str(QStringLiteral("txtime")), 3,
                              QStringLiteral("keyid"), ItemRecordMemo);
          }},
         fired);

    // Interval memo reminders: every stime..etime of every day, each jgfz
    // minutes counted from stime. They fire by their interval, not by their
    // flag, so a failed mark changes nothing.
    {
        const int minuteNow = now.time().hour() * 60 + now.time().minute();
        QSet<qint64> unmarked;
        SqlQuery q(db);
        if (RunSql(q, MemoIntervalUnmarkedSql, {timeOfDay, timeOfDay}))
            for (; !q.eof(); q.next()) unmarked.insert(q.toInt64(QStringLiteral("keyid")));
        struct Due {
            QString stime;
            qint64 key;
            PendingReminder pending;
        };
        QVector<Due> due;
        SqlQuery step(db);
        for (qint64 interval = 0; RunSql(step, MemoIntervalNextSql, {interval}) && !step.eof();) {
            interval = step.toInt64(QStringLiteral("jgfz"));
            if (!RunSql(q, MemoIntervalDueSql, {interval, minuteNow % interval, timeOfDay, timeOfDay})) continue;
            for (; !q.eof(); q.next()) {
                const qint64 key = q.toInt64(QStringLiteral("keyid"));
                if (!q.toBool(QStringLiteral("gqwtx"))) unmarked.insert(key);
                PendingReminder p;
                p.entry = rowEntry(q, QStringLiteral("nodetitle"), thisMinute, 3, QStringLiteral("keyid"), ItemRecordMemo);
                p.needsMark = false; // marked below: interval memos fire by their interval
                p.key = db->path() + QStringLiteral(":newnote-interval:") + QString::number(key) + QLatin1Char(':') +
                        thisMinute;
                due.append({q.str(QStringLiteral("stime")), key, std::move(p)});
            }
        }
        q.close();
        step.close();
        for (const qint64 key : std::as_const(unmarked))
            RunSql(q, QStringLiteral("update newnote set gqwtx=1 where keyid=?"), {key});
        // Listed in the order of their windows' starts, as one pass over
        // the windows would find them.
        std::sort(due.begin(), due.end(), [](const Due& a, const Due& b) {
            return a.stime != b.stime ? a.stime < b.stime : a.key < b.key;
        });
        for (Due& d : due) fired.append(std::move(d.pending));
    }

    handOff(*sink, *db, t, fired);
    busy_ = false;
    return int(fired.size());
}

namespace {

// The distinct days of notice (srtxsj, jnrtxsj) from the least up, each
// found by one seek of the notice's index: the dates are then looked up
// per number of days, by month and day, through the same index.
QVector<int> BirthdayNoticeDays(Database& db, const QString& column, int least)
{
    // Names from the two callers below, never from data.
    QVector<int> days;
    SqlQuery q(&db);
    QVariant after = least;
    QString sql = QStringLiteral("select min(%1) from userinfo where %1>=?").arg(column);
    while (RunSql(q, sql, {after}) && !q.eof()) {
        const QVariant v = q.value(0);
        if (!v.isValid() || v.isNull()) break;
        // A number of days that is no whole number lists nothing; the ones
        // after it still do.
        if (v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int) days << v.toInt();
        after = v;
        sql = QStringLiteral("select min(%1) from userinfo where %1>?").arg(column);
    }
    return days;
}

// The months and days "MM-dd" that a date stored in any year has when,
// days earlier, it was today's month and day (across a leap day or not):
// the calendar repeats every 400 years.
QStringList BirthdayMonthDaysAhead(const QDate& today, int days)
{
    QStringList out;
    for (int y = 2000; y < 2400; ++y) {
        const QDate d(y, today.month(), today.day());
        if (!d.isValid()) continue;
        const QString md = d.addDays(days).toString(QStringLiteral("MM-dd"));
        if (!out.contains(md)) out << md;
    }
    return out;
}

QString BirthdayPlaceholders(qsizetype n)
{
    QStringList marks;
    for (qsizetype i = 0; i < n; ++i) marks << QStringLiteral("?");
    return marks.join(QLatin1Char(','));
}

} // namespace

int ReminderPoller::checkBirthdays()
{
    if (busy_ || !lunarMonthDay) return 0;
    Database* db = connection();
    if (!db) return 0;
    const QDate today = Clock::today();
    const QString lunarToday = lunarMonthDay(today);
    if (lunarToday == lastBirthdayCheckDay) return 0;
    lastBirthdayCheckDay = lunarToday;
    busy_ = true;

    const QString solar = QStringLiteral("阳历");
    const QString lunar = QStringLiteral("阴历");
    const QString both = QStringLiteral("阳历阴历");
    const QString sound = contactSound ? contactSound() : QString();
    // Each kind of date is listed in the order of the contacts' keys (a
    // contact's lunar birthday before its lunar anniversary); every lookup
    // goes through an index on the notice and the stored month and day, so
    // the check reads only the contacts it lists.
    struct Found {
        qint64 key;
        int order;
        ReminderEntry entry;
    };
    QVector<ReminderEntry> found;
    QVector<Found> kind;
    auto add = [&](const SqlQuery& q, const QString& what, int notice, const QString& timeText, int order = 0) {
        QString name = q.str(QStringLiteral("uname"));
        if (q.str(QStringLiteral("kzfield2")).trimmed() != QStringLiteral("2")) name = DecryptHex(name);
        ReminderEntry e;
        e.caption = name + (notice > 0 ? QStringLiteral("-%1天后").arg(notice) : QStringLiteral("-今日")) + what;
        e.timeText = timeText;
        e.image = 1;
        e.record.id = q.str(QStringLiteral("keyid"));
        e.record.kind = ItemRecordContact;
        e.sound = sound;
        kind.append({q.toInt64(QStringLiteral("keyid")), order, std::move(e)});
    };
    auto endKind = [&] {
        std::stable_sort(kind.begin(), kind.end(),
                         [](const Found& a, const Found& b) { return a.key != b.key ? a.key < b.key : a.order < b.order; });
        for (Found& f : kind) found.append(std::move(f.entry));
        kind.clear();
    };
    SqlQuery q(db);
    const QVector<int> birthdayNotices = BirthdayNoticeDays(*db, QStringLiteral("srtxsj"), 0);
    const QVector<int> anniversaryNotices = BirthdayNoticeDays(*db, QStringLiteral("jnrtxsj"), 0);

    // Solar birthdays whose days of notice begin today.
    for (const int n : birthdayNotices) {
        const QStringList days = BirthdayMonthDaysAhead(today, n);
        if (days.isEmpty()) continue;
        QVariantList params{n};
        for (const QString& d : days) params << d;
        params << NoDate << solar << both << today.toString(QStringLiteral("MM-dd"));
        if (RunSql(q, QStringLiteral("select keyid,uname,glrq,kzfield2,srtxsj from userinfo where srtxsj=? and "
                                     "substr(glrq,6,5) in (%1) and glrq>=? and (udtfmt=? or udtfmt=?) and "
                                     "strftime('%m-%d',glrq,(-srtxsj)||' days')=?")
                              .arg(BirthdayPlaceholders(days.size())),
                   params))
            for (; !q.eof(); q.next())
                add(q, QStringLiteral("阳历生日"), q.toInt(QStringLiteral("srtxsj")), q.str(QStringLiteral("glrq")));
    }
    endKind();

    // Lunar birthdays and anniversaries on the day.
    if (RunSql(q, QStringLiteral("select keyid,uname,uhsr,kzfield2 from userinfo where +srtxsj=0 "
                                 "and (udtfmt=? or udtfmt=?) and srmd=? order by keyid"),
               {lunar, both, lunarToday}))
        for (; !q.eof(); q.next()) add(q, QStringLiteral("阴历生日"), 0, q.str(QStringLiteral("uhsr")));
    endKind();
    if (RunSql(q, QStringLiteral("select keyid,uname,jnrylrq,kzfield2 from userinfo where +jnrtxsj=0 "
                                 "and (jnrfmt=? or jnrfmt=?) and jnrmd=? order by keyid"),
               {lunar, both, lunarToday}))
        for (; !q.eof(); q.next()) add(q, QStringLiteral("阴历纪念日"), 0, q.str(QStringLiteral("jnrylrq")));
    endKind();

    // Solar anniversaries whose days of notice begin today: the stored
    // date's month and day, or an older "mm-dd" as it stands.
    const QVariant todayText = DbTime::toDb(today);
    for (const int n : anniversaryNotices) {
        if (RunSql(q, QStringLiteral("select keyid,uname,ujhjnr,kzfield2,jnrtxsj from userinfo where jnrtxsj=? "
                                     "and substr(ujhjnr,6,5)=? and ujhjnr<>'' and (jnrfmt=? or jnrfmt=?) "
                                     "and length(trim(ujhjnr))>5 and strftime('%m-%d',ujhjnr)=strftime('%m-%d',?,jnrtxsj||' days')"),
                   {n, today.addDays(n).toString(QStringLiteral("MM-dd")), solar, both, todayText}))
            for (; !q.eof(); q.next())
                add(q, QStringLiteral("阳历纪念日"), q.toInt(QStringLiteral("jnrtxsj")), q.str(QStringLiteral("ujhjnr")));
    }
    if (RunSql(q, QStringLiteral("select keyid,uname,ujhjnr,kzfield2,jnrtxsj from userinfo where length(trim(ujhjnr))<=5 "
                                 "and ujhjnr<>'' and jnrtxsj>=0 and (jnrfmt=? or jnrfmt=?) "
                                 "and trim(ujhjnr)=strftime('%m-%d',?,jnrtxsj||' days')"),
               {solar, both, todayText}))
        for (; !q.eof(); q.next())
            add(q, QStringLiteral("阳历纪念日"), q.toInt(QStringLiteral("jnrtxsj")), q.str(QStringLiteral("ujhjnr")));
    endKind();

    // Lunar birthdays and anniversaries a number of days ahead.
    for (const int n : birthdayNotices) {
        if (n <= 0) continue;
        const QString key = lunarMonthDay(today.addDays(n));
        if (key.trimmed().isEmpty()) continue;
        if (RunSql(q, QStringLiteral("select keyid,uname,srmd,kzfield2 from userinfo where +srtxsj=? and srmd=? "
                                     "and (udtfmt=? or udtfmt=?)"),
                   {n, key, lunar, both}))
            for (; !q.eof(); q.next()) add(q, QStringLiteral("阴历生日"), n, q.str(QStringLiteral("srmd")), 0);
    }
    for (const int n : anniversaryNotices) {
        if (n <= 0) continue;
        const QString key = lunarMonthDay(today.addDays(n));
        if (RunSql(q, QStringLiteral("select keyid,uname,jnrmd,kzfield2 from userinfo where +jnrtxsj=? and jnrmd=? "
                                     "and (jnrfmt=? or jnrfmt=?)"),
                   {n, key, lunar, both}))
            for (; !q.eof(); q.next()) add(q, QStringLiteral("阴历纪念日"), n, q.str(QStringLiteral("jnrmd")), 1);
    }
    endKind();
    q.close();

    if (!found.isEmpty()) {
        if (ReminderSink* sink = sink_ ? sink_() : nullptr) {
            for (const ReminderEntry& e : found) sink->addReminder(e, false);
            sink->showReminders();
            sink->playReminderSound();
        }
    }
    busy_ = false;
    return int(found.size());
}

QStringList ReminderPoller::statementTexts()
{
    return {TaskSql,     ScheduleSql, AdvanceLeadSql,          AdvanceSql,          ContactSql,
            InbasketSql, MemoOnceSql, MemoIntervalUnmarkedSql, MemoIntervalNextSql, MemoIntervalDueSql};
}

void InstallReminderPoller(DataModule& data, ReminderPoller& poller)
{
    data.onReminderPoll = [&poller] { poller.pollReminders(); };
    data.onMemoPoll = [&poller] { poller.pollMemos(); };
}
