// A page's refresh after a batch of changes made elsewhere, as a 100 000-row
// import leaves it: the account holds 100 000 contacts in 40 groups, the
// contacts page shows with the group the import fills chosen (its list
// holding that group's members), and 100 000 contacts more are written into
// that group in one transaction and announced as one batch. The line
// watches the event loop from the announcement until the page has its new
// rows in place: the longest stretch it was not turning (bench/BenchFreeze.h,
// the goal half a second) and the whole (the contacts page's goal two
// seconds), with the CPU time of the main thread meanwhile, which a busy
// machine disturbs less. The rows written go between runs. The same for the
// task page: 100 000 tasks, 100 000 more announced. A line over a goal says
// so, and the bench ends with exit status 1 (not in the quick run of CI).
#include "bench/BenchColdStart.h"
#include "bench/BenchFreeze.h"
#include "bench/BenchMainWindow.h"
#include "contacts/ContactListModel.h"
#include "contacts/ContactTreeModel.h"
#include "contacts/ContactsPage.h"
#include "core/ChangeNotices.h"
#include "core/MainWindowCommands.h"
#include "tasks/TaskTreeModel.h"
#include "tasks/TasksPage.h"
#include "platform/Database.h"
#include "platform/RunSql.h"

#include <QApplication>
#include <QEventLoop>
#include <QTreeView>
#include <cstdio>

namespace {

// Writes count contacts into groups round the list (in one transaction)
// and gives their keys.
QList<QPair<qint64, ChangeKind>> addContacts(const QVector<qint64>& groups, int from, int count)
{
    Database& db = Db();
    Transaction t(db);
    SqlQuery q(&db);
    QList<QPair<qint64, ChangeKind>> added;
    added.reserve(count);
    for (int i = from; i < from + count; ++i) {
        RunSql(q,
               "insert into userinfo (nodetype, nodeparentkey, nodelevel, nodeindex, uname, kzfield2, uxb, umtel, uemail, "
               "uwkaddress) values (2, ?, 2, ?, ?, '2', ?, ?, ?, ?)",
               {groups[i % groups.size()], i, QStringLiteral("联系人%1").arg(i), i % 2 ? QStringLiteral("男") : QStringLiteral("女"),
                QStringLiteral("139%1").arg(10000000 + i), QStringLiteral("c%1@example.com").arg(i),
                QStringLiteral("墨舟公司%1部").arg(i % 30)});
        added.append({db.lastInsertId(), ChangeKind::Inserted});
    }
    t.commit();
    return added;
}

// Writes count top-level tasks (in one transaction) and gives their ids.
QList<QPair<qint64, ChangeKind>> addTasks(int from, int count)
{
    Database& db = Db();
    Transaction t(db);
    SqlQuery q(&db);
    QList<QPair<qint64, ChangeKind>> added;
    added.reserve(count);
    for (int i = from; i < from + count; ++i) {
        RunSql(q, "insert into mytask (rctitle, parentid, nodelevel, nodeindex, progress) values (?, 0, 0, ?, 0)",
               {QStringLiteral("任务%1").arg(i), i});
        added.append({db.lastInsertId(), ChangeKind::Inserted});
    }
    t.commit();
    return added;
}

// One line: the freeze is judged (half a second), and the whole against
// goalMs where the page has one (0: none); false when either is over.
// Announces a batch and waits until the page says its rows are in place: a
// page may say so within the announcement itself (new rows put in place at
// once) or turns of the event loop later (a reload).
template <typename Page, typename Signal>
void announceAndWait(Page* page, Signal done, RecordKind kind, const QList<QPair<qint64, ChangeKind>>& changes)
{
    bool heard = false;
    QEventLoop loop;
    QObject::connect(page, done, &loop, [&] {
        heard = true;
        loop.quit();
    });
    ChangeNotices::announceBatch(kind, changes);
    if (!heard) loop.exec();
}

bool printLine(const QString& label, const std::vector<double>& freeze, const std::vector<double>& total,
               const std::vector<double>& cpu, double goalMs)
{
    const bench::Spread f = bench::spreadOf(freeze), t = bench::spreadOf(total), c = bench::spreadOf(cpu);
    const bool freezeMet = bench::judgeStop(f.median), totalMet = goalMs <= 0 || t.median <= goalMs;
    std::printf("%-44s longest freeze min %7.1f med %7.1f ms %s | total min %8.1f med %8.1f ms", qPrintable(label), f.min,
                f.median, freezeMet ? "ok" : "FAIL", t.min, t.median);
    if (goalMs > 0) std::printf(" goal %6.0f %s", goalMs, totalMet ? "met " : "OVER");
    std::printf(" | cpu of the main thread med %8.1f ms\n", c.median);
    std::fflush(stdout);
    return freezeMet && totalMet;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    bench::MainWindowProgram program(QStringLiteral("contacts"));
    const int count = bench::rowCounts({100000}).last();
    QVector<qint64> groups;
    for (int i = 0; i < 40; ++i) {
        Db().exec(QStringLiteral("insert into userinfo (nodetype, nodeparentkey, nodelevel, nodeindex, uname, kzfield2) "
                                 "values (1, 0, 1, ?, ?, '2')"),
                  {i, QStringLiteral("分组%1").arg(i)});
        groups << Db().lastInsertId();
    }
    addContacts(groups, 0, count);
    const qint64 mark = Db().scalar(QStringLiteral("select max(keyid) from userinfo")).toLongLong();
    const qint64 target = groups[3];

    program.switchTo(ViewKind::Contact);
    auto* page = qobject_cast<ContactsPage*>(program.main().view(ViewKind::Contact));
    if (!page) qFatal("bench: no contacts page");
    page->tree()->setCurrentIndex(page->treeModel()->indexOfKey(target));
    QApplication::processEvents();
    std::printf("(contacts: %d, listed group: %d rows)\n", count, page->listModel()->rowCount());

    const int reps = bench::repetitions(3);
    std::vector<double> freeze, total, cpu;
    for (int r = 0; r < reps; ++r) {
        const QList<QPair<qint64, ChangeKind>> added = addContacts({target}, count, count);
        bench::Wait w;
        const bench::Cost cost = bench::timeCost([&] {
            w = bench::watchWait([&] { announceAndWait(page, &ContactsPage::contactsReloaded, RecordKind::Contact, added); });
        });
        cpu.push_back(cost.cpuMs);
        if (r == 0)
            std::printf("(listed after the batch: %d rows)\n", page->listModel()->rowCount());
        freeze.push_back(w.longestFreezeMs);
        total.push_back(w.totalMs);
        Db().exec(QStringLiteral("delete from userinfo where keyid>?"), {mark});
        // The page reads the group again without the rows (not watched).
        QList<QPair<qint64, ChangeKind>> gone;
        for (const auto& a : added) gone.append({a.first, ChangeKind::Deleted});
        announceAndWait(page, &ContactsPage::contactsReloaded, RecordKind::Contact, gone);
    }
    // The goal of the contacts page: its rows in place within two seconds.
    bool met = printLine(QStringLiteral("contacts page reload after %1 imported").arg(count), freeze, total, cpu,
                         count >= 100000 ? 2000 : 0);

    addTasks(0, count);
    const qint64 taskMark = Db().scalar(QStringLiteral("select max(id) from mytask")).toLongLong();
    program.switchTo(ViewKind::Task);
    auto* tasks = qobject_cast<TasksPage*>(program.main().view(ViewKind::Task));
    if (!tasks) qFatal("bench: no task page");
    freeze.clear();
    total.clear();
    cpu.clear();
    for (int r = 0; r < reps; ++r) {
        const QList<QPair<qint64, ChangeKind>> added = addTasks(count, count);
        bench::Wait w;
        const bench::Cost cost = bench::timeCost([&] {
            w = bench::watchWait([&] { announceAndWait(tasks, &TasksPage::tasksRefreshed, RecordKind::Task, added); });
        });
        cpu.push_back(cost.cpuMs);
        if (r == 0) std::printf("(task tree after the batch: %d rows)\n", tasks->model()->rowCount());
        freeze.push_back(w.longestFreezeMs);
        total.push_back(w.totalMs);
        Db().exec(QStringLiteral("delete from mytask where id>?"), {taskMark});
        QList<QPair<qint64, ChangeKind>> gone;
        for (const auto& a : added) gone.append({a.first, ChangeKind::Deleted});
        announceAndWait(tasks, &TasksPage::tasksRefreshed, RecordKind::Task, gone);
    }
    met = printLine(QStringLiteral("task page refresh after %1 imported").arg(count), freeze, total, cpu, 0) && met;
    // The quick run of CI only sees that the bench still runs.
    if (!met && !bench::quickRun()) return 1;
    return bench::stopsVerdict();
}
