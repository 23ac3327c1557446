// The automatic backup's tick as the user meets it: each sample is a fresh
// process started as the program starts (default settings, an account of
// QM_BENCH_ROWS of every kind, 100 000 by default), its main window shown
// and left alone until 20 s after the start (the tick itself comes a minute
// after it); then the data module's backup tick runs from the event loop, and once the copy is a quarter written a note is saved
// the way the collector saves it (the user's save). A heartbeat of 5 ms on
// the main thread gives the longest stop of the event loop from the tick
// until the copy is listed (goal <= 500 ms); the save's wait is the time
// its call took (goal <= 500 ms, beside the same save with no copy
// running). The yardstick is the raw copy of the account file in the same
// process (read, written, flushed to the disk): the backup's whole time is
// given as a ratio to it.
//
// A second line is 文件 › 备份数据库 (its progress and the stepped copy of
// the account, flushed and proved), with the same save once a quarter of
// the copy is written, from within the command's own turns of the event
// loop as a collector's save comes. A third line is the automatic backup
// while the user saves steadily: a note every 200 ms (steady editing) all
// through the copy, which must complete (restarts 0), the save's wait being
// the longest of them. A fourth line measures the other way of taking a
// consistent copy, one read transaction held over the whole copy (the
// engine's export on a worker thread, as 备份数据库 made its copy before),
// with the same save in the middle: what the save waits there, and whether
// it went through at all. A fifth line leaves the program alone as long (a
// minute), with the same save halfway: the stops that come without any
// copy. With QM_BENCH_VERBOSE each sample's figures are printed, among them
// its three longest stops and when each came.
#include "bench/BenchColdStart.h"
#include "bench/BenchEveryKind.h"
#include "bench/BenchFreeze.h"
#include "core/BackgroundBackup.h"
#include "gtd/InBasketStore.h"
#include "platform/WebSandbox.h"
#include "shell/BackupCommands.h"

#include <QThread>
#include <algorithm>
#include <atomic>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

// The raw copy of a file: read and written in large blocks, flushed.
double rawCopyMs(const QString& from, const QString& to)
{
    QElapsedTimer t;
    t.start();
    QFile in(from), out(to);
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("bench_autobackup: the raw copy cannot open its files");
    QByteArray block(4 * 1024 * 1024, Qt::Uninitialized);
    for (;;) {
        const qint64 n = in.read(block.data(), block.size());
        if (n <= 0) break;
        if (out.write(block.constData(), n) != n) qFatal("bench_autobackup: the raw copy cannot write");
    }
    out.flush();
    ::fsync(out.handle());
    out.close();
    const double ms = double(t.nsecsElapsed()) / 1e6;
    QFile::remove(to);
    return ms;
}

// A note saved as the collector saves it; the time the call took.
double saveNote(const QString& text, bool* ok)
{
    QElapsedTimer t;
    t.start();
    InBasketItemSave item;
    item.text = text;
    const InBasketSaveResult r = InBasketStore(Db()).save(item);
    *ok = r.ok;
    return double(t.nsecsElapsed()) / 1e6;
}

// Starts work from the event loop and turns the loop until done() holds,
// calling whileRunning at every turn; the longest stop of the loop, seen by
// a 5 ms heartbeat (bench/BenchFreeze.h).
double watchLoop(const std::function<void()>& start, const std::function<bool()>& done,
                 const std::function<void()>& whileRunning)
{
    QElapsedTimer limit;
    limit.start();
    return bench::watchWait([&] {
               start();
               while (!done()) {
                   QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
                   whileRunning();
                   if (limit.elapsed() > 900000) qFatal("bench_autobackup: the copy did not end");
               }
           })
        .longestFreezeMs;
}

// The three longest stops of the event loop over 100 ms and when each came
// (from the log's start): where a long stop comes from.
class StopLog {
public:
    StopLog()
    {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            const double now = double(clock_.nsecsElapsed()) / 1e6;
            if (now - last_ > 100) stops_.push_back({now - last_, last_});
            last_ = now;
        });
        clock_.start();
        timer_.start();
    }
    QList<QPair<QString, double>> figures()
    {
        std::sort(stops_.begin(), stops_.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
        QList<QPair<QString, double>> out;
        for (size_t i = 0; i < std::min<size_t>(3, stops_.size()); ++i) {
            out.append({QStringLiteral("stop%1ms").arg(i + 1), stops_[i].first});
            out.append({QStringLiteral("stop%1at").arg(i + 1), stops_[i].second});
        }
        return out;
    }

private:
    QTimer timer_;
    QElapsedTimer clock_;
    double last_ = 0;
    std::vector<std::pair<double, double>> stops_;
};

[[noreturn]] void runOneSample(int argc, char** argv)
{
    // The program's start warms up the web engine, as a user's start does.
    WebSandbox::apply();
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS")) qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
    QElapsedTimer sinceStart;
    sinceStart.start();
    auto app = bench::makeProgramApplication(argc, argv);
    const QByteArray what = argc > 2 ? QByteArray(argv[2]) : QByteArray();
    bench::StartedProgram program;
    InstallIdleWork(&program.main());
    program.finishStart();
    if (what == "first") bench::endSample({{QStringLiteral("first"), 1}});
    // The data module's first tick comes a minute after the start, when the
    // start's own idle work (the editor's warm-up among it) is long over:
    // the samples begin 20 s after the start.
    const int startOverMs = qEnvironmentVariableIntValue("QM_BENCH_QUICK") ? 1000 : 20000;
    bench::settle(int(std::max<qint64>(1000, startOverMs - sinceStart.elapsed())));
    const QString account = Account().currentDbFile;
    const double raw = rawCopyMs(account, account + QStringLiteral(".raw"));
    // The same save with no copy running: the median of three.
    std::vector<double> idleSaves;
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        idleSaves.push_back(saveNote(QStringLiteral("没有备份时记下的"), &ok));
        if (!ok) qFatal("bench_autobackup: the save with no copy running failed");
        bench::settle(100);
    }
    const double idleSave = bench::spreadOf(idleSaves).median;
    bench::settle(300);
    const qint64 size = QFileInfo(account).size();
    double saveWait = -1;
    bool saveOk = false;
    QElapsedTimer whole;

    StopLog stops;
    QList<QPair<QString, double>> figures;
    double stop = 0;
    bool made = false;
    if (what == "background") {
        BackgroundBackup* background = DataModule::instance()->findChild<BackgroundBackup*>();
        if (!background) qFatal("bench_autobackup: the program has no background backup");
        QString part;
        stop = watchLoop(
            [&] {
                whole.start();
                Backup::resetAutoBackupTime();
                DataModule::instance()->dbbakTimerTimer();
                if (!background->isRunning()) qFatal("bench_autobackup: the tick started no copy");
                part = Backup::autoBackupName(Backup::resolveBackupDir(), Backup::lastAutoBackupTime(), account) +
                       QStringLiteral(".part");
            },
            [&] { return !background->isRunning(); },
            [&] {
                if (saveWait < 0 && QFileInfo(part).size() >= size / 4)
                    saveWait = saveNote(QStringLiteral("备份时记下的"), &saveOk);
            });
        const BackgroundBackup::Report& r = background->lastReport();
        made = Backup::lastAutoBackupTime().isValid() &&
               QFileInfo::exists(Backup::autoBackupName(Backup::resolveBackupDir(), Backup::lastAutoBackupTime(), account));
        figures = {{QStringLiteral("restarts"), double(r.restarts)},
                   {QStringLiteral("longeststep"), r.longestStepMs},
                   {QStringLiteral("check"), r.checkMs}};
    } else if (what == "manual") {
        // 备份数据库 as the menu runs it once a file was chosen; it ends with
        // the message naming the copy, answered.
        MsgBox::setAnswerer([](const MsgBoxRequest& r) -> QMessageBox::StandardButton {
            if (!r.text.startsWith(QStringLiteral("数据备份完成"))) qFatal("bench_autobackup: %s", qPrintable(r.text));
            return QMessageBox::Ok;
        });
        const QString target = AppDir() + QStringLiteral("manual-copy.lmz");
        QFile::remove(target); // left by an earlier sample of the same home
        bool ended = false;
        // The user's save comes from within the command's turns of the loop.
        QTimer saver;
        saver.setInterval(10);
        QObject::connect(&saver, &QTimer::timeout, [&] {
            if (saveWait < 0 && QFileInfo(target + QStringLiteral(".part")).size() >= size / 4)
                saveWait = saveNote(QStringLiteral("备份时记下的"), &saveOk);
        });
        stop = watchLoop(
            [&] {
                whole.start();
                saver.start();
                QTimer::singleShot(0, [&] {
                    made = BackupAccountTo(&program.main(), target);
                    ended = true;
                });
            },
            [&] { return ended; }, [] {});
        saver.stop();
        if (saveWait < 0) saveWait = 0; // the copy ended before a quarter showed
    } else if (what == "steady") {
        // A note every 200 ms all through the automatic backup's copy.
        BackgroundBackup* background = DataModule::instance()->findChild<BackgroundBackup*>();
        if (!background) qFatal("bench_autobackup: the program has no background backup");
        QTimer saver;
        saver.setInterval(200);
        int saves = 0, failedSaves = 0;
        const auto save = [&] {
            bool ok = false;
            saveWait = std::max(saveWait, saveNote(QStringLiteral("不停地记下的%1").arg(++saves), &ok));
            if (!ok) ++failedSaves;
        };
        QObject::connect(&saver, &QTimer::timeout, save);
        stop = watchLoop(
            [&] {
                whole.start();
                Backup::resetAutoBackupTime();
                DataModule::instance()->dbbakTimerTimer();
                if (!background->isRunning()) qFatal("bench_autobackup: the tick started no copy");
                // The first save as the copy starts (a small account's copy
                // may end within 200 ms), then one every 200 ms.
                QTimer::singleShot(0, save);
                saver.start();
            },
            [&] { return !background->isRunning(); }, [] {});
        saver.stop();
        saveOk = saves > 0 && failedSaves == 0;
        const BackgroundBackup::Report& r = background->lastReport();
        made = Backup::lastAutoBackupTime().isValid() &&
               QFileInfo::exists(Backup::autoBackupName(Backup::resolveBackupDir(), Backup::lastAutoBackupTime(), account));
        figures = {{QStringLiteral("restarts"), double(r.restarts)},
                   {QStringLiteral("longeststep"), r.longestStepMs},
                   {QStringLiteral("check"), r.checkMs},
                   {QStringLiteral("saves"), double(saves)}};
    } else if (what == "export") {
        // One read transaction over the whole copy, on a worker.
        const QString target = Backup::resolveBackupDir() + QStringLiteral("export-copy.lmz");
        const QByteArray key = Db().key();
        std::atomic<bool> copied{false}, ended{false};
        QThread* worker = QThread::create([&] {
            copied = Backup::copyDatabase(account, key, target, key);
            ended = true;
        });
        stop = watchLoop(
            [&] {
                whole.start();
                worker->start();
            },
            [&] { return ended.load() && saveWait >= 0; },
            [&] {
                if (saveWait < 0 && QFileInfo(target + QStringLiteral(".part")).size() >= size / 4)
                    saveWait = saveNote(QStringLiteral("备份时记下的"), &saveOk);
                if (saveWait < 0 && ended) saveWait = 0; // the copy ended before a quarter showed
            });
        worker->wait();
        delete worker;
        made = copied;
    } else {
        // No copy: the program left alone as long, the same save halfway.
        const int idleMs = qEnvironmentVariableIntValue("QM_BENCH_QUICK") ? 2000 : 60000;
        stop = watchLoop([&] { whole.start(); }, [&] { return whole.elapsed() >= idleMs; },
                         [&] {
                             if (saveWait < 0 && whole.elapsed() >= idleMs / 2)
                                 saveWait = saveNote(QStringLiteral("备份时记下的"), &saveOk);
                         });
        made = true;
    }
    figures += {{QStringLiteral("raw"), raw},
                {QStringLiteral("stop"), stop},
                {QStringLiteral("save"), saveWait},
                {QStringLiteral("saveok"), saveOk ? 1.0 : 0.0},
                {QStringLiteral("idlesave"), idleSave},
                {QStringLiteral("total"), double(whole.nsecsElapsed()) / 1e6},
                {QStringLiteral("made"), made ? 1.0 : 0.0}};
    bench::endSample(figures + stops.figures());
}

struct Line {
    std::vector<double> raw, stop, save, idleSave, total, restarts, check;
    int savesFailed = 0, notMade = 0;
};

double largest(const std::vector<double>& v) { return v.empty() ? 0.0 : *std::max_element(v.begin(), v.end()); }

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], "--sample") == 0) runOneSample(argc, argv);

    QCoreApplication app(argc, argv);
    bench::GeneratorHome generatorHome;
    const int rows = bench::coldEveryKindRows();
    const int reps = bench::coldRepetitions(5);
    const QString self = QCoreApplication::applicationFilePath();
    const QString account = bench::EveryKindAccount(rows);
    QString journal;
    {
        Database db;
        if (db.open(account, DbPassword(), Database::Mode::ReadOnly))
            journal = db.scalar(QStringLiteral("pragma journal_mode")).toString();
    }
    std::printf("automatic backup tick, cold (a fresh process per sample), %d of every kind (%.0f MB, journal mode %s), "
                "%d samples per line\n",
                rows, double(QFileInfo(account).size()) / 1e6, qPrintable(journal), reps);
    const std::pair<const char*, const char*> lines[] = {{"background", "automatic backup (background)"},
                                                         {"manual", "备份数据库 (stepped copy)"},
                                                         {"steady", "automatic backup, a save every 200 ms"},
                                                         {"export", "one read transaction (export)"},
                                                         {"idle", "no copy (the program alone)"}};
    // QM_BENCH_LINES (background, manual, steady, export, idle;
    // comma-separated) runs some.
    const QStringList only = qEnvironmentVariable("QM_BENCH_LINES").split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (const auto& [mode, label] : lines) {
        if (!only.isEmpty() && !only.contains(QLatin1String(mode))) continue;
        bench::ColdHome home(account);
        home.reset();
        bench::runSample(self, {QStringLiteral("--sample"), QStringLiteral("first")}, home.environment());
        home.keepConfig();
        Line l;
        for (int i = 0; i < reps; ++i) {
            home.reset();
            const QMap<QString, double> f =
                bench::runSample(self, {QStringLiteral("--sample"), QLatin1String(mode)}, home.environment());
            l.raw.push_back(f.value(QStringLiteral("raw")));
            l.stop.push_back(f.value(QStringLiteral("stop")));
            l.save.push_back(f.value(QStringLiteral("save")));
            l.idleSave.push_back(f.value(QStringLiteral("idlesave")));
            l.total.push_back(f.value(QStringLiteral("total")));
            l.restarts.push_back(f.value(QStringLiteral("restarts")));
            l.check.push_back(f.value(QStringLiteral("check")));
            if (f.value(QStringLiteral("saveok")) == 0) ++l.savesFailed;
            if (f.value(QStringLiteral("made")) == 0) ++l.notMade;
            if (qEnvironmentVariableIsSet("QM_BENCH_VERBOSE")) {
                std::printf("  %s:", mode);
                for (auto it = f.begin(); it != f.end(); ++it) std::printf(" %s=%.1f", qPrintable(it.key()), it.value());
                std::printf("\n");
            }
        }
        const bench::Spread raw = bench::spreadOf(l.raw), total = bench::spreadOf(l.total), save = bench::spreadOf(l.save),
                            idle = bench::spreadOf(l.idleSave), stop = bench::spreadOf(l.stop);
        const double worstStop = largest(l.stop), worstSave = largest(l.save);
        // Under steady saving the copy must also never start again.
        const bool steadyMet = std::strcmp(mode, "steady") != 0 || largest(l.restarts) == 0;
        const bool met = worstStop <= 500 && worstSave <= 500 && l.savesFailed == 0 && l.notMade == 0 && steadyMet;
        bench::countFailedLine(!met);
        std::printf("%-34s longest GUI stop med %6.1f max %6.1f ms | save during the copy med %7.1f max %7.1f ms "
                    "(no copy: med %5.1f ms), failed %d",
                    label, stop.median, worstStop, save.median, worstSave, idle.median, l.savesFailed);
        if (std::strcmp(mode, "idle") != 0)
            std::printf(" | copy med %8.1f ms, raw copy med %7.1f ms, ratio %5.2f", total.median, raw.median,
                        raw.median > 0 ? total.median / raw.median : 0.0);
        if (std::strcmp(mode, "background") == 0 || std::strcmp(mode, "steady") == 0)
            std::printf(" | restarts med %.0f max %.0f, check med %.0f ms", bench::spreadOf(l.restarts).median,
                        largest(l.restarts), bench::spreadOf(l.check).median);
        std::printf(" | not made %d | %s\n", l.notMade, met ? "met" : "OVER");
        std::fflush(stdout);
    }
    return bench::stopsVerdict();
}
