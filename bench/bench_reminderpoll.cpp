// One tick of each reminder poll over an account with 100 000 reminder rows
// of every kind: tasks, schedule occurrences at a time, schedule occurrences
// in advance, contact reminders, in-basket items, one-time memos and
// interval memos. Past rows have fired, future ones are pending; the ticks
// measured find nothing new, as almost every tick does.
#include "core/AccountService.h"
#include "core/InstallSettings.h"
#include "core/ReminderPoller.h"
#include "platform/AppDir.h"
#include "platform/Clock.h"
#include "platform/Database.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

constexpr int RowsPerKind = 100000;
const QDateTime Now(QDate(2024, 5, 6), QTime(12, 0, 30));

class CountingSink : public ReminderSink {
public:
    int count = 0;
    void addReminder(const ReminderEntry&, bool) override { ++count; }
    int reminderCount() const override { return count; }
    void PlayReminderSound() override {}
    void showReminders() override {}
    void setReminderCaption(const QString&) override {}
};

struct Account {
    QTemporaryDir home;
    Database db;

    Account()
    {
        qputenv("QUILLMARCH_HOME", home.path().toUtf8());
        ResetAppDir();
        const QString path = home.path() + QStringLiteral("/bench.lmz");
        if (!AccountService::CreateAccountFile(path) || !db.open(path, DbPassword())) qFatal("no account");
        fill();
    }

    void fill()
    {
        QRandomGenerator rng(20240506);
        // A moment within a year either side of now; past ones have fired.
        auto moment = [&](bool& fired) {
            const qint64 offset = qint64(rng.bounded(2 * 365 * 24 * 60)) - 365 * 24 * 60;
            const QDateTime t = Now.addSecs(offset * 60 + (offset >= 0 ? 2 * 24 * 3600 : -2 * 24 * 3600));
            fired = t < Now;
            return t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        };
        Transaction t(db);
        bool fired = false;
        for (int i = 0; i < RowsPerKind; ++i) {
            const QString due = moment(fired);
            db.exec(QStringLiteral("insert into rwtable (rctitle,alarmdate,rwjindw,gqwtx,groupid,soundfile) "
                                   "values (?,?,?,?,?,'a.wav')"),
                    {QStringLiteral("任务提醒 %1").arg(i), due, rng.bounded(5) * 25, fired ? 1 : 0, i / 3});
        }
        for (int i = 0; i < RowsPerKind; ++i) {
            const QString due = moment(fired);
            db.exec(QStringLiteral("insert into rctable (rctitle,alarmdate,startdate,isalarm,gqwtx,myfield1,groupid) "
                                   "values (?,?,?,?,?,0,?)"),
                    {QStringLiteral("日程 %1").arg(i), due, due, rng.bounded(4) ? 1 : 0, fired ? 1 : 0, i / 5});
        }
        for (int i = 0; i < RowsPerKind; ++i) {
            const QString start = moment(fired);
            db.exec(QStringLiteral("insert into rctable (rctitle,alarmdate,startdate,isalarm,gqwtx,myfield1,myfield2,"
                                   "myfield3,groupid) values (?,?,?,1,?,1,?,?,?)"),
                    {QStringLiteral("提前 %1").arg(i), start, start, fired ? 1 : 0, rng.bounded(60),
                     rng.bounded(2) ? 60 : 3600, i / 5});
        }
        for (int i = 0; i < RowsPerKind; ++i) {
            const QString due = moment(fired);
            db.exec(QStringLiteral("insert into usertable (title,startdate,enddate,alarmtime,groupid,gqwtx) "
                                   "values (?,?,?,?,?,?)"),
                    {QStringLiteral("人脉 %1").arg(i), due.left(10), due.left(10), due, i, fired ? 1 : 0});
        }
        for (int i = 0; i < RowsPerKind; ++i) {
            const QString due = moment(fired);
            db.exec(QStringLiteral("insert into usernote (keyid,nodetitle,txtime,gqwtx,soundfile) values (?,?,?,?,'')"),
                    {i + 1, QStringLiteral("收集 %1").arg(i), rng.bounded(3) ? QVariant(due) : QVariant(),
                     fired ? 1 : 0});
        }
        for (int i = 0; i < RowsPerKind; ++i) {
            const QString due = moment(fired);
            db.exec(QStringLiteral("insert into newnote (nodetitle,nodetype,istx,txtime,gqwtx,istimetx) "
                                   "values (?,?,?,?,?,0)"),
                    {QStringLiteral("备忘 %1").arg(i), rng.bounded(4) ? 2 : 1, rng.bounded(3) ? 1 : 0, due,
                     fired ? 1 : 0});
        }
        for (int i = 0; i < RowsPerKind; ++i) {
            // Daily windows anywhere in the day, every 5 to 120 minutes; the
            // starts fall on odd minutes so the measured minute fires none.
            const int from = int(rng.bounded(22 * 60)) | 1;
            const int to = std::min(from + 30 + int(rng.bounded(600)), 24 * 60 - 1);
            auto hhmmss = [](int m) { return QTime(m / 60, m % 60).toString(QStringLiteral("HH:mm:ss")); };
            db.exec(QStringLiteral("insert into newnote (nodetitle,nodetype,istx,istimetx,stime,etime,jgfz,gqwtx) "
                                   "values (?,2,0,1,?,?,?,1)"),
                    {QStringLiteral("间隔 %1").arg(i), hhmmss(from), hhmmss(to), 2 * (1 + int(rng.bounded(60)))});
        }
        t.commit();
    }
};

Account& account()
{
    static Account a;
    return a;
}

void BM_ReminderPoll(benchmark::State& state)
{
    Account& a = account();
    Clock::setFixed(Now);
    CountingSink sink;
    ReminderPoller poller([&] { return &sink; }, [&] { return &a.db; });
    poller.PollReminders(); // anything left due fires once
    for (auto _ : state) benchmark::DoNotOptimize(poller.PollReminders());
    state.counters["fired"] = sink.count;
}
BENCHMARK(BM_ReminderPoll)->Unit(benchmark::kMillisecond);

void BM_MemoPoll(benchmark::State& state)
{
    Account& a = account();
    Clock::setFixed(Now);
    CountingSink sink;
    ReminderPoller poller([&] { return &sink; }, [&] { return &a.db; });
    poller.PollMemos();
    for (auto _ : state) {
        poller.LastMemoPollMinute.clear(); // a new minute every pass
        benchmark::DoNotOptimize(poller.PollMemos());
    }
    state.counters["fired"] = sink.count;
}
BENCHMARK(BM_MemoPoll)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    account();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
