// The first open of an article editor and of the template manager, as the
// user meets it after starting the program: each sample is a fresh process
// whose main window has painted and been left alone for 2 s (the program's
// idle work has had its turn), then, through the documents page of the real
// main window, opens one kind of window twice:
// - 新资料 (a blank reference): the first open and a second one;
// - 模板管理 (in a process of its own): the first open and, the window made
//   anew, a second one;
// each timed from the click until its page has loaded and the window has
// painted. A heartbeat of 5 ms on the main thread gives the longest stretch
// in which the event loop did not turn (a freeze: the main window neither
// paints nor takes input) during each open.
//
// Lines: min and median of the first and the second open, the median and
// the largest of their ratio per sample, the longest freeze during the
// opens and during the 2 s left alone (when the idle work runs), for the
// program as it starts ("warm") and, as the yardstick of what the idle work
// saves, with it left out ("cold"). The goals: first open <= 1.5 x second
// open, no freeze over 0.5 s.
#include "bench/BenchCompare.h"
#include "bench/BenchFreeze.h"
#include "bench/BenchMainWindow.h"
#include "core/MainWindowCommands.h"
#include "documents/Documents.h"
#include "documents/DocumentsPage.h"
#include "documents/ArticleEditor.h"
#include "documents/TemplateManagerWindow.h"
#include "platform/AppDir.h"
#include "platform/IniFile.h"
#include "platform/WebSandbox.h"
#include "shell/Install.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTimer>
#include <cstring>
#include <unistd.h>

namespace {

struct Open {
    double ms = 0;
    double freezeMs = 0;
};

// Runs command from the event loop and turns the loop until ready() holds,
// watching the loop with a 5 ms heartbeat; then paints window once.
Open watchOpen(const std::function<void()>& command, const std::function<QWidget*()>& ready)
{
    Open o;
    QElapsedTimer clock;
    double last = 0;
    QTimer tick;
    tick.setInterval(5);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const double now = double(clock.nsecsElapsed()) / 1e6;
        o.freezeMs = std::max(o.freezeMs, now - last);
        last = now;
    });
    bool started = false;
    QTimer::singleShot(0, [&] {
        clock.start();
        tick.start();
        started = true;
        command();
    });
    QWidget* shown = nullptr;
    QElapsedTimer limit;
    limit.start();
    while (!started || !(shown = ready())) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        if (limit.elapsed() > 120000) qFatal("bench_editoropen: the window did not open");
    }
    volatile qint64 key = shown->grab().cacheKey();
    (void)key;
    const double now = double(clock.nsecsElapsed()) / 1e6;
    o.freezeMs = std::max(o.freezeMs, now - last);
    o.ms = now;
    tick.stop();
    return o;
}

// Leaves the program alone for ms, its loop watched by the same heartbeat;
// returns the longest stretch in which the loop did not turn (the idle work
// must not freeze the window either: the user may click at any moment).
double idle(int ms)
{
    QElapsedTimer t;
    t.start();
    double last = 0, longest = 0;
    QTimer tick;
    tick.setInterval(5);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const double now = double(t.nsecsElapsed()) / 1e6;
        longest = std::max(longest, now - last);
        last = now;
    });
    tick.start();
    while (t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, ms - int(t.elapsed()));
    return std::max(longest, double(t.nsecsElapsed()) / 1e6 - last);
}

QAction* viewAction(const char* name)
{
    DocumentsPage* view = DocumentsPage::instance();
    QAction* a = view ? view->findChild<QAction*>(QLatin1String(name)) : nullptr;
    if (!a) qFatal("bench_editoropen: no %s on the documents page", name);
    return a;
}

// The window once the page of its editing control (HtmlEdit1) has loaded:
// watch() is called right after the command made it, before its page can
// have loaded (the load ends in a later turn of the event loop).
class LoadWatch : public QObject {
    Q_OBJECT
public:
    void watch(QWidget* window)
    {
        window_ = window;
        loaded_ = false;
        QObject* edit = window ? window->findChild<QObject*>(QStringLiteral("HtmlEdit1")) : nullptr;
        if (!edit) qFatal("bench_editoropen: no editing control");
        connect(edit, SIGNAL(loaded(bool)), this, SLOT(onLoaded()), Qt::UniqueConnection);
    }
    QWidget* ready() const { return loaded_ && window_ ? window_.data() : nullptr; }

private Q_SLOTS:
    void onLoaded() { loaded_ = true; }

private:
    QPointer<QWidget> window_;
    bool loaded_ = false;
};

QWidget* newestEditor()
{
    const QList<ArticleEditor*> open = ArticleEditor::openEditors();
    return open.isEmpty() ? nullptr : open.last();
}

// One sample in this process: prints "<first> <second> <freeze1> <freeze2>
// <idle freeze>"
// for the editor (manager false) or the template manager.
int sample(bool warm, bool manager)
{
    bench::MainWindowProgram program;
    {
        IniFile ini(ConfigIniPath());
        ini.writeInteger(QStringLiteral("DForm"), QStringLiteral("NewMode1"), 1); // 新资料: a blank editor
        ini.save();
    }
    // The program's own idle work, as at start-up (the window shows again
    // below, so its first paint comes after this).
    program.main().hide();
    if (warm) InstallIdleWork(&program.main());
    program.main().show();
    MainWindowCommands::showView(ViewKind::Document);
    QApplication::processEvents();
    const double idleFreeze = idle(2000);

    LoadWatch watch;
    Open first, second;
    if (!manager) {
        QAction* newDoc = viewAction("newDocAction");
        const auto openEditor = [&] {
            newDoc->trigger();
            watch.watch(newestEditor());
        };
        first = watchOpen(openEditor, [&] { return watch.ready(); });
        second = watchOpen(openEditor, [&] { return watch.ready(); });
        for (ArticleEditor* e : ArticleEditor::openEditors()) e->discardWork();
    } else {
        QAction* open = viewAction("templateManagerAction");
        const auto openManager = [&] {
            open->trigger();
            watch.watch(TemplateManagerWindow::existing());
        };
        first = watchOpen(openManager, [&] { return watch.ready(); });
        delete TemplateManagerWindow::existing();
        idle(1000);
        second = watchOpen(openManager, [&] { return watch.ready(); });
        delete TemplateManagerWindow::existing();
    }
    std::printf("%.3f %.3f %.3f %.3f %.3f\n", first.ms, second.ms, first.freezeMs, second.freezeMs, idleFreeze);
    std::fflush(stdout);
    // What the program would do at its close is not part of the sample.
    _exit(0);
}

struct Samples {
    std::vector<double> first, second, ratio, freeze, idleFreeze;
};

void line(const QString& label, const Samples& s)
{
    const bench::Spread f = bench::spreadOf(s.first), n = bench::spreadOf(s.second), r = bench::spreadOf(s.ratio),
                        z = bench::spreadOf(s.freeze), w = bench::spreadOf(s.idleFreeze);
    const auto most = [](const std::vector<double>& v) { return v.empty() ? 0.0 : *std::max_element(v.begin(), v.end()); };
    const bool met = bench::judgeStop(std::max(most(s.freeze), most(s.idleFreeze)));
    std::printf("%-34s first min %7.1f med %7.1f ms | second min %7.1f med %7.1f ms | ratio med %5.2f max %5.2f | "
                "longest freeze med %6.1f max %6.1f ms | while idle med %6.1f max %6.1f ms | %s\n",
                qPrintable(label), f.min, f.median, n.min, n.median, r.median, most(s.ratio), z.median, most(s.freeze),
                w.median, most(s.idleFreeze), met ? "met " : "OVER");
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // The engine's sandbox as the program decides it; without a GPU it
    // draws in software.
    WebSandbox::apply();
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS")) qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    if (argc > 2) {
        QApplication app(argc, argv);
        return sample(std::strcmp(argv[1], "--warm") == 0, std::strcmp(argv[2], "manager") == 0);
    }

    QCoreApplication app(argc, argv);
    const int reps = qEnvironmentVariableIntValue("QM_BENCH_QUICK") ? 1 : bench::repetitions(5);
    for (const char* mode : {"--warm", "--cold"}) {
        for (const char* kind : {"editor", "manager"}) {
            Samples s;
            for (int i = 0; i < reps; ++i) {
                QProcess p;
                p.start(QCoreApplication::applicationFilePath(), {QLatin1String(mode), QLatin1String(kind)});
                const bool ran = p.waitForFinished(300000) && p.exitCode() == 0;
                const QByteArray out = p.readAllStandardOutput().trimmed();
                if (!ran) qFatal("bench_editoropen: a sample failed:\n%s", p.readAllStandardError().constData());
                if (qEnvironmentVariableIsSet("QM_BENCH_VERBOSE")) std::printf("  %s %s %s\n", mode, kind, out.constData());
                const QList<QByteArray> f = out.split('\n').last().split(' ');
                if (f.size() != 5) qFatal("bench_editoropen: a sample said nothing");
                s.first.push_back(f[0].toDouble());
                s.second.push_back(f[1].toDouble());
                s.ratio.push_back(f[1].toDouble() > 0 ? f[0].toDouble() / f[1].toDouble() : 0);
                s.freeze.push_back(std::max(f[2].toDouble(), f[3].toDouble()));
                s.idleFreeze.push_back(f[4].toDouble());
            }
            line(QStringLiteral("%1 open (%2)")
                     .arg(std::strcmp(kind, "editor") == 0 ? QStringLiteral("editor") : QStringLiteral("template manager"),
                          QString::fromLatin1(mode + 2)),
                 s);
        }
    }
    return bench::stopsVerdict();
}

#include "bench_editoropen.moc"
