// The today page of a large account: 10 000 and 100 000 rows of each kind
// it lists (schedule occurrences, tasks, in-basket items) spread over two
// years around today, every tenth of them on today itself, so the 今天 tab
// lists a tenth of each table.
//
// The yardstick is the raw read of the rows the page shows (the same
// columns, found by ranges on the stored times) through the SQLite API on
// the same connection, through the same indexes.
#include "bench/BenchCompare.h"
#include "bench/BenchMainWindow.h"
#include "bench/PageReads.h"
#include "core/DataModule.h"
#include "gtd/TodayPeriod.h"
#include "gtd/TodayStore.h"
#include "platform/Clock.h"
#include "platform/Database.h"
#include "platform/RunSql.h"

#include <QApplication>

namespace {

QString benchMoment(const QDate& d, int secs)
{
    return QDateTime(d, QTime(0, 0).addSecs(secs)).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

void GrowToday(int count, int& made)
{
    Database& db = Db();
    Transaction t(db);
    SqlQuery q(&db);
    const QDate today = Clock::today();
    for (int i = made; i < count; ++i) {
        const QDate day = i % 10 == 0 ? today : today.addDays(i % 730 - 365);
        const int secs = 6 * 3600 + (i * 37) % (15 * 3600);
        RunSql(q,
               "insert into rctable (rctitle, startdate, enddate, groupid, isqtsj, rwjindw) values (?, ?, ?, ?, ?, ?)",
               {QStringLiteral("日程 %1 与客户讨论方案").arg(i), benchMoment(day, secs),
                benchMoment(i % 50 == 1 ? day.addDays(3) : day, secs + 3600), i + 1, i % 17 == 0 ? 1 : 0,
                i % 3 == 0 ? 100 : 50});
        RunSql(q,
               "insert into mytask (rctitle, startdtime, enddtime, Achievetime, progress, parentid, nodelevel) "
               "values (?, ?, ?, ?, ?, 0, 0)",
               {QStringLiteral("任务 %1 整理材料").arg(i), benchMoment(day.addDays(-3), secs), benchMoment(day, secs),
                i % 5 == 0 ? QVariant(benchMoment(day, secs + 600)) : QVariant(), i % 5 == 0 ? 100 : 40});
        RunSql(q,
               "insert into usernote (keyid, nodetitle, nodetype, createdate, updatedate, isjm, gqwtx) "
               "values (?, ?, '2', ?, ?, '2', 0)",
               {i + 1, QStringLiteral("收集的想法 %1").arg(i), benchMoment(day, secs), benchMoment(day, secs)});
    }
    made = count;
    t.commit();
}

// Like bench::compare, for a switch: before each timed switch to the today
// page another page is shown, untimed.
void compareSwitch(const QString& label, bench::MainWindowProgram& program, const std::function<void()>& raw, int reps)
{
    std::vector<double> a, b;
    for (int i = 0; i < reps; ++i) {
        if (i % 2) b.push_back(bench::timeMs(raw));
        program.switchTo(ViewKind::InBasket);
        a.push_back(bench::timeMs([&] { volatile qint64 k = program.switchTo(ViewKind::Today); (void)k; }));
        if (i % 2 == 0) b.push_back(bench::timeMs(raw));
    }
    bench::report(label, a, b);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    bench::MainWindowProgram program;
    const int reps = bench::repetitions();
    const TodayPeriod period = TodayPeriod::ofTab(1, Clock::today(), 1);
    program.measureFixedCost(QStringLiteral("today first open, empty account (fixed)"), ViewKind::Today, reps);
    compareSwitch(QStringLiteral("switch to today, empty account (fixed)"), program, [] {}, reps);
    int made = 0;
    for (const int count : bench::rowCounts({10000, 100000})) {
        GrowToday(count, made);
        sqlite3* h = Db().handle();
        bench::compare(QStringLiteral("TodayStore 今天 lists, %1 rows each").arg(count),
                       [&] {
                           const TodayStore store(Db());
                           volatile auto n = store.scheduleRows(period).size() + store.taskRows(period).size() +
                                             store.inBasketRows(period).size();
                           (void)n;
                       },
                       [h] { volatile int n = bench::readTodayRows(h); (void)n; }, reps);
        program.compareFirstOpen(QStringLiteral("today first open, %1 rows each").arg(count), ViewKind::Today,
                             [h] { volatile int n = bench::readTodayRows(h); (void)n; }, reps);
        // A switch: the in-basket page is shown first (not timed), then the today page.
        compareSwitch(QStringLiteral("switch to today, %1 rows each").arg(count), program,
                      [h] { volatile int n = bench::readTodayRows(h); (void)n; }, reps);
    }
    bench::releaseStatements(Db().handle());
    return 0;
}
