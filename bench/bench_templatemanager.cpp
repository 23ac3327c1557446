// The template manager's first open (模板管理 on the documents page) as the
// user meets it: each sample is a fresh process started as the program
// starts (default settings, an account of QM_BENCH_ROWS of every kind,
// 100 000 by default), with the documents page shown and the program left
// alone for 2 s; then 模板管理 is clicked, its window closed, and clicked
// again. Each open is timed from the click until its page has loaded and
// the window has painted; a heartbeat of 5 ms on the main thread gives the
// longest stop of the event loop (the window neither paints nor takes
// input) and when the busy sign showed.
//
// Four lines, each on a home of its own:
// - fresh: every sample on the home as the installation's first start left it;
// - after an editor, same home: before each sample another process opened
//   an article editor (新资料) and closed it, on the same home;
// - after an editor, same process: the sample itself opens and closes an
//   editor first;
// - during the automatic backup: the data module's backup tick runs just
//   before the first click, so the copy runs while the manager opens (the
//   later open comes after the copy ended).
// Each prints the median and the largest first open, the median later
// open, their ratio (goal <= 1.5), the longest stop (goal <= 500 ms) and
// how many first opens took over 1.5 s.
#include "bench/BenchColdStart.h"
#include "bench/BenchEveryKind.h"
#include "bench/BenchFreeze.h"
#include "core/BackgroundBackup.h"
#include "core/MainWindowCommands.h"
#include "documents/DocumentsPage.h"
#include "documents/ArticleEditor.h"
#include "documents/TemplateManagerWindow.h"
#include "documents/TemplateWizard.h"
#include "platform/WebSandbox.h"

#include <QAction>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <algorithm>
#include <cstring>

namespace {

struct Open {
    double ms = 0;
    double stopMs = 0;
    double busyAtMs = -1; // when the busy sign first showed; -1: never
    double builtMs = 0;   // when the command returned (the window built and shown)
};

// Runs command from the event loop and turns the loop until ready() holds,
// watching it with a 5 ms heartbeat; then paints the window once.
Open watchOpen(const std::function<void()>& command, const std::function<QWidget*()>& ready)
{
    Open o;
    QElapsedTimer clock;
    double last = 0;
    QTimer tick;
    tick.setInterval(5);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const double now = double(clock.nsecsElapsed()) / 1e6;
        o.stopMs = std::max(o.stopMs, now - last);
        last = now;
        if (o.busyAtMs < 0)
            if (TemplateManagerWindow* m = TemplateManagerWindow::existing(); m && m->showsBusySign()) o.busyAtMs = now;
    });
    bool started = false;
    QTimer::singleShot(0, [&] {
        clock.start();
        tick.start();
        started = true;
        command();
        o.builtMs = double(clock.nsecsElapsed()) / 1e6;
    });
    QWidget* shown = nullptr;
    QElapsedTimer limit;
    limit.start();
    while (!started || !(shown = ready())) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        if (limit.elapsed() > 120000) qFatal("bench_templatemanager: the window did not open");
    }
    volatile qint64 key = shown->grab().cacheKey();
    (void)key;
    const double now = double(clock.nsecsElapsed()) / 1e6;
    o.stopMs = std::max(o.stopMs, now - last);
    o.ms = now;
    tick.stop();
    return o;
}

void idle(int ms) { bench::settle(ms); }

QAction* documentsAction(const char* name)
{
    DocumentsPage* view = DocumentsPage::instance();
    QAction* a = view ? view->findChild<QAction*>(QLatin1String(name)) : nullptr;
    if (!a) qFatal("bench_templatemanager: no %s on the documents page", name);
    return a;
}

class LoadFlag : public QObject {
    Q_OBJECT
public:
    bool on = false;
public Q_SLOTS:
    void set() { on = true; }
};

// The manager once its editing page has loaded.
QWidget* loadedManager(bool& loaded)
{
    TemplateManagerWindow* m = TemplateManagerWindow::existing();
    return loaded && m && m->isVisible() ? m : nullptr;
}

Open openManager()
{
    LoadFlag flag;
    bool& loaded = flag.on;
    QMetaObject::Connection c;
    const Open o = watchOpen(
        [&] {
            documentsAction("templateManagerAction")->trigger();
            TemplateManagerWindow* m = TemplateManagerWindow::existing();
            if (!m) qFatal("bench_templatemanager: 模板管理 made no window");
            // The page loads in a later turn of the event loop.
            QObject* edit = m->findChild<QObject*>(QStringLiteral("HtmlEdit1"));
            if (!edit) qFatal("bench_templatemanager: no editing control");
            c = QObject::connect(edit, SIGNAL(loaded(bool)), &flag, SLOT(set()));
        },
        [&] { return loadedManager(loaded); });
    QObject::disconnect(c);
    return o;
}

// 新资料 from the documents page, its page loaded, then closed unchanged.
void openAndCloseEditor()
{
    const int before = ArticleEditor::openEditors().size();
    // With the default settings 新资料 asks for a template first: the
    // wizard's 不使用模板.
    QTimer wizard;
    wizard.setInterval(20);
    QObject::connect(&wizard, &QTimer::timeout, [&wizard] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<TemplateWizard*>(w); d && d->isVisible()) {
                wizard.stop();
                d->noTemplateButton->click();
                return;
            }
    });
    wizard.start();
    documentsAction("newDocAction")->trigger();
    wizard.stop();
    const QList<ArticleEditor*> open = ArticleEditor::openEditors();
    if (open.size() != before + 1) qFatal("bench_templatemanager: 新资料 opened no editor");
    ArticleEditor* e = open.last();
    LoadFlag flag;
    QObject* edit = e->findChild<QObject*>(QStringLiteral("HtmlEdit1"));
    if (!edit) qFatal("bench_templatemanager: no editing control in the editor");
    QObject::connect(edit, SIGNAL(loaded(bool)), &flag, SLOT(set()));
    QElapsedTimer wait;
    wait.start();
    while (!flag.on && wait.elapsed() < 60000) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    if (!flag.on) qFatal("bench_templatemanager: the editor's page did not load");
    idle(300);
    QPointer<ArticleEditor> guard(e);
    e->discardWork();
    e->close();
    QElapsedTimer t;
    t.start();
    while (guard && t.elapsed() < 10000) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    if (guard) delete e;
}

[[noreturn]] void runOneSample(int argc, char** argv)
{
    WebSandbox::apply();
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS")) qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
    auto app = bench::makeProgramApplication(argc, argv);
    const QByteArray what = argc > 2 ? QByteArray(argv[2]) : QByteArray();
    bench::StartedProgram program;
    // The program's idle work, as its start installs it.
    InstallIdleWork(&program.main());
    program.finishStart();
    MainWindow& main = program.main();
    QToolButton* docs = main.findChild<QToolButton*>(QStringLiteral("toolbar07"));
    if (!docs || !docs->isVisible()) qFatal("bench_templatemanager: no documents button");
    docs->click();
    idle(2000);
    if (what == "editor") {
        openAndCloseEditor();
        bench::endSample({{QStringLiteral("editor"), 1}});
    }
    if (what == "editor-then-manager") {
        openAndCloseEditor();
        idle(500);
    }
    // The automatic backup's tick comes just before the click: the copy
    // runs while the manager opens.
    BackgroundBackup* background = DataModule::instance()->findChild<BackgroundBackup*>();
    if (what == "manager-during-backup") {
        Backup::resetAutoBackupTime();
        DataModule::instance()->dbbakTimerTimer();
        if (!background || !background->isRunning()) qFatal("bench_templatemanager: the tick started no copy");
    }
    const Open first = openManager();
    const bool copyStillRan = background && background->isRunning();
    delete TemplateManagerWindow::existing();
    if (background && !background->waitUntilDone(900000)) qFatal("bench_templatemanager: the copy did not end");
    idle(1000);
    const Open later = openManager();
    delete TemplateManagerWindow::existing();
    bench::endSample({{QStringLiteral("first"), first.ms},
                      {QStringLiteral("later"), later.ms},
                      {QStringLiteral("stop"), std::max(first.stopMs, later.stopMs)},
                      {QStringLiteral("busy"), first.busyAtMs},
                      {QStringLiteral("copyran"), copyStillRan ? 1 : 0},
                      {QStringLiteral("built1"), first.builtMs},
                      {QStringLiteral("built2"), later.builtMs}});
}

struct Samples {
    std::vector<double> first, later, stop;
    int slow = 0, busyShown = 0, slowWithoutSign = 0;
};

void printLine(const char* label, const Samples& s)
{
    const bench::Spread f = bench::spreadOf(s.first), l = bench::spreadOf(s.later);
    const auto largest = [](const std::vector<double>& v) { return v.empty() ? 0.0 : *std::max_element(v.begin(), v.end()); };
    const double most = largest(s.first), stop = largest(s.stop);
    const double ratio = l.median > 0 ? f.median / l.median : 0;
    std::printf("%-36s first med %7.1f max %7.1f ms | later med %7.1f ms | ratio %5.2f %s | longest stop %6.1f ms %s | "
                "first over 1.5 s: %d, busy sign shown %d (a slow one without it: %d)\n",
                label, f.median, most, l.median, ratio, ratio <= 1.5 ? "met " : "OVER", stop,
                bench::judgeStop(stop) ? "met " : "OVER", s.slow, s.busyShown, s.slowWithoutSign);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], "--sample") == 0) runOneSample(argc, argv);

    QCoreApplication app(argc, argv);
    bench::GeneratorHome generatorHome;
    const int rows = bench::coldEveryKindRows();
    const int reps = bench::coldRepetitions(10);
    const QString self = QCoreApplication::applicationFilePath();
    const QString account = bench::EveryKindAccount(rows);
    std::printf("模板管理 open, cold (a fresh process per sample), %d of every kind, %d samples per line\n", rows, reps);
    struct Line {
        const char* label;
        const char* before; // the process run before each sample on the same home, or none
        const char* sample;
    };
    for (const Line& line : {Line{"fresh home", nullptr, "manager"},
                             Line{"after an editor, same home", "editor", "manager"},
                             Line{"after an editor, same process", nullptr, "editor-then-manager"},
                             Line{"during the automatic backup", nullptr, "manager-during-backup"}}) {
        bench::ColdHome home(account);
        // The installation's first start (resources copied out, settings
        // written as the program writes them) is not a sample.
        home.reset();
        bench::runSample(self, {QStringLiteral("--sample"), QStringLiteral("manager")}, home.environment());
        home.keepConfig();
        Samples s;
        for (int i = 0; i < reps; ++i) {
            if (!line.before) home.reset();
            else bench::runSample(self, {QStringLiteral("--sample"), QLatin1String(line.before)}, home.environment());
            const QMap<QString, double> f =
                bench::runSample(self, {QStringLiteral("--sample"), QLatin1String(line.sample)}, home.environment());
            const double first = f.value(QStringLiteral("first")), busy = f.value(QStringLiteral("busy"));
            s.first.push_back(first);
            s.later.push_back(f.value(QStringLiteral("later")));
            s.stop.push_back(f.value(QStringLiteral("stop")));
            if (first > 1500) ++s.slow;
            if (busy >= 0) ++s.busyShown;
            if (first > 600 && busy < 0) ++s.slowWithoutSign;
            if (qEnvironmentVariableIsSet("QM_BENCH_VERBOSE"))
                std::printf("  %s: first %.1f later %.1f stop %.1f busy at %.1f copy still ran %.0f (window built in %.1f, "
                            "later %.1f)\n",
                            line.label, first, f.value(QStringLiteral("later")), f.value(QStringLiteral("stop")), busy,
                            f.value(QStringLiteral("copyran")), f.value(QStringLiteral("built1")),
                            f.value(QStringLiteral("built2")));
        }
        printLine(line.label, s);
    }
    return bench::stopsVerdict();
}

#include "bench_templatemanager.moc"
