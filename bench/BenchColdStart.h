#pragma once
// Cold figures: each sample runs in a fresh process, started the way a user
// starts the program, on a home of the bench's own that holds the account
// and a config.ini naming it and nothing else (the program's default
// settings).
//
// The bench's side: a ColdHome per account, reset before every sample (the
// account file copied anew from its source, config.ini as it was after the
// first start), and runSample(), which starts a process (the bench itself
// with an argument, or the real program) and collects the figures it
// prints on a line "qm-sample name=value ...".
//
// The sample's side: StartedProgram, the program's start (shell/Startup.cpp,
// RunQuillmarch, up to its event loop: the services, the data module, the
// installation routine, the automatic backup, sounds and reminder polls,
// the main window, the last account opened as at start with its collector
// and start view); timeCost() for wall and CPU time of the main thread;
// dropPageCache() so a read finds none of the pages an earlier read left
// deciphered in SQLite's cache, whichever runs first.
#include "bench/BenchCompare.h"
#include "core/AccountService.h"
#include "core/AccountState.h"
#include "core/Backup.h"
#include "core/ExampleAccount.h"
#include "core/ProgramSettings.h"
#include "core/DataModule.h"
#include "core/SharedServices.h"
#include "platform/AppDir.h"
#include "platform/Clock.h"
#include "platform/DebugLog.h"
#include "platform/StallLog.h"
#include "platform/IniFile.h"
#include "platform/MsgBox.h"
#include "platform/PinnedLocalZone.h"
#include "schedule/Schedule.h"
#include "shell/Install.h"
#include "shell/Startup.h"
#include "shell/MainWindow.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>
#include <sqlite3.h>
#include <unistd.h>

namespace bench {

// ---------------------------------------------------------------- the sample's side

// CPU time the calling thread has used, in milliseconds.
inline double threadCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

struct Cost {
    double wallMs = 0;
    double cpuMs = 0;
};

inline Cost timeCost(const std::function<void()>& work)
{
    QElapsedTimer t;
    const double cpu0 = threadCpuMs();
    t.start();
    work();
    return {double(t.nsecsElapsed()) / 1e6, threadCpuMs() - cpu0};
}

// Runs the event loop for ms: what start-up left queued (posted calls,
// timers, the background check's answer) is done before a sample times.
inline void settle(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Frees the pages SQLite keeps deciphered in the connection's cache: the
// next read deciphers what it reads, as the first read after a start does.
inline void dropPageCache(sqlite3* h)
{
    if (h) sqlite3_db_release_memory(h);
}

// The program's start on the home of QUILLMARCH_HOME, as shell/Startup.cpp
// runs it up to its event loop (the single-instance guard aside: samples
// run one after another). It stands between the account's opening and the
// main window (the windows' side of opening an account): every call goes on
// to the main window; whenShown, when set, is called in place of the main
// window's first show (it shows the window itself), so a sample can time
// that show and the start view it opens.
class StartedProgram : public AccountUi {
public:
    explicit StartedProgram(std::function<void(MainWindow&)> whenShown = {}) : whenShown_(std::move(whenShown))
    {
        InstallModules();
        InstallDataModule(data_);
        InstallDefaultSounds();
        main_ = std::make_unique<MainWindow>();
        ExampleAccount::installIfNoAccount(Clock::today());
        const QString last = Account().currentDbFile;
        if (last.isEmpty() || !QFileInfo::exists(last)) qFatal("bench: the home names no account (%s)", qPrintable(last));
        if (!AccountService::openAccountAtStart(last, *this)) qFatal("bench: the account did not open at start");
        main_->showMain();
        if (Settings().mainFormState == QLatin1String("Maximized"))
            main_->setWindowState(main_->windowState() | Qt::WindowMaximized);
    }

    MainWindow& main() { return *main_; }

    // Waits for start-up's background work (the account's check) and lets
    // the event loop finish what start-up queued.
    void finishStart(int settleMs = 300)
    {
        Backup::waitForBackgroundChecks();
        settle(settleMs);
    }

    QWidget* messageParent() override { return main_->messageParent(); }
    bool askPassword(const QString& groupCaption, QString& entry) override { return main_->askPassword(groupCaption, entry); }
    void setStartCaption() override { main_->setStartCaption(); }
    void showMainWindow() override
    {
        if (whenShown_ && !shownOnce_) {
            shownOnce_ = true;
            whenShown_(*main_);
            return;
        }
        main_->showMainWindow();
    }
    void closeMainWindow() override { main_->closeMainWindow(); }
    void accountConnected() override { main_->accountConnected(); }
    void freeCollector() override { main_->freeCollector(); }
    void showStartupCollector() override { main_->showStartupCollector(); }
    void accountOpened() override { main_->accountOpened(); }
    void freeModuleViews() override { main_->freeModuleViews(); }
    void openStartView() override { main_->openStartView(); }
    void startUpdateCheck() override { main_->startUpdateCheck(); }

private:
    SharedServices services_;
    DataModule data_;
    std::unique_ptr<MainWindow> main_;
    std::function<void(MainWindow&)> whenShown_;
    bool shownOnce_ = false;
};

// Makes the application object as the program makes it. Call first thing
// in a sample's process.
inline std::unique_ptr<QApplication> makeProgramApplication(int& argc, char** argv)
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    PinnedLocalZone::pin();
    auto app = std::make_unique<QApplication>(argc, argv);
    SetUpApplication(*app);
    AppDir();
    DebugLog::install();
    StallLog::startFromEnvironment();
    // No one answers a box in a sample: one the bench does not expect ends
    // the sample with its text rather than waiting for ever. A bench that
    // expects boxes sets its own answerer after this.
    MsgBox::setAnswerer([](const MsgBoxRequest& r) -> QMessageBox::StandardButton {
        qFatal("bench: the program showed a message no one answers: %s", qPrintable(r.text));
    });
    return app;
}

// Prints the sample's figures for the bench and ends the process at once
// (what the program would do at its close is not part of any sample).
[[noreturn]] inline void endSample(const QList<QPair<QString, double>>& figures)
{
    QString line = QStringLiteral("qm-sample");
    for (const auto& [name, value] : figures) line += QStringLiteral(" %1=%2").arg(name).arg(value, 0, 'f', 3);
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
    std::fflush(stderr);
    _exit(0);
}

// ---------------------------------------------------------------- the bench's side

// Samples per line: QM_BENCH_REPS, or fallback; one in the quick run of CI
// (QM_BENCH_QUICK, set by bench/run-all --quick), where every sample is a
// process of its own.
inline int coldRepetitions(int fallback)
{
    return qEnvironmentVariableIntValue("QM_BENCH_QUICK") ? 1 : repetitions(fallback);
}

// The rows of every kind of a cold bench's account: QM_BENCH_ROWS, else
// 1 000 in the quick run of CI, else 100 000.
inline int coldEveryKindRows()
{
    if (qEnvironmentVariableIsSet("QM_BENCH_ROWS")) return qEnvironmentVariableIntValue("QM_BENCH_ROWS");
    return qEnvironmentVariableIntValue("QM_BENCH_QUICK") ? 1000 : 100000;
}

// The bench's own home while it generates its accounts (the samples have
// homes of their own): a temporary folder, gone with the object.
class GeneratorHome {
public:
    GeneratorHome()
    {
        qputenv("QUILLMARCH_HOME", dir_.path().toUtf8());
        ResetAppDir();
    }

private:
    QTemporaryDir dir_;
};

// A home for the samples on one account: data/<name>.lmz, a copy of the
// source file, and a config.ini that names it.
class ColdHome {
public:
    explicit ColdHome(const QString& accountSource, const QString& name = QStringLiteral("bench"))
        : source_(accountSource)
    {
        if (!dir_.isValid()) qFatal("bench: no temporary folder for a home");
        QDir(dir_.path()).mkpath(QStringLiteral("data"));
        account_ = dir_.path() + QStringLiteral("/data/") + name + QStringLiteral(".lmz");
        {
            IniFile ini(configPath());
            ini.writeString(QStringLiteral("SYS"), QStringLiteral("dbfile"), account_);
            ini.save();
        }
        QFile f(configPath());
        if (f.open(QIODevice::ReadOnly)) config_ = f.readAll();
        copyAccount();
    }

    QString path() const { return dir_.path(); }
    QString accountPath() const { return account_; }
    QString configPath() const { return dir_.path() + QStringLiteral("/config.ini"); }

    // The account as generated and config.ini as kept: what every sample finds.
    void reset()
    {
        copyAccount();
        QFile f(configPath());
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(config_) != config_.size())
            qFatal("bench: config.ini of the home could not be written");
    }
    // Keeps config.ini as it is now (after the first start of the
    // installation wrote what it writes then).
    void keepConfig()
    {
        QFile f(configPath());
        if (f.open(QIODevice::ReadOnly)) config_ = f.readAll();
    }

    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QUILLMARCH_HOME"), dir_.path());
        if (!env.contains(QStringLiteral("QT_QPA_PLATFORM"))) env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        return env;
    }

private:
    void copyAccount()
    {
        QFile::remove(account_);
        for (const char* side : {"-journal", "-wal", "-shm"}) QFile::remove(account_ + QLatin1String(side));
        if (!QFile::copy(source_, account_)) qFatal("bench: the account could not be copied into the home");
        QFile::setPermissions(account_, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        // On disk before the sample starts, as a user's account is: its
        // pages not yet written would be written inside the sample, and any
        // flush the program makes would wait for them.
        QFile copy(account_);
        if (copy.open(QIODevice::ReadWrite)) ::fsync(copy.handle());
    }

    QTemporaryDir dir_;
    QString source_;
    QString account_;
    QByteArray config_;
};

// Runs one sample process to its end and returns the figures of its
// "qm-sample" line; a sample that fails ends the bench with its output.
inline QMap<QString, double> runSample(const QString& program, const QStringList& args, const QProcessEnvironment& env,
                                       int timeoutMs = 600000)
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program, args);
    if (!p.waitForStarted(30000)) qFatal("bench: %s did not start", qPrintable(program));
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished(10000);
        qFatal("bench: a sample (%s) did not end within %d s", qPrintable(args.join(QLatin1Char(' '))), timeoutMs / 1000);
    }
    const QByteArray out = p.readAllStandardOutput();
    QMap<QString, double> figures;
    for (const QByteArray& line : out.split('\n')) {
        if (!line.startsWith("qm-sample")) continue;
        for (const QByteArray& part : line.split(' ')) {
            const qsizetype eq = part.indexOf('=');
            if (eq > 0) figures.insert(QString::fromUtf8(part.left(eq)), part.mid(eq + 1).toDouble());
        }
    }
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0 || figures.isEmpty()) {
        std::fprintf(stderr, "%s%s", out.constData(), p.readAllStandardError().constData());
        qFatal("bench: a sample (%s) failed", qPrintable(args.join(QLatin1Char(' '))));
    }
    return figures;
}

} // namespace bench
