// The documents page of a large account: 10 000 and 100 000 documents, two
// thirds references in 200 groups (some nested), one third diary entries
// over three years, every title enciphered as the editor stores it.
//
// Lines, each paired in one run with its yardstick, the raw sqlite3_step
// read of the same rows and columns on the same connection:
// - the page's first open through the real main window (created, both
//   trees and this month's calendar list loaded, painted) against the raw
//   read of the rows it shows (references, diary and this month's list);
// - the page's fixed cost: its first open on an empty account.
#include "bench/BenchCompare.h"
#include "bench/BenchMainWindow.h"
#include "bench/PageReads.h"
#include "core/DataModule.h"
#include "core/TextCipher.h"
#include "platform/Clock.h"
#include "platform/Database.h"
#include "platform/RunSql.h"
#include "platform/SqlQuery.h"

#include <QApplication>
#include <vector>

namespace {

struct DocumentsGrowth {
    QVector<qint64> groups;
    qint64 nextId = 1;
    int documents = 0;
};

// Adds documents until the open account holds count (the groups first).
void GrowDocuments(DocumentsGrowth& g, int count)
{
    Database& db = Db();
    Transaction t(db);
    SqlQuery q(&db);
    const QString insert = QStringLiteral(
        "insert into dydoc (id,title,createdate,updatedate,filemsg,nodelevel,parentid,indexnum,nodetype,bhdoc,bhpsd,"
        "docmode,tagid,tagpath) values (?,?,?,?,?,?,?,?,?,0,'',?,0,'')");
    const QDate today = Clock::today();
    for (int i = int(g.groups.size()); i < 200; ++i) {
        const qint64 parent = i >= 150 ? g.groups[i - 150] : 0;
        const qint64 id = g.nextId++;
        RunSql(q, insert,
               {id, EncryptHex(QStringLiteral("分组%1").arg(i)), QStringLiteral("2024-01-01 08:00:00"),
                QStringLiteral("2024-01-01 08:00:00"), QByteArray(), parent ? 2 : 1, parent, i, QStringLiteral("1"), 0});
        g.groups << id;
    }
    const QByteArray page("<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=GB2312\"></head>"
                          "<body>page</body></html>");
    for (int i = g.documents; i < count; ++i) {
        const qint64 id = g.nextId++;
        const bool diary = i % 3 == 0;
        const QDate day = today.addDays(-(i % 1000));
        const QString stamp = day.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 09:30:00");
        const qint64 parent = diary ? 0 : g.groups[i % g.groups.size()];
        const int level = diary ? 1 : (g.groups.indexOf(parent) >= 150 ? 3 : 2);
        const QString title = diary ? QStringLiteral("%1-日记 %2").arg(day.day(), 2, 10, QLatin1Char('0')).arg(i)
                                    : QStringLiteral("参考资料 %1").arg(i);
        RunSql(q, insert,
               {id, EncryptHex(title), stamp, stamp, page, level, parent, i, QStringLiteral("2"), diary ? 1 : 0});
    }
    g.documents = std::max(g.documents, count);
    t.commit();
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    bench::MainWindowProgram program(QStringLiteral("documents"));
    sqlite3* h = Db().handle();

    program.measureFixedCost(QStringLiteral("documents first open, empty account (fixed)"), ViewKind::Document,
                             bench::repetitions(9));

    DocumentsGrowth growth;
    for (const int count : bench::rowCounts({10000, 100000})) {
        GrowDocuments(growth, count);
        const int reps = bench::repetitions(count >= 100000 ? 5 : 9);
        program.compareFirstOpen(QStringLiteral("documents first open, %1").arg(count), ViewKind::Document,
                                 [h] { volatile size_t k = bench::readDocumentsPage(h); (void)k; }, reps);
    }
    bench::releaseStatements(h);
    return 0;
}
