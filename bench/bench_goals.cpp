// The goal page of a large account: 10 000 and 100 000 goals in a forest
// four levels deep, with dates, states, kinds, levels and a fifth of them
// completed.
//
// The yardstick is the raw read of the tree's rows (the columns the tree
// shows, in the stored order) through the SQLite API on the same connection.
#include "bench/BenchCompare.h"
#include "bench/BenchMainWindow.h"
#include "bench/PageReads.h"
#include "core/DataModule.h"
#include "gtd/GoalStore.h"
#include "platform/Database.h"
#include "platform/RunSql.h"

#include <QApplication>
#include <QRandomGenerator>

namespace {

void GrowGoals(int count, QRandomGenerator& rng, QVector<qint64>& ids, QVector<int>& levels)
{
    static const char* const states[] = {"未开始", "进行中", "正等待", "已推迟", "已完成"};
    static const char* const kinds[] = {"周目标", "月目标", "季度目标", "年度目标", "远期目标"};
    static const char* const grades[] = {"低", "普通", "高", "核心"};
    Database& db = Db();
    Transaction t(db);
    SqlQuery q(&db);
    for (int i = int(ids.size()); i < count; ++i) {
        qint64 parent = 0;
        int level = 1;
        if (!ids.isEmpty() && rng.bounded(100) < 80) {
            const int pick = int(ids.size()) - 1 - int(rng.bounded(qMin<qsizetype>(ids.size(), 40)));
            if (levels[pick] < 4) {
                parent = ids[pick];
                level = levels[pick] + 1;
            }
        }
        const bool done = rng.bounded(5) == 0;
        const QDate start = QDate(2024, 1, 1).addDays(rng.bounded(700));
        RunSql(q,
               "insert into target (pid, nodelevel, nodeindex, tagname, startdate, enddate, tagstate, tagjd, taglx, "
               "tagjb, tagzj, overdate) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
               {parent, level, i % 9, QStringLiteral("目标 %1 提升团队的交付质量").arg(i),
                start.toString("yyyy-MM-dd") + " 00:00:00", start.addDays(90).toString("yyyy-MM-dd") + " 00:00:00",
                QString::fromUtf8(states[done ? 4 : rng.bounded(4)]), done ? 100 : int(rng.bounded(100)),
                QString::fromUtf8(kinds[rng.bounded(5)]), QString::fromUtf8(grades[rng.bounded(4)]),
                i % 3 ? QString() : QStringLiteral("总结 %1").arg(i),
                done ? QVariant(start.addDays(60).toString("yyyy-MM-dd") + " 12:00:00") : QVariant()});
        ids.append(db.lastInsertId());
        levels.append(level);
    }
    t.commit();
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    bench::MainWindowProgram program;
    const int reps = bench::repetitions();
    program.measureFixedCost(QStringLiteral("goal first open, empty account (fixed)"), ViewKind::Goal, reps);
    QRandomGenerator rng(20240611);
    QVector<qint64> ids;
    QVector<int> levels;
    for (const int count : bench::rowCounts({10000, 100000})) {
        GrowGoals(count, rng, ids, levels);
        sqlite3* h = Db().handle();
        // The reader alone: every goal decoded into its record and handed
        // over (the page makes its node of it), then the tree order handed
        // over.
        bench::compare(QStringLiteral("GoalStore::readTree, %1 goals").arg(count),
                       [] {
                           qint64 n = 0;
                           GoalStore(Db()).readTree([&n](GoalNode&& t) { n += t.id; },
                                                    [&n](qsizetype number) { n += number; });
                           volatile qint64 k = n;
                           (void)k;
                       },
                       [h] { volatile int n = bench::readGoalTree(h); (void)n; }, reps);
        program.compareFirstOpen(QStringLiteral("goal first open, %1 goals").arg(count), ViewKind::Goal,
                             [h] { volatile int n = bench::readGoalTree(h); (void)n; }, reps);
    }
    bench::releaseStatements(Db().handle());
    return 0;
}
