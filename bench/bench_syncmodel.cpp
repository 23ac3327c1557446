// The sync's merge against its reference model (tests/exchange/
// SyncModelSweep.h) over many more random sequences than the test runs:
// for every kind, QM_BENCH_SEQUENCES sequences (default 50; 3 with
// QM_BENCH_QUICK) of QM_BENCH_STEPS steps (default 300; 40 quick) of edits
// on both sides, creations, deletions, renames, records of one name and
// zone changes, with passes in random directions, each pass checked. It
// prints the sequences, steps and passes run and the time taken, and fails
// naming the first sequence (kind, seed, step) the model does not hold.
#include "tests/exchange/SyncModelSweep.h"

#include "core/AccountService.h"
#include "platform/AppDir.h"
#include "platform/Database.h"
#include "core/InstallSettings.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>

namespace {

int benchSetting(const char* name, int fallback)
{
    bool ok = false;
    const int v = qEnvironmentVariableIntValue(name, &ok);
    return ok && v > 0 ? v : fallback;
}

// One sequence on a fresh account of its own; the failure, or "".
QString modelSequence(const SyncModel::Kind& kind, quint32 seed, int steps, int& stepsRun, int& passesRun)
{
    QTemporaryDir home;
    qputenv("QUILLMARCH_HOME", home.path().toUtf8());
    ResetAppDir();
    const QString path = home.path() + QStringLiteral("/model.lmz");
    Database db;
    if (!AccountService::createAccountFile(path) || !db.open(path, DbPassword())) return QStringLiteral("no account");
    for (const char* sql : {"delete from userinfo where nodetype=2", "delete from mytask", "delete from rctable",
                            "delete from rcmytask", "delete from usernote", "delete from rwtable"})
        db.exec(QString::fromLatin1(sql));
    qputenv("TZ", "Asia/Shanghai");
    tzset();
    Clock::setFixed(QDateTime(QDate(2008, 4, 20), QTime(10, 0)));
    SyncModel::Sweep sweep(db, kind, seed);
    const bool ok = sweep.run(steps);
    stepsRun += sweep.steps();
    passesRun += sweep.passes();
    return ok ? QString() : sweep.why();
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const bool quick = qEnvironmentVariableIsSet("QM_BENCH_QUICK");
    const int sequences = benchSetting("QM_BENCH_SEQUENCES", quick ? 3 : 50);
    const int steps = benchSetting("QM_BENCH_STEPS", quick ? 40 : 300);
    // QM_BENCH_KIND and QM_BENCH_SEED run that one sequence again.
    const QByteArray onlyKind = qgetenv("QM_BENCH_KIND");
    const int onlySeed = benchSetting("QM_BENCH_SEED", 0);
    int run = 0, stepsRun = 0, passesRun = 0;
    QStringList failures;
    QElapsedTimer timer;
    timer.start();
    for (const SyncModel::Kind& kind : SyncModel::kKinds) {
        if (!onlyKind.isEmpty() && onlyKind != kind.name) continue;
        for (int i = 0; i < (onlySeed ? 1 : sequences); ++i) {
            const quint32 seed = onlySeed ? quint32(onlySeed) : quint32(1000 + i * 7919);
            const QString why = modelSequence(kind, seed, steps, stepsRun, passesRun);
            ++run;
            if (!why.isEmpty()) failures << why;
        }
    }
    Clock::useSystem();
    std::printf("sync model: %d sequences, %d steps, %d passes, %lld ms, %d failed\n", run, stepsRun, passesRun,
                static_cast<long long>(timer.elapsed()), int(failures.size()));
    for (const QString& f : std::as_const(failures)) std::printf("  %s\n", qPrintable(f));
    return failures.isEmpty() ? 0 : 1;
}
