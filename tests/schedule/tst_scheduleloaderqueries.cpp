// The statements the schedule view runs on every open, switch and pick of a
// day: each is served by an index (no table read whole), and each finds
// exactly the rows that the day-by-day comparisons through strftime() found,
// for every stored shape at the edges of the range.
#include "support/TestAccount.h"
#include "support/TestMain.h"

#include "core/AccountState.h"
#include "core/LunarCalendar.h"
#include "core/DataModule.h"
#include "platform/Database.h"
#include "platform/RunSql.h"
#include "schedule/ScheduleLoader.h"

#include <QTest>
#include <sqlite3.h>

namespace {

// The window of May 2024 with weeks from Monday: 2024-04-29 .. 2024-06-09.
const QDate kFirst(2024, 4, 29);
const QDate kLast(2024, 6, 9);

// The statements as they were, day by day through strftime(): the
// reference the new ones must agree with.
const char* const kOldOccurrences =
    "select r.id from rctable r where "
    "(strftime('%Y-%m-%d',r.startdate)<=?1 and strftime('%Y-%m-%d',r.enddate)>=?1) or "
    "(strftime('%Y-%m-%d',r.startdate)<=?2 and strftime('%Y-%m-%d',r.enddate)>=?2) or "
    "(strftime('%Y-%m-%d',r.startdate)>=?1 and strftime('%Y-%m-%d',r.startdate)<=?2) or "
    "(strftime('%Y-%m-%d',r.enddate)>=?1 and strftime('%Y-%m-%d',r.enddate)<=?2) order by r.startdate,r.id";
const char* const kOldDayOccurrences =
    "select id from rctable where strftime('%Y-%m-%d',startdate)<=?1 and "
    "strftime('%Y-%m-%d %H:%M',enddate)>=?2 order by startdate,id";
const char* const kOldReminders =
    "select u.id from usertable u,userinfo i where u.groupid=i.keyid and "
    "strftime('%Y-%m-%d',u.startdate)>=?1 and strftime('%Y-%m-%d',u.startdate)<=?2 order by u.startdate";
const char* const kOldDayReminders =
    "select u.id from usertable u,userinfo i where i.keyid=u.groupid and strftime('%Y-%m-%d',u.startdate)=?1 "
    "order by u.startdate";

QString dayText(const QDate& d) { return d.toString(QStringLiteral("yyyy-MM-dd")); }

// The first column of every row.
QList<qint64> idsOf(const QString& sql, const QVariantList& params)
{
    QList<qint64> out;
    SqlQuery q(&Db());
    if (!RunSql(q, sql, params)) return {-1};
    for (; !q.eof(); q.next()) out << q.value(0).toLongLong();
    return out;
}

// The ids a statement of the loader finds: its own text with id first.
QList<qint64> newIds(const char* sql, const QVariantList& params)
{
    QList<qint64> out;
    Database& db = Db();
    if (sqlite3_stmt* st = db.prepare(QString::fromLatin1(sql), params)) {
        while (sqlite3_step(st) == SQLITE_ROW) out << sqlite3_column_int64(st, 0);
        db.release(st);
    } else {
        out << -1;
    }
    return out;
}

// The ids a statement of the loader finds and the steps of the virtual
// machine it took to find them: a count of work, the same on every run.
QPair<QList<qint64>, int> idsAndSteps(const char* sql, const QVariantList& params)
{
    QList<qint64> ids;
    int steps = -1;
    Database& db = Db();
    if (sqlite3_stmt* st = db.prepare(QString::fromLatin1(sql), params)) {
        sqlite3_stmt_status(st, SQLITE_STMTSTATUS_VM_STEP, 1); // a kept statement counts on from its last run
        while (sqlite3_step(st) == SQLITE_ROW) ids << sqlite3_column_int64(st, 0);
        steps = sqlite3_stmt_status(st, SQLITE_STMTSTATUS_VM_STEP, 0);
        db.release(st);
    }
    return {ids, steps};
}

QVariant stored(const QString& text)
{
    if (text == QLatin1String("NULL")) return QVariant();
    return text;
}

// The lines of a statement's query plan, with its first `values` values
// bound (days of the window of May 2024); none when it does not prepare.
QStringList planOf(const QString& sql, int values)
{
    QVariantList params = {dayText(kFirst), dayText(kLast.addDays(1)), QStringLiteral("2024-05-20 10:30"),
                           QStringLiteral("06-09")};
    params = params.mid(0, values);
    QStringList plan;
    Database& db = Db();
    sqlite3_stmt* st = db.prepare(QStringLiteral("explain query plan ") + sql, params);
    if (!st) return plan;
    while (sqlite3_step(st) == SQLITE_ROW) plan << Database::columnValue(st, 3).toString();
    db.release(st);
    return plan;
}

bool clearRows() { SqlQuery q(&Db()); return RunSql(q, "delete from rctable") && RunSql(q, "delete from usertable"); }

qint64 addOccurrence(const QVariant& start, const QVariant& end)
{
    SqlQuery q(&Db());
    if (!RunSql(q, "insert into rctable (rctitle,startdate,enddate,isqtsj,activelevel,rwjindw) values ('x',?,?,0,0,0)",
                {start, end}))
        return -1;
    return Db().lastInsertId();
}

} // namespace

class TestScheduleLoaderQueries : public QObject {
    Q_OBJECT

    std::unique_ptr<TestAccount> account_;
    qint64 contact_ = 0;

    qint64 addReminder(const QVariant& start)
    {
        SqlQuery q(&Db());
        if (!RunSql(q, "insert into usertable (title,startdate,groupid) values ('提醒',?,?)", {start, contact_})) return -1;
        return Db().lastInsertId();
    }

private slots:
    void init()
    {
        account_ = std::make_unique<TestAccount>();
        SqlQuery q(&Db());
        QVERIFY(RunSql(q, "insert into userinfo (nodetype,uname,kzfield2) values (2,'王伟','2')"));
        contact_ = Db().lastInsertId();
    }
    void cleanup() { account_.reset(); }

    // Each statement looks its rows up in an index: no line of its plan reads
    // rctable or usertable whole, not even in an index's order.
    void plansUseIndexes_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("table");
        QTest::addColumn<int>("values");
        QTest::newRow("window occurrences") << QString::fromLatin1(ScheduleLoader::OccurrenceSql) << "rctable" << 2;
        QTest::newRow("day occurrences") << QString::fromLatin1(ScheduleLoader::DayOccurrenceSql) << "rctable" << 3;
        QTest::newRow("window contact reminders") << QString::fromLatin1(ScheduleLoader::ContactReminderSql) << "usertable" << 2;
        QTest::newRow("day contact reminders") << QString::fromLatin1(ScheduleLoader::DayContactReminderSql) << "usertable" << 2;
        // The contacts' yearly dates by their month and day.
        using D = ScheduleLoader::ContactDate;
        const std::pair<D, const char*> dates[] = {{D::Birthday, "birthdays"},
                                                   {D::LunarBirthday, "lunar birthdays"},
                                                   {D::LunarAnniversary, "lunar anniversaries"},
                                                   {D::Anniversary, "wedding anniversaries"}};
        for (const auto& [kind, name] : dates) {
            QTest::newRow(qPrintable(QStringLiteral("window %1").arg(QLatin1String(name))))
                << ScheduleLoader::contactDateSql(kind, false) << "userinfo" << 4;
            QTest::newRow(qPrintable(QStringLiteral("window %1 over the year's end").arg(QLatin1String(name))))
                << ScheduleLoader::contactDateSql(kind, true) << "userinfo" << 4;
            QTest::newRow(qPrintable(QStringLiteral("day %1").arg(QLatin1String(name))))
                << ScheduleLoader::dayContactDateSql(kind) << "userinfo" << 3;
        }
    }
    void plansUseIndexes()
    {
        QFETCH(QString, sql);
        QFETCH(QString, table);
        QFETCH(int, values);
        // Ranges on the stored text only: no moment is parsed per row.
        QVERIFY2(!sql.contains(QLatin1String("strftime")), qPrintable(sql));
        // Some rows, so nothing is planned for an empty table.
        for (int i = 0; i < 50; ++i) {
            const QString at = dayText(kFirst.addDays(i - 20)) + QStringLiteral(" 09:00:00");
            QVERIFY(addOccurrence(at, at) > 0);
            QVERIFY(addReminder(at) > 0);
        }
        const QStringList plan = planOf(sql, values);
        QVERIFY2(!plan.isEmpty(), qPrintable(Db().lastError()));
        const QString text = plan.join(QStringLiteral(" | "));
        bool searched = false;
        for (const QString& line : plan) {
            QVERIFY2(!line.startsWith(QStringLiteral("SCAN TABLE ") + table), qPrintable(sql + "\n" + text));
            if (line.startsWith(QStringLiteral("SEARCH TABLE ") + table) && line.contains(QStringLiteral("INDEX ix_")))
                searched = true;
        }
        QVERIFY2(searched, qPrintable(sql + "\n" + text));
    }

    // The day tree's rows are chosen in the indexes alone, each range bounded
    // on both sides: the ends on the day in the end-and-start index, the
    // later ends among the occurrences over several days. A row of another
    // day is never read from the table to test its start.
    void dayOccurrencesAreChosenInTheIndex()
    {
        for (int i = 0; i < 50; ++i) {
            const QString at = dayText(kFirst.addDays(i - 20)) + QStringLiteral(" 09:00:00");
            QVERIFY(addOccurrence(at, at) > 0);
        }
        const QStringList plan = planOf(QString::fromLatin1(ScheduleLoader::DayOccurrenceSql), 3);
        const QString text = plan.join(QStringLiteral(" | "));
        for (const char* index : {"ix_rctable_enddate", "ix_rctable_spans"})
            QVERIFY2(text.contains(QStringLiteral("SEARCH TABLE rctable USING COVERING INDEX %1 (enddate>? AND enddate<?)")
                                       .arg(QLatin1String(index))),
                     qPrintable(text));
        // The rest of each chosen row comes by its id.
        QVERIFY2(text.contains(QStringLiteral("SEARCH TABLE rctable USING INTEGER PRIMARY KEY")), qPrintable(text));
        for (const QString& line : plan)
            QVERIFY2(!line.startsWith(QStringLiteral("SCAN TABLE rctable")), qPrintable(text));
    }

    // The day tree's statement does no more work for the occurrences of
    // other days: one-day ones before and after the day, and spans that end
    // before it, are not stepped over; the rows found stay the same.
    void dayOccurrencesSkipOtherDays()
    {
        const QDate day(2024, 5, 20);
        const QVariantList params = {dayText(day), dayText(day.addDays(1)), dayText(day) + QStringLiteral(" 10:30")};
        const QStringList shapes = {"2024-05-20 08:00:00|2024-05-20 23:00:00", "2024-05-20 09:00:00|2024-05-20 10:00:00",
                                    "2024-05-18 09:00:00|2024-05-22 10:00:00", "2024-05-20 22:00:00|2024-05-21 01:00:00",
                                    "2024-05-20 11:00:00|2024-05-20 11:00:00"};
        for (const QString& shape : shapes) {
            const QStringList ends = shape.split(QLatin1Char('|'));
            QVERIFY(addOccurrence(ends[0], ends[1]) > 0);
        }
        const auto before = idsAndSteps(ScheduleLoader::DayOccurrenceSql, params);
        QCOMPARE(before.first.size(), 4);
        QVERIFY(before.second > 0);
        for (int i = 1; i <= 150; ++i) {
            for (const QDate& d : {day.addDays(i % 30 + 1), day.addDays(-(i % 30) - 1)}) {
                const QString at = dayText(d) + QStringLiteral(" %1:00:00").arg(8 + i % 10, 2, 10, QLatin1Char('0'));
                QVERIFY(addOccurrence(at, at) > 0);
            }
            const QDate from = day.addDays(-(i % 30) - 3);
            QVERIFY(addOccurrence(dayText(from) + QStringLiteral(" 09:00:00"),
                                  dayText(from.addDays(2)) + QStringLiteral(" 09:00:00")) > 0);
        }
        const auto after = idsAndSteps(ScheduleLoader::DayOccurrenceSql, params);
        QCOMPARE(after.first, before.first);
        QCOMPARE(after.second, before.second);
    }

    // One occurrence row against the window 2024-04-29 .. 2024-06-09: found
    // or not, as the day-by-day comparison found it.
    void windowOccurrences_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        QTest::addColumn<bool>("found");
        QTest::addColumn<bool>("shown"); // the loader makes an entry of it
        QTest::newRow("first second") << "2024-04-29 00:00:00" << "2024-04-29 01:00:00" << true << true;
        QTest::newRow("last second") << "2024-06-09 23:59:59" << "2024-06-10 01:00:00" << true << true;
        QTest::newRow("ends the second before") << "2024-04-27 10:00:00" << "2024-04-28 23:59:59" << false << false;
        QTest::newRow("ends on the first second") << "2024-04-20 10:00:00" << "2024-04-29 00:00:00" << true << true;
        QTest::newRow("starts the second after") << "2024-06-10 00:00:00" << "2024-06-10 01:00:00" << false << false;
        QTest::newRow("spans the window") << "2024-01-01 08:00:00" << "2024-12-31 18:00:00" << true << true;
        QTest::newRow("spans to the last year") << "2024-01-01 08:00:00" << "9999-12-31 23:59:59" << true << true;
        QTest::newRow("spans from the window's last day") << "2024-06-09 23:00:00" << "2025-01-01 00:00:00" << true << true;
        QTest::newRow("spans from the day before") << "2024-04-28 23:00:00" << "2024-06-10 00:00:00" << true << true;
        QTest::newRow("days alone inside") << "2024-06-09" << "2024-06-09" << true << true;
        QTest::newRow("days alone after") << "2024-06-10" << "2024-06-11" << false << false;
        QTest::newRow("days alone spanning") << "2024-04-28" << "2024-06-10" << true << true;
        QTest::newRow("minutes") << "2024-06-09 23:59" << "2024-06-10 00:30" << true << true;
        QTest::newRow("T shape before") << "2024-04-28T23:59:59" << "2024-04-28T23:59:59" << false << false;
        QTest::newRow("T shape inside") << "2024-04-29T00:00:00" << "2024-04-29T00:30:00" << true << true;
        QTest::newRow("no start, end inside") << "NULL" << "2024-05-01 10:00:00" << true << false;
        QTest::newRow("empty start, end inside") << "" << "2024-05-01 10:00:00" << true << false;
        QTest::newRow("no start, end after") << "NULL" << "2024-07-01 10:00:00" << false << false;
        QTest::newRow("empty start, end after") << "" << "2024-07-01 10:00:00" << false << false;
        QTest::newRow("start inside, no end") << "2024-05-01 10:00:00" << "NULL" << true << true;
        QTest::newRow("start inside, empty end") << "2024-05-01 10:00:00" << "" << true << true;
        QTest::newRow("start before, no end") << "2024-04-01 10:00:00" << "NULL" << false << false;
        QTest::newRow("start before, empty end") << "2024-04-01 10:00:00" << "" << false << false;
        QTest::newRow("nothing") << "NULL" << "NULL" << false << false;
        QTest::newRow("empty") << "" << "" << false << false;
        QTest::newRow("ends before it starts, start inside") << "2024-05-10 10:00:00" << "2024-04-01 10:00:00" << true << true;
        QTest::newRow("ends before it starts, end inside") << "2024-07-10 10:00:00" << "2024-05-01 10:00:00" << true << true;
        QTest::newRow("ends before it starts, around") << "2024-07-10 10:00:00" << "2024-04-01 10:00:00" << false << false;
    }
    void windowOccurrences()
    {
        QFETCH(QString, start);
        QFETCH(QString, end);
        QFETCH(bool, found);
        QFETCH(bool, shown);
        QVERIFY(clearRows());
        // Neighbours on both sides and one inside, so order is compared too.
        const qint64 before = addOccurrence("2024-03-01 09:00:00", "2024-03-01 10:00:00");
        const qint64 inside = addOccurrence("2024-05-15 09:00:00", "2024-05-15 10:00:00");
        const qint64 after = addOccurrence("2024-08-01 09:00:00", "2024-08-01 10:00:00");
        const qint64 id = addOccurrence(stored(start), stored(end));
        QVERIFY(before > 0 && inside > 0 && after > 0 && id > 0);

        const QVariantList oldParams = {dayText(kFirst), dayText(kLast)};
        const QVariantList newParams = {dayText(kFirst), dayText(kLast.addDays(1))};
        const QList<qint64> old = idsOf(QString::fromLatin1(kOldOccurrences), oldParams);
        const QList<qint64> now = newIds(ScheduleLoader::OccurrenceSql, newParams);
        QCOMPARE(now, old);
        QCOMPARE(old.contains(id), found);
        QVERIFY(old.contains(inside));

        QList<qint64> entries;
        for (const PlannerEntry& e : ScheduleLoader(Db()).occurrences(kFirst, kLast, Account().calendarStyles, 64))
            entries << e.id;
        QCOMPARE(entries.contains(id), shown);
        QList<qint64> expected = old;
        if (!shown) expected.removeAll(id);
        QCOMPARE(entries, expected);
    }

    // One occurrence row against the day tree of 2024-05-20 at a minute: it
    // starts on or before the day and ends at or after the minute.
    void dayOccurrences_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        QTest::addColumn<QString>("minute");
        QTest::addColumn<bool>("found");
        const QString midnight = "00:00", morning = "10:30";
        QTest::newRow("ends on the minute") << "2024-05-20 09:00:00" << "2024-05-20 10:30:00" << morning << true;
        QTest::newRow("ends inside the minute") << "2024-05-20 09:00:00" << "2024-05-20 10:30:59" << morning << true;
        QTest::newRow("ends the second before") << "2024-05-20 09:00:00" << "2024-05-20 10:29:59" << morning << false;
        QTest::newRow("minutes, ends on it") << "2024-05-20 09:00" << "2024-05-20 10:30" << morning << true;
        QTest::newRow("minutes, ends before") << "2024-05-20 09:00" << "2024-05-20 10:29" << morning << false;
        QTest::newRow("T shape ends before") << "2024-05-20T09:00:00" << "2024-05-20T10:29:00" << morning << false;
        QTest::newRow("T shape ends after") << "2024-05-20T09:00:00" << "2024-05-20T10:31:00" << morning << true;
        QTest::newRow("day alone at midnight") << "2024-05-20" << "2024-05-20" << midnight << true;
        QTest::newRow("day alone later") << "2024-05-20" << "2024-05-20" << morning << false;
        QTest::newRow("day alone, a minute past midnight") << "2024-05-20" << "2024-05-20" << "00:01" << false;
        QTest::newRow("minutes, ends after") << "2024-05-20 09:00" << "2024-05-20 10:31" << morning << true;
        QTest::newRow("T shape ends on the minute") << "2024-05-20T09:00:00" << "2024-05-20T10:30:00" << morning << true;
        QTest::newRow("ends at midnight, a minute past") << "2024-05-19 22:00:00" << "2024-05-20 00:00:00" << "00:01" << false;
        QTest::newRow("ends late, on the minute") << "2024-05-20 09:00:00" << "2024-05-20 23:00:30" << "23:00" << true;
        QTest::newRow("ends at midnight, picked day") << "2024-05-19 22:00:00" << "2024-05-20 00:00:00" << midnight << true;
        QTest::newRow("ends the day before") << "2024-05-19 22:00:00" << "2024-05-19 23:59:59" << midnight << false;
        QTest::newRow("ends the next day") << "2024-05-20 23:00:00" << "2024-05-21 00:00:00" << morning << true;
        QTest::newRow("spans the day") << "2024-01-01 08:00:00" << "2024-12-31 18:00:00" << morning << true;
        QTest::newRow("starts on the last second") << "2024-05-20 23:59:59" << "2024-05-21 01:00:00" << morning << true;
        QTest::newRow("starts the next day") << "2024-05-21 00:00:00" << "2024-05-21 01:00:00" << midnight << false;
        QTest::newRow("no start") << "NULL" << "2024-05-20 12:00:00" << morning << false;
        QTest::newRow("empty start") << "" << "2024-05-20 12:00:00" << morning << false;
        QTest::newRow("no end") << "2024-05-20 09:00:00" << "NULL" << midnight << false;
        QTest::newRow("empty end") << "2024-05-20 09:00:00" << "" << midnight << false;
    }
    void dayOccurrences()
    {
        QFETCH(QString, start);
        QFETCH(QString, end);
        QFETCH(QString, minute);
        QFETCH(bool, found);
        QVERIFY(clearRows());
        const qint64 inside = addOccurrence("2024-05-20 08:00:00", "2024-05-20 23:00:00");
        const qint64 later = addOccurrence("2024-05-22 09:00:00", "2024-05-22 10:00:00");
        const qint64 id = addOccurrence(stored(start), stored(end));
        QVERIFY(inside > 0 && later > 0 && id > 0);
        const QDate day(2024, 5, 20);
        const QString at = dayText(day) + QLatin1Char(' ') + minute;
        const QList<qint64> old = idsOf(QString::fromLatin1(kOldDayOccurrences), {dayText(day), at});
        const QList<qint64> now = newIds(ScheduleLoader::DayOccurrenceSql, {dayText(day), dayText(day.addDays(1)), at});
        QCOMPARE(now, old);
        QCOMPARE(old.contains(id), found);
        QVERIFY(old.contains(inside) && !old.contains(later));

        QList<qint64> nodes;
        const QDateTime moment(day, QTime::fromString(minute, QStringLiteral("HH:mm")));
        for (const DayTreeEntry& e : ScheduleLoader(Db()).dayTree(moment, Account().calendarStyles))
            if (e.info.kind == QStringLiteral("日程")) nodes << e.info.id;
        QCOMPARE(nodes, old);
    }

    // A node of the day tree shows its times, or 多日事件 from a whole day
    // (86 400 seconds) on, or 全天事件; timePart, which paints the node's
    // time, says the same.
    void dayTreeCaptions_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        QTest::addColumn<bool>("allDay");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("time");
        QTest::newRow("an hour and a half") << "2024-05-20 09:05:00" << "2024-05-20 10:30:00" << false
                                            << "09:05-10:30     会" << "09:05-10:30";
        QTest::newRow("a second short of a day") << "2024-05-20 09:00:00" << "2024-05-21 08:59:59" << false
                                                 << "09:00-08:59     会" << "09:00-08:59";
        QTest::newRow("a day to the second") << "2024-05-20 09:00:00" << "2024-05-21 09:00:00" << false
                                             << "多日事件  会" << "多日事件";
        QTest::newRow("three days") << "2024-05-18 00:00:00" << "2024-05-21 23:00:00" << false << "多日事件  会"
                                    << "多日事件";
        QTest::newRow("minutes alone") << "2024-05-20 23:15" << "2024-05-21 00:45" << false << "23:15-00:45     会"
                                       << "23:15-00:45";
        QTest::newRow("midnight to midnight") << "2024-05-20 00:00:00" << "2024-05-20 00:00:00" << false
                                              << "00:00-00:00     会" << "00:00-00:00";
        QTest::newRow("all day") << "2024-05-20 00:00:00" << "2024-05-21 00:00:00" << true << "全天事件  会"
                                 << "全天事件";
    }
    void dayTreeCaptions()
    {
        QFETCH(QString, start);
        QFETCH(QString, end);
        QFETCH(bool, allDay);
        QFETCH(QString, caption);
        QFETCH(QString, time);
        QVERIFY(clearRows());
        SqlQuery q(&Db());
        QVERIFY(RunSql(q, "insert into rctable (rctitle,startdate,enddate,isqtsj,activelevel,rwjindw) values ('会',?,?,?,0,0)",
                       {start, end, allDay ? 1 : 0}));
        const QVector<DayTreeEntry> nodes =
            ScheduleLoader(Db()).dayTree(QDateTime(QDate(2024, 5, 20), QTime(0, 0)), Account().calendarStyles);
        QCOMPARE(nodes.size(), 1);
        QCOMPARE(nodes[0].caption, caption);
        QCOMPARE(ScheduleLoader::timePart(nodes[0].info), time);
    }

    // Contact reminders by their start: the window's and one day's.
    void contactReminders_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<bool>("inWindow");
        QTest::addColumn<bool>("onDay"); // 2024-06-09, the window's last day
        QTest::newRow("first second") << "2024-04-29 00:00:00" << true << false;
        QTest::newRow("second before") << "2024-04-28 23:59:59" << false << false;
        QTest::newRow("last second") << "2024-06-09 23:59:59" << true << true;
        QTest::newRow("second after") << "2024-06-10 00:00:00" << false << false;
        QTest::newRow("day alone") << "2024-06-09" << true << true;
        QTest::newRow("minutes") << "2024-06-09 08:00" << true << true;
        QTest::newRow("T shape") << "2024-06-09T08:00:00" << true << true;
        QTest::newRow("nothing") << "NULL" << false << false;
        QTest::newRow("empty") << "" << false << false;
    }
    void contactReminders()
    {
        QFETCH(QString, start);
        QFETCH(bool, inWindow);
        QFETCH(bool, onDay);
        QVERIFY(clearRows());
        // Two more at the same moment around it, so ties keep their order.
        const qint64 a = addReminder("2024-06-09 08:00:00");
        const qint64 id = addReminder(stored(start));
        const qint64 b = addReminder("2024-06-09 08:00:00");
        QVERIFY(a > 0 && id > 0 && b > 0);
        const QDate day = kLast;

        const QList<qint64> old = idsOf(QString::fromLatin1(kOldReminders), {dayText(kFirst), dayText(kLast)});
        QCOMPARE(newIds(ScheduleLoader::ContactReminderSql, {dayText(kFirst), dayText(kLast.addDays(1))}), old);
        QCOMPARE(old.contains(id), inWindow);
        const QList<qint64> oldDay = idsOf(QString::fromLatin1(kOldDayReminders), {dayText(day)});
        QCOMPARE(newIds(ScheduleLoader::DayContactReminderSql, {dayText(day), dayText(day.addDays(1))}), oldDay);
        QCOMPARE(oldDay.contains(id), onDay);

        QList<qint64> entries;
        for (const PlannerEntry& e : ScheduleLoader(Db()).contactDates(kFirst, kLast))
            if (e.icons.toVector() == QVector<int>{11}) entries << e.id;
        QCOMPARE(entries, old);
    }

    // The contacts' yearly dates of a window, found by their months and
    // days: with a contact for every day of the year in each Gregorian kind
    // and for every lunar month and day in each lunar kind, a window lists
    // on each of its days exactly the contacts of that day (and the day
    // tree of a day the same), the Gregorian window over the year's end and
    // the lunar one over the lunar new year included.
    void yearlyDatesOfEveryDayOfTheWindow_data()
    {
        QTest::addColumn<QDate>("month");
        QTest::newRow("May 2024") << QDate(2024, 5, 1);
        QTest::newRow("December 2024, over the year's end") << QDate(2024, 12, 1);
        QTest::newRow("February 2024, over the lunar new year") << QDate(2024, 2, 1);
    }
    void yearlyDatesOfEveryDayOfTheWindow()
    {
        QFETCH(QDate, month);
        const QString solar = QStringLiteral("阳历"), lunar = QStringLiteral("阴历");
        {
            Transaction t(Db());
            QVERIFY(Db().exec(QStringLiteral("delete from userinfo where keyid<>?"), {contact_}));
            auto add = [](const QString& sql, const QVariantList& values) {
                SqlQuery q(&Db());
                QVERIFY(RunSql(q, sql, values));
            };
            // Every day of a leap year, Gregorian.
            for (QDate d(2000, 1, 1); d.year() == 2000; d = d.addDays(1)) {
                const QString md = d.toString(QStringLiteral("MM-dd"));
                add("insert into userinfo (nodetype,uname,kzfield2,udtfmt,glrq,srtxsj,uisalart) values (2,?,'2',?,?,0,1)",
                    {QStringLiteral("生") + md, solar, QStringLiteral("1972-") + md + QStringLiteral(" 00:00:00")});
                add("insert into userinfo (nodetype,uname,kzfield2,jnrfmt,ujhjnr) values (2,?,'2',?,?)",
                    {QStringLiteral("婚") + md, solar, QStringLiteral("1996-") + md});
            }
            // Every lunar month and day.
            for (int m = 1; m <= 12; ++m)
                for (int n = 1; n <= 30; ++n) {
                    const QString md = QStringLiteral("%1-%2").arg(m, 2, 10, QLatin1Char('0')).arg(n, 2, 10, QLatin1Char('0'));
                    add("insert into userinfo (nodetype,uname,kzfield2,udtfmt,uhsr,srmd,srtxsj) values (2,?,'2',?,'x',?,0)",
                        {QStringLiteral("农") + md, lunar, md});
                    add("insert into userinfo (nodetype,uname,kzfield2,jnrfmt,jnrmd) values (2,?,'2',?,?)",
                        {QStringLiteral("念") + md, lunar, md});
                }
            QVERIFY(t.commit());
        }
        const QDate first = ScheduleLoader::windowStart(month, 1), last = first.addDays(41);
        auto lunarKey = [](const QDate& d) {
            return QStringLiteral("%1-%2").arg(LunarMonth(d), 2, 10, QLatin1Char('0')).arg(LunarDay(d), 2, 10, QLatin1Char('0'));
        };
        // What each day of the window holds: its Gregorian contacts on it,
        // its lunar ones (a lunar month and day met twice, as in a leap
        // month, is listed on one of its days).
        QStringList expected, expectedLunar;
        for (QDate d = first; d <= last; d = d.addDays(1)) {
            const QString md = d.toString(QStringLiteral("MM-dd")), at = d.toString(Qt::ISODate);
            expected << QStringLiteral("生%1-阳历生日 %2").arg(md, at) << QStringLiteral("婚%1-婚纪念日 %2").arg(md, at);
            for (const char* kind : {"农%1-阴历生日", "念%1-阴历纪念日"})
                if (const QString e = QString::fromUtf8(kind).arg(lunarKey(d)); !expectedLunar.contains(e)) expectedLunar << e;
        }
        QStringList shown, shownLunar;
        for (const PlannerEntry& e : ScheduleLoader(Db()).contactDates(first, last)) {
            if (e.caption.contains(QStringLiteral("阴历"))) {
                shownLunar << e.caption;
                QCOMPARE(e.caption.mid(1, 5), lunarKey(e.recordStart.date()));
            } else {
                shown << e.caption + QLatin1Char(' ') + e.recordStart.date().toString(Qt::ISODate);
            }
        }
        shown.sort();
        expected.sort();
        QCOMPARE(shown, expected);
        shownLunar.sort();
        expectedLunar.sort();
        QCOMPARE(shownLunar, expectedLunar);
        // The day tree of a day of the window: the same contacts.
        for (const QDate& d : {first, last, first.addDays(20)}) {
            QStringList tree;
            for (const DayTreeEntry& e : ScheduleLoader(Db()).dayTreeContacts(d)) tree << e.info.title;
            tree.sort();
            const QString md = d.toString(QStringLiteral("MM-dd")), l = lunarKey(d);
            QStringList day = {QStringLiteral("生%1-阳历生日").arg(md), QStringLiteral("婚%1-阳历纪念日").arg(md),
                               QStringLiteral("农%1-阴历生日").arg(l), QStringLiteral("念%1-阴历纪念日").arg(l)};
            day.sort();
            QCOMPARE(tree, day);
        }
    }
};

QM_TEST_MAIN(TestScheduleLoaderQueries)
#include "tst_scheduleloaderqueries.moc"
