// One tick of each reminder poll over accounts with 1 000, 10 000 and
// 100 000 reminder rows of every kind: tasks, schedule occurrences at a
// time, schedule occurrences in advance, contact reminders, in-basket
// items, one-time memos and interval memos. Past rows have fired, future
// ones are pending; the ticks measured find nothing new, as almost every
// tick does.
//
// The yardstick reads the same rows through the SQLite API on the same
// connection: the select statements of a tick with the same values, each
// on its own, nothing marked.
#include "bench/BenchCompare.h"
#include "core/AccountService.h"
#include "core/InstallSettings.h"
#include "core/ReminderPoller.h"
#include "platform/AppDir.h"
#include "platform/Clock.h"
#include "platform/Database.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <memory>

namespace {

// Both sides of each comparison take their time from this one moment: main fixes the clock to it
// and the raw reads compute their bounds from it. Being 30 seconds into 12:00, it makes the
// current minute run from 12:00 up to, but not including, 12:01.
const QDateTime PollNow(QDate(2024, 5, 6), QTime(12, 0, 30));

// Takes the poller's reminders without sound or windows, so a measured tick carries no display
// cost.
class CountingSink : public ReminderSink {
public:
    int count = 0;
    void addReminder(const ReminderEntry&, bool) override { ++count; }
    int reminderCount() const override { return count; }
    void playReminderSound() override {}
    void showReminders() override {}
    void setReminderCaption(const QString&) override {}
};

// An account file of its own in a temporary directory. The directory is declared before the
// database, so on destruction the connection goes first and the directory is removed after it.
struct ReminderAccount {
    QTemporaryDir home;
    Database db;

    explicit ReminderAccount(int rowsPerKind)
    {
        qputenv("QUILLMARCH_HOME", home.path().toUtf8());
        ResetAppDir();
        const QString path = home.path() + QStringLiteral("/bench.lmz");
        if (!AccountService::createAccountFile(path) || !db.open(path, DbPassword())) qFatal("no account");
        fill(rowsPerKind);
    }

    void fill(int rowsPerKind)
    {
        // The fixed seed gives the same rows on every run. All the loops below draw from this one
        // generator in turn, so an added or moved draw changes every row after it.
        QRandomGenerator rng(20240506);
        // A moment within a year either side of now; past ones have fired.
        auto moment = [&](bool& fired) {
            // Minutes from -525600 to 525599, a year to each side.
            const qint64 offset = qint64(rng.bounded(2 * 365 * 24 * 60)) - 365 * 24 * 60;
            // Moves every moment at least two days away from now, so none lands in the measured
            // minute. Offset 0 becomes 2024-05-08 12:00:30 and is pending; offset -1 becomes
            // 2024-05-04 11:59:30 and has fired.
            const QDateTime t = PollNow.addSecs(offset * 60 + (offset >= 0 ? 2 * 24 * 3600 : -2 * 24 * 3600));
            fired = t < PollNow;
            return t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        };
        // One transaction around all the inserts; otherwise SQLite would commit each row by
        // itself.
        Transaction t(db);
        bool fired = false;
        // rwjindw is 0, 25, 50, 75 or 100, and the tick's select leaves out 100, so about a fifth
        // of the pending tasks are never candidates.
        for (int i = 0; i < rowsPerKind; ++i) {
            const QString due = moment(fired);
            db.exec(QStringLiteral("insert into rwtable (rctitle,alarmdate,rwjindw,gqwtx,groupid,soundfile) "
                                   "values (?,?,?,?,?,'a.wav')"),
                    {QStringLiteral("任务提醒 %1").arg(i), due, rng.bounded(5) * 25, fired ? 1 : 0, i / 3});
        }
        for (int i = 0; i < rowsPerKind; ++i) {
            const QString due = moment(fired);
            db.exec(QStringLiteral("insert into rctable (rctitle,alarmdate,startdate,isalarm,gqwtx,myfield1,groupid) "
                                   "values (?,?,?,?,?,0,?)"),
                    {QStringLiteral("日程 %1").arg(i), due, due, rng.bounded(4) ? 1 : 0, fired ? 1 : 0, i / 5});
        }
        // The lead is myfield2*myfield3 in seconds: 0 to 59 minutes or 0 to 59 hours, e.g. 30 *
        // 3600 = 108000 for 30 hours.
        for (int i = 0; i < rowsPerKind; ++i) {
            const QString start = moment(fired);
            db.exec(QStringLiteral("insert into rctable (rctitle,alarmdate,startdate,isalarm,gqwtx,myfield1,myfield2,"
                                   "myfield3,groupid) values (?,?,?,1,?,1,?,?,?)"),
                    {QStringLiteral("提前 %1").arg(i), start, start, fired ? 1 : 0, rng.bounded(60),
                     rng.bounded(2) ? 60 : 3600, i / 5});
        }
        for (int i = 0; i < rowsPerKind; ++i) {
            const QString due = moment(fired);
            db.exec(QStringLiteral("insert into usertable (title,startdate,enddate,alarmtime,groupid,gqwtx) "
                                   "values (?,?,?,?,?,?)"),
                    {QStringLiteral("人脉 %1").arg(i), due.left(10), due.left(10), due, i, fired ? 1 : 0});
        }
        // About a third of the items get a null txtime, which no range comparison in the tick
        // matches.
        for (int i = 0; i < rowsPerKind; ++i) {
            const QString due = moment(fired);
            db.exec(QStringLiteral("insert into usernote (keyid,nodetitle,txtime,gqwtx,soundfile) values (?,?,?,?,'')"),
                    {i + 1, QStringLiteral("收集 %1").arg(i), rng.bounded(3) ? QVariant(due) : QVariant(),
                     fired ? 1 : 0});
        }
        // Only rows with nodetype 2 and istx set can be picked by the one-time select; istimetx 0
        // keeps all of these out of the interval selects, which read the same table.
        for (int i = 0; i < rowsPerKind; ++i) {
            const QString due = moment(fired);
            db.exec(QStringLiteral("insert into newnote (nodetitle,nodetype,istx,txtime,gqwtx,istimetx) "
                                   "values (?,?,?,?,?,0)"),
                    {QStringLiteral("备忘 %1").arg(i), rng.bounded(4) ? 2 : 1, rng.bounded(3) ? 1 : 0, due,
                     fired ? 1 : 0});
        }
        for (int i = 0; i < rowsPerKind; ++i) {
            // Daily windows anywhere in the day, every 2 to 120 minutes; the
            // starts fall on odd minutes and the intervals are even, so the
            // measured minute (12:00) fires none.
            const int from = int(rng.bounded(22 * 60)) | 1;
            // The latest start is 21:59 and the end is capped at 23:59, so each window lasts at
            // least 30 minutes and never crosses midnight, which the plain stime<=? and etime>=?
            // test relies on.
            const int to = std::min(from + 30 + int(rng.bounded(600)), 24 * 60 - 1);
            auto hhmmss = [](int m) { return QTime(m / 60, m % 60).toString(QStringLiteral("HH:mm:ss")); };
            db.exec(QStringLiteral("insert into newnote (nodetitle,nodetype,istx,istimetx,stime,etime,jgfz,gqwtx) "
                                   "values (?,2,0,1,?,?,?,1)"),
                    {QStringLiteral("间隔 %1").arg(i), hhmmss(from), hhmmss(to), 2 * (1 + int(rng.bounded(60)))});
        }
        t.commit();
    }
};

// The cut text serves as a bound in string comparison: "2024-05-06 12:00:59" sorts after
// "2024-05-06 12:00" and before "2024-05-06 12:01", so stored seconds need no handling.
QString minuteOf(const QDateTime& t) { return t.toString(QStringLiteral("yyyy-MM-dd HH:mm")); }

// The reads of one reminder tick, as plain statements on the same indexes.
void rawReminderTick(sqlite3* h)
{
    const QString next = minuteOf(PollNow.addSecs(60));
    const QString thisMinute = minuteOf(PollNow);
    bench::stepAll(h,
                   "select id,groupid,rctitle,alarmdate,soundfile,gqwtx from rwtable "
                   "where gqwtx=0 and rwjindw<>100 and alarmdate>=? and alarmdate<? order by alarmdate,id",
                   {QStringLiteral("1900"), next});
    bench::stepAll(h,
                   "select id,groupid,rctitle,alarmdate,rwjindw,soundfile,gqwtx from rctable "
                   "where isalarm<>0 and gqwtx=0 and myfield1=0 and alarmdate>=? and alarmdate<? order by alarmdate,id",
                   {QStringLiteral("1900"), next});
    // The longest lead among the pending rows has to be known first, because it limits the range
    // of start dates the next select must look through.
    qint64 lead = 0;
    bool any = false;
    bench::stepAll(h,
                   "select myfield2*myfield3 as lead from rctable where isalarm<>0 and gqwtx=0 and myfield1<>0 "
                   "order by myfield2*myfield3 desc limit 1",
                   {}, [&](sqlite3_stmt* st) {
                       any = sqlite3_column_type(st, 0) != SQLITE_NULL;
                       lead = sqlite3_column_int64(st, 0);
                   });
    if (any) {
        // Seconds are dropped and UTC is used so that adding the lead is plain arithmetic, with no
        // daylight-saving jump, as in SQLite's datetime(). With a lead of 59 hours (212400 s) the
        // bound is 2024-05-08 23:01:00; a row starting then or later cannot be due yet. The
        // datetime() condition then tests each remaining row by its own lead.
        const QDateTime n(PollNow.date(), QTime(PollNow.time().hour(), PollNow.time().minute()), Qt::UTC);
        bench::stepAll(h,
                       "select id,groupid,rctitle,alarmdate,startdate,rwjindw,soundfile,gqwtx from rctable "
                       "where isalarm<>0 and gqwtx=0 and myfield1<>0 and startdate<? "
                       "and datetime(startdate,(-(myfield2*myfield3))||' seconds')<? order by startdate,id",
                       {n.addSecs(60 + lead).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), next});
    }
    // Unlike the other kinds, contacts are read for the current minute only, with no reach back to
    // overdue rows.
    bench::stepAll(h,
                   "select id,groupid,title,alarmtime,gqwtx from usertable "
                   "where gqwtx=0 and alarmtime>=? and alarmtime<? order by alarmtime,id",
                   {thisMinute, next});
    bench::stepAll(h,
                   "select keyid,txtime,nodetitle,gqwtx,soundfile from usernote "
                   "where gqwtx=0 and txtime>=? and txtime<? order by txtime,rowid",
                   {QStringLiteral("1900"), next});
}

// The reads of a memo tick: the one-time memos, then the interval memos
// not marked yet, and those due this minute looked up interval by interval
// through the same indexes.
void rawMemoTick(sqlite3* h)
{
    const QString next = minuteOf(PollNow.addSecs(60));
    const QString thisMinute = minuteOf(PollNow);
    const QString timeOfDay = PollNow.time().toString(QStringLiteral("HH:mm")) + QStringLiteral(":00");
    const int minuteNow = PollNow.time().hour() * 60 + PollNow.time().minute();
    // Two ranges in one select: unmarked memos from before this minute, and all memos of this
    // minute whether marked or not.
    bench::stepAll(h,
                   "select keyid,txtime,nodetitle,gqwtx,soundfile from newnote "
                   "where istx<>0 and nodetype=2 and ((gqwtx=0 and txtime>=? and txtime<?) or (txtime>=? and txtime<?)) "
                   "order by txtime,keyid",
                   {QStringLiteral("1900"), thisMinute, thisMinute, next});
    bench::stepAll(h,
                   "select keyid from newnote where istimetx<>0 and nodetype=2 and gqwtx=0 and stime<=? and etime>=? "
                   "order by stime,keyid",
                   {timeOfDay, timeOfDay});
    // Steps through the distinct intervals in rising order, each lookup taking the smallest one
    // above the last: 2, 4, up to 120 here. When no row is left, found stays 0 and the loop ends.
    // Starting above 0 also keeps the modulo below from dividing by zero.
    for (qint64 interval = 0;;) {
        qint64 found = 0;
        bench::stepAll(h, "select jgfz from newnote where istimetx<>0 and nodetype=2 and jgfz>? order by jgfz limit 1",
                       {interval}, [&](sqlite3_stmt* st) { found = sqlite3_column_int64(st, 0); });
        if (found <= interval) break;
        interval = found;
        // A memo is due when its start and the current minute leave the same remainder by the
        // interval. A start of 10:01 is minute 601, remainder 1 for interval 10, while 12:00 is
        // minute 720, remainder 0, so it does not match.
        bench::stepAll(h,
                       "select keyid,nodetitle,soundfile,gqwtx,stime from newnote "
                       "where istimetx<>0 and nodetype=2 and jgfz=? and "
                       "(((cast(substr(stime,1,2) as integer)*60+cast(substr(stime,4,2) as integer))%jgfz)+jgfz)%jgfz=? "
                       "and stime<=? and etime>=?",
                       {interval, minuteNow % interval, timeOfDay, timeOfDay});
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    Clock::setFixed(PollNow);
    for (const int rows : bench::rowCounts({1000, 10000, 100000})) {
        auto account = std::make_unique<ReminderAccount>(rows);
        CountingSink sink;
        // Declared after the sink and the account it reaches through references, so it is
        // destroyed before them.
        ReminderPoller poller([&] { return &sink; }, [&] { return &account->db; });
        // Some advance rows really are due here: a lead of up to 59 hours can exceed the two-day
        // gap kept around now. These untimed polls take them before the measured ticks.
        poller.pollReminders(); // anything left due fires once
        poller.pollMemos();
        sqlite3* h = account->db.handle();
        bench::compare(QStringLiteral("reminder poll, %1 rows of each kind").arg(rows),
                       [&] { poller.pollReminders(); }, [&] { rawReminderTick(h); }, bench::repetitions(15));
        // The table also holds as many one-time memos, and both sides read those too. The clock
        // stands still, so the remembered minute has to be cleared for each pass to do its work.
        bench::compare(QStringLiteral("interval-memo poll, %1 memos").arg(rows),
                       [&] {
                           poller.lastMemoPollMinute.clear(); // a new minute every pass
                           poller.pollMemos();
                       },
                       [&] { rawMemoTick(h); }, bench::repetitions(15));
        // Done while the handle is still open, as the account and its connection go at the end of
        // this pass.
        bench::releaseStatements(h);
    }
    return 0;
}
