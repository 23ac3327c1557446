// A record holding a very long pasted text (10 MB, one line) among ordinary
// rows: the first open of each page that lists it (today page, in-basket,
// task view, schedule view on its week) through the real main window. The
// views lay out a bounded part of the text, so the long record costs about
// what reading it costs. The yardstick is the raw read of the page's table,
// the long text included, on the same connection.
#include "bench/BenchCompare.h"
#include "bench/BenchMainWindow.h"
#include "platform/Clock.h"
#include "platform/Database.h"
#include "platform/RunSql.h"

#include <QApplication>

namespace {

QString longTextMoment(const QDate& d, int secs)
{
    return QDateTime(d, QTime(0, 0).addSecs(secs)).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// About ten megabytes of text in one line, as a paste brings it.
QString tenMegabytes(const QString& head)
{
    QString text = head;
    const QString piece = QStringLiteral("这是一段粘贴进来的很长的文字 with some latin words, ");
    const qsizetype chars = 10 * 1024 * 1024 / 2; // UTF-16: two bytes a character
    text.reserve(chars + piece.size());
    while (text.size() < chars) text += piece;
    return text;
}

void AddLongRecords()
{
    Database& db = Db();
    Transaction t(db);
    SqlQuery q(&db);
    const QDate today = Clock::today();
    RunSql(q,
           "insert into mytask (rctitle, startdtime, enddtime, progress, parentid, nodelevel, nodeindex) "
           "values (?, ?, ?, 10, 0, 0, 0)",
           {tenMegabytes(QStringLiteral("任务")), longTextMoment(today, 9 * 3600), longTextMoment(today, 10 * 3600)});
    RunSql(q, "insert into rctable (rctitle, startdate, enddate, groupid, isqtsj, rwjindw) values (?, ?, ?, 0, 0, 0)",
           {tenMegabytes(QStringLiteral("日程")), longTextMoment(today, 9 * 3600), longTextMoment(today, 10 * 3600)});
    RunSql(q,
           "insert into usernote (keyid, nodetitle, nodetype, createdate, updatedate, isjm, gqwtx) "
           "values (?, ?, '2', ?, ?, '2', 0)",
           {999999999, tenMegabytes(QStringLiteral("收集")), longTextMoment(today, 9 * 3600),
            longTextMoment(today, 9 * 3600)});
    t.commit();
}

void GrowOrdinary(int count, int& made)
{
    Database& db = Db();
    Transaction t(db);
    SqlQuery q(&db);
    const QDate today = Clock::today();
    for (int i = made; i < count; ++i) {
        const QDate day = today.addDays(i % 60 - 30);
        const int secs = 7 * 3600 + (i * 37) % (12 * 3600);
        RunSql(q, "insert into rctable (rctitle, startdate, enddate, groupid, isqtsj, rwjindw) values (?, ?, ?, ?, 0, 0)",
               {QStringLiteral("日程 %1 与客户讨论方案").arg(i), longTextMoment(day, secs),
                longTextMoment(day, secs + 1800), i + 1});
        RunSql(q,
               "insert into mytask (rctitle, startdtime, enddtime, progress, parentid, nodelevel, nodeindex) "
               "values (?, ?, ?, 40, 0, 0, ?)",
               {QStringLiteral("任务 %1 整理材料").arg(i), longTextMoment(day.addDays(-3), secs),
                longTextMoment(day, secs), i + 1});
        RunSql(q,
               "insert into usernote (keyid, nodetitle, nodetype, createdate, updatedate, isjm, gqwtx) "
               "values (?, ?, '2', ?, ?, '2', 0)",
               {i + 1, QStringLiteral("收集的想法 %1").arg(i), longTextMoment(day, secs), longTextMoment(day, secs)});
    }
    made = count;
    t.commit();
}

struct LongTextPage {
    const char* name;
    ViewKind kind;
    const char* raw; // the page's table, read raw
};
const LongTextPage kLongTextPages[] = {
    {"today", ViewKind::Today, "select rctitle, startdate, enddate from rctable union all "
                               "select rctitle, startdtime, enddtime from mytask union all "
                               "select nodetitle, createdate, updatedate from usernote"},
    {"in-basket", ViewKind::InBasket, "select keyid, nodetitle, createdate, updatedate, isjm from usernote"},
    {"task view", ViewKind::Task, "select id, rctitle, startdtime, enddtime, progress, parentid from mytask"},
    {"schedule view", ViewKind::Schedule, "select id, rctitle, startdate, enddate, groupid from rctable"},
};

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    bench::MainWindowProgram program;
    const int reps = bench::repetitions();
    AddLongRecords();
    int made = 0;
    for (const int count : bench::rowCounts({1000, 10000})) {
        GrowOrdinary(count, made);
        sqlite3* h = Db().handle();
        for (const LongTextPage& p : kLongTextPages) {
            const char* sql = p.raw;
            program.compareFirstOpen(QStringLiteral("%1 first open, %2 rows + 10 MB text").arg(QLatin1String(p.name)).arg(count),
                                     p.kind, [h, sql] { volatile int n = bench::stepAll(h, sql); (void)n; }, reps);
        }
    }
    bench::releaseStatements(Db().handle());
    return 0;
}
