// Loading and showing the task tree of a large account: 10 000 tasks in
// a forest four levels deep, a fifth of them completed, with labels and
// delegates.
#include "core/AccountService.h"
#include "core/TCustomerData.h"
#include "platform/AppDir.h"
#include "platform/Database.h"
#include "platform/RunSql.h"
#include "tasks/TaskStore.h"
#include "tasks/TaskTreeView.h"
#include "tasks/Tasks.h"
#include "tasks/Tfrmtaskfrm.h"

#include <QApplication>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

class QuietUi : public AccountUi {
public:
    bool askPassword(const QString&, QString&) override { return false; }
};

// Fills the open account with count tasks: each new task goes under one of
// the last tasks made (or to the top), so levels and siblings vary.
void GenerateTasks(int count)
{
    Database& db = Db();
    Transaction t(db);
    QRandomGenerator rng(20240520);
    QVector<int> ids;
    QVector<int> levels;
    SqlQuery q(&db);
    for (int i = 0; i < count; ++i) {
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
               "updatetime, tasklevel, isalarm, existfile, remarck, activelevel, gzyxj, Achievetime) "
               "values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
               {QStringLiteral("任务 %1 整理材料").arg(i), parent, level, i % 7, done ? 100 : int(rng.bounded(100)),
                done ? QStringLiteral("已完成") : QStringLiteral("进行中"), due.toString("yyyy-MM-dd") + " 00:00:00",
                due.addDays(-10).toString("yyyy-MM-dd") + " 09:00:00", "2024-05-01 12:00:00", int(rng.bounded(5)) - 1,
                int(rng.bounded(2)), int(rng.bounded(2)), i % 3 ? QString() : QStringLiteral("备注"), int(rng.bounded(3)),
                -1, done ? QVariant("2024-05-02 08:00:00") : QVariant()});
        const int id = int(db.lastInsertId());
        ids.append(id);
        levels.append(level);
        if (i % 4 == 0) RunSql(q, "insert into tasklinkplace (taskid, placename) values (?, ?)", {id, QStringLiteral("工作")});
        if (i % 10 == 0) RunSql(q, "insert into useraction (linkid, flag, titlemsg) values (?, 1, 'x')", {id});
    }
    t.commit();
}

struct Account {
    Account()
    {
        qputenv("QUILLMARCH_HOME", home.path().toUtf8());
        ResetAppDir();
        data = new TCustomerData;
        const QString path = AccountService::PathForName("bench");
        AccountService::CreateAccountFile(path);
        AccountService::OpenAccount(path, true, ui);
        GenerateTasks(10000);
    }
    QTemporaryDir home;
    QuietUi ui;
    TCustomerData* data = nullptr;
};

Account& account()
{
    static Account a;
    return a;
}

void BM_LoadTaskRows(benchmark::State& state)
{
    account();
    for (auto _ : state) {
        QVector<TTask> rows = TaskStore(Db()).loadTasks();
        benchmark::DoNotOptimize(rows.size());
    }
}
BENCHMARK(BM_LoadTaskRows)->Unit(benchmark::kMillisecond);

// What the user waits for when the task view opens: the full load into the
// tree, the filter, and the first painting of the window.
void BM_LoadAndShowTaskTree(benchmark::State& state)
{
    account();
    std::unique_ptr<ModuleView> view(Tasks::CreateTaskView(nullptr));
    view->resize(1200, 800);
    view->show();
    for (auto _ : state) {
        view->firstLoad();
        QPixmap shot = view->grab();
        benchmark::DoNotOptimize(shot.cacheKey());
    }
}
BENCHMARK(BM_LoadAndShowTaskTree)->Unit(benchmark::kMillisecond);

// The same with every level expanded and the completed tasks hidden.
void BM_LoadExpandAndFilterTaskTree(benchmark::State& state)
{
    account();
    std::unique_ptr<ModuleView> view(Tasks::CreateTaskView(nullptr));
    auto* frm = static_cast<Tfrmtaskfrm*>(view.get());
    view->resize(1200, 800);
    view->show();
    frm->setCompletedMode(-1);
    for (auto _ : state) {
        frm->LoadTasks();
        frm->tree()->expandAll();
        QPixmap shot = view->grab();
        benchmark::DoNotOptimize(shot.cacheKey());
    }
}
BENCHMARK(BM_LoadExpandAndFilterTaskTree)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
