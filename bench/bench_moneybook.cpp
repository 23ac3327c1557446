// The account book window's first open (工具 › 墨舟记帐本): the records of
// the last 30 days with their totals and the item trees, on 10 000 and
// 100 000 records all inside the window's first period. The analyses run
// when their sheet is first shown, not with the window: they have lines of
// their own.
//
// The yardstick is the raw read of the listed rows (the select the window
// runs: the same columns, the same period, the same order) through the
// SQLite API on the same connection.
#include "bench/BenchCompare.h"
#include "bench/BenchMainWindow.h"
#include "bench/PageReads.h"
#include "core/DataModule.h"
#include "platform/Clock.h"
#include "platform/Database.h"
#include "platform/RunSql.h"
#include "platform/SqlQuery.h"
#include "records/MoneyCsv.h"
#include "records/Records.h"
#include "records/AccountBookMainWindow.h"

#include <QApplication>
#include <QPixmap>
#include <QRandomGenerator>

namespace {

void GrowMoneyRecords(int from, int count, QRandomGenerator& rng)
{
    static const char* const expense[] = {"汽油费", "工作餐", "房租", "水费", "电费", "衣服", "英语"};
    static const char* const income[] = {"工资", "奖金", "分红"};
    Database& db = Db();
    Transaction t(db);
    SqlQuery q(&db);
    const QDate today = Clock::today();
    for (int i = from; i < count; ++i) {
        const bool in = rng.bounded(10) == 0;
        const QDateTime when(today.addDays(-int(rng.bounded(30))), QTime(int(rng.bounded(24)), int(rng.bounded(60))));
        const double amount = double(rng.bounded(100000)) / 100.0;
        RunSql(q, QStringLiteral("insert into moneylist (tagid,xmlx,xmname,szrq,remark,srje,zcje,jtcy) values (0,?,?,?,?,?,?,?)"),
               {in ? 0 : 1, QString::fromUtf8(in ? income[rng.bounded(3)] : expense[rng.bounded(7)]),
                when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), QStringLiteral("说明 %1").arg(i), in ? amount : 0.0,
                in ? 0.0 : amount, i % 4 ? QString() : QStringLiteral("妈妈")});
    }
    t.commit();
}

qint64 OpenMoneyBook(bench::MainWindowProgram& program)
{
    Records::OpenAccountBook(&program.main());
    QWidget* w = Records::AccountBookWindow();
    const QPixmap shot = w ? w->grab() : QPixmap();
    return shot.cacheKey();
}

void CloseMoneyBook()
{
    if (QWidget* w = Records::AccountBookWindow()) delete w;
    QApplication::processEvents();
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    bench::MainWindowProgram program;
    const int reps = bench::repetitions();
    bench::measure(QStringLiteral("account book first open, empty (fixed)"),
                   [&] { volatile qint64 k = OpenMoneyBook(program); (void)k; }, reps, CloseMoneyBook);
    QRandomGenerator rng(20240310);
    int grown = 0;
    for (const int count : bench::rowCounts({10000, 100000})) {
        GrowMoneyRecords(grown, count, rng);
        grown = count;
        sqlite3* h = Db().handle();
        bench::compare(QStringLiteral("account book first open, %1 records").arg(count),
                       [&] { volatile qint64 k = OpenMoneyBook(program); (void)k; },
                       [h] { volatile int n = bench::readMoneyRecords(h); (void)n; }, reps, CloseMoneyBook);
        // What the user may wait on inside the window: each must stay short
        // or run under a progress dialog.
        OpenMoneyBook(program);
        AccountBookMainWindow* w = AccountBookMainWindow::instance();
        bench::measure(QStringLiteral("  comparison sheet, %1 records").arg(count), [w] { w->runComparison(); }, reps);
        bench::measure(QStringLiteral("  expense composition sheet, %1 records").arg(count), [w] { w->runComposition(1); }, reps);
        bench::measure(QStringLiteral("  export all records (file text), %1").arg(count),
                       [] { volatile qsizetype n = MoneyCsv::content(MoneyCsv::allRecords(Db()))->size(); (void)n; }, reps);
        CloseMoneyBook();
    }
    CloseMoneyBook();
    bench::releaseStatements(Db().handle());
    return 0;
}
