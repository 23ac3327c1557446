// The memo page of a large account: 10 000 and 100 000 memos in 50 groups
// (some nested), every memo with a subject, a text and a label.
//
// Lines, each paired in one run with its yardstick, the raw sqlite3_step
// read of the same rows and columns on the same connection:
// - the tree reader (MemoTreeModel::load) against the raw read of the tree's
//   select, each row's texts made strings and kept;
// - the page's first open through the real main window (created, tree and
//   root listing loaded, painted) against the same raw read;
// - the page's fixed cost: its first open on an empty account.
#include "bench/BenchTreePage.h"
#include "core/DataModule.h"
#include "platform/Database.h"
#include "platform/RunSql.h"
#include "records/MemoTreeModel.h"

#include <QApplication>
#include <vector>

namespace {

struct MemosGrowth {
    QVector<qint64> groups;
    int memos = 0;
};

void GrowMemos(MemosGrowth& g, int count)
{
    Database& db = Db();
    Transaction t(db);
    SqlQuery q(&db);
    for (int i = int(g.groups.size()); i < 50; ++i) {
        const qint64 parent = i >= 40 ? g.groups[i - 40] : 0;
        RunSql(q, "insert into newnote (nodetype,nodeparentkey,nodelevel,nodeindex,nodetitle,createdate,updatedate) "
                  "values (1,?,?,?,?,'2024-01-01 08:00:00','2024-01-01 08:00:00')",
               {parent, parent ? 2 : 1, i, QStringLiteral("分组%1").arg(i)});
        g.groups << db.lastInsertId();
    }
    for (int i = g.memos; i < count; ++i) {
        const qint64 parent = g.groups[i % g.groups.size()];
        const int level = g.groups.indexOf(parent) >= 40 ? 3 : 2;
        RunSql(q,
               "insert into newnote (nodetype,nodeparentkey,nodelevel,nodeindex,nodetitle,remark,placenames,createdate,"
               "updatedate,stime,etime,jgfz) values (2,?,?,?,?,?,?,?,?,'08:00:00','18:00:00',0)",
               {parent, level, i, QStringLiteral("备忘录第%1条").arg(i), QStringLiteral("内容 %1，记得处理。").arg(i),
                QStringLiteral("标签%1 ").arg(i % 20),
                QStringLiteral("2024-%1-%2 09:00:00").arg(1 + i % 12, 2, 10, QLatin1Char('0')).arg(1 + i % 28, 2, 10, QLatin1Char('0')),
                QStringLiteral("2024-06-01 10:00:00")});
    }
    g.memos = std::max(g.memos, count);
    t.commit();
}

} // namespace

int main(int argc, char** argv)
{
    MemosGrowth growth;
    bench::TreePageBench b{QStringLiteral("memos"), ViewKind::Memo, [&](int count) { GrowMemos(growth, count); },
                           bench::readMemoTree, {}};
    b.lines = [](sqlite3* h, const QString& n, int reps) {
        bench::compare(QStringLiteral("MemoTreeModel::load, %1").arg(n),
                       [] {
                           MemoTreeModel model;
                           volatile int k = model.load(Db());
                           (void)k;
                       },
                       [h] { volatile size_t k = bench::readMemoTree(h); (void)k; }, reps);
    };
    return bench::runTreePageBench(argc, argv, b);
}
