// Start-up as the user waits for it: from starting the program to its main
// window painted with the default start view (墨舟今日) filled, with the
// program's default settings (the collector opens at start, the automatic
// backup is on), on accounts holding every kind of record
// (bench/BenchEveryKind.h: 10 000 and 100 000 of each), and on an empty one.
//
// Each sample is the real executable started afresh on a home of the
// bench's own that names the account (bench/BenchColdStart.h: the account
// and config.ini restored before each); with QUILLMARCH_STARTUP_PROBE set it
// reports its first whole paint on standard output and ends through its
// normal close, which is waited for untimed. The yardstick, in the same run
// and alternating with it, is a bare Qt window's start to its first paint
// (qm_barewindow). A line gives both in wall time and in CPU time of the
// main thread up to the paint, and the program's own time beyond the bare
// window's; the goal is at most half a second.
//
// Each size runs on two window systems: the desktop's own path, xcb on an X
// server of the bench's own with a window manager (Xvfb and openbox,
// bench/BenchDesktop.h), where windows are mapped, decorated and exposed as
// on a user's desktop; that line is the one judged (its wall time beyond the
// bare window's, and the bench's exit status). The offscreen platform (as in
// CI's tests) follows as information.
//
// Then the first minute after the paint (QM_BENCH_WATCH_S seconds, 60 by
// default), on the empty account and at 100 000 of every kind, on the
// desktop's path: the program started the same way and left alone,
// reporting the longest stop of its event loop
// (QUILLMARCH_STARTUP_PROBE=watch:S, shell/StartupProbe.h) and when it
// began; the goal is no stop over half a second, judged like the start.
// A judged line over its goal says FAIL and fails the bench (its exit
// status); the quick run of CI judges the same lines against their goals
// times the quick allowance (bench/BenchFreeze.h), the start-up by its CPU
// time beyond the bare window's and the first seconds by the stops that
// begin after the paint's own turn: a machine of two cores shared with a
// build may keep a process from a core for a good part of a second.
//   QM_BENCH_ROWS=10000,100000  QM_BENCH_REPS=5  QM_BENCH_WATCH_S=60
//   QM_BENCH_VERBOSE=1  lists every stop over 100 ms of each sample
#include "bench/BenchColdStart.h"
#include "bench/BenchCompare.h"
#include "bench/BenchDesktop.h"
#include "bench/BenchEveryKind.h"
#include "bench/BenchFreeze.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <algorithm>
#include <unistd.h>

namespace {

// CPU time of a process's main thread so far (its task of its own id).
double mainThreadCpuMs(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/task/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    const QByteArray stat = f.readAll();
    // The fields after the command's closing parenthesis: state is the 3rd
    // field, utime the 14th and stime the 15th.
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13) return -1;
    const double ticks = double(fields[11].toLongLong() + fields[12].toLongLong());
    return ticks * 1000.0 / double(sysconf(_SC_CLK_TCK));
}

struct StartFigures {
    double wallMs = 0;
    double cpuMs = 0;
    QByteArray rest; // what the program wrote after "painted"
};

// Starts program and times it up to its "painted"; its close is waited for
// untimed (the next start needs the single-instance lock back).
StartFigures startToPaint(const QString& program, const QProcessEnvironment& env)
{
    QProcess p;
    p.setProcessEnvironment(env);
    QElapsedTimer t;
    t.start();
    p.start(program, {});
    if (!p.waitForStarted(30000)) qFatal("bench_startup: %s did not start", qPrintable(program));
    QByteArray out;
    while (!out.contains("painted") && p.waitForReadyRead(300000)) out += p.readAllStandardOutput();
    StartFigures f;
    f.wallMs = double(t.nsecsElapsed()) / 1e6;
    f.cpuMs = mainThreadCpuMs(p.processId());
    if (!out.contains("painted")) {
        std::fprintf(stderr, "%s", p.readAllStandardError().constData());
        qFatal("bench_startup: %s reported no paint", qPrintable(program));
    }
    if (!p.waitForFinished(600000)) {
        p.kill();
        p.waitForFinished(10000);
    }
    f.rest = out.mid(out.indexOf("painted") + 7) + p.readAllStandardOutput();
    return f;
}

// The first minute after the paint as the program watched it
// (QUILLMARCH_STARTUP_PROBE=watch:S): its longest stop and when it began.
struct Watch {
    double longestMs = -1;
    double atMs = 0;
    QByteArray stops;
    // The longest stop that began after the paint's own turn (stops under
    // 100 ms are not listed: at most 100 then).
    double longestAfterPaintMs() const
    {
        double most = 100;
        for (const QByteArray& stop : stops.split(',')) {
            const QList<QByteArray> atMs = stop.split(':');
            if (atMs.size() == 2 && atMs[0].toDouble() > 0) most = std::max(most, atMs[1].toDouble());
        }
        return longestMs > 0 && atMs > 0 ? std::max(most, longestMs) : most;
    }
};

Watch watchOf(const QByteArray& output)
{
    Watch w;
    for (const QByteArray& line : output.split('\n')) {
        if (!line.startsWith("qm-watch")) continue;
        for (const QByteArray& part : line.split(' ')) {
            const qsizetype eq = part.indexOf('=');
            if (eq < 0) continue;
            const QByteArray name = part.left(eq), value = part.mid(eq + 1);
            if (name == "longest") w.longestMs = value.toDouble();
            else if (name == "at") w.atMs = value.toDouble();
            else if (name == "stops") w.stops = value;
        }
    }
    return w;
}

// Starts of ours and of the bare window, alternating, on one window system.
struct StartSpread {
    bench::Spread ours, bare, oursCpu, bareCpu;
};

StartSpread sampleStarts(bench::ColdHome& home, const QString& program, const QString& bare,
                         const QProcessEnvironment& env, const QProcessEnvironment& bareEnv, int reps)
{
    // The installation's first start (resources copied out, settings
    // written at its close) is not a sample.
    home.reset();
    startToPaint(program, env);
    home.keepConfig();
    std::vector<double> ours, oursCpu, yard, yardCpu;
    for (int i = 0; i < reps; ++i) {
        home.reset();
        auto runOurs = [&] {
            const StartFigures f = startToPaint(program, env);
            ours.push_back(f.wallMs);
            oursCpu.push_back(f.cpuMs);
        };
        auto runBare = [&] {
            const StartFigures f = startToPaint(bare, bareEnv);
            yard.push_back(f.wallMs);
            yardCpu.push_back(f.cpuMs);
        };
        if (i % 2) {
            runBare();
            runOurs();
        } else {
            runOurs();
            runBare();
        }
    }
    return {bench::spreadOf(ours), bench::spreadOf(yard), bench::spreadOf(oursCpu), bench::spreadOf(yardCpu)};
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString dir = QCoreApplication::applicationDirPath();
    const QString program = dir + QStringLiteral("/../quillmarch");
    const QString bare = dir + QStringLiteral("/qm_barewindow");
    for (const QString& p : {program, bare})
        if (!QFileInfo::exists(p)) qFatal("bench_startup: %s is missing", qPrintable(p));
    bench::GeneratorHome generatorHome;
    const bench::DesktopDisplay desktop;

    // The two window systems: the desktop's (judged) and offscreen.
    struct Platform {
        const char* name;
        bool judged;
    };
    const Platform platforms[] = {{"xcb on Xvfb", true}, {"offscreen", false}};
    auto environmentOn = [&desktop](const Platform& p, QProcessEnvironment env) {
        if (p.judged) desktop.addTo(env);
        else env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        return env;
    };

    const int reps = bench::coldRepetitions(5);
    int over = 0;
    std::printf("start-up to the painted start view 墨舟今日, default settings, %d samples (ms; medians, min); "
                "xcb on Xvfb %s with openbox judged, offscreen as information\n",
                reps, qPrintable(desktop.display()));
    for (const int count : QList<int>{0} + bench::rowCounts({10000, 100000})) {
        bench::ColdHome home(bench::EveryKindAccount(count));
        for (const Platform& platform : platforms) {
            QProcessEnvironment env = environmentOn(platform, home.environment());
            env.insert(QStringLiteral("QUILLMARCH_STARTUP_PROBE"), QStringLiteral("1"));
            const QProcessEnvironment bareEnv = environmentOn(platform, QProcessEnvironment::systemEnvironment());
            const StartSpread s = sampleStarts(home, program, bare, env, bareEnv, reps);
            const double beyond = s.ours.median - s.bare.median, beyondCpu = s.oursCpu.median - s.bareCpu.median;
            // The quick run judges the main thread's CPU time beyond the bare
            // window's: its wall time on a machine shared with a build is
            // mostly the wait for a core.
            const bool met = (bench::quickRun() ? beyondCpu : beyond) <= bench::stopLimitMs();
            if (platform.judged && !met) ++over;
            const QString label = (count ? QStringLiteral("start-up, %1 of every kind").arg(count) : QStringLiteral("start-up, empty account")) +
                                  QStringLiteral(", ") + QLatin1String(platform.name);
            std::printf("%-50s | wall ours %8.1f (min %8.1f) bare %6.1f beyond %8.1f %s | cpu ours %8.1f bare %6.1f "
                        "beyond %8.1f\n",
                        qPrintable(label), s.ours.median, s.ours.min, s.bare.median, beyond,
                        platform.judged ? (met ? "ok  " : "FAIL") : "(information)", s.oursCpu.median, s.bareCpu.median,
                        beyondCpu);
            std::fflush(stdout);
        }
    }

    // The first minute after the paint: the program as anyone starts it,
    // left alone (its idle work, polls and warm-ups run as they run), its
    // event loop watched with a heartbeat of 5 ms, on the desktop's path.
    // The goal: no stop over half a second.
    const int watchSeconds = qEnvironmentVariableIsSet("QM_BENCH_WATCH_S") ? qEnvironmentVariableIntValue("QM_BENCH_WATCH_S")
                             : qEnvironmentVariableIntValue("QM_BENCH_QUICK")  ? 3
                                                                                : 60;
    const int watchReps = bench::coldRepetitions(3);
    std::printf("the first %d s after the painted start view, left alone, xcb on Xvfb, %d samples (longest stop of the event loop, ms)\n",
                watchSeconds, watchReps);
    for (const int count : QList<int>{0} + bench::rowCounts({100000})) {
        bench::ColdHome home(bench::EveryKindAccount(count));
        QProcessEnvironment env = environmentOn(platforms[0], home.environment());
        env.insert(QStringLiteral("QUILLMARCH_STARTUP_PROBE"), QStringLiteral("watch:%1").arg(watchSeconds));
        home.reset();
        startToPaint(program, env);
        home.keepConfig();
        std::vector<double> longest;
        QStringList where;
        for (int i = 0; i < watchReps; ++i) {
            home.reset();
            const Watch w = watchOf(startToPaint(program, env).rest);
            if (w.longestMs < 0) qFatal("bench_startup: the program reported no watch");
            // The quick run judges the idle work after the paint: the stop
            // the paint's own turn ends with is the start-up's, which the
            // lines above judge by its CPU time there.
            longest.push_back(bench::quickRun() ? w.longestAfterPaintMs() : w.longestMs);
            where << QStringLiteral("%1 ms at %2 s").arg(w.longestMs, 0, 'f', 0).arg(w.atMs / 1000, 0, 'f', 1);
            if (qEnvironmentVariableIsSet("QM_BENCH_VERBOSE"))
                std::printf("  stops over 100 ms (at:ms after the paint): %s\n", w.stops.isEmpty() ? "none" : w.stops.constData());
        }
        const bench::Spread l = bench::spreadOf(longest);
        const double most = *std::max_element(longest.begin(), longest.end());
        const bool met = most <= bench::stopLimitMs();
        if (!met) ++over;
        const QString label = count ? QStringLiteral("first minute, %1 of every kind").arg(count) : QStringLiteral("first minute, empty account");
        std::printf("%-34s | longest stop med %7.1f max %7.1f ms (goal %.0f: %s, ratio %.2f) | each: %s\n",
                    qPrintable(label), l.median, most, bench::stopLimitMs(), met ? "ok  " : "FAIL",
                    most / bench::stopLimitMs(), qPrintable(where.join(QStringLiteral(", "))));
        std::fflush(stdout);
    }
    std::printf("-- %d judged lines over their goal%s\n", over,
                bench::quickRun() ? " (the quick run's goals times its allowance)" : "");
    return over ? 1 : 0;
}
