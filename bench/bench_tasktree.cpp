// Loading and showing the task view of a large account: 1 000, 10 000 and
// 100 000 tasks in a forest four levels deep, a fifth of them completed,
// with labels and delegates.
//
// The yardstick of the store's load is the same reads through the SQLite
// API on the same connection (the task columns, the labels, the delegate
// counts), each row's numbers and texts kept in a small record. The
// yardstick of the view adds what the least model of the tree must build:
// the records linked to their parents and sorted among their siblings.
#include "bench/BenchCompare.h"
#include "bench/BenchMainWindow.h"
#include "bench/PageReads.h"
#include "core/AccountService.h"
#include "core/DataModule.h"
#include "platform/AppDir.h"
#include "platform/Database.h"
#include "platform/RunSql.h"
#include "core/ModuleView.h"
#include "tasks/TaskStore.h"
#include "tasks/Tasks.h"

#include <QApplication>
#include <QHash>
#include <QPixmap>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <memory>

namespace {


// Adds tasks until the open account holds count: each new task goes under
// one of the last tasks made (or to the top), so levels and siblings vary.
void GrowTasks(int count, QRandomGenerator& rng, QVector<int>& ids, QVector<int>& levels)
{
    Database& db = Db();
    Transaction t(db);
    SqlQuery q(&db);
    for (int i = int(ids.size()); i < count; ++i) {
        int parent = 0, level = 0;
        if (!ids.isEmpty() && rng.bounded(100) < 75) {
            const int pick = int(ids.size()) - 1 - int(rng.bounded(qMin<qsizetype>(ids.size(), 50)));
            if (levels[pick] < 3) {
                parent = ids[pick];
                level = levels[pick] + 1;
            }
        }
        const bool done = rng.bounded(5) == 0;
        const QDate due = QDate(2024, 1, 1).addDays(rng.bounded(365));
        RunSql(q,
               "insert into mytask (rctitle, parentid, nodelevel, nodeindex, progress, txxxmsg, enddtime, startdtime, "
               "updatetime, tasklevel, isalarm, existfile, remarck, activelevel, gzyxj, Achievetime, gzhj, sytime, xqjl) "
               "values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
               {QStringLiteral("任务 %1 整理材料").arg(i), parent, level, i % 7, done ? 100 : int(rng.bounded(100)),
                done ? QStringLiteral("已完成") : QStringLiteral("进行中"), due.toString("yyyy-MM-dd") + " 00:00:00",
                due.addDays(-10).toString("yyyy-MM-dd") + " 09:00:00", "2024-05-01 12:00:00", int(rng.bounded(5)) - 1,
                int(rng.bounded(2)), int(rng.bounded(2)), i % 3 ? QString() : QStringLiteral("备注"), int(rng.bounded(3)),
                -1, done ? QVariant("2024-05-02 08:00:00") : QVariant(), QStringLiteral("环境%1").arg(i % 9),
                QStringLiteral("%1小时").arg(i % 5), QStringLiteral("精力%1").arg(i % 4)});
        const int id = int(db.lastInsertId());
        ids.append(id);
        levels.append(level);
        if (i % 4 == 0) RunSql(q, "insert into tasklinkplace (taskid, placename) values (?, ?)", {id, QStringLiteral("工作")});
        if (i % 10 == 0) RunSql(q, "insert into useraction (linkid, flag, titlemsg) values (?, 1, 'x')", {id});
    }
    t.commit();
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    bench::MainWindowProgram program;
    // The fixed cost of the page: its first open on an empty account.
    program.measureFixedCost(QStringLiteral("task view first open, empty account"), ViewKind::Task,
                             bench::repetitions(9));

    QRandomGenerator rng(20240520);
    QVector<int> ids, levels;
    for (const int count : bench::rowCounts({1000, 10000, 100000})) {
        GrowTasks(count, rng, ids, levels);
        sqlite3* h = Db().handle();
        const int reps = bench::repetitions(count >= 100000 ? 5 : 9);
        bench::compare(QStringLiteral("TaskStore::loadTasks, %1 tasks").arg(count),
                       [] { volatile auto n = TaskStore(Db()).loadTasks().size(); (void)n; },
                       [h] { volatile size_t n = bench::readTasks(h); (void)n; }, reps);
        // What the user waits on at every start: the page created, loaded
        // and painted in the main window.
        program.compareFirstOpen(QStringLiteral("task view first open, %1 tasks").arg(count), ViewKind::Task,
                                 [h] { volatile size_t n = bench::readTaskTree(h); (void)n; }, reps);
        std::unique_ptr<ModuleView> view(Tasks::CreateTaskView(nullptr));
        view->resize(1200, 800);
        view->show();
        bench::compare(QStringLiteral("task view reload to first paint, %1 tasks").arg(count),
                       [&] {
                           view->firstLoad();
                           QPixmap shot = view->grab();
                           volatile qint64 k = shot.cacheKey();
                           (void)k;
                       },
                       [h] { volatile size_t n = bench::readTaskTree(h); (void)n; }, reps);
    }
    return 0;
}
