// The schedule view of a busy account, through the real main window: the
// week of today holds N items (10 000 and 100 000) of every shape the
// planners draw (timed, all-day, spanning days, with types, reminders,
// importance, repeats, attachments, progress), and as many again lie in
// the two years before the shown window, with a tenth of N in the year
// after it, so the window's query has to find its rows among others.
//
// The yardstick of every line is the raw read of the window's occurrence
// rows (the columns the view shows) through the SQLite API on the same
// connection: what the view cannot do without.
//   first open   the view freed, created, loaded and painted (month view)
//   switch       day, week and month planner chosen in turn, painted
//   loader       the window's occurrences read into entries
//   fixed cost   the first open and the switches on an empty account
#include "bench/BenchCompare.h"
#include "bench/BenchMainWindow.h"
#include "bench/PageReads.h"
#include "core/AccountState.h"
#include "core/DataModule.h"
#include "platform/Clock.h"
#include "platform/Database.h"
#include "platform/RunSql.h"
#include "schedule/Schedule.h"
#include "schedule/ScheduleLoader.h"

#include <QApplication>
#include <QPixmap>
#include <QRandomGenerator>
#include <cstdio>

namespace {

// The window the view shows first: the 42 days around today's month, weeks
// beginning on Monday (the view's default).
struct ShownWindow {
    QDate first;
    QDate last;
};

ShownWindow shownWindow()
{
    const QDate first = ScheduleLoader::windowStart(Clock::today(), 1);
    return {first, first.addDays(41)};
}

QString stored(const QDateTime& t) { return t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")); }

// Adds count occurrence rows: N in today's week, N before the window,
// N / 10 after it.
void FillSchedule(int count)
{
    QRandomGenerator rng(20240611);
    const ShownWindow w = shownWindow();
    const QDate today = Clock::today();
    const QDate weekStart = today.addDays(1 - today.dayOfWeek());
    QVector<int> styles;
    for (const CalendarType& s : Account().calendarStyles) styles << s.id;
    Database& db = Db();
    Transaction t(db);
    SqlQuery q(&db);
    auto add = [&](const QDate& day, int i) {
        const int kind = int(rng.bounded(100));
        QDateTime start(day, QTime(7 + int(rng.bounded(12)), int(rng.bounded(4)) * 15));
        QDateTime end = start.addSecs(60 * (30 + 15 * int(rng.bounded(8))));
        bool allDay = false;
        if (kind < 10) {
            allDay = true;
            start = QDateTime(day, QTime(0, 0));
            end = QDateTime(day.addDays(1), QTime(0, 0));
        } else if (kind < 15) {
            end = start.addDays(1 + int(rng.bounded(3)));
        }
        const int series = i % 5 == 0 ? i / 5 + 1 : 0;
        RunSql(q,
               "insert into rctable (rctitle, startdate, enddate, styletype, groupid, isalarm, fjnum, rwjindw, tasklevel, "
               "activelevel, isgroup, isqtsj, remarkmsg) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
               {QStringLiteral("日程 %1 讨论方案").arg(i), stored(start), stored(end),
                styles.isEmpty() ? -1 : styles[int(rng.bounded(int(styles.size())))], series, int(rng.bounded(3) == 0),
                int(rng.bounded(10) == 0), int(rng.bounded(5)) * 25, int(rng.bounded(5)) - 1, series ? 1 : 0,
                series ? 1 : 0, allDay ? 1 : 0, QStringLiteral("备注")});
    };
    for (int i = 0; i < count; ++i) add(weekStart.addDays(rng.bounded(7)), i);
    for (int i = 0; i < count; ++i) add(w.first.addDays(-1 - int(rng.bounded(730))), count + i);
    for (int i = 0; i < count / 10; ++i) add(w.last.addDays(1 + int(rng.bounded(365))), 2 * count + i);
    t.commit();
}

// A switch is timed alone: the planner shown before it is chosen untimed.
void compareSwitch(const QString& label, ScheduleViewCommand from, ScheduleViewCommand to, bench::MainWindowProgram& p,
                   const std::function<void()>& raw, int reps)
{
    std::vector<double> a, b;
    auto ours = [&] {
        RunScheduleViewCommand(to);
        const QPixmap shot = p.main().grab();
        volatile qint64 k = shot.cacheKey();
        (void)k;
    };
    for (int i = 0; i < reps; ++i) {
        RunScheduleViewCommand(from);
        QApplication::processEvents();
        if (i % 2 == 0) {
            a.push_back(bench::timeMs(ours));
            b.push_back(bench::timeMs(raw));
        } else {
            b.push_back(bench::timeMs(raw));
            a.push_back(bench::timeMs(ours));
        }
    }
    bench::report(label, a, b);
}

const struct {
    const char* name;
    ScheduleViewCommand from;
    ScheduleViewCommand to;
} kSwitches[] = {
    {"day", ScheduleViewCommand::MonthView, ScheduleViewCommand::DayView},
    {"week", ScheduleViewCommand::DayView, ScheduleViewCommand::WeekView},
    {"month", ScheduleViewCommand::WeekView, ScheduleViewCommand::MonthView},
};

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const ShownWindow w = shownWindow();

    {
        // The fixed cost: an empty account.
        bench::MainWindowProgram p;
        const int reps = bench::repetitions(9);
        p.measureFixedCost(QStringLiteral("fixed: schedule first open, empty account"), ViewKind::Schedule, reps);
        for (const auto& s : kSwitches) {
            std::vector<double> ms;
            for (int i = 0; i < reps; ++i) {
                RunScheduleViewCommand(s.from);
                ms.push_back(bench::timeMs([&] {
                    RunScheduleViewCommand(s.to);
                    volatile qint64 k = p.main().grab().cacheKey();
                    (void)k;
                }));
            }
            const bench::Spread sp = bench::spreadOf(ms);
            std::printf("%-44s min %9.3f med %9.3f ms\n",
                        qPrintable(QStringLiteral("fixed: switch to %1 planner, empty account").arg(QLatin1String(s.name))),
                        sp.min, sp.median);
        }
        std::fflush(stdout);
        bench::releaseStatements(Db().handle());
    }

    for (const int count : bench::rowCounts({10000, 100000})) {
        bench::MainWindowProgram p;
        FillSchedule(count);
        sqlite3* h = Db().handle();
        const int reps = bench::repetitions(count >= 100000 ? 5 : 9);
        const int rows = bench::readScheduleWindow(h, {w.first, w.last});
        std::printf("-- %d items in the week of today, %d rows in the shown window\n", count, rows);
        auto raw = [h, &w] { volatile int n = bench::readScheduleWindow(h, {w.first, w.last}); (void)n; };

        const QVector<CalendarType> styles = Account().calendarStyles;
        bench::compare(QStringLiteral("loader: window occurrences, %1").arg(count),
                       [&] {
                           volatile auto n = ScheduleLoader(Db()).occurrences(w.first, w.last, styles, 64).size();
                           (void)n;
                       },
                       raw, reps);
        p.compareFirstOpen(QStringLiteral("first open of the schedule view, %1").arg(count), ViewKind::Schedule,
                             raw, reps);
        for (const auto& s : kSwitches)
            compareSwitch(QStringLiteral("switch to %1 planner, %2").arg(QLatin1String(s.name)).arg(count), s.from, s.to, p,
                          raw, reps);
        bench::releaseStatements(h);
    }
    return 0;
}
