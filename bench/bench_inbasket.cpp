// The in-basket page of a large account: 10 000 and 100 000 items created
// over two years, a quarter of them with one of twelve labels.
//
// The yardstick is the raw read of the rows the page shows (the list's
// columns, newest first, and the label menu's counts) through the SQLite API
// on the same connection.
#include "bench/BenchCompare.h"
#include "bench/BenchMainWindow.h"
#include "bench/PageReads.h"
#include "core/DataModule.h"
#include "gtd/InBasketListReader.h"
#include "platform/Database.h"
#include "platform/RunSql.h"

#include <QApplication>
#include <QDateTime>

namespace {

// Adds items until the account holds count; their keys go on from the last.
void GrowInBasket(int count, int& made)
{
    Database& db = Db();
    Transaction t(db);
    SqlQuery q(&db);
    if (made == 0)
        for (int l = 0; l < 12; ++l)
            RunSql(q, "insert into noteplaces (placesname, indexnum) values (?, ?)", {QStringLiteral("标签%1").arg(l), l});
    const QDateTime base(QDate::currentDate().addDays(-730), QTime(8, 0));
    for (int i = made; i < count; ++i) {
        const QString created = base.addSecs(qint64(i) * 730 * 86400 / qMax(count, 1) + i % 3600)
                                    .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        const QString label = i % 4 == 0 ? QStringLiteral("标签%1").arg(i % 12) : QString();
        RunSql(q,
               "insert into usernote (keyid, nodetitle, nodetype, createdate, updatedate, placenames, isjm, gqwtx) "
               "values (?, ?, '2', ?, ?, ?, '2', 0)",
               {i + 1, QStringLiteral("收集的想法 %1：回头整理会议纪要并联系客户").arg(i), created, created, label});
        if (!label.isEmpty())
            RunSql(q, "insert into notelinkplace (noteid, placename) values (?, ?)", {i + 1, label});
    }
    made = count;
    t.commit();
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    bench::MainWindowProgram program;
    const int reps = bench::repetitions();
    program.measureFixedCost(QStringLiteral("inbox first open, empty account (fixed)"), ViewKind::InBasket, reps);
    int made = 0;
    for (const int count : bench::rowCounts({10000, 100000})) {
        GrowInBasket(count, made);
        sqlite3* h = Db().handle();
        bench::compare(QStringLiteral("InBasketListReader::all, %1 items").arg(count),
                       [] { volatile auto n = InBasketListReader(Db()).all().size(); (void)n; },
                       [h] { volatile int n = bench::readInBasketList(h); (void)n; }, reps);
        program.compareFirstOpen(QStringLiteral("inbox first open, %1 items").arg(count), ViewKind::InBasket,
                             [h] { volatile int n = bench::readInBasketPage(h); (void)n; }, reps);
    }
    bench::releaseStatements(Db().handle());
    return 0;
}
