// Start-up on a large account, as the user waits for it: from starting the
// program to its main window painted with the start view (the task view)
// filled. The real executable runs on a home of the bench's own whose last
// account holds the tasks; it reports its first whole paint and ends. The
// yardstick is the raw read of the tasks' rows on a keyed connection of the
// bench, in the same run.
#include "bench/BenchCompare.h"
#include "bench/BenchMainWindow.h"
#include "platform/IniFile.h"
#include "platform/RunSql.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>

namespace {

void AddTasks(int from, int count, QRandomGenerator& rng)
{
    Database& db = Db();
    Transaction t(db);
    SqlQuery q(&db);
    for (int i = from; i < count; ++i) {
        const QDate due = QDate(2024, 1, 1).addDays(rng.bounded(365));
        const int parent = i > 10 && rng.bounded(100) < 60 ? 1 + int(rng.bounded(i - 1)) : 0;
        RunSql(q,
               "insert into mytask (rctitle, parentid, nodelevel, nodeindex, progress, txxxmsg, enddtime, startdtime, "
               "updatetime, tasklevel, gzhj, sytime, xqjl) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
               {QStringLiteral("任务 %1 整理材料").arg(i), parent, parent ? 1 : 0, i % 7, int(rng.bounded(100)),
                QStringLiteral("进行中"), due.toString("yyyy-MM-dd") + " 00:00:00",
                due.addDays(-10).toString("yyyy-MM-dd") + " 09:00:00", "2024-05-01 12:00:00",
                int(rng.bounded(5)) - 1, QStringLiteral("环境%1").arg(i % 9), QStringLiteral("%1小时").arg(i % 5),
                QStringLiteral("精力%1").arg(i % 4)});
    }
    t.commit();
}

int RawRead(sqlite3* h)
{
    return bench::stepAll(h, "select id, rctitle, enddtime, startdtime, updatetime, tasklevel, progress, existfile, "
                             "isalarm, activelevel, gzyxj, parentid, nodeindex, Achievetime, gzhj, sytime, xqjl, "
                             "txxxmsg, wprnum, placenames from mytask");
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/../quillmarch");
    if (!QFileInfo::exists(program)) qFatal("bench_startup: %s is missing", qPrintable(program));

    bench::MainWindowProgram setup;
    const QString home = QDir(AppDir()).absolutePath();
    {
        IniFile ini(ConfigIniPath());
        ini.writeInteger(QStringLiteral("MainWindow"), QStringLiteral("WinViewIndex"), 3); // 任务
        ini.writeBool(QStringLiteral("SYS"), QStringLiteral("showTopfrm"), false);
        ini.writeBool(QStringLiteral("SYS"), QStringLiteral("AUTOBak"), false);
        ini.writeString(QStringLiteral("SYS"), QStringLiteral("dbfile"), setup.accountPath());
        ini.save();
    }
    // Times the program from its start to its report of the first whole
    // paint; its normal close after that is waited for untimed (the next
    // run needs the single-instance lock back).
    auto startToPaint = [&] {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QUILLMARCH_HOME"), home);
        env.insert(QStringLiteral("QUILLMARCH_STARTUP_PROBE"), QStringLiteral("1"));
        p.setProcessEnvironment(env);
        QElapsedTimer t;
        t.start();
        p.start(program, {});
        if (!p.waitForStarted(10000)) qFatal("bench_startup: the program did not start");
        QByteArray out;
        while (!out.contains("painted") && p.waitForReadyRead(60000)) out += p.readAllStandardOutput();
        const double ms = double(t.nsecsElapsed()) / 1e6;
        if (!out.contains("painted")) qFatal("bench_startup: no paint reported");
        p.waitForFinished(60000);
        return ms;
    };
    // Like bench::compare, with ours timed by the program's own report.
    auto compareStart = [&](const QString& label, const std::function<void()>& raw, int reps) {
        std::vector<double> a, b;
        for (int i = 0; i < reps; ++i) {
            if (i % 2 == 0) {
                a.push_back(startToPaint());
                b.push_back(bench::timeMs(raw));
            } else {
                b.push_back(bench::timeMs(raw));
                a.push_back(startToPaint());
            }
        }
        bench::report(label, a, b);
    };

    QRandomGenerator rng(20240611);
    int have = 0;
    for (const int count : bench::rowCounts({10000, 100000})) {
        AddTasks(have, count, rng);
        have = count;
        sqlite3* h = Db().handle();
        compareStart(QStringLiteral("start-up to painted task view, %1 tasks").arg(count),
                     [h] { volatile int n = RawRead(h); (void)n; }, bench::repetitions(count >= 100000 ? 5 : 7));
    }
    return 0;
}
