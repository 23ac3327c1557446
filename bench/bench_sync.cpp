// 文件 › OutLook同步 › 双向同步 as the user waits on it, cold (each sample a
// fresh process started as the user starts the program, default settings)
// on an account of count records of every kind (bench/BenchEveryKind.h),
// through the real main window's menu: the first pass of contacts and of
// tasks to an empty store folder (every item written), and a pass with
// nothing changed on either side. Each line gives when the sync window's
// progress with 取消 appeared, the window's longest freeze and the total
// (bench/BenchFreeze.h), and the total's ratio to the yardstick: what the
// store's other programs take to read the same folder, `khard list` for the
// contacts, `todoman list` for the tasks (cache cold: every file read).
// Goals: the progress within half a second, no freeze over half a second,
// the unchanged pass at most the yardstick's time, the first pass linear in
// the count.
//
// Then 取消, clicked on the sync window at 0.5, 1.5 and 3 s into a first
// pass and into a pass with nothing changed: each line gives the time from
// the click to the pass's end (its message), the pass's longest freeze,
// and the ratio of the time to stop to the whole pass's time (the lines
// above, same run): goal, stopped within half a second at every step.
// QM_BENCH_SYNC=cancel runs one sample of the whole passes (the account
// that has synced is needed, the tool not) and the 取消 lines only.
#include "bench/BenchColdStart.h"
#include "bench/BenchEveryKind.h"
#include "bench/BenchFreeze.h"
#include "platform/AppDir.h"
#include "platform/IniFile.h"
#include "platform/MsgBox.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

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
    if (!p.waitForStarted(20000) || !p.waitForFinished(1800000) || p.exitCode() != 0) return -1;
    return double(t.nsecsElapsed()) / 1e6;
}

void writeText(const QString& path, const QString& text)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(text.toUtf8()) < 0) qFatal("bench: cannot write %s", qPrintable(path));
}

QAction* syncAction(MainWindow& main, const QString& kind, const QString& direction)
{
    for (QAction* a : main.syncMenu()->actions())
        if (a->menu() && a->text() == kind)
            for (QAction* d : a->menu()->actions())
                if (d->text() == direction) return d;
    qFatal("bench: no sync command");
    return nullptr;
}

// The 取消 of a visible window with a progress bar, when it can be clicked.
QPushButton* syncCancelButton()
{
    for (QWidget* top : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<QDialog*>(top);
        if (!dialog || !dialog->isVisible()) continue;
        bool bar = false;
        for (QProgressBar* p : dialog->findChildren<QProgressBar*>()) bar = bar || p->isVisible();
        if (!bar) continue;
        for (QPushButton* b : dialog->findChildren<QPushButton*>())
            if (b->isVisible() && b->isEnabled() && b->text() == QStringLiteral("取消")) return b;
    }
    return nullptr;
}

// One sample: the program started on the home, 双向同步 of the kind
// clicked from the menu and watched; with no kind, only the start. With a
// time in ms, 取消 is clicked that long after the command.
[[noreturn]] void runSyncSample(int argc, char** argv)
{
    auto app = bench::makeProgramApplication(argc, argv);
    bench::StartedProgram program;
    MainWindow& main = program.main();
    program.finishStart();
    if (argc < 3) bench::endSample({{QStringLiteral("started"), 1}});
    const int clickAt = argc > 3 ? QByteArray(argv[3]).toInt() : -1;
    QElapsedTimer since;
    double clickedMs = -1, saidMs = -1;
    QString said;
    MsgBox::setAnswerer([&said, &saidMs, &since](const MsgBoxRequest& r) {
        said = r.text;
        saidMs = double(since.nsecsElapsed()) / 1e6;
        return QMessageBox::Ok;
    });
    QAction* both = syncAction(main, QString::fromUtf8(argv[2]), QStringLiteral("双向同步"));
    const bench::Wait w = bench::watchWait([both, clickAt, &since, &clickedMs] {
        since.start();
        if (clickAt >= 0)
            QTimer::singleShot(clickAt, Qt::PreciseTimer, [&since, &clickedMs] {
                if (QPushButton* cancel = syncCancelButton()) {
                    clickedMs = double(since.nsecsElapsed()) / 1e6;
                    cancel->click();
                }
            });
        both->trigger();
    });
    if (clickAt >= 0) {
        if (said.contains(QStringLiteral("失败"))) qFatal("bench: the sync said %s", qPrintable(said));
        // The user's wait from the moment of the click (a frozen window
        // takes it late) to the pass's end; -1: the pass ended before.
        const bool stopped = clickedMs >= 0 && said.startsWith(QStringLiteral("同步已取消"));
        bench::endSample({{QStringLiteral("stop"), stopped ? saidMs - clickAt : -1},
                          {QStringLiteral("clickLate"), stopped ? clickedMs - clickAt : 0},
                          {QStringLiteral("freeze"), w.longestFreezeMs},
                          {QStringLiteral("total"), w.totalMs}});
    }
    const QRegularExpressionMatch m
        = QRegularExpression(QStringLiteral("写入墨舟 (\\d+) 条，写入同步文件夹 (\\d+) 条")).match(said);
    if (!said.startsWith(QStringLiteral("同步")) || !m.hasMatch() || said.contains(QStringLiteral("失败")))
        qFatal("bench: the sync said %s", qPrintable(said));
    bench::endSample({{QStringLiteral("progress"), w.progressShownMs},
                      {QStringLiteral("freeze"), w.longestFreezeMs},
                      {QStringLiteral("total"), w.totalMs},
                      {QStringLiteral("written"), m.captured(1).toDouble()},
                      {QStringLiteral("sent"), m.captured(2).toDouble()}});
}

struct SyncFigures {
    std::vector<double> progress, freeze, total;
    double sent = 0;
};

void addSample(SyncFigures& f, const QMap<QString, double>& s)
{
    f.progress.push_back(s.value(QStringLiteral("progress")));
    f.freeze.push_back(s.value(QStringLiteral("freeze")));
    f.total.push_back(s.value(QStringLiteral("total")));
    f.sent = s.value(QStringLiteral("sent"));
}

void printSync(const QString& label, const SyncFigures& f, double yardstick)
{
    const bench::Spread p = bench::spreadOf(f.progress), z = bench::spreadOf(f.freeze), t = bench::spreadOf(f.total);
    const bool ok = p.median >= 0 && p.median <= bench::kLongWorkMs && z.median <= bench::kLongWorkMs;
    std::printf("%-36s progress with 取消 at med %7.1f ms | longest stop med %7.1f (min %7.1f) ms | total med %9.1f "
                "ms | sent %.0f | x yardstick %5.2f | %s\n",
                qPrintable(label), p.median, z.median, z.min, t.median, f.sent, yardstick > 0 ? t.median / yardstick : -1.0,
                ok ? "ok" : "FAIL");
    std::fflush(stdout);
}

struct CancelFigures {
    std::vector<double> stop, freeze;
    int ended = 0; // samples whose pass ended before the click
};

void printCancel(const QString& label, const CancelFigures& f, double wholePass)
{
    const bench::Spread s = bench::spreadOf(f.stop), z = bench::spreadOf(f.freeze);
    const double worst = f.stop.empty() ? -1 : *std::max_element(f.stop.begin(), f.stop.end());
    const bool ok = (f.stop.empty() || worst <= bench::kLongWorkMs) && z.median <= bench::kLongWorkMs;
    std::printf("%-44s stopped in med %7.1f ms (max %7.1f) | longest stop med %7.1f ms | x whole pass %5.3f | "
                "%d of %d ended before the click | %s\n",
                qPrintable(label), f.stop.empty() ? -1.0 : s.median, worst, z.median,
                wholePass > 0 && !f.stop.empty() ? s.median / wholePass : -1.0, f.ended,
                int(f.stop.size()) + f.ended, ok ? "ok" : "FAIL");
    std::fflush(stdout);
}

// 取消 at each moment of a pass of the kind, each sample on the home as
// prepare() leaves it.
void cancelLines(const QString& what, const char* menu, int reps, bench::ColdHome& home,
                 const std::function<void()>& prepare, double wholePass)
{
    const QList<int> moments =
        qEnvironmentVariableIntValue("QM_BENCH_QUICK") ? QList<int>{500} : QList<int>{500, 1500, 3000};
    for (const int at : moments) {
        CancelFigures f;
        for (int i = 0; i < reps; ++i) {
            prepare();
            const QMap<QString, double> s =
                bench::runSample(QCoreApplication::applicationFilePath(),
                                 {QStringLiteral("--sample"), QString::fromUtf8(menu), QString::number(at)},
                                 home.environment(), 3600000);
            f.freeze.push_back(s.value(QStringLiteral("freeze")));
            if (s.value(QStringLiteral("stop")) < 0) ++f.ended;
            else f.stop.push_back(s.value(QStringLiteral("stop")));
        }
        printCancel(QStringLiteral("sync 取消 at %1 s %2").arg(at / 1000.0).arg(what), f, wholePass);
    }
}

// The home's own settings as the installation's first start writes them.
void firstStart(bench::ColdHome& home)
{
    home.reset();
    bench::runSample(QCoreApplication::applicationFilePath(), {QStringLiteral("--sample")}, home.environment());
    home.keepConfig();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && QByteArray(argv[1]) == "--sample") runSyncSample(argc, argv);

    QCoreApplication app(argc, argv);
    bench::GeneratorHome generatorHome;
    QTemporaryDir tools;
    const int reps = bench::coldRepetitions(3);
    const bool cancelOnly = qgetenv("QM_BENCH_SYNC") == "cancel";
    std::printf("双向同步 cold, %d samples each (ms; medians)\n", reps);
    for (const int count : bench::rowCounts({10000, 100000})) {
        bench::ColdHome home(bench::EveryKindAccount(count));
        firstStart(home);
        const QString store = home.path() + QStringLiteral("/pim/");
        const QString khardConf = tools.path() + QStringLiteral("/khard.conf");
        writeText(khardConf, QStringLiteral("[addressbooks]\n[[qm]]\npath = %1contacts/\n\n[general]\ndefault_action = list\n"
                                            "editor = /bin/true\nmerge_editor = /bin/true\n")
                                 .arg(store));
        const QString todomanConf = tools.path() + QStringLiteral("/todoman.py");
        writeText(todomanConf, QStringLiteral("path = \"%1tasks\"\ndate_format = \"%Y-%m-%d\"\ntime_format = \"%H:%M\"\n"
                                              "default_list = \"tasks\"\nhumanize = False\n")
                                   .arg(store));
        struct Kind {
            const char* menu;
            const char* folder;
            QString tool;
            QStringList args;
        };
        const Kind kinds[] = {
            {"人脉", "contacts", QStringLiteral("khard"), {QStringLiteral("-c"), khardConf, QStringLiteral("list")}},
            {"任务", "tasks", QStringLiteral("todoman"), {QStringLiteral("-c"), todomanConf, QStringLiteral("list")}},
        };
        // QM_BENCH_KINDS=contacts,tasks: only those.
        const QStringList only = qEnvironmentVariable("QM_BENCH_KINDS").split(QLatin1Char(','), Qt::SkipEmptyParts);
        for (const Kind& k : kinds) {
            if (!only.isEmpty() && !only.contains(QLatin1String(k.folder))) continue;
            const QString what = QStringLiteral("%1 %2").arg(QLatin1String(k.folder)).arg(count);
            // The first pass: the folder empty and nothing synced before.
            SyncFigures first;
            const QString synced = tools.path() + QStringLiteral("/synced.lmz");
            for (int i = 0; i < (cancelOnly ? 1 : reps); ++i) {
                QDir(store + QLatin1String(k.folder)).removeRecursively();
                home.reset();
                addSample(first, bench::runSample(QCoreApplication::applicationFilePath(),
                                                  {QStringLiteral("--sample"), QString::fromUtf8(k.menu)}, home.environment(),
                                                  3600000));
            }
            // The account after its first pass (its sync state), on a home
            // of its own that syncs with the same folder.
            QFile::remove(synced);
            if (!QFile::copy(home.accountPath(), synced)) qFatal("bench: the synced account could not be kept");
            // The yardstick reads the folder the pass wrote.
            std::vector<double> cold;
            // (The 取消 lines alone compare with the whole pass, not the tool.)
            for (int i = 0; i < (cancelOnly ? 0 : reps); ++i) {
                QTemporaryDir cache;
                cold.push_back(timeTool(k.tool, k.args, cache.path()));
            }
            const double yard = cold.empty() ? -1 : bench::spreadOf(cold).median;
            std::printf("%-36s cold med %9.1f ms\n", qPrintable(k.tool + QStringLiteral(" list ") + what), yard);
            printSync(QStringLiteral("sync first pass ") + what, first, yard);
            bench::ColdHome again(synced, QStringLiteral("synced"));
            {
                IniFile ini(again.configPath());
                ini.writeString(QStringLiteral("SYNC"), QStringLiteral("StoreFolder"), store);
                ini.save();
            }
            again.keepConfig();
            firstStart(again);
            SyncFigures unchanged;
            for (int i = 0; i < (cancelOnly ? 1 : reps); ++i) {
                again.reset();
                addSample(unchanged, bench::runSample(QCoreApplication::applicationFilePath(),
                                                      {QStringLiteral("--sample"), QString::fromUtf8(k.menu)},
                                                      again.environment(), 3600000));
            }
            printSync(QStringLiteral("sync unchanged pass ") + what, unchanged, yard);

            const QString folder = store + QLatin1String(k.folder);
            const QString firstWhat = QStringLiteral("first pass ") + what;
            cancelLines(firstWhat, k.menu, reps, home,
                        [&] {
                            QDir(folder).removeRecursively();
                            home.reset();
                        },
                        bench::spreadOf(first.total).median);
            // The folder as the first pass leaves it: what the first 取消
            // lines wrote goes.
            {
                QDir(folder).removeRecursively();
                home.reset();
                bench::runSample(QCoreApplication::applicationFilePath(),
                                 {QStringLiteral("--sample"), QString::fromUtf8(k.menu)}, home.environment(), 3600000);
                QFile::remove(synced);
                if (!QFile::copy(home.accountPath(), synced)) qFatal("bench: the synced account could not be kept");
            }
            cancelLines(QStringLiteral("unchanged pass ") + what, k.menu, reps, again, [&] { again.reset(); },
                        bench::spreadOf(unchanged.total).median);
        }
    }
    return 0;
}
