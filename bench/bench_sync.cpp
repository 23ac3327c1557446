// 文件 › OutLook同步 as the user waits on it, through the real main window's
// menu: 双向同步 of contacts and of tasks to an empty store folder (every
// item written), and again with nothing changed on either side, at 1 000 and
// 10 000 records of each (names repeat, as in a real address book). Each
// line gives the window's longest freeze and the total (bench/BenchFreeze.h).
// The yardstick is what the store's other programs take to read the same
// folder: `khard list` for the contacts, `todoman list` for the tasks (with
// its cache cold: every file read; and warm). Goals: the unchanged pass at
// most the yardstick's time, the first pass linear in the count, no freeze
// over half a second.
#include "bench/BenchFreeze.h"
#include "bench/BenchMainWindow.h"
#include "platform/AppDir.h"
#include "platform/Clock.h"
#include "platform/Database.h"
#include "platform/MsgBox.h"

#include <QDir>
#include <QFile>
#include <QMenu>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

// Adds contacts and tasks from..from+count-1 in one statement each.
void growSyncRows(int from, int count)
{
    Database& db = Db();
    const QVariantList range{from + 1, from + count};
    // About 57 names for every 100 contacts, as the generated address book
    // of the report had.
    const int names = qMax(1, (from + count) * 57 / 100);
    auto run = [&db](const char* sql, const QVariantList& params) {
        if (!db.exec(QString::fromUtf8(sql), params)) qFatal("bench: %s", qPrintable(db.lastError()));
    };
    run("insert into userinfo (nodetype, nodeparentkey, nodelevel, nodeindex, uname, text30, text44, umtel, uemail, "
        "uwkaddress, ufz, kzfield2, inserttime, updatetime) "
        "with recursive n(i) as (select ? union all select i+1 from n where i<?) "
        "select 2, 0, 1, i, '张'||(i%?), '张', ''||(i%?), '138'||substr('00000000'||i, -8), 'u'||i||'@example.cn', "
        "'某某公司', '第一行备注', '2', '2020-01-01 00:00:00', '2020-01-01 00:00:00' from n",
        range + QVariantList{names, names});
    run("insert into mytask (rctitle, startdtime, enddtime, progress, remarck, isalarm, updatetime, inserttime) "
        "with recursive n(i) as (select ? union all select i+1 from n where i<?) "
        "select '任务 '||i, datetime('2026-01-01', '+'||(i%300)||' days'), datetime('2026-01-01', '+'||(i%300+7)||' days'), "
        "i%100, '要点', 0, '2020-01-01 00:00:00', '2020-01-01 00:00:00' from n",
        range);
}

// Runs a program of the system on the folder; its wall time in ms (-1
// when it could not run).
double timeTool(const QString& program, const QStringList& args, const QString& cache)
{
    const QString exe = QStandardPaths::findExecutable(program, {QStringLiteral("/usr/bin")});
    if (exe.isEmpty()) return -1;
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CACHE_HOME"), cache);
    env.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    p.setProcessEnvironment(env);
    QElapsedTimer t;
    t.start();
    p.start(exe, args);
    if (!p.waitForStarted(20000) || !p.waitForFinished(600000) || p.exitCode() != 0) return -1;
    return double(t.nsecsElapsed()) / 1e6;
}

void writeText(const QString& path, const QString& text)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(text.toUtf8()) < 0) qFatal("bench: cannot write %s", qPrintable(path));
}

QAction* syncAction(Tfrmmain& main, const QString& kind, const QString& direction)
{
    for (QAction* a : main.syncMenu()->actions())
        if (a->menu() && a->text() == kind)
            for (QAction* d : a->menu()->actions())
                if (d->text() == direction) return d;
    qFatal("bench: no sync command");
    return nullptr;
}

// One line of waits: the longest freeze and the total, min and median.
void printWaits(const QString& label, const std::vector<bench::Wait>& waits)
{
    std::vector<double> freeze, total;
    for (const bench::Wait& w : waits) {
        freeze.push_back(w.longestFreezeMs);
        total.push_back(w.totalMs);
    }
    const bench::Spread f = bench::spreadOf(freeze), t = bench::spreadOf(total);
    std::printf("%-44s longest freeze min %7.1f med %7.1f ms | total min %8.1f med %8.1f ms\n", qPrintable(label), f.min,
                f.median, t.min, t.median);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    bench::MainWindowProgram program;
    Tfrmmain& main = program.main();
    MsgBox::setAnswerer([](const MsgBoxRequest&) { return QMessageBox::Ok; });
    const QString store = AppDir() + QStringLiteral("pim/");
    QTemporaryDir tools;
    const QString khardConf = tools.path() + QStringLiteral("/khard.conf");
    writeText(khardConf, QStringLiteral("[addressbooks]\n[[qm]]\npath = %1contacts/\n\n[general]\ndefault_action = list\n"
                                        "editor = /bin/true\nmerge_editor = /bin/true\n")
                             .arg(store));
    const QString todomanConf = tools.path() + QStringLiteral("/todoman.py");
    writeText(todomanConf, QStringLiteral("path = \"%1tasks\"\ndate_format = \"%Y-%m-%d\"\ntime_format = \"%H:%M\"\n"
                                          "default_list = \"tasks\"\nhumanize = False\n")
                               .arg(store));
    const int reps = bench::repetitions(2);
    int made = 0;
    for (const int count : bench::rowCounts({1000, 10000})) {
        {
            Transaction t(Db());
            growSyncRows(made, count - made);
            t.commit();
        }
        made = count;
        struct Kind {
            const char* menu;
            const char* folder;
            const char* state;
            QString tool;
            QStringList args;
        };
        const Kind kinds[] = {
            {"人脉", "contacts", "contact", QStringLiteral("khard"), {QStringLiteral("-c"), khardConf, QStringLiteral("list")}},
            {"任务", "tasks", "task", QStringLiteral("todoman"), {QStringLiteral("-c"), todomanConf, QStringLiteral("list")}},
        };
        for (const Kind& k : kinds) {
            QAction* both = syncAction(main, QString::fromUtf8(k.menu), QStringLiteral("双向同步"));
            // The first pass: the folder empty and nothing synced before.
            auto empty = [&] {
                QDir(store + QLatin1String(k.folder)).removeRecursively();
                if (!Db().exec(QStringLiteral("delete from syncstate where kind=?"), {QLatin1String(k.state)}))
                    qFatal("bench: cannot clear the sync state");
                QApplication::processEvents();
            };
            const QString what = QStringLiteral("%1 %2").arg(QLatin1String(k.folder)).arg(count);
            std::vector<bench::Wait> first;
            for (int i = 0; i < reps; ++i) {
                empty();
                first.push_back(bench::watchWait([&] { both->trigger(); }));
            }
            printWaits(QStringLiteral("sync first pass ") + what, first);
            std::vector<bench::Wait> again;
            for (int i = 0; i < reps; ++i) again.push_back(bench::watchWait([&] { both->trigger(); }));
            printWaits(QStringLiteral("sync unchanged pass ") + what, again);
            // The yardstick reads the folder the passes wrote.
            std::vector<double> cold, warm;
            for (int i = 0; i < reps; ++i) {
                QTemporaryDir cache;
                cold.push_back(timeTool(k.tool, k.args, cache.path()));
                warm.push_back(timeTool(k.tool, k.args, cache.path()));
            }
            const bench::Spread c = bench::spreadOf(cold), w = bench::spreadOf(warm);
            std::printf("%-44s cold min %8.1f med %8.1f ms | second run min %8.1f med %8.1f ms\n",
                        qPrintable(k.tool + QStringLiteral(" list ") + what), c.min, c.median, w.min, w.median);
            std::fflush(stdout);
        }
    }
    MsgBox::setAnswerer(nullptr);
    return 0;
}
